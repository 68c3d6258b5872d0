#include "geometry/x_reference_frame.hpp"

#include "geometry/frame_rules.hpp"

#include "platform/error.hpp"

namespace geometry {

namespace {

// Written out so no library call can conjugate or reorder anything.
Eigen::Vector3d cross(const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
    return {a(1) * b(2) - a(2) * b(1), a(2) * b(0) - a(0) * b(2), a(0) * b(1) - a(1) * b(0)};
}

} // namespace

Eigen::Matrix3d xReferenceFrame(const Eigen::Vector3d& axis) {
    if (!axis.allFinite() || axis.isZero(0)) TOVRA_RAISE("The feed axis must be a finite, non-zero vector.");
    // Scaled norms: an axis of tiny or huge components, or one a hair off
    // the x line, is still a direction.
    const Eigen::Vector3d z = unitVector(axis);
    Eigen::Vector3d w = cross(z, Eigen::Vector3d(1, 0, 0));
    if (w.isZero(0)) w = cross(z, Eigen::Vector3d(1, 0, 1));
    const Eigen::Vector3d y = w / scaledNorm(w);
    Eigen::Matrix3d f;
    f.col(0) = cross(y, z);
    f.col(1) = y;
    f.col(2) = z;
    return f;
}

Eigen::Matrix3d aimFrame(const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    if (!feed.allFinite() || !target.allFinite()) TOVRA_RAISE("The feed point and the aim point must be finite.");
    if (feed == target) TOVRA_RAISE("The aim point equals the feed point: the feed has no direction.");
    return xReferenceFrame(target - feed);
}

} // namespace geometry
