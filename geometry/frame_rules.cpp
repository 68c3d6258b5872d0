/*
 * Completes an axis to a right-handed frame, turns it about that axis and measures or checks the
 * result, guarding the places where doubles lose exactness. zReferenceFrame() first cleans the
 * axis through withoutRoundingUnit(), which makes its exact comparisons with the z line
 * meaningful, and normalizes with scaledNorm(). turnAboutAxis() takes its cosine and sine from the
 * quarter-turn tables when it can, and turnBetween() recovers the angle.
 */
#include "geometry/frame_rules.hpp"

#include "geometry/design_frame.hpp"

#include "platform/builtins.hpp"

#include <cmath>
#include <limits>

namespace geometry {

namespace {

Eigen::Matrix3d columns(const Eigen::Vector3d& xf, const Eigen::Vector3d& yf, const Eigen::Vector3d& zf) {
    Eigen::Matrix3d f;
    f.col(0) = xf;
    f.col(1) = yf;
    f.col(2) = zf;
    return f;
}

// The angle reduced to [0, 360) and, when it is a whole number of quarter
// turns, that number (0 to 3); -1 otherwise.
int quarterTurns(double degrees) {
    // An angle of -90 reduces to 270 and gives 3; 450 reduces to 90 and gives 1.
    const double r = platform::mod(degrees, 360.0);
    if (r == 0.0) return 0;
    if (r == 90.0) return 1;
    if (r == 180.0) return 2;
    if (r == 270.0) return 3;
    return -1;
}

} // namespace

double scaledNorm(const Eigen::Vector3d& v) {
    // Below this a component whose square underflows may matter.
    constexpr double kSafeSquare = 1e-290;
    const double n2 = v.squaredNorm();
    // For (3e-160, 4e-160, 0) the squares fall into the subnormal range and lose digits, so the
    // scaled norm supplies 5e-160. An infinite or NaN sum also takes that path.
    if (n2 > kSafeSquare && std::isfinite(n2)) return std::sqrt(n2);
    return v.stableNorm();
}

Eigen::Vector3d unitVector(const Eigen::Vector3d& v) {
    const double n = scaledNorm(v);
    if (std::isfinite(n) || !v.allFinite()) return v / n;
    // Reached when the components are finite but the length is not: (1.5e308, 1.5e308, 0) is
    // scaled to (1, 1, 0) and then normalized.
    const Eigen::Vector3d s = v / v.cwiseAbs().maxCoeff();
    return s / s.norm();
}

double cosDegrees(double degrees) {
    static constexpr double kCos[] = {1.0, 0.0, -1.0, 0.0};
    const int q = quarterTurns(degrees);
    return q >= 0 ? kCos[q] : std::cos(degrees * kDeg);
}

double sinDegrees(double degrees) {
    static constexpr double kSin[] = {0.0, 1.0, 0.0, -1.0};
    const int q = quarterTurns(degrees);
    return q >= 0 ? kSin[q] : std::sin(degrees * kDeg);
}

Eigen::Vector3d withoutRounding(const Eigen::Vector3d& v, double scale) {
    // With scale 1 and a largest component of 1, the limit is about 1.8e-15.
    const double floor = kRoundingUnits * std::numeric_limits<double>::epsilon() * scale * v.cwiseAbs().maxCoeff();
    Eigen::Vector3d r = v;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(r(i)) <= floor) r(i) = 0.0;
    return r;
}

Eigen::Vector3d withoutRoundingUnit(const Eigen::Vector3d& axis, double scale) {
    const Eigen::Vector3d cleaned = withoutRounding(axis, scale);
    return cleaned == axis ? axis : unitVector(cleaned);
}

Eigen::Matrix3d zReferenceFrame(const Eigen::Vector3d& axis) {
    const Eigen::Vector3d zf = withoutRoundingUnit(axis);
    Eigen::Vector3d yf;
    // The cross product with global z vanishes on the z line, so both directions need a fixed y_f.
    // For zf = (1, 0, 0) the general branch gives y_f = (0, 1, 0) and x_f = (0, 0, -1).
    if (zf == Eigen::Vector3d(0.0, 0.0, 1.0))
        yf = Eigen::Vector3d(0.0, 1.0, 0.0);
    else if (zf == Eigen::Vector3d(0.0, 0.0, -1.0))
        yf = Eigen::Vector3d(0.0, -1.0, 0.0);
    else
        yf = Eigen::Vector3d(0.0, 0.0, 1.0).cross(zf);
    // An axis a hair off the z line has a y_f whose length squared
    // underflows: the plain norm would leave it short, or 0/0.
    yf /= scaledNorm(yf);
    Eigen::Vector3d xf = yf.cross(zf);
    xf /= scaledNorm(xf);
    return columns(xf, yf, zf);
}

Eigen::Matrix3d turnAboutAxis(const Eigen::Matrix3d& frame, double degrees) {
    const double c = cosDegrees(degrees), s = sinDegrees(degrees);
    const Eigen::Vector3d xf = frame.col(0), yf = frame.col(1);
    // At 90 degrees c is 0 and s is 1, so the new x_f is the old y_f and the new y_f is the old
    // -x_f.
    return columns(c * xf + s * yf, c * yf - s * xf, frame.col(2));
}

double turnBetween(const Eigen::Matrix3d& base, const Eigen::Matrix3d& frame) {
    const double c = frame.col(0).dot(base.col(0));
    const double s = frame.col(0).dot(base.col(1));
    return std::atan2(s, c) * 180.0 / 3.141592653589793;
}

bool isOrthonormalFrame(const Eigen::Matrix3d& frame, double tolerance) {
    // NaN makes a "greater than tolerance" test false, so non-finite frames must be refused first.
    if (!frame.allFinite()) return false;
    if (((frame.transpose() * frame) - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() > tolerance) return false;
    // A mirrored frame passes the orthonormality test above; its third column differs from the
    // cross product by up to 2 and fails here.
    return (frame.col(0).cross(frame.col(1)) - frame.col(2)).cwiseAbs().maxCoeff() <= tolerance;
}

} // namespace geometry
