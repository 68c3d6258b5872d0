/*
 * Builds a feed frame from its axis and stops on non-finite design values.
 */
#include "geometry/design_frame.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <initializer_list>

namespace geometry {

Eigen::Matrix3d feedFrame(const Eigen::Vector3d& zfn, const Eigen::Vector3d& fallbackY) {
    const Eigen::Vector3d c = zfn.cross(Eigen::Vector3d::UnitX());
    const double n = c.norm();
    // For z_f = (0, 0, -1), c is (0, -1, 0), giving y_f = (0, -1, 0) and x_f = (1, 0, 0).
    const Eigen::Vector3d yfn = n > 0.0 ? Eigen::Vector3d(c / n) : fallbackY;
    const Eigen::Vector3d xfn = yfn.cross(zfn);
    Eigen::Matrix3d frame;
    frame << xfn, yfn, zfn;
    return frame;
}

void requireFinite(std::initializer_list<double> values, const char* message) {
    for (double x : values)
        if (!std::isfinite(x)) TOVRA_RAISE(message);
}

} // namespace geometry
