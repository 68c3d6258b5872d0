/*
 * Computes an offset paraboloid from its focal length, offset and two aperture sizes.
 * parabolic_design does the geometry, from rim points through focal angles to chord, aim point and
 * surface row; set_parabolic_core runs it first, then converts the angles to degrees and places
 * the row in the geometry record. A refused design therefore raises before the record is used.
 */
#include "geometry/set_parabolic.hpp"

#include "geometry/design_frame.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cmath>

namespace geometry {

ParabolicDesign parabolic_design(double f, double hoff, double dx, double dy) {
    requireFinite({f, hoff, dx, dy}, "The focal length, offset and sizes must be finite numbers.");
    if (f == 0.0) TOVRA_RAISE("The focal length must be nonzero.");

    ParabolicDesign d;
    // For f = 1, hoff = 1, dx = 2 the rim points are (2, 0, 0) and (0, 0, -1), seen at 90 and 0
    // degrees, so thoff is 45 degrees, r1 = 1, r2 = 2 and the chord is sqrt(5).
    const double xu = hoff + 0.5 * dx, yu = 0.0, zu = -f + xu * xu / (4 * f);
    const double xd = hoff - 0.5 * dx, yd = 0.0, zd = -f + xd * xd / (4 * f);
    d.upperRim = {xu, yu, zu};
    d.lowerRim = {xd, yd, zd};
    d.thup = 2 * std::atan(xu / (2 * f));
    d.thdo = 2 * std::atan(xd / (2 * f));
    d.thoff = (d.thup + d.thdo) / 2;
    d.thsub = d.thup - d.thdo;
    d.thsubt = 2 * std::atan((hoff + 0.5 * dy) / (2 * f)) - 2 * std::atan((hoff - 0.5 * dy) / (2 * f));
    d.r1 = 2 * f / (1 + std::cos(d.thdo));
    d.r2 = 2 * f / (1 + std::cos(d.thup));
    // The law of cosines can round a vanishing chord to a tiny negative value;
    // a chord is never imaginary.
    d.dishsize =
        std::sqrt(std::max(0.0, d.r1 * d.r1 + d.r2 * d.r2 - 2 * d.r1 * d.r2 * std::cos(d.thsub)));
    // The ellipse centre is the midpoint of the chord, not a point of the surface; Sa runs from it
    // to the upper rim.
    const Eigen::Vector3d Sc((xu + xd) / 2, (yu + yd) / 2, (zu + zd) / 2);
    const Eigen::Vector3d Sa(xu - Sc(0), yu - Sc(1), zu - Sc(2));
    const Eigen::Vector3d Sb(0.0, dy / 2, 0.0);
    d.target = 2 * f * std::sin(d.thoff) / (1 + std::cos(d.thoff));

    const double xmtg = d.target, ymtg = 0.0, zmtg = -f + xmtg * xmtg / (4 * f);
    // Unit vector from the focus towards the aim point.
    const Eigen::Vector3d zfn(std::sin(d.thoff), 0.0, -std::cos(d.thoff));

    DesignRow& row = d.row;
    row.feed = Eigen::Vector3d::Zero();
    // Axis along x (offset angle of 90 degrees): keep the y_f of the
    // ordinary offsets below 90 degrees.
    row.frame = feedFrame(zfn, Eigen::Vector3d(0.0, -1.0, 0.0));
    row.target = {xmtg, ymtg, zmtg};
    row.halfAngleOffset = d.thsub / 2;
    row.halfAngleTransverse = d.thsubt / 2;
    row.ellipse = {Sc, Sa, Sb};
    // Finite arguments can still overflow on the way; summing the frame lets one value reveal a
    // non-finite entry.
    requireFinite({d.thsubt, d.dishsize, d.target, zmtg, zu, zd, row.frame.sum()},
                  "The paraboloid has no finite design for these sizes.");
    return d;
}

SetParabolicResult set_parabolic_core(const SetParabolicInput& in) {
    SetParabolicResult r;
    r.design = parabolic_design(in.f, in.hoff, in.dx, in.dy);
    const ParabolicDesign& d = r.design;
    r.focal = in.f;
    r.offset = in.hoff;
    r.sizex = in.dx;
    r.sizey = in.dy;
    r.angleoff = d.thoff / kDeg;
    r.anglesub = d.thsub / kDeg;
    r.anglesubt = d.thsubt / kDeg;
    r.sizedish = d.dishsize;
    r.target = d.target;
    r.surfaceRow = in.popreflector == 2 ? 1 : 2;
    r.surfacedata = withDesignRow(in.surfacedata, r.surfaceRow, d.row, in.c_blockage_sub == 0);
    return r;
}

} // namespace geometry
