// The numeric side of the feed and analysis coordinate-system dialogs: what
// each frame rule computes from the numbers its dialog's fields hold. No
// window here; the dialogs read their fields, call these and write the
// results (feed_frame_dialog.cpp, analysis_frame_dialog.cpp).
//
// Frames are 3 x 3, columns x_f, y_f, z_f in global axes. Angles are
// degrees. A rule that cannot build a frame (a zero or non-finite axis,
// coinciding points) raises RuntimeError with the message the dialog shows,
// so the dialog can keep what it held.
#pragma once

#include <Eigen/Dense>

#include <optional>

namespace analysis::frames {

// How far from orthonormal a frame may be and still be stored.
inline constexpr double kOrthonormalTolerance = 1e-9;

// The rounding scale of a unit axis drawn from `feed` to `target`: how much
// larger than the axis the points are (at least 1). A component of that
// axis within geometry::withoutRounding of this scale is rounding of the
// points, not a direction.
double axisNoise(const Eigen::Vector3d& feed, const Eigen::Vector3d& target);

// Direction angles of a unit axis: theta = acos(z_f(3)) from global +z,
// phi = atan2(z_f(2), z_f(1)) in (-180, 180] from +x towards +y, empty when
// the axis lies on the z line (no azimuth). Components within rounding of
// zero (relative to the axis, times `noise`) are taken as zero first.
struct AxisAngles {
    double theta = 0.0;
    std::optional<double> phi;
};
AxisAngles axisAngles(const Eigen::Vector3d& zf, double noise = 1.0);

// The floored remainder of an angle and 360, in [0, 360).
double reduceAngle(double degrees);

// What a rule leaves in the frame fields.
struct FrameFields {
    Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
    // The z_f fields: the unit axis, or a typed axis kept as typed.
    Eigen::Vector3d zfShown = Eigen::Vector3d::UnitZ();
    // The norm field: the divisor that makes zfShown the unit z_f.
    double norm = 1.0;
    AxisAngles angles;
    // The phi rotation field.
    double rotation = 0.0;
};

// --- the rules of the analysis dialog, which the feed dialog's rules extend ---------

// The unturned frame of a typed axis of any non-zero finite length: the
// z-reference rule on its unit vector; norm = the typed length, the z_f
// fields keep the typed vector, rotation 0.
FrameFields set_from_zf_analysis(const Eigen::Vector3d& typed);

// Theta and phi as typed, each reduced modulo 360 first.
struct ThetaPhi {
    double theta = 0.0;          // reduced
    std::optional<double> phi;   // reduced; empty when the field holds none
    // The frame of the axis (sin t cos p, sin t sin p, cos t); empty when phi
    // is needed (theta neither 0 nor 180) and missing. Unit axis, norm 1.
    // The rotation member is left 0: the rule does not write that field.
    std::optional<FrameFields> fields;
};
ThetaPhi set_from_theta_phi_analysis(double theta, std::optional<double> phi);

// The phi rotation: the unturned frame of the axis the fields show (z_f
// fields divided by the norm) turned about that axis by the reduced angle.
// On the z line (+z or -z) the turn is about global z, clockwise seen from
// +z: x_f (cos a, -sin a, 0). Off it the turn is clockwise seen from the tip
// of z_f: x_f towards -y_f. A cut at phi in a frame turned by a about +z is
// the global cut at phi - a. The z_f fields are rewritten as the unit axis
// with norm 1, so what is shown is what is stored.
FrameFields set_from_phi_rot_analysis(const Eigen::Vector3d& zfShown, double norm, double rotation);

// `unturned` turned by the phi rotation `degrees`, in the sense above.
Eigen::Matrix3d phiTurn(const Eigen::Matrix3d& unturned, double degrees);

// A stored frame as the dialogs show it: its own columns, norm 1, the angles
// of its z_f and the rotation (in the sense of phiTurn) that takes the
// unturned frame of that axis to it, rounding noise (times `noise`) taken as
// zero. A frame that is not finite and orthonormal within 1e-9 is shown as
// the unturned frame of its z_f when that axis is usable, else as the
// identity.
FrameFields storedFrame(const Eigen::Matrix3d& frame, double noise = 1.0);

// The frame OK stores from the fields: x_f and y_f as shown, z_f = the z_f
// fields divided by the norm. Raises the message OK shows for a zero or
// non-finite norm and for a frame that is not finite and orthonormal
// (right-handed) within 1e-9.
Eigen::Matrix3d frameToStore(const Eigen::Vector3d& xf, const Eigen::Vector3d& yf, const Eigen::Vector3d& zfShown,
                             double norm);

// --- feed dialog: the same rules with the feed point and the target -------------------

struct FeedFrameFields {
    FrameFields frame;
    Eigen::Vector3d target = Eigen::Vector3d::Zero();
};

// Frame of the feed-target line (z_f from the feed towards the target);
// components of the line within rounding of the points are taken as zero.
FrameFields set_from_feedtarget(const Eigen::Vector3d& feed, const Eigen::Vector3d& target);
// Frame of a typed axis; the target moves to one length unit from the feed
// along the unit axis.
FeedFrameFields set_from_zf(const Eigen::Vector3d& feed, const Eigen::Vector3d& typed);
// Frame of typed angles; when it is built the target moves as for set_from_zf.
struct FeedThetaPhi {
    ThetaPhi angles;
    std::optional<Eigen::Vector3d> target;
};
FeedThetaPhi set_from_theta_phi(const Eigen::Vector3d& feed, double theta, std::optional<double> phi);
// The phi rotation of the feed frame: the analysis rule about the axis the
// z_f fields show, with the rounding of the feed point and the target (the
// points do not move).
FrameFields set_from_phi_rot(const Eigen::Vector3d& feed, const Eigen::Vector3d& target,
                             const Eigen::Vector3d& zfShown, double norm, double rotation);

} // namespace analysis::frames
