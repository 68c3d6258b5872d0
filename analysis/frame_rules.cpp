#include "analysis/frame_rules.hpp"

#include "geometry/frame_rules.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace analysis::frames {

namespace {

// Degrees from radians as the dialogs show them: times 180, then over pi.
double degrees(double radians) { return radians * 180.0 / 3.141592653589793; }

FrameFields unturned(const Eigen::Vector3d& zf, const Eigen::Vector3d& shown, double norm) {
    FrameFields f;
    f.frame = geometry::zReferenceFrame(zf);
    f.zfShown = shown;
    f.norm = norm;
    f.angles = axisAngles(zf);
    return f;
}

} // namespace

AxisAngles axisAngles(const Eigen::Vector3d& zf) {
    AxisAngles a;
    a.theta = degrees(std::acos(zf(2)));
    // The quadrant matters: an axis towards -x keeps its own azimuth, so
    // typing theta alone afterwards leaves the axis on its side.
    if (!(zf(0) == 0.0 && zf(1) == 0.0)) a.phi = degrees(std::atan2(zf(1), zf(0)));
    return a;
}

double reduceAngle(double degrees) { return platform::mod(degrees, 360.0); }

FrameFields set_from_zf_analysis(const Eigen::Vector3d& typed) {
    const double n = typed.norm();
    if (!typed.allFinite() || !(n > 0.0) || !std::isfinite(n))
        TOVRA_RAISE("The axis needs a finite length other than 0: type at least one component that is not 0.");
    return unturned(typed / n, typed, n);
}

ThetaPhi set_from_theta_phi_analysis(double theta, std::optional<double> phi) {
    ThetaPhi r;
    r.theta = reduceAngle(theta);
    if (phi) r.phi = reduceAngle(*phi);
    Eigen::Vector3d zf;
    if (r.theta == 0.0) {
        zf = Eigen::Vector3d(0.0, 0.0, 1.0);
    } else if (r.theta == 180.0) {
        zf = Eigen::Vector3d(0.0, 0.0, -1.0);
    } else if (!r.phi) {
        return r;
    } else {
        const double st = geometry::sinDegrees(r.theta);
        zf = Eigen::Vector3d(st * geometry::cosDegrees(*r.phi), st * geometry::sinDegrees(*r.phi),
                             geometry::cosDegrees(r.theta));
    }
    r.fields = unturned(zf, zf, 1.0);
    // The angle fields keep what was typed, reduced; the axis is theirs.
    r.fields->angles.theta = r.theta;
    r.fields->angles.phi = r.phi;
    return r;
}

FrameFields set_from_phi_rot_analysis(const Eigen::Vector3d& zfShown, double norm, double rotation) {
    FrameFields f = set_from_zf_analysis(zfShown / norm);
    f.zfShown = f.frame.col(2);
    f.norm = 1.0;
    f.rotation = reduceAngle(rotation);
    f.frame = geometry::turnAboutAxis(f.frame, f.rotation);
    return f;
}

FrameFields storedFrame(const Eigen::Matrix3d& frame) {
    if (geometry::isOrthonormalFrame(frame, kOrthonormalTolerance)) {
        FrameFields f;
        f.frame = frame;
        f.zfShown = frame.col(2);
        f.angles = axisAngles(frame.col(2));
        f.rotation = reduceAngle(geometry::turnBetween(geometry::zReferenceFrame(frame.col(2)), frame));
        // A stored unturned frame shows 0, not 360 from a rounding below 0.
        if (std::fabs(f.rotation - 360.0) < 1e-9) f.rotation = 0.0;
        return f;
    }
    const Eigen::Vector3d zf = frame.col(2);
    if (zf.allFinite() && zf.norm() > 0.0) return set_from_zf_analysis(zf / zf.norm());
    return set_from_zf_analysis(Eigen::Vector3d::UnitZ());
}

Eigen::Matrix3d frameToStore(const Eigen::Vector3d& xf, const Eigen::Vector3d& yf, const Eigen::Vector3d& zfShown,
                             double norm) {
    if (!std::isfinite(norm) || norm == 0.0) TOVRA_RAISE("The norm of z_f must be a finite number other than 0.");
    Eigen::Matrix3d f;
    f.col(0) = xf;
    f.col(1) = yf;
    f.col(2) = zfShown / norm;
    if (!f.allFinite()) TOVRA_RAISE("The frame holds a component that is not a finite number. Nothing was stored.");
    if (!geometry::isOrthonormalFrame(f, kOrthonormalTolerance))
        TOVRA_RAISE("x_f, y_f and z_f are not unit vectors at right angles with x_f x y_f = z_f. Nothing was stored.");
    return f;
}

FrameFields set_from_feedtarget(const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    const Eigen::Vector3d d = target - feed;
    const double n = d.norm();
    if (!d.allFinite() || !std::isfinite(n))
        TOVRA_RAISE("The feed point and the target must be finite numbers.");
    if (n == 0.0) TOVRA_RAISE("The target coincides with the feed point: the feed axis would have no direction.");
    const Eigen::Vector3d zf = d / n;
    return unturned(zf, zf, 1.0);
}

FeedFrameFields set_from_zf(const Eigen::Vector3d& feed, const Eigen::Vector3d& typed) {
    FeedFrameFields r;
    r.frame = set_from_zf_analysis(typed);
    r.target = feed + r.frame.frame.col(2);
    return r;
}

FeedThetaPhi set_from_theta_phi(const Eigen::Vector3d& feed, double theta, std::optional<double> phi) {
    FeedThetaPhi r;
    r.angles = set_from_theta_phi_analysis(theta, phi);
    if (r.angles.fields) r.target = feed + r.angles.fields->frame.col(2);
    return r;
}

} // namespace analysis::frames
