// What the geometry window makes of its entries, as pure functions: the
// replacement of invalid entries, the conversions between subreflector types
// and the coupled eccentricity and magnification edits. The window callbacks
// read the fields, call these and write the results back; nothing here knows
// about controls.
//
// An entry counts as a number only when its text converts to exactly one
// finite real number; any other text (empty, words, several numbers, a
// complex number, Inf or NaN) is invalid and gets the entry's replacement.
#pragma once

#include "geometry/set_subreflector.hpp"
#include "geometry/subreflector_type.hpp"

#include "platform/value.hpp"

#include <optional>
#include <string_view>

namespace geometry {

// The number in a converted entry (the result of str2num), when it holds one.
std::optional<double> oneNumber(const platform::Value& converted);
// str2num of the text, then the rule above.
std::optional<double> oneNumberInText(std::string_view text);

// The geometry kind of a type's family (the main window's `popreflector`
// Value): 2 single paraboloid, 3 Cassegrain family, 4 Gregorian family.
int geometryKind(SubreflectorType type);

// Lowest value of the tilt slider for a type: 130 for greg_inv, -50 for the
// other dual types.
inline constexpr double kTiltMinGregInv = 130;
inline constexpr double kTiltMin = -50;

// --- the range of a length ------------------------------------------------

// Every length the window designs with (focal length, aperture sizes,
// interfocal distance) lies between kLengthMin and kLengthMax in the
// project's unit, and the offset height, which may be 0 or negative, lies
// within kLengthMax of the axis: beyond these the mesh's areas and the
// fields' products of them leave double precision (geometry/README.md,
// "The range of a length").
inline constexpr double kLengthMin = 1e-6;
inline constexpr double kLengthMax = 1e6;

// Refuse (RuntimeError naming the field by its label and the range) a finite
// value outside its range. Values that are no finite number are left to the
// design equations, which refuse them with their own message.
void requireLengthInRange(double value, std::string_view label);
void requireOffsetInRange(double value, std::string_view label);

// A length the design derives from the typed ones (a chord, the
// subreflector's sizes), by the label of the field that shows it, held to
// the same range; the message says what it follows from (`from`, as
// "focal length 1e6, aperture sizes 1 and 1").
void requireDerivedLengthInRange(double value, std::string_view label, std::string_view from);

// The four main-reflector lengths in the order of their fields, by label.
void requireMainReflectorLengths(double f, double hoff, double dx, double dy);
// The interfocal distance of a dual system.
void requireInterfocalLength(double fs);

// --- main reflector ------------------------------------------------------

struct MainReflector {
    double f = 1, hoff = 0, dx = 1, dy = 1;
};

// `fdoff_Callback`: focal length > 0 else 1, offset any number else 0, x
// width > 0 else 1; the y width is passed as read (NaN when not a number).
MainReflector focalOffsetWidthEdit(std::optional<double> f, std::optional<double> hoff,
                                   std::optional<double> dx, std::optional<double> dy);
// `sizey_Callback`: y width > 0 else the x width as read; the other three as read.
MainReflector heightEdit(std::optional<double> f, std::optional<double> hoff,
                         std::optional<double> dx, std::optional<double> dy);

// --- subreflector type change (`popsubreflector_Callback`) -------------------

struct TypeChangeInput {
    int newType = 1;                // Value of `popsubreflector` after the choice
    double previousKind = 2;        // the geometry kind of the old type
    double previousSliderMin = -50; // `slidertiltfocal` Min under the old type
    // The old parameters, read only for a dual old type.
    std::optional<double> e, fs;
    std::optional<double> tilt; // radians
};

struct TypeChangeResult {
    int kind = 2;                 // geometry kind of the new type
    bool subreflectorOn = false;  // the subreflector controls switch on
    bool magnificationThree = false; // `magnification` shows "3" first
    // The subreflector design to run; none for type 1.
    std::optional<SetSubreflectorCall> design;
};

// The conversion table: the interfocal distance carries over, the
// eccentricity carries within a family and is inverted across families, the
// paraboloidal types take 1, the tilt turns by pi into and out of greg_inv,
// and a type chosen after a single paraboloid starts from its defaults (an
// old kind that is no dual family counts as a single paraboloid). Old
// parameters that are not numbers pass on as NaN, which the design refuses.
TypeChangeResult typeChange(const TypeChangeInput& in);

// --- eccentricity and magnification ------------------------------------------

struct ConicEdit {
    std::optional<double> e;        // new eccentricity text (none: left as it is)
    int type = 2;                   // new `popsubreflector` Value
    std::optional<double> tiltfocal; // new tilt text in degrees, when it turns
    bool magnificationThree = false; // an invalid magnification is shown as 3
};

// `eccen_Callback`. Refuses (RuntimeError, nothing to write) an eccentricity
// that the field would show as 1 while the type is a hyperboloid or an
// ellipsoid: the design has no conic there.
ConicEdit eccentricityEdit(std::optional<double> e, int type, double tiltdegs, double kind);

// `magnification_Callback`. Refuses a Gregorian magnification of 1, whose
// ellipsoid would have eccentricity 0, and an eccentricity the field would
// show as 1 for a hyperboloid or an ellipsoid.
ConicEdit magnificationEdit(std::optional<double> magn, std::optional<double> e, int type,
                            double tiltdegs);

// --- interfocal distance and tilt -------------------------------------------------

// `interfocal_Callback`: a distance > 0, else 0.9.
double interfocalEdit(std::optional<double> fs);
// `tiltfocal_Callback`: the text to write, or none to keep the typed text: a
// tilt that is not a number gives the middle of the range, one outside it the
// nearer end (ends themselves stay as typed).
std::optional<double> tiltEdit(std::optional<double> tilt, double tiltmin, double tiltmax);

// --- sketch axes ---------------------------------------------------------------

// `axiscontrol_Callback`: whether the three typed entries make a manual
// sketch window (size a number > 0, both lower ends numbers).
bool manualSketchWindow(std::optional<double> size, std::optional<double> xmin,
                        std::optional<double> zmin);

} // namespace geometry
