/*
 * Models a plane aperture as a feed: it meshes the aperture, turns an illumination law into
 * surface currents, normalises their power and finds their near field on the first surface of a
 * geometry record. aperture_model runs these stages in order, each taking the arrays of the one
 * before, and packs the results into a new feed record and an updated geometry record. The near
 * field comes from a kernel passed in by the caller; one such kernel is held here for the whole
 * process and must be installed before use. The preview functions work on the finished model or
 * its arrays, while taper_size and patch_list propose sizes beforehand.
 */
#include "feed/aperture_model.hpp"

#include "feed/records.hpp"

#include "geometry/rectangulotsb.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/trian_parabolic.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <utility>

namespace feed {

using platform::Value;
using cd = std::complex<double>;

namespace {

constexpr double kTwoPiHeld = 6.283185307179586;
constexpr double kPiHeld = 3.141592653589793;

// Zero, negative numbers, infinity and NaN all fail, so a value that passes can be used as a
// divisor.
bool positive(double x) { return std::isfinite(x) && x > 0; }

// The static is built on the first call, so code that installs a kernel during static
// initialisation finds it ready. It starts as an empty function, which aperture_model refuses.
NearFieldKernel& installedKernel() {
    static NearFieldKernel k;
    return k;
}

// Row-wise a x b of complex rows, written out: Eigen's cross() conjugates.
Eigen::RowVector3cd crossRow(const Eigen::RowVector3cd& a, const Eigen::RowVector3cd& b) {
    return {a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0)};
}

// Averages the three corners of each triangle. T holds 1-based node numbers as doubles, hence the
// cast and the - 1; the numbers must already be whole and within P, which surfaceRow1 checks for
// the surface mesh.
Eigen::MatrixXd centroidsOf(const Eigen::MatrixXd& P, const Eigen::MatrixXd& T) {
    Eigen::MatrixXd c(T.rows(), 3);
    for (Eigen::Index r = 0; r < T.rows(); ++r) {
        const auto n = [&](int k) { return P.row(static_cast<Eigen::Index>(T(r, k)) - 1); };
        c.row(r) = (n(0) + n(1) + n(2)) / 3.0;
    }
    return c;
}

// Surface row 1 of the working geometry record, checked.
struct SurfaceRow1 {
    Eigen::Vector3d feed, target;
    Eigen::Matrix3d frame;
    double thoff = 0, thtra = 0;
    Eigen::MatrixXd P, T;
};

// Reads row 1 of the surface cell and checks types and shapes before converting anything, so the
// later stages can index the arrays without testing them again.
SurfaceRow1 surfaceRow1(const Value& record) {
    namespace col = geometry::surface_col;
    const Value& surface = record_at(record, geometry::surfacedata::kSurface);
    if (!surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 || surface.cols() < col::kTriangle)
        TOVRA_RAISE("No meshed surface is defined for the aperture to illuminate: commit a geometry first.");
    auto vector3 = [&](std::size_t c, const char* what) {
        const Value& v = surface.cell(1, c);
        if (!v.isDouble() || !v.isReal() || v.numel() != 3) TOVRA_RAISE(std::string("The first surface has no ") + what + ".");
        return Eigen::Vector3d(v(1), v(2), v(3));
    };
    SurfaceRow1 s;
    s.feed = vector3(col::kFeed, "feed point");
    s.target = vector3(col::kTarget, "aim point");
    const Value& F = surface.cell(1, col::kFsystem);
    if (!F.isDouble() || !F.isReal() || F.rows() != 3 || F.cols() != 3) TOVRA_RAISE("The first surface has no feed frame.");
    s.frame = platform::toMatrix(F);
    // The frame and feed point place the aperture, so a number here that is not finite would
    // spread to every global node. The aim point is only passed on to the feed record.
    if (!s.frame.allFinite() || !s.feed.allFinite())
        TOVRA_RAISE("The feed point and the feed frame of the first surface must be finite numbers.");
    // The half angles are optional: a cell that is not a single real number reads as 0 instead of
    // raising an error.
    auto angle = [&](std::size_t c) {
        const Value& v = surface.cell(1, c);
        return v.isDouble() && v.numel() == 1 && v.isReal() ? v.scalar() : 0.0;
    };
    s.thoff = angle(col::kHalfAngleOffset);
    s.thtra = angle(col::kHalfAngleTransverse);
    const Value& nodes = surface.cell(1, col::kNode);
    const Value& tris = surface.cell(1, col::kTriangle);
    if (!nodes.isDouble() || !nodes.isReal() || nodes.cols() != 3 || nodes.rows() == 0 || !tris.isDouble() ||
        tris.cols() != 3 || tris.rows() == 0)
        TOVRA_RAISE("The first surface has no mesh.");
    s.P = platform::toMatrix(nodes);
    s.T = platform::toMatrix(tris);
    for (Eigen::Index i = 0; i < s.T.size(); ++i) {
        const double n = s.T.data()[i];
        // With 4 nodes, the entries 0, 5 and 2.5 are all refused; the negated comparison catches
        // NaN as well. centroidsOf relies on this when it casts the entries to row indices.
        if (!(n >= 1) || n > static_cast<double>(s.P.rows()) || n != std::floor(n))
            TOVRA_RAISE("The mesh of the first surface refers to nodes it does not have.");
    }
    return s;
}

Value column(const Eigen::Vector3d& v) { return Value::column({v(0), v(1), v(2)}); }

} // namespace

// Replaces the single held kernel, so a reference obtained earlier from apertureNearField sees the
// new one.
void setApertureNearField(NearFieldKernel kernel) { installedKernel() = std::move(kernel); }
const NearFieldKernel& apertureNearField() { return installedKernel(); }

ApertureMesh aperture_mesh(int shape, double dx, double dy, int rings, double cell, double zdesp) {
    if (!positive(dx) || !positive(dy)) TOVRA_RAISE("The aperture sizes must be positive numbers.");
    for (const double size : {dx, dy})
        if (size > kMaxApertureSize)
            TOVRA_RAISE("The aperture size " + platform::shortestText(size) + " is beyond the largest size, " +
                        platform::shortestText(kMaxApertureSize) + ", whose radiated power can be integrated.");
    if (!std::isfinite(zdesp)) TOVRA_RAISE("The axial displacement must be a finite number.");
    geometry::Mesh m;
    if (shape == kShapeRings) {
        if (rings < 1) TOVRA_RAISE("The aperture needs at least one ring.");
        // Counted before meshing, and in double so that a large ring number cannot overflow an
        // int. 182 rings give 198744 triangles and pass; 183 give 200934 and are refused.
        if (6.0 * rings * rings > static_cast<double>(kMaxApertureTriangles)) TOVRA_RAISE("Too many rings for the aperture.");
        m = geometry::trian_parabolic(dx / 2, dy / 2, 1, 0, rings);
    } else if (shape == kShapePatch) {
        if (!positive(cell)) TOVRA_RAISE("The cell size of the patch must be a positive number.");
        const geometry::PlateCells c = geometry::plateCellCounts(dx, dy, cell);
        // Each cell is split into two triangles. Starting the product with 2.0 keeps it in double.
        if (2.0 * c.nx * c.ny > static_cast<double>(kMaxApertureTriangles))
            TOVRA_RAISE("The cell size is too small for the aperture: the mesh would be too large.");
        m = geometry::rectangulotsb(dx, dy, 0, cell);
    } else {
        TOVRA_RAISE("Choose the shape of the aperture.");
    }
    ApertureMesh out{std::move(m.P), m.T.cast<double>()};
    // Whatever z the mesher gave is overwritten: zdesp = 5 puts all nodes at z = -5, behind the
    // feed point as seen along the direction of radiation.
    out.P.col(2).setConstant(-zdesp);
    return out;
}

// Evaluates the law at each centroid from its x and y in the feed frame. dx and dy are divisors
// and must be positive; aperture_model ensures this by calling aperture_mesh first.
Eigen::VectorXcd aperture_illumination(const Eigen::MatrixXd& Pc, int shape, double dx, double dy,
                                       const IlluminationLaw& law) {
    for (double v : {law.px, law.sx, law.py, law.sy})
        if (!std::isfinite(v)) TOVRA_RAISE("The pedestal and phase parameters must be finite numbers.");
    if (shape != kShapeRings && shape != kShapePatch) TOVRA_RAISE("Choose the shape of the aperture.");
    const Eigen::Index n = Pc.rows();
    const double A = 0.5 * dx, B = 0.5 * dy;
    const cd minusJ2Pi(0, -kTwoPiHeld);
    Eigen::VectorXcd out(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double x = Pc(i, 0), y = Pc(i, 1);
        // Squared normalised radius: 1 at x = dx / 2, y = 0 and on the whole rim of the ellipse,
        // but 2 at the corner of a patch.
        const double tau2 = (x / A) * (x / A) + (y / B) * (y / B);
        if (law.distribution == kCosine && shape == kShapeRings) {
            // The constant is pi / 2, so the cosine falls from 1 at the centre to 0 at the rim,
            // where the pedestal alone is left. With px = 0.25 and tau = 0.5 the level is 0.25 +
            // 0.75 * 0.707 = 0.78.
            const double mag = law.px + (1 - law.px) * std::cos(1.5707963267948966 * std::sqrt(tau2));
            out(i) = mag * std::exp(minusJ2Pi * law.sx * tau2);
        } else if (law.distribution == kCosine) {
            // The two axes multiply, so a corner gets px * py: pedestals of 0.5 along both axes
            // leave 0.25 there.
            const double mag = (law.px + (1 - law.px) * std::cos(kPiHeld / dx * x)) *
                               (law.py + (1 - law.py) * std::cos(kPiHeld / dy * y));
            // x and y are not normalised here, unlike in the other laws. With sx = 0.01, x = 5 and
            // y = 0 the phase is -0.25 cycle, a lag of 90 degrees.
            out(i) = mag * std::exp(minusJ2Pi * (law.sx * x * x + law.sy * y * y));
        } else if (law.distribution == kGaussian) {
            // The logarithm below needs a pedestal above 0; the cosine laws accept 0, so the test
            // belongs to this branch only.
            if (!(law.px > 0)) TOVRA_RAISE("The pedestal of the Gaussian illumination must be a positive number.");
            // exp(log(p) * tau2) is p^tau2: with p = 0.1 the rim gets 0.1 and a patch corner,
            // where tau2 = 2, gets 0.01.
            out(i) = std::exp((std::log(law.px) + minusJ2Pi * law.sx) * tau2);
        } else {
            TOVRA_RAISE("Choose the illumination of the aperture.");
        }
    }
    return out;
}

// Chooses one direction for J and one for M, then scales both by the illumination. The M
// directions are z_f x J worked out by hand, which holds for a right-handed orthonormal frame: z x
// x = y and z x y = -x.
ApertureCurrents aperture_currents(const Eigen::VectorXcd& a, const Eigen::Matrix3d& frame, int pol) {
    const Eigen::RowVector3cd x = frame.col(0).transpose().cast<cd>();
    const Eigen::RowVector3cd y = frame.col(1).transpose().cast<cd>();
    const double r2 = std::sqrt(2.0);
    const cd j(0, 1);
    Eigen::RowVector3cd dj, dm;
    switch (pol) {
    case 1: dj = x, dm = kApertureEta * y; break;
    case 2: dj = y, dm = -kApertureEta * x; break;
    // z x (x + j y) = y - j x gives the M direction. Dividing by sqrt 2 keeps the direction at
    // unit length, so |J| equals the illumination's magnitude for circular codes as for linear
    // ones.
    case 3: dj = (x + j * y) / r2, dm = kApertureEta * (y - j * x) / r2; break;
    case 4: dj = (x - j * y) / r2, dm = kApertureEta * (y + j * x) / r2; break;
    default: TOVRA_RAISE("Choose the polarisation of the aperture.");
    }
    // An N x 1 column times a 1 x 3 row gives one current vector per triangle.
    ApertureCurrents c{a * dj, a * dm};
    return c;
}

// Forms the aperture field per triangle, sums area times squared field and derives gcos. For the
// currents of aperture_currents the two forms agree, because z x (eta z x J) = -eta J when J lies
// in the aperture plane; the kind then leaves Prad unchanged.
AperturePower aperture_power(const ApertureCurrents& c, const Eigen::Vector3d& zf, const Eigen::VectorXd& ds,
                             int kind) {
    if (kind != kElectric && kind != kMagnetic && kind != kBoth) TOVRA_RAISE("Choose the equivalent currents of the aperture.");
    AperturePower p;
    const Eigen::Index n = c.J.rows();
    p.Es.resize(n, 3);
    const Eigen::RowVector3cd z = zf.transpose().cast<cd>();
    for (Eigen::Index i = 0; i < n; ++i) {
        const Eigen::RowVector3cd fromJ = -kApertureEta * c.J.row(i);
        const Eigen::RowVector3cd fromM = -crossRow(c.M.row(i), z);
        // The explicit RowVector3cd gives all branches one type; the bare sum would be an Eigen
        // expression.
        p.Es.row(i) = kind == kElectric ? fromJ : kind == kMagnetic ? fromM : Eigen::RowVector3cd(0.5 * fromJ + 0.5 * fromM);
    }
    double sum = 0;
    for (Eigen::Index i = 0; i < n; ++i) sum += ds(i) * p.Es.row(i).squaredNorm();
    p.Prad = sum;
    // Tested ahead of the positive() check, which also refuses infinity and NaN but would report
    // them as an aperture without power.
    if (std::isinf(p.Prad) || std::isnan(p.Prad))
        TOVRA_RAISE("The aperture's radiated power overflows: its size or illumination is beyond the range of "
                    "numbers.");
    if (!positive(p.Prad)) TOVRA_RAISE("The aperture radiates no power: its illumination is zero everywhere.");
    // The constant is 4 pi. A uniform illumination of 1 over an area of 2 gives Prad = 2 *
    // 376.99^2, about 284245, and gcos about 0.00665.
    p.gcos = std::sqrt(12.566370614359172 / p.Prad);
    // A positive Prad can still be too small: below about 7e-308 the quotient overflows and gcos
    // is infinite.
    if (!positive(p.gcos)) TOVRA_RAISE("The aperture's radiated power gives no usable normalisation.");
    return p;
}

// Runs the stages in dependency order and fills the model as it goes. A refusal at any step
// throws, so the caller never receives a partly filled model or record.
ApertureModel aperture_model(const ApertureInput& in, const NearFieldKernel& kernel) {
    if (!kernel) TOVRA_RAISE("The aperture field model is not available in this build.");
    if (!positive(in.wavelength)) TOVRA_RAISE("The wavelength must be a positive number.");
    const SurfaceRow1 s = surfaceRow1(in.surfacedata);
    ApertureModel m;
    m.feed = s.feed;
    m.frame = s.frame;
    m.k = kTwoPiHeld / in.wavelength;
    m.pol = in.pol;
    m.currentKind = in.currentKind;

    // Inputs and mesh.
    const ApertureMesh mesh = aperture_mesh(in.shape, in.dx, in.dy, in.rings, in.cell, in.zdesp);
    // Illumination and currents, on the local centroids.
    const Eigen::MatrixXd local = centroidsOf(mesh.P, mesh.T);
    m.ds.resize(mesh.T.rows());
    for (Eigen::Index r = 0; r < mesh.T.rows(); ++r) {
        const auto n = [&](int k) { return mesh.P.row(static_cast<Eigen::Index>(mesh.T(r, k)) - 1); };
        const Eigen::Vector3d a = (n(1) - n(0)).transpose(), b = (n(2) - n(0)).transpose();
        // Half the cross product of two edges. The areas are taken in the feed frame, since
        // turning and shifting the mesh does not change them.
        m.ds(r) = 0.5 * a.cross(b).norm();
    }
    const Eigen::VectorXcd illumination = aperture_illumination(local, in.shape, in.dx, in.dy, in.law);
    m.currents = aperture_currents(illumination, s.frame, in.pol);
    auto toGlobal = [&](const Eigen::MatrixXd& L) {
        // Points are rows, so the frame is applied transposed from the right. A local point (0, 0,
        // -5) lands at the feed point minus 5 z_f.
        Eigen::MatrixXd G = L * s.frame.transpose();
        G.rowwise() += s.feed.transpose();
        return G;
    };
    // Nodes and centroids go through the same transform, so the triangle list and areas found in
    // the feed frame stay valid for the global mesh.
    m.Pc = toGlobal(local);
    m.P = toGlobal(mesh.P);
    m.T = mesh.T;

    // Radiated power, normalisation and the incident field on surface row 1.
    m.power = aperture_power(m.currents, s.frame.col(2), m.ds, in.currentKind);
    m.Pobs = s.P;
    m.Tobs = s.T;
    m.Pcobs = centroidsOf(s.P, s.T);
    // The two point sets differ: Pcobs is where the field is wanted, Pc is where the currents sit.
    // Swapping them would still compile.
    const NearField nf = kernel(in.currentKind, m.currents, m.Pcobs, m.k, m.ds, m.Pc);
    m.Hpo = nf.H;
    m.Epo = nf.E;
    // The kernel is supplied from outside, so its row counts are checked before the loop below
    // indexes the rows.
    if (m.Hpo.rows() != m.Pcobs.rows() || m.Epo.rows() != m.Pcobs.rows() || !m.Hpo.allFinite() || !m.Epo.allFinite())
        TOVRA_RAISE("The aperture gives no finite field on the first surface: a point of the surface lies on the "
                    "aperture, or the surface is too small or too large for its field to be computed in double "
                    "precision.");
    // phase_error_preview divides by this largest norm, so an all-zero magnetic field must stop
    // here.
    if (largest_row_norm(m.Hpo) == 0) TOVRA_RAISE("The aperture gives no field on the first surface.");
    m.Poyn.resize(m.Pcobs.rows(), 3);
    for (Eigen::Index i = 0; i < m.Pcobs.rows(); ++i) {
        // The conjugate makes this E x H*, whose real part points along the average power flow.
        // Fields a quarter cycle apart, such as E = (1, 0, 0) and H = (0, j, 0), give a purely
        // imaginary product and so no direction.
        const Eigen::RowVector3cd h(std::conj(m.Hpo(i, 0)), std::conj(m.Hpo(i, 1)), std::conj(m.Hpo(i, 2)));
        const Eigen::RowVector3d pk = crossRow(m.Epo.row(i), h).real();
        const double len = std::sqrt((pk(0) * pk(0) + pk(1) * pk(1)) + pk(2) * pk(2));
        // Guards the division below; the negated test also catches NaN. One such triangle refuses
        // the whole model.
        if (!(len > 0) || !std::isfinite(len))
            TOVRA_RAISE("The aperture's field carries no power to part of the first surface.");
        m.Poyn.row(i) = pk / len;
    }

    // The records, built afresh: nothing of an earlier feed survives.
    Value saved = Value::cellArray(1, aper_save::kCount);
    saved.setCell(aper_save::kSizes, Value::row({in.dx, in.dy}));
    saved.setCell(aper_save::kNodes, platform::fromMatrix(m.P));
    saved.setCell(aper_save::kTriangles, platform::fromMatrix(m.T));
    saved.setCell(aper_save::kHi, platform::fromMatrix(Eigen::MatrixXcd(m.currents.M * (-1.0 / kApertureEta))));
    saved.setCell(aper_save::kJ, platform::fromMatrix(m.currents.J));
    saved.setCell(aper_save::kM, platform::fromMatrix(m.currents.M));
    saved.setCell(aper_save::kCurrentKind, Value(static_cast<double>(in.currentKind)));
    saved.setCell(aper_save::kCentroids, platform::fromMatrix(m.Pc));
    saved.setCell(aper_save::kAreas, platform::fromMatrix(m.ds));

    Value elements = Value::cellArray(1, element::cell(1, element::kBlockage));
    elements.setCell(element::cell(1, element::kFeed), column(s.feed));
    elements.setCell(element::cell(1, element::kFrame), platform::fromMatrix(s.frame));
    elements.setCell(element::cell(1, element::kTarget), column(s.target));
    elements.setCell(element::cell(1, element::kThetaOff), Value(s.thoff));
    elements.setCell(element::cell(1, element::kThetaTra), Value(s.thtra));
    // The same gcos also goes into the normalisation slot of the feed record below, so the two
    // must be changed together.
    elements.setCell(element::cell(1, aperture_element::kNormalisation), Value(m.power.gcos));
    elements.setCell(element::cell(1, aperture_element::kZeros), Value::row({0, 0}));
    elements.setCell(element::cell(1, aperture_element::kIncident), platform::fromMatrix(m.Hpo));
    elements.setCell(element::cell(1, aperture_element::kPoynting), platform::fromMatrix(m.Poyn));
    elements.setCell(element::cell(1, element::kBlockage), Value::cellRow({Value(0.0)}));

    m.feeddata = Value::cellArray(1, 13);
    m.feeddata.setCell(feeddata::kLengthUnit, in.lengthUnit);
    m.feeddata.setCell(feeddata::kWavelength, Value(in.wavelength));
    m.feeddata.setCell(feeddata::kPolarisation, Value(static_cast<double>(in.pol)));
    m.feeddata.setCell(feeddata::kNormalisation, Value(m.power.gcos));
    m.feeddata.setCell(feeddata::kKindData, saved);
    m.feeddata.setCell(feeddata::kElements, elements);
    m.feeddata.setCell(feeddata::kSources, Value(1.0));
    // Slot 13 holds the single number Prad here, whereas acoplo_core stores an n x n matrix in its
    // power matrix slot.
    m.feeddata.setCell(13, Value(m.power.Prad));

    // Two pages for surface row 1: the magnetic field, then the unit power directions. They repeat
    // what the element cell holds, so both records describe the same incident field.
    Value incident = Value::cellArray(platform::Dims{1, 1, 2});
    incident.setCell(platform::Dims{1, 1, 1}, platform::fromMatrix(m.Hpo));
    incident.setCell(platform::Dims{1, 1, 2}, platform::fromMatrix(m.Poyn));
    m.surfacedata = in.surfacedata;
    // Only the incident field is replaced; the rest of the geometry record goes through as given.
    m.surfacedata.setCell(geometry::surfacedata::kIncident, incident);
    return m;
}

// Returns 0 for an empty matrix. A NaN norm is skipped, because std::max keeps its first argument
// when the comparison is false, so this cannot serve as a finiteness test.
double largest_row_norm(const Eigen::MatrixXcd& rows) {
    double best = 0;
    for (Eigen::Index i = 0; i < rows.rows(); ++i) best = std::max(best, rows.row(i).norm());
    return best;
}

Eigen::VectorXd levels_db(const Eigen::MatrixXcd& rows, double reference, double floor) {
    Eigen::VectorXd out(rows.rows());
    for (Eigen::Index i = 0; i < rows.rows(); ++i) {
        const double a = rows.row(i).norm();
        // The zero tests keep log10 away from 0 and from a division by 0. A row at a tenth of the
        // reference gives -20 dB; a row above the reference gives a positive level, as there is no
        // upper limit.
        out(i) = a > 0 && reference > 0 ? std::max(20 * std::log10(a / reference), floor) : floor;
    }
    return out;
}

// Compares the near field's phase with that of a spherical wave from the feed point, and scales
// |H| to decibels. It expects a model completed by aperture_model, whose checks ensure a finite
// field and a non-zero maximum of |H|.
PhaseErrorPreview phase_error_preview(const ApertureModel& m) {
    PhaseErrorPreview out;
    const Eigen::MatrixXd& C = m.Pcobs;
    const Eigen::Index n = C.rows();
    if (n == 0) TOVRA_RAISE("The first surface has no triangles.");
    // The first rows holding the extremes of x and y.
    auto firstAt = [&](int col, bool largest) {
        Eigen::Index best = 0;
        for (Eigen::Index i = 1; i < n; ++i)
            if (largest ? C(i, col) > C(best, col) : C(i, col) < C(best, col)) best = i;
        return best;
    };
    const Eigen::Vector3d vx = (C.row(firstAt(0, true)) - C.row(firstAt(0, false))).transpose();
    const Eigen::Vector3d vy = (C.row(firstAt(1, true)) - C.row(firstAt(1, false))).transpose();
    // The cross product is not scaled to unit length. For a surface of one triangle both extents
    // are zero, and so is the view.
    out.view = vx.cross(vy);
    // The middle of the bounding box, not the mean of the centroids, so a locally finer mesh does
    // not pull it to one side.
    const Eigen::RowVector3d centre = 0.5 * (C.colwise().maxCoeff() + C.colwise().minCoeff());
    Eigen::Index ref = 0;
    double bestDistance = (C.row(0) - centre).norm();
    for (Eigen::Index i = 1; i < n; ++i) {
        const double d = (C.row(i) - centre).norm();
        // The strict comparison keeps the lowest row when several centroids are equally near.
        if (d < bestDistance) bestDistance = d, ref = i;
    }
    out.reference = ref;
    const int c = m.pol == 1 ? 0 : 1;
    const Eigen::Vector3cd axis = m.frame.col(c).cast<cd>();
    // Written out because Eigen's dot() conjugates its first operand, which would reverse the
    // phase of e.
    auto component = [&](const Eigen::RowVector3cd& e) { return e(0) * axis(0) + e(1) * axis(1) + e(2) * axis(2); };
    const double Rref = (C.row(ref).transpose() - m.feed).norm();
    // A spherical wave from the feed point, exp(-j k R), has no phase error:
    // the extra path is added back, and the error is taken within one turn.
    const cd atRef = component(m.Epo.row(ref));
    out.phaseError.resize(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double R = (C.row(i).transpose() - m.feed).norm();
        // For a field exp(-j k R) the three factors cancel to 1 and the angle is 0. The conjugate
        // removes the reference phase, and the last factor restores the lag of the longer path.
        out.phaseError(i) = std::arg(component(m.Epo.row(i)) * std::conj(atRef) * std::polar(1.0, m.k * (R - Rref)));
    }
    const double hmax = largest_row_norm(m.Hpo);
    out.amplitude.resize(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        // The lower bound keeps log10 away from 0. It corresponds to -120 dB, well under the -60
        // dB floor applied next, so it does not show in the result.
        const double h = std::max(m.Hpo.row(i).norm(), 1e-6 * hmax);
        out.amplitude(i) = std::max(20 * std::log10(h / hmax), -60.0);
    }
    return out;
}

// Finds q such that cos^q is 12 dB down at the rim, then the size from q. At 60 degrees q = 12 /
// (20 * 0.301) = 1.99 and the size is about 1.05 wavelengths. The angle must lie strictly between
// 0 and pi / 2; at 0 the size becomes infinite.
double taper_size(double halfAngle, double wavelength) {
    const double taper = 12;
    const double q = -taper / (20 * std::log10(std::cos(halfAngle)));
    return 2.7314 * wavelength / (kPiHeld * std::sqrt(1 - std::pow(10.0, -1 / q)));
}

PatchList patch_list(double dx, double dy) {
    if (!positive(dx) || !positive(dy)) TOVRA_RAISE("The aperture sizes must be positive numbers.");
    auto count = [&](double cell) {
        const double nx = std::round(dx / cell), ny = std::round(dy / cell);
        return 2 * nx * ny;
    };
    double start = dx;
    int halvings = 0;
    // For dx = dy = 4, a cell of 2 gives 8 triangles, too few, and a cell of 1 gives 32, so the
    // list starts at 1.
    do {
        start /= 2;
        // When dy is tiny beside dx, ny rounds to 0 and the count stays 0 for many halvings; the
        // bound ends that search.
        if (++halvings > 60) TOVRA_RAISE("The aperture sizes are too unequal to mesh as a patch.");
    } while (count(start) < 10);
    PatchList out;
    out.cells.resize(13);
    out.triangles.resize(13);
    for (int k = 0; k < 13; ++k) {
        const double divisor = 1 + 0.625 * k;
        // The divisors rise evenly from 1 to 8.5, and the triangle count grows roughly with their
        // square: a list starting at 32 triangles for a 4 by 4 patch ends at 2 * 34 * 34 = 2312.
        out.cells(k) = start / (k == 12 ? 8.5 : divisor);
        const double t = count(out.cells(k));
        // Catches the opposite case, dy far larger than dx: for 1 by 100000 the first cell, 0.5,
        // already gives 800000 triangles. It also keeps the cast to int below in range.
        if (t > static_cast<double>(kMaxApertureTriangles))
            TOVRA_RAISE("The aperture sizes are too unequal to mesh as a patch.");
        out.triangles(k) = static_cast<int>(t);
    }
    return out;
}

} // namespace feed
