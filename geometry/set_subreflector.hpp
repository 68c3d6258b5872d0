// Design equations of the subreflector of a dual system, and the re-run of
// that design from the geometry window's fields.
//
// The main reflector is the paraboloid of set_parabolic (focus at the origin);
// the subreflector is a conic of revolution with one focus there and the
// other, the secondary focus F' = (-fs sin tilt, 0, -fs cos tilt), at the
// feed. For the paraboloidal types the beam centre point replaces F' as the
// feed point.
//
// `set_subreflector(fs, e, tilt, type)` is split into this pure core and the
// window function. Wiring, in the window's order:
//   1. read `focal`, `offset`, `sizex`, `sizey`, `magnification` (String,
//      str2num) -> input.focal, .offset, .sizex, .sizey, .magnification;
//   2. write `interfocal`, `tiltfocal`, `eccen` (String) <- result.interfocal,
//      .tiltfocal, .eccen;
//   3. write `popreflector` Value <- result.popreflector, `popsubreflector`
//      Value <- result.popsubreflector, `magnification` String <-
//      result.magnification (only when it holds a value), `raypath` String <-
//      result.raypath, `slidertiltfocal` Min, Max, Value <- result.sliderMin,
//      .sliderMax, .sliderValue;
//   4. write `sizexsub`, `sizedishsub`, `subanglesub`, `target`,
//      `subanglesubt`, `sizeysub` (String) <- the members of those names;
//   5. write `raypath` UserData <- result.datart;
//   6. read `surfacedata` UserData, `c_blockage_sub` Value ->
//      input.surfacedata, .c_blockage_sub; write `surfacedata` UserData <-
//      result.surfacedata;
//   7. write `editmizugutch` String <- result.editmizugutch.
// The core has already read back what the window would read in the last
// step: `offset` and `sizex` as read in step 1, `target` as written in
// step 4 (a field keeps the number it was written with).
// The core runs before step 2: a refused design (RuntimeError with the
// message to show) changes nothing.
#pragma once

#include "geometry/subreflector_type.hpp"
#include "geometry/surface_record.hpp"

#include "platform/value.hpp"

#include <optional>
#include <string>

namespace geometry {

// Every quantity of the design (names as the design steps use them).
struct SubreflectorDesign {
    SubreflectorType type = SubreflectorType::Cass;
    double raypath = 0; // path-length constant of the type
    double dl = 0;      // conic parameter: 2a with the sign of the type
    Eigen::Vector3d secondaryFocus = Eigen::Vector3d::Zero(); // F'
    Eigen::Vector3d feed = Eigen::Vector3d::Zero(); // F', or the beam centre point Pf
    Eigen::Vector3d axis = Eigen::Vector3d::Zero(); // paraboloidal types: r = F'/|F'|
    Eigen::Vector3d Su = Eigen::Vector3d::Zero(), Sd = Eigen::Vector3d::Zero(); // rim points
    Eigen::Vector3d Pu = Eigen::Vector3d::Zero(), Pd = Eigen::Vector3d::Zero(); // paraboloidal types
    double thu = 0, thd = 0; // angles at the feed of the offset-plane rim points, from +z to +x
    double thsub = 0, thsubt = 0; // subtended angles (offset, transverse plane)
    double dish = 0;   // chord between Su and Sd
    double sizex = 0;  // that chord across the interfocal axis
    double sizey = 0;  // transverse extent
    double thsubtg = 0; // aim angle at the feed
    Eigen::Vector3d aim = Eigen::Vector3d::Zero(); // (xstg, ystg, zstg)
    double thtg = 0;   // angle of the aim point at the main focus, from -z to +x
    double xmtg = 0;   // x of the main-reflector point on that line
    DesignRow row;     // row 1 of `surface`
};

struct SetSubreflectorInput {
    // Arguments.
    double fs = 0.9;
    double e = 2;
    double tilt = 0; // radians
    std::string type = "cass";
    // Read before any write (wiring step 1), in this order.
    double focal = 1, offset = 0, sizex = 1, sizey = 1;
    double magnification = 3; // used by the paraboloidal types only
    // Read in wiring step 6, in this order.
    platform::Value surfacedata;
    double c_blockage_sub = 0; // 0 writes the rim ellipse
};

struct SetSubreflectorResult {
    // Written in this order (Strings show the number short and keep it).
    double interfocal = 0;  // fs
    double tiltfocal = 0;   // tilt in degrees
    double eccen = 0;       // e
    int popreflector = 3;   // 3 Cassegrain family, 4 Gregorian family
    int popsubreflector = 2;
    std::optional<double> magnification; // the four conic types only
    double raypath = 0;     // String of `raypath`
    double sliderMin = -50, sliderMax = 50, sliderValue = 0; // degrees
    double sizexsub = 0, sizedishsub = 0, subanglesub = 0;
    double target = 0;      // String of `target`: design.xmtg
    double subanglesubt = 0;
    double sizeysub = 0;
    platform::Value datart;      // {raypath, dl, [xf; yf; zf]}
    platform::Value surfacedata; // the whole record, row 1 written
    double editmizugutch = 0;    // aim offset in percent of the aperture width
    SubreflectorDesign design;
};

SetSubreflectorResult set_subreflector_core(const SetSubreflectorInput& in);

// `datart`, the UserData of the `raypath` field.
struct Datart {
    double raypath = 0;
    double dl = 0;
    Eigen::Vector3d feed = Eigen::Vector3d::Zero();
};
platform::Value datartValue(const Datart& d);
// Refuses (RuntimeError) anything but a cell holding a number, a number and
// three numbers: the design is missing or damaged.
Datart datartFromValue(const platform::Value& v);

// `update_subreflector()`: which set_subreflector call the window's fields
// ask for. Wiring: read `popsubreflector` Value; when it is not 1 read
// `eccen`, `interfocal`, `tiltfocal` (String, str2num), in this order; call
// the core; when it returns a call, run set_subreflector with its four
// arguments in the order fs, e, tilt, type.
struct UpdateSubreflectorInput {
    double popsubreflector = 1;
    double eccen = 0, interfocal = 0, tiltfocal = 0; // tilt in degrees; unread for Value 1
};
struct SetSubreflectorCall {
    double fs = 0, e = 0, tilt = 0; // tilt in radians
    std::string type;
};
std::optional<SetSubreflectorCall> update_subreflector_core(const UpdateSubreflectorInput& in);

} // namespace geometry
