#include "analysis/frame_rules.hpp"

#include "geometry/frame_rules.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"

#include <algorithm>
#include <cmath>

namespace analysis::frames {

namespace {

const Eigen::Vector3d kDown(0.0, 0.0, -1.0);

// Degrees from radians as the dialogs show them: times 180, then over pi.
double degrees(double radians) { return radians * 180.0 / 3.141592653589793; }

// The unturned frame of a unit axis, shown as that axis with norm 1. The
// axis frames and angles are built on has its rounding noise (times
// `noise`) taken as zero, so that an axis within rounding of the z line gets
// that line's frame and no azimuth.
FrameFields unturned(const Eigen::Vector3d& zf, double noise) {
    const Eigen::Vector3d axis = geometry::withoutRoundingUnit(zf, noise);
    FrameFields f;
    f.frame = geometry::zReferenceFrame(axis);
    f.zfShown = axis;
    f.angles = axisAngles(axis);
    return f;
}

// A typed axis of any finite length other than 0: the z_f fields keep it
// as typed and the norm field shows its length.
FrameFields typedAxis(const Eigen::Vector3d& typed, double noise) {
    const double n = geometry::scaledNorm(typed);
    if (!typed.allFinite() || !(n > 0.0) || !std::isfinite(n))
        TOVRA_RAISE("The axis needs a finite length other than 0: type at least one component that is not 0.");
    FrameFields f = unturned(typed / n, noise);
    f.zfShown = typed;
    f.norm = n;
    return f;
}

FrameFields phiRotation(const Eigen::Vector3d& zfShown, double norm, double rotation, double noise) {
    FrameFields f = typedAxis(zfShown / norm, noise);
    f.zfShown = f.frame.col(2);
    f.norm = 1.0;
    f.rotation = reduceAngle(rotation);
    f.frame = phiTurn(f.frame, f.rotation);
    return f;
}

} // namespace

double axisNoise(const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    const double size = std::max(feed.cwiseAbs().maxCoeff(), target.cwiseAbs().maxCoeff());
    const double r = size / (target - feed).cwiseAbs().maxCoeff();
    return std::isfinite(r) && r > 1.0 ? r : 1.0;
}

AxisAngles axisAngles(const Eigen::Vector3d& zf, double noise) {
    const Eigen::Vector3d axis = geometry::withoutRoundingUnit(zf, noise);
    AxisAngles a;
    a.theta = degrees(std::acos(axis(2)));
    // The quadrant matters: an axis towards -x keeps its own azimuth, so
    // typing theta alone afterwards leaves the axis on its side.
    if (!(axis(0) == 0.0 && axis(1) == 0.0)) a.phi = degrees(std::atan2(axis(1), axis(0)));
    return a;
}

double reduceAngle(double degrees) { return platform::mod(degrees, 360.0); }

Eigen::Matrix3d phiTurn(const Eigen::Matrix3d& unturned, double degrees) {
    // The dialogs' turn matrix turns about global z by minus the angle: for
    // +z that is minus the angle about the frame's own axis, for -z plus.
    // Off the z line the frame's own axis takes the place of +z.
    return geometry::turnAboutAxis(unturned, unturned.col(2) == kDown ? degrees : -degrees);
}

FrameFields set_from_zf_analysis(const Eigen::Vector3d& typed) { return typedAxis(typed, 1.0); }

ThetaPhi set_from_theta_phi_analysis(double theta, std::optional<double> phi) {
    ThetaPhi r;
    r.theta = reduceAngle(theta);
    if (phi) r.phi = reduceAngle(*phi);
    Eigen::Vector3d zf;
    if (r.theta == 0.0) {
        zf = Eigen::Vector3d(0.0, 0.0, 1.0);
    } else if (r.theta == 180.0) {
        zf = kDown;
    } else if (!r.phi) {
        return r;
    } else {
        const double st = geometry::sinDegrees(r.theta);
        zf = Eigen::Vector3d(st * geometry::cosDegrees(*r.phi), st * geometry::sinDegrees(*r.phi),
                             geometry::cosDegrees(r.theta));
    }
    r.fields = unturned(zf, 1.0);
    // The angle fields keep what was typed, reduced; the axis is theirs.
    r.fields->angles.theta = r.theta;
    r.fields->angles.phi = r.phi;
    return r;
}

FrameFields set_from_phi_rot_analysis(const Eigen::Vector3d& zfShown, double norm, double rotation) {
    return phiRotation(zfShown, norm, rotation, 1.0);
}

FrameFields storedFrame(const Eigen::Matrix3d& frame, double noise) {
    if (geometry::isOrthonormalFrame(frame, kOrthonormalTolerance)) {
        const Eigen::Matrix3d base = unturned(frame.col(2), noise).frame;
        FrameFields f;
        f.frame = frame;
        f.zfShown = frame.col(2);
        f.angles = axisAngles(frame.col(2), noise);
        // The turn is read off x_f against the unturned x_f and y_f; a
        // residue within rounding of the unit frame is no turn.
        const Eigen::Vector3d cs = geometry::withoutRounding(
            Eigen::Vector3d(frame.col(0).dot(base.col(0)), frame.col(0).dot(base.col(1)), 0.0), 1.0);
        const double rightHanded = degrees(std::atan2(cs(1), cs(0)));
        // + 0.0 shows a turn of -0 as 0.
        f.rotation = reduceAngle(base.col(2) == kDown ? rightHanded : -rightHanded) + 0.0;
        // A stored unturned frame shows 0, not 360 from a rounding below 0.
        if (std::fabs(f.rotation - 360.0) < 1e-9) f.rotation = 0.0;
        return f;
    }
    const Eigen::Vector3d zf = frame.col(2);
    if (zf.allFinite() && !zf.isZero(0)) return set_from_zf_analysis(geometry::unitVector(zf));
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
    if (!d.allFinite()) TOVRA_RAISE("The feed point and the target must be finite numbers.");
    if (d.isZero(0)) TOVRA_RAISE("The target coincides with the feed point: the feed axis would have no direction.");
    return unturned(geometry::unitVector(d), axisNoise(feed, target));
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

FrameFields set_from_phi_rot(const Eigen::Vector3d& feed, const Eigen::Vector3d& target,
                             const Eigen::Vector3d& zfShown, double norm, double rotation) {
    return phiRotation(zfShown, norm, rotation, axisNoise(feed, target));
}

} // namespace analysis::frames
