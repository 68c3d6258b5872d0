// The checked reading of the records of one field request, and the last
// stage both drivers share (`fieldTable`): the sum over the feed sources, the
// levels (the gain in dBi for a far field, dB below the largest sample for a
// near field) and phases, the co- and cross-polar columns, the maximum gain
// and the analysis record.
#include "solver/field_records.hpp"

#include "solver/elimina_triangulos.hpp"

#include "feed/change_excitation.hpp"
#include "feed/records.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace solver::detail {

namespace {

std::string num(std::size_t n) { return std::to_string(n); }

// Common ending of the messages about currents or a normalisation that cannot be used.
const char* const kRecompute = "compute the equivalent currents again (feed window).";

// Zero is handled apart because atan2 would give pi for a zero whose real part is -0.0, and the
// table would then show a phase for a field that is absent.
double phaseOf(cdouble z) { return z == cdouble(0.0, 0.0) ? 0.0 : std::atan2(z.imag(), z.real()); }

bool finite(cdouble z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

} // namespace

// Copies both records and checks them in the order later steps depend on: the cells exist, then
// the surface count, wavelength, polarisation and source count, then each mesh. An object that has
// been constructed therefore has at least one surface, one source and a positive wavelength. The
// incident fields and the rims are left for incident() and rim() to check when a request needs
// them.
FieldRecords::FieldRecords(const platform::Value& surfacedata, const platform::Value& feeddata)
    : rec_(surfacedata), feed_(feeddata) {
    namespace sd = geometry::surfacedata;
    namespace fd = feed::feeddata;
    if (!rec_.isCell()) TOVRA_RAISE("No geometry is defined: the geometry record is empty.");
    if (!feed_.isCell()) TOVRA_RAISE("No feed is defined: the feed record is empty.");
    surface_ = feed::record_at(rec_, sd::kSurface);
    const int nsurf = feed::record_integer(feed::record_at(rec_, sd::kCount), "number of surfaces");
    if (nsurf < 1) TOVRA_RAISE("The geometry record holds no surface.");
    nsurf_ = static_cast<std::size_t>(nsurf);
    incident_ = feed::record_at(rec_, sd::kIncident);
    wavelength_ = feed::record_scalar(feed::record_at(feed_, fd::kWavelength), "wavelength");
    // Written as a negation so that NaN is refused too.
    if (!(wavelength_ > 0.0)) TOVRA_RAISE("The wavelength must be a positive number.");
    pol_ = feed::polarisation_code(feed::record_at(feed_, fd::kPolarisation));
    const int nsource = feed::record_integer(feed::record_at(feed_, fd::kSources), "number of feed sources");
    if (nsource < 1) TOVRA_RAISE("The feed has no sources.");
    nsource_ = static_cast<std::size_t>(nsource);
    // Only the columns up to the triangles are demanded here; the rim column may be absent, and
    // rim() deals with that.
    if (!surface_.isCell() || surface_.rows() < nsurf_ || surface_.cols() < geometry::surface_col::kTriangle)
        TOVRA_RAISE("The geometry record holds fewer surfaces than its count of " + num(nsurf_) + ".");
    for (std::size_t j = 1; j <= nsurf_; ++j) {
        Eigen::MatrixXd P = platform::toMatrix(surface_.cell(j, geometry::surface_col::kNode));
        Eigen::MatrixXd T = platform::toMatrix(surface_.cell(j, geometry::surface_col::kTriangle));
        // An empty matrix may arrive with any column count. Giving it three lets a surface without
        // triangles pass the test below, where its nodes are not checked either.
        if (T.size() == 0) T.resize(0, 3);
        if (T.cols() != 3 || (T.rows() > 0 && P.cols() != 3))
            TOVRA_RAISE("The mesh of surface " + num(j) + " is damaged: nodes and triangles need three columns.");
        P_.push_back(std::move(P));
        T_.push_back(std::move(T));
    }
}

// The row says which stored field is wanted, and onSurface whose triangles it lies on. They differ
// for the extra row: with 2 surfaces, row 3 holds the field sent back onto one of them, and its
// length must match that surface's mesh. Both indices and the source are 1-based.
FieldRecords::Incident FieldRecords::incident(std::size_t row, std::size_t source, std::size_t onSurface) const {
    const platform::Dims& d = incident_.dims();
    // The number of dimensions is tested before d[2] is read, and the sizes before any cell is
    // taken, so an incomplete record gives the message below and not an index error.
    const bool present = incident_.isCell() && d.size() >= 3 && row <= d[0] && source <= d[1] && d[2] >= 2;
    const std::string which = row == nsurf_ + 1 ? "the field sent back onto surface " + num(onSurface)
                                                : "the field on surface " + num(row);
    if (!present) TOVRA_RAISE("The equivalent currents are missing (" + which + ", feed source " + num(source) + "): " + kRecompute);
    Incident in;
    const platform::Value& H = incident_.cell(platform::Dims{row, source, 1});
    const platform::Value& p = incident_.cell(platform::Dims{row, source, 2});
    if (!H.isNumeric() || !p.isNumeric() || H.ndims() != 2 || p.ndims() != 2)
        TOVRA_RAISE("The equivalent currents are missing (" + which + ", feed source " + num(source) + "): " + kRecompute);
    in.H = platform::toComplexMatrix(H);
    in.p = platform::toMatrix(p);
    const Eigen::Index m = T_[onSurface - 1].rows();
    // For a mesh without triangles an empty field is correct, but its column count may be wrong;
    // it is set to three so that the check below accepts it.
    if (in.H.size() == 0 && m == 0) {
        in.H.resize(0, 3);
        in.p.resize(0, 3);
    }
    if (in.H.rows() != m || in.p.rows() != m || in.H.cols() != 3 || in.p.cols() != 3)
        TOVRA_RAISE("The stored currents (" + which + ", feed source " + num(source) +
                    ") do not match the mesh of that surface: " + kRecompute);
    return in;
}

// A missing rim column is treated like an empty cell, so both end in the same message. Needed only
// for the PTD edge terms, so a surface without a rim serves other requests.
FieldRecords::Rim FieldRecords::rim(std::size_t j) const {
    const platform::Value& r = surface_.cols() >= geometry::surface_col::kRim
                                   ? surface_.cell(j, geometry::surface_col::kRim)
                                   : platform::Value();
    if (!r.isCell() || r.numel() < 2) TOVRA_RAISE("Surface " + num(j) + " has no rim edges for the PTD edge terms.");
    Rim out;
    out.ind_Te = platform::toMatrix(r.cell(1));
    out.Aristas = platform::toMatrix(r.cell(2));
    return out;
}

double FieldRecords::normalisation() const {
    const platform::Value& v = feed::record_at(feed_, feed::feeddata::kNormalisation);
    if (!v.isNumeric() || v.isEmpty()) TOVRA_RAISE(std::string("The feed record holds no normalisation factor: ") + kRecompute);
    // Only the first element's magnitude is used, since the factor scales levels and its phase
    // would have no effect on them.
    const double c = std::abs(v.complexAt(1));
    if (!std::isfinite(c)) TOVRA_RAISE(std::string("The feed's normalisation factor is not a finite number: ") + kRecompute);
    return c;
}

// Applies the weak-triangle trim to one incident field. The three results share row numbering, but
// no longer that of the full mesh, so they must be used together.
Lit trimmed(const Eigen::MatrixXd& T, const FieldRecords::Incident& in) {
    TrimmedTriangles t = elimina_triangulos(T, in.p, in.H);
    return {std::move(t.Ts), std::move(t.P_is), std::move(t.H_is)};
}

// Rotates theta and phi components into the pair that the polarisation code calls for. Codes 1 and
// 2 give the linear pair; any other code gives the circular one.
Pair farPair(const Eigen::VectorXcd& Eth, const Eigen::VectorXcd& Eph, const Eigen::VectorXd& cph,
             const Eigen::VectorXd& sph, int pol) {
    const Eigen::Index n = Eth.size();
    Pair q{Eigen::VectorXcd(n), Eigen::VectorXcd(n)};
    const cdouble j(0.0, 1.0);
    const double s2 = std::sqrt(2.0);
    for (Eigen::Index k = 0; k < n; ++k) {
        if (pol == 1 || pol == 2) {
            // The two reference directions of azimuth phi: x-like and y-like.
            q.E1(k) = cph(k) * Eth(k) - sph(k) * Eph(k);
            q.E2(k) = sph(k) * Eth(k) + cph(k) * Eph(k);
        } else {
            // At phi = 0, Eth = 1 and Eph = j give E1 = 2 / sqrt(2) = 1.414 and E2 = 0, so a
            // purely circular field lands in one component. The factor in phi turns the phase
            // reference with the azimuth.
            q.E1(k) = (Eth(k) - j * Eph(k)) * cdouble(cph(k), -sph(k)) / s2;
            q.E2(k) = (Eth(k) + j * Eph(k)) * cdouble(cph(k), sph(k)) / s2;
        }
    }
    return q;
}

// Works in a fixed order: sum the sources, refuse values that are not finite, form levels and
// phases, then fill a copy of the record. Since errors in the sums come before that copy, the
// caller's record is never left half written.
TableOutput fieldTable(const platform::Value& analysis, const FieldResult& res, bool far, double c,
                       const std::function<std::string(Eigen::Index)>& rowName) {
    const std::size_t n = res.pairs.size();
    if (n == 0) TOVRA_RAISE("The feed has no sources.");
    // Copies, because the separate pairs are still needed unsummed for the unit fields below. The
    // additions require every source to have the same number of rows.
    Eigen::VectorXcd E1 = res.pairs[0].E1, E2 = res.pairs[0].E2;
    for (std::size_t s = 1; s < n; ++s) {
        E1 += res.pairs[s].E1;
        E2 += res.pairs[s].E2;
    }
    const Eigen::Index N = E1.size();
    // This must come before the levels: fmax ignores NaN, so a broken sample would otherwise
    // appear as an ordinary -60 dB.
    for (Eigen::Index k = 0; k < N; ++k)
        if (!finite(E1(k)) || !finite(E2(k)))
            TOVRA_RAISE(std::string("The ") + (far ? "far" : "near") + " field is not a finite number at " + rowName(k) +
                        "; no result was recorded.");

    Eigen::VectorXd m1 = E1.cwiseAbs(), m2 = E2.cwiseAbs();
    // Both components share one reference, so their levels can be compared. The test on N keeps
    // maxCoeff from being called on an empty vector.
    const double ref = far ? 1.0 : std::fmax(N ? m1.maxCoeff() : 0.0, N ? m2.maxCoeff() : 0.0);
    // In the far field, m * c = 10 gives 20 dBi. In the near field, a sample at half the reference
    // gives -6.02 dB, and one at a ten-thousandth would give -80 and is raised to -60.
    auto level = [&](double m) {
        // log10(0) is -Inf, so a zero sample takes the floor; a near field
        // that is zero everywhere has no reference and is at the floor too.
        if (far) return std::fmax(20.0 * std::log10(m * c), -60.0);
        return ref > 0.0 ? std::fmax(20.0 * std::log10(m / ref), -60.0) : -60.0;
    };
    const int copolar = feed::copolar_component(res.polarisation, static_cast<int>(res.surfaces));
    TableOutput out;
    out.table.resize(N, 4);
    for (Eigen::Index k = 0; k < N; ++k) {
        const double l1 = level(m1(k)), l2 = level(m2(k));
        const double a1 = phaseOf(E1(k)), a2 = phaseOf(E2(k));
        out.maxLevel = std::fmax(out.maxLevel, std::fmax(l1, l2));
        // Columns 1 and 2 always hold the co-polar level and phase, columns 3 and 4 the
        // cross-polar ones, whichever of E1 and E2 is co-polar.
        if (copolar == 1) out.table.row(k) << l1, a1, l2, a2;
        else out.table.row(k) << l2, a2, l1, a1;
    }

    platform::Value rec = analysis;
    // An empty record starts as a cell row of no elements that the writes below fill. A record
    // that is already a cell keeps whatever elements are not overwritten here.
    if (!rec.isCell()) {
        if (!rec.isEmpty()) TOVRA_RAISE("The analysis record is damaged: it is not a cell array.");
        rec = platform::Value::cellArray(1, 0);
    }
    namespace an = feed::analysis;
    rec.setCell(an::kKind, platform::Value::row({res.kind, res.cut}));
    rec.setCell(an::kRanges, platform::Value::row(res.ranges));
    rec.setCell(an::kFieldTable, platform::fromMatrix(out.table));
    // Source s uses slots 10 s + 1 and 10 s + 2. Two sources thus need 22 slots, with 11, 12, 21
    // and 22 filled; E1 and E2 stay in that order whichever is co-polar.
    platform::Value unit = platform::Value::cellArray(1, 10 * n + 2);
    for (std::size_t s = 1; s <= n; ++s) {
        platform::Value a = platform::fromMatrix(res.pairs[s - 1].E1), b = platform::fromMatrix(res.pairs[s - 1].E2);
        a.dropZeroImag();
        b.dropZeroImag();
        unit.setCell(10 * s + 1, std::move(a));
        unit.setCell(10 * s + 2, std::move(b));
    }
    rec.setCell(an::kUnitFields, std::move(unit));
    // Weight 1 for each source is what the sum above used, so the stored weights, unit fields and
    // table agree.
    rec.setCell(an::kWeights, platform::Value::ones(1, n));
    feed::record_excitation_basis(rec, copolar, res.powerMatrix);
    out.analysis = std::move(rec);
    return out;
}

} // namespace solver::detail
