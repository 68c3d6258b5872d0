#include "geometry/tolerance_steps.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/surface_record.hpp"
#include "geometry/x_reference_frame.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace geometry {

namespace {

namespace col = surface_col;

// The nodes about the line coordinate(axis) = middle, within halfWidth.
std::vector<Eigen::Index> within(const Nodes& P, int axis, double middle, double halfWidth) {
    std::vector<Eigen::Index> in;
    for (Eigen::Index k = 0; k < P.rows(); ++k)
        if (P(k, axis) >= middle - halfWidth && P(k, axis) <= middle + halfWidth) in.push_back(k);
    return in;
}

// The band about the line: 0.1 times the other axis's largest coordinate;
// where that holds no node, 0.1 times the other axis's largest magnitude;
// else the nodes nearest the line. The nearest are taken by their own
// distance, not by a band of that width, whose bounds, rounded, can miss
// them: with finite nodes and a finite middle the band is never empty.
std::vector<Eigen::Index> band(const Nodes& P, int axis, double middle) {
    const int other = 1 - axis;
    std::vector<Eigen::Index> in = within(P, axis, middle, 0.1 * P.col(other).maxCoeff());
    if (in.empty()) in = within(P, axis, middle, 0.1 * P.col(other).cwiseAbs().maxCoeff());
    if (!in.empty()) return in;
    double nearest = INFINITY;
    for (Eigen::Index k = 0; k < P.rows(); ++k) {
        const double d = std::fabs(P(k, axis) - middle);
        if (d < nearest) in.clear();
        if (d <= nearest) {
            nearest = d;
            in.push_back(k);
        }
    }
    return in;
}

// The first node of the band with the smallest and with the largest
// coordinate `axis` (ties to the lower node number); the band holds one.
std::pair<Eigen::Index, Eigen::Index> extremes(const Nodes& P, const std::vector<Eigen::Index>& in, int axis) {
    if (in.empty()) TOVRA_RAISE("The rim of the surface cannot be found: a band about its centre line holds no node.");
    Eigen::Index lo = in.front(), hi = in.front();
    for (Eigen::Index k : in) {
        if (P(k, axis) < P(lo, axis)) lo = k;
        if (P(k, axis) > P(hi, axis)) hi = k;
    }
    return {lo, hi};
}

// The nodes with three finite coordinates, in node order.
Nodes finiteNodes(const Nodes& P) {
    std::vector<Eigen::Index> rows;
    for (Eigen::Index k = 0; k < P.rows(); ++k)
        if (P.row(k).allFinite()) rows.push_back(k);
    return P(rows, Eigen::all);
}

void requireRow(const platform::Value& surface, std::size_t n) {
    if (!surface.isCell() || n < 1 || n > surface.rows() || surface.cols() < col::kNode)
        TOVRA_RAISE("Surface " + std::to_string(n) + " does not exist in the geometry.");
}

Eigen::Vector3d point(const platform::Value& surface, std::size_t n, std::size_t c) {
    const platform::Value v = surface.cell(n, c);
    if (!v.isDouble() || v.numel() != 3) TOVRA_RAISE("Surface " + std::to_string(n) + " has no feed point or target.");
    return platform::toVector3(v);
}

platform::Value column(const Eigen::Vector3d& v) { return platform::fromMatrix(v); }

// Feed point and target of row n replaced, with the frame of the new pair.
void placeFeed(platform::Value& surface, std::size_t n, const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    const Eigen::Matrix3d frame = aimFrame(feed, target);
    surface.setCell(n, col::kFeed, column(feed));
    surface.setCell(n, col::kFsystem, platform::fromMatrix(frame));
    surface.setCell(n, col::kTarget, column(target));
}

// The rim ellipse of row n with its 3 x 3 [centre Sa Sb] mapped; a row
// without one keeps what it holds.
void mapEllipse(platform::Value& surface, std::size_t n, const std::function<Eigen::Matrix3d(const Eigen::Matrix3d&)>& f) {
    if (surface.cols() < col::kEllipse) return;
    platform::Value e = surface.cell(n, col::kEllipse);
    if (!e.isCell() || e.numel() < 2) return;
    const platform::Value m = e.cell(2);
    if (!m.isDouble() || m.rows() != 3 || m.cols() != 3) return;
    e.setCell(2, platform::fromMatrix(f(platform::toMatrix(m))));
    surface.setCell(n, col::kEllipse, e);
}

Nodes nodesOf(const platform::Value& surface, std::size_t n) { return nodesFromValue(surface.cell(n, col::kNode)); }

void requireFinite(const Eigen::Vector3d& step) {
    if (!step.allFinite()) TOVRA_RAISE("The step must be a finite number.");
}

} // namespace

EllipseFit find_ellipse(const Nodes& all) {
    if (all.rows() == 0) TOVRA_RAISE("The surface has no nodes.");
    // A node that is not a point (a coordinate not a number, or infinite)
    // has no place on the rim; the others still give it.
    const Nodes P = finiteNodes(all);
    if (P.rows() == 0) TOVRA_RAISE("The surface has no node with finite coordinates: its rim cannot be found.");
    const double xmax = P.col(0).maxCoeff(), xmin = P.col(0).minCoeff();
    const double ymax = P.col(1).maxCoeff(), ymin = P.col(1).minCoeff();
    // Halves added: the sum of the extents can overflow, their midpoint not.
    const double xm = xmax / 2.0 + xmin / 2.0, ym = ymax / 2.0 + ymin / 2.0;
    const auto [pymin, pymax] = extremes(P, band(P, 0, xm), 1);
    const auto [pxmin, pxmax] = extremes(P, band(P, 1, ym), 0);
    EllipseFit f;
    f.a = (P.row(pxmax) - P.row(pxmin)).stableNorm() / 2.0;
    f.b = (P.row(pymax) - P.row(pymin)).stableNorm() / 2.0;
    f.Pc = P.row(pymin) + (P.row(pymax) - P.row(pymin)) / 2.0;
    f.A = P.row(pxmax) - f.Pc;
    return f;
}

Eigen::Matrix3d axisTurn(char axis, double degrees) {
    if (!std::isfinite(degrees)) TOVRA_RAISE("The angle step must be a finite number.");
    const double c = cosDegrees(degrees), s = sinDegrees(degrees);
    Eigen::Matrix3d A;
    switch (axis) {
    case 'x':
        A << 1, 0, 0, 0, c, -s, 0, s, c;
        break;
    case 'y':
        A << c, 0, s, 0, 1, 0, -s, 0, c;
        break;
    case 'z':
        A << c, -s, 0, s, c, 0, 0, 0, 1;
        break;
    default:
        TOVRA_RAISE(std::string("There is no axis '") + axis + "' to turn about.");
    }
    return A;
}

platform::Value translateSurfaceRow(const platform::Value& surface, std::size_t n, const Eigen::Vector3d& step) {
    requireRow(surface, n);
    requireFinite(step);
    platform::Value s = surface;
    placeFeed(s, n, point(surface, n, col::kFeed) + step, point(surface, n, col::kTarget) + step);
    Nodes P = nodesOf(surface, n);
    P.rowwise() += step.transpose();
    s.setCell(n, col::kNode, platform::fromMatrix(P));
    mapEllipse(s, n, [&](const Eigen::Matrix3d& m) {
        Eigen::Matrix3d r = m;
        r.col(0) += step;
        return r;
    });
    return s;
}

platform::Value rotateSurfaceRow(const platform::Value& surface, std::size_t n, char axis, double degrees) {
    requireRow(surface, n);
    const Eigen::Matrix3d A = axisTurn(axis, degrees);
    platform::Value s = surface;
    placeFeed(s, n, A * point(surface, n, col::kFeed), A * point(surface, n, col::kTarget));
    const Nodes P = nodesOf(surface, n);
    s.setCell(n, col::kNode, platform::fromMatrix(Nodes((A * P.transpose()).transpose())));
    mapEllipse(s, n, [&](const Eigen::Matrix3d& m) { return Eigen::Matrix3d(A * m); });
    return s;
}

platform::Value moveFeedPoint(const platform::Value& surface, const Eigen::Vector3d& step) {
    requireRow(surface, 1);
    requireFinite(step);
    platform::Value s = surface;
    placeFeed(s, 1, point(surface, 1, col::kFeed) + step, point(surface, 1, col::kTarget));
    return s;
}

platform::Value moveTarget(const platform::Value& surface, const Eigen::Vector3d& step) {
    requireRow(surface, 1);
    requireFinite(step);
    platform::Value s = surface;
    placeFeed(s, 1, point(surface, 1, col::kFeed), point(surface, 1, col::kTarget) + step);
    return s;
}

platform::Value turnFeed(const platform::Value& surface, double degrees) {
    requireRow(surface, 1);
    if (!std::isfinite(degrees)) TOVRA_RAISE("The feed rotation must be a finite number.");
    const platform::Value f = surface.cell(1, col::kFsystem);
    if (!f.isDouble() || f.rows() != 3 || f.cols() != 3) TOVRA_RAISE("Surface 1 has no feed frame.");
    platform::Value s = surface;
    s.setCell(1, col::kFsystem, platform::fromMatrix(turnAboutAxis(platform::toMatrix(f), degrees)));
    return s;
}

} // namespace geometry
