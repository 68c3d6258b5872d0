/*
 * Applies chosen exponents to one cos-q element and computes the magnetic field it sends onto the
 * first surface. set_cosq_feed_core is the main path: it checks the input, derives the decibel
 * figures and the gain constant, and enters gain and exponents in a working elements record. It
 * then turns the mesh into centroids and normals with triangle_terms and hands these to
 * incident_cosq_field. The elements record is captured twice, before and after the directions are
 * added, so the order of the cell writes matters. Results leave only through the returned
 * structure, so a raise at any step hands back nothing.
 */
#include "feed/set_cosq_feed.hpp"

#include "feed/records.hpp"
#include "geometry/mesh.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/vector.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"
#include "platform/thread_team.hpp"

#include <cmath>
#include <numbers>
#include <string>

namespace feed {

namespace {

constexpr double kEta = 376.99111843077515; // 120 pi
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDeg = 57.29577951308232; // 180 / pi

// Powers and logarithms as the array arithmetic gives them: a negative base
// with a fractional exponent and the logarithm of a negative number are
// complex, not NaN.
cdouble rtPow(double base, double e) {
    // A whole exponent keeps a negative base real, for example (-0.5)^2 = 0.25; only a fractional
    // one needs the complex power.
    if (base < 0.0 && e != std::floor(e)) return std::pow(cdouble(base, 0.0), e);
    return std::pow(base, e);
}

cdouble rtLog10(cdouble z) {
    if (z.imag() == 0.0) {
        if (z.real() >= 0.0 || std::isnan(z.real())) return std::log10(z.real());
        // For a negative real number the result is log10 of its magnitude plus j pi / ln 10, about
        // j 1.364. Zero does not come here: it takes the branch above and gives minus infinity.
        return {std::log10(-z.real()), std::numbers::pi / std::numbers::ln10};
    }
    return std::log10(z);
}

platform::Value scalarValue(cdouble z) {
    // A zero imaginary part is dropped, so ordinary results are stored as plain real numbers and
    // only the unusual ones become complex cells.
    return z.imag() == 0.0 ? platform::Value(z.real()) : platform::Value(z);
}

} // namespace

cdouble spillover_db(double thoff, double thtra, double qoff, double qtra) {
    // With 60 degrees and exponent 1 in both planes, cos^2 is 0.25, each term is -5 log10(0.75) =
    // 0.625 dB and the sum is 1.25 dB.
    return -5.0 * rtLog10(1.0 - rtPow(std::cos(thoff), 2.0 * qoff)) -
           5.0 * rtLog10(1.0 - rtPow(std::cos(thtra), 2.0 * qtra));
}

cdouble taper_from_exponent(double q, double theta) {
    // Exponent 2 at 60 degrees gives -40 log10(0.5), about 12.04 dB. The cosine goes in as a
    // complex number so that a negative one follows the logarithm's complex branch.
    return -20.0 * q * rtLog10(cdouble(std::cos(theta), 0.0));
}

namespace {

const platform::Value& surfaceCell(const platform::Value& sd, std::size_t row, std::size_t column) {
    // Row and column count from 1. The shape is tested before the cell is read, so a missing or
    // short surface table gives this message.
    const platform::Value& surf = record_at(sd, geometry::surfacedata::kSurface);
    if (!surf.isCell() || surf.ndims() != 2 || surf.rows() < row || surf.cols() < column)
        TOVRA_RAISE("No surface is defined for the feed to illuminate.");
    return surf.cell(row, column);
}

} // namespace

Nodes surface_nodes(const platform::Value& sd, std::size_t row) {
    const geometry::Nodes p = geometry::nodesFromValue(surfaceCell(sd, row, geometry::surface_col::kNode));
    if (p.rows() == 0) TOVRA_RAISE("The first surface has no nodes.");
    return p;
}

Triangles surface_triangles(const platform::Value& sd, std::size_t row) {
    // The node count is needed to convert the triangle table, so the nodes are read first, and a
    // surface without nodes is refused before its triangles are looked at.
    const Eigen::Index nodes = surface_nodes(sd, row).rows();
    const geometry::Triangles t =
        geometry::trianglesFromValue(surfaceCell(sd, row, geometry::surface_col::kTriangle), nodes);
    if (t.rows() == 0) TOVRA_RAISE("The first surface has no triangles.");
    return t.cast<Eigen::Index>();
}

TriangleTerms triangle_terms(const Nodes& nodes, const Triangles& tri) {
    const Eigen::Index nt = tri.rows();
    // All indices are checked before the first one is used, because the loop below subtracts 1 and
    // reads node rows directly.
    for (Eigen::Index r = 0; r < nt; ++r)
        for (int c = 0; c < 3; ++c)
            if (tri(r, c) < 1 || tri(r, c) > nodes.rows())
                TOVRA_RAISE("The triangles of the first surface name nodes that do not exist.");
    TriangleTerms out{Directions(nt, 3), Directions(nt, 3)};
    for (Eigen::Index r = 0; r < nt; ++r) {
        const Eigen::Vector3d p1 = nodes.row(tri(r, 0) - 1).transpose();
        const Eigen::Vector3d p2 = nodes.row(tri(r, 1) - 1).transpose();
        const Eigen::Vector3d p3 = nodes.row(tri(r, 2) - 1).transpose();
        out.centroids.row(r) = ((p1 + p2 + p3) / 3.0).transpose();
        // The order of the corners decides which way the normal points, and so which side of the
        // triangle counts as lit. Swapping two corners reverses it.
        const Eigen::Vector3d n = (p2 - p1).cross(p3 - p1);
        out.normals.row(r) = (n / n.norm()).transpose();
    }
    return out;
}

IncidentField incident_cosq_field(const Eigen::Vector3d& feedPoint, const Directions& centroids,
                                  const Directions& normals, const CosqElement& e, double wavelength) {
    const double k = kTwoPi / wavelength;
    const Eigen::Index nt = centroids.rows();
    // The directions are filled for unlit triangles too; only their field is zero.
    IncidentField out{Fields(nt, 3), Directions(nt, 3)};
#pragma omp parallel for schedule(static) if (nt > 4096) num_threads(platform::threadTeam())
    // Each pass writes only row r of the two results, so the threads need no locking.
    for (Eigen::Index r = 0; r < nt; ++r) {
        const Eigen::Vector3d v = centroids.row(r).transpose() - feedPoint;
        const double ri = std::sqrt(v(0) * v(0) + v(1) * v(1) + v(2) * v(2));
        const Eigen::Vector3d p = v / ri;
        out.p.row(r) = p.transpose();
        const double dot = p(0) * normals(r, 0) + p(1) * normals(r, 1) + p(2) * normals(r, 2);
        // Lit only where the normal faces back towards the feed.
        if (!(dot < 0.0)) {
            // The negated test also catches a NaN, which a triangle of zero area gives through its
            // 0/0 normal. Such a triangle gets zero field, and NaN does not spread into H.
            out.H.row(r).setZero();
            continue;
        }
        const Eigen::Vector3cd E = cosq_field(e, p);
        const Eigen::Vector3cd Hfar = geometry::crossc(p, E) / kEta;
        // Phase delay and 1/r spreading over the path from feed to centroid; k and r must be in
        // the same length unit.
        const cdouble ejkr = std::exp(cdouble(0.0, -k * ri)) / ri;
        out.H.row(r) = (Hfar * ejkr).transpose();
    }
    return out;
}

CosqFeedOutput set_cosq_feed_core(const CosqFeedInput& in) {
    // Everything is checked before anything is computed or written.
    if (in.element < 1) TOVRA_RAISE("The selected element does not exist.");
    // The conversion to an unsigned index comes after the test for values below 1, since a
    // negative number would wrap to a huge one.
    const auto n = static_cast<std::size_t>(in.element);
    const Eigen::Vector3d feedPoint = element_point(in.elements, n, element::kFeed);
    if (!std::isfinite(in.wavelength) || !(in.wavelength > 0.0))
        TOVRA_RAISE("The wavelength must be a positive number.");
    if (in.polarisation < 1 || in.polarisation > 4) TOVRA_RAISE("The polarisation code must be 1, 2, 3 or 4.");
    if (!std::isfinite(in.qoff) || !std::isfinite(in.qtra))
        TOVRA_RAISE("The cos-q exponents must be finite numbers.");
    // The mesh is read here, ahead of the arithmetic, so that an absent surface is refused early.
    const Nodes P = surface_nodes(in.surfacedata, 1);
    const Triangles T = surface_triangles(in.surfacedata, 1);

    CosqFeedOutput out;
    out.spillover = spillover_db(in.thoff, in.thtra, in.qoff, in.qtra);
    out.gcosq = gain_constant(in.qoff, in.qtra);
    out.taperoff = taper_from_exponent(in.qoff, in.thoff);
    out.tapertra = taper_from_exponent(in.qtra, in.thtra);
    // A finite exponent can still be so large that its taper overflows.
    for (const cdouble t : {out.taperoff, out.tapertra})
        if (!std::isfinite(t.real()) || !std::isfinite(t.imag()))
            TOVRA_RAISE("The cos-q exponents must give a finite edge taper.");

    platform::Value cellv = in.elements;
    cellv.setCell(element::cell(n, element::kGain), scalarValue(out.gcosq));
    cellv.setCell(element::cell(n, element::kExponents), platform::Value::row({in.qoff, in.qtra}));
    // This copy and the one placed in the feed record below must be taken before the directions
    // are set, as both are meant to lack them.
    out.elementsBeforeDirections = cellv;

    out.feeddata = in.feeddata;
    out.feeddata.setCell(feeddata::kElements, cellv);
    out.feeddata.setCell(feeddata::kPolarisation, platform::Value(in.polarisation));

    // Shown short; the window reads a field that still shows one of these as
    // the exact value it stands for.
    out.texts.qoff = platform::shownNumber(in.qoff);
    out.texts.qtra = platform::shownNumber(in.qtra);
    out.texts.taperoff = platform::shownNumber(out.taperoff);
    out.texts.tapertra = platform::shownNumber(out.tapertra);
    // The angles are held in radians and shown in degrees: 0.5 becomes about 28.65.
    out.texts.suboff = platform::shownNumber(in.thoff * kDeg);
    out.texts.subtra = platform::shownNumber(in.thtra * kDeg);
    out.texts.spillover = platform::shownNumber(out.spillover);
    out.texts.gcosq = platform::shownNumber(out.gcosq);

    // The pattern is evaluated with the element as the feed record now
    // holds it: its frame, the exponents just set and the chosen code.
    const CosqElement e{element_frame(cellv, n), in.qoff, in.qtra, in.polarisation};
    const TriangleTerms tt = triangle_terms(P, T);
    IncidentField inc = incident_cosq_field(feedPoint, tt.centroids, tt.normals, e, in.wavelength);

    const platform::Value pv = platform::fromMatrix(inc.p);
    cellv.setCell(element::cell(n, element::kDirections), pv);
    out.elements = std::move(cellv);

    out.surfacedata = in.surfacedata;
    platform::Value incident = record_at(in.surfacedata, geometry::surfacedata::kIncident);
    // The first element to be set up may find no incident table; an empty cell array then takes
    // its place and the writes below extend it.
    if (!incident.isCell()) incident = platform::Value::cellArray(0, 0);
    // The column is the element number and the third index selects field (1) or directions (2), so
    // the entries of other elements are left alone.
    incident.setCell(platform::Dims{1, n, 1}, platform::fromMatrix(inc.H));
    incident.setCell(platform::Dims{1, n, 2}, pv);
    out.surfacedata.setCell(geometry::surfacedata::kIncident, std::move(incident));

    out.nodes = P;
    out.triangles = T;
    // The matrices are moved out last, after the record values above have been made from them.
    out.H = std::move(inc.H);
    out.p = std::move(inc.p);
    return out;
}

} // namespace feed
