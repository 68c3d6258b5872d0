/*
 * Derives aim point, subtended angles, blockage ellipse and bounding box from a surface's node
 * table. The aim point and the angles both start from the same strip extremes, so they refer to
 * the same rim nodes. The box instead spans the whole table. Nothing is kept between calls.
 */
#include "geometry/file_surface.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cmath>

namespace geometry {

namespace {

// The first node of the band lo <= P(:, band) <= hi with the largest and with
// the smallest coordinate `along`; every node when the band is empty.
void bandExtremes(const Nodes& P, int band, double lo, double hi, int along, Eigen::Vector3d& max,
                  Eigen::Vector3d& min) {
    Eigen::Index best = -1, least = -1;
    auto scan = [&](bool inBandOnly) {
        for (Eigen::Index i = 0; i < P.rows(); ++i) {
            const double b = P(i, band);
            if (inBandOnly && !(lo <= b && b <= hi)) continue;
            if (best < 0 || P(i, along) > P(best, along)) best = i;
            if (least < 0 || P(i, along) < P(least, along)) least = i;
        }
    };
    scan(true);
    // The first node accepted sets both indices, so testing one is enough. The second scan finds a
    // node only if P has rows, which the caller checks.
    if (best < 0) scan(false);
    max = P.row(best).transpose();
    min = P.row(least).transpose();
}

double angle(const Eigen::Vector3d& v, const Eigen::Vector3d& axis) {
    const double d = v(0) * axis(0) + v(1) * axis(1) + v(2) * axis(2);
    const double c = d / (v.norm() * axis.norm());
    if (std::isnan(c)) return c;
    // Rounding can push the cosine of parallel vectors past 1; acos would then give NaN, and fmin
    // would silently take the other node's angle.
    return std::acos(std::clamp(c, -1.0, 1.0));
}

} // namespace

StripExtremes centralStripExtremes(const Nodes& P) {
    if (P.rows() == 0 || P.cols() != 3) TOVRA_RAISE("The surface has no nodes.");
    const double xmax = P.col(0).maxCoeff(), xmin = P.col(0).minCoeff();
    const double ymax = P.col(1).maxCoeff(), ymin = P.col(1).minCoeff();
    const double xm = (xmin + xmax) / 2, ym = (ymin + ymax) / 2;
    StripExtremes e;
    // The band is not centred on xm: with x from 1 to 3 and ymax = 1, xm is 2 and the band runs
    // from -1.9 to 2.1.
    bandExtremes(P, 0, -std::abs(xm - 0.1 * ymax), std::abs(xm + 0.1 * ymax), 1, e.ymax, e.ymin);
    bandExtremes(P, 1, -std::abs(ym - 0.1 * xmax), std::abs(ym + 0.1 * xmax), 0, e.xmax, e.xmin);
    return e;
}

Eigen::Vector3d defaultAimPoint(const Nodes& P) {
    const StripExtremes e = centralStripExtremes(P);
    return e.ymin + (e.ymax - e.ymin) / 2;
}

Subtend subtendedHalfAngles(const Nodes& P, const Eigen::Vector3d& feed, const Eigen::Vector3d& axis) {
    const StripExtremes e = centralStripExtremes(P);
    Subtend s;
    s.x = std::fmin(angle(e.xmax - feed, axis), angle(e.xmin - feed, axis));
    s.y = std::fmin(angle(e.ymax - feed, axis), angle(e.ymin - feed, axis));
    s.ellipse.Sc = e.xmin + (e.xmax - e.xmin) / 2;
    // Sa and Sb are vectors from Sc, so Sc must be set first; Sb starts there too, not midway
    // between the y extremes.
    s.ellipse.Sa = e.xmax - s.ellipse.Sc;
    s.ellipse.Sb = e.ymax - s.ellipse.Sc;
    return s;
}

Eigen::RowVector4d apertureBox(const Nodes& P) {
    if (P.rows() == 0 || P.cols() != 3) TOVRA_RAISE("The surface has no nodes.");
    return {P.col(0).minCoeff(), P.col(0).maxCoeff(), P.col(1).minCoeff(), P.col(1).maxCoeff()};
}

} // namespace geometry
