/*
 * Holds the number rules behind the geometry window's edits, working on plain values without
 * touching a control. Optional inputs stand for fields that may hold no number; each edit either
 * puts a default in their place or passes NaN on. The edit functions return the whole corrected
 * state, with type, eccentricity and tilt moved together so that they stay consistent. Lengths and
 * eccentricities that cannot be used raise an error instead. Tilt is in radians in typeChange and
 * in degrees in the eccentricity and magnification edits.
 */
#include "geometry/parabolic_rules.hpp"

#include "platform/error.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <numbers>

namespace geometry {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool isConic(int type) { return type >= 2 && type <= 5; }
bool isGregorian(int type) { return type == 3 || type == 5; }

// The design reads the eccentricity back from the field's text, so what
// counts is the number that text shows.
void refuseConicAtOne(double e, int type) {
    // Only types 2 to 5 are checked, since the paraboloidal types 6 and 7 have an eccentricity of
    // exactly 1.
    if (isConic(type) && platform::str2double(platform::num2str(e)) == 1.0)
        TOVRA_RAISE("An eccentricity this close to 1 gives no hyperboloid or ellipsoid: type 1 "
                    "for a paraboloidal subreflector, or a value farther from 1.");
}

// Range ends in messages: short, and the same whichever the size
// ("1e-06", "1e+06"), where num2str would write every digit of 1e30.
std::string shortLength(double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.5g", x);
    return buf;
}

// A derived length beyond its bound, in the fewest digits from the
// window's five that tell it from the bound (1000001 does not show as
// "1e+06"); rounding is monotone, so what differs lies beyond it too.
std::string beyondBound(double x, double bound) {
    for (int digits = 5; digits < 17; ++digits)
        if (const std::string s = platform::num2str(x, digits); platform::str2double(s) != bound) return s;
    // Reached only when 16 digits still read back as the bound.
    return platform::shortestText(x);
}

// Why the range, as geometry/README.md ("The range of a length") argues it.
constexpr const char* kWhyTheRange =
    "The range is a margin kept well inside double precision for the mesh and the fields; dishes from millimetres "
    "to hundreds of metres lie within it in any unit.";

// The bound a value outside [lo, hi] passed.
double passedBound(double value, double lo, double hi) { return value < lo ? lo : hi; }

// Takes the value as ready text because typed and derived lengths are shortened in different ways.
[[noreturn]] void refuseLength(const std::string& shown, std::string_view label, double lo, double hi,
                               const std::string& from = {}) {
    TOVRA_RAISE(std::string(label) + ": " + shown + " is outside the range of a length, from " + shortLength(lo) +
                " to " + shortLength(hi) + " in the project's unit. " + from + kWhyTheRange);
}

} // namespace

// A typed value keeps its digits: the shortest text that reads back to it
// is what was typed, give or take its form ("2e6" shows "2e+06").
void requireLengthInRange(double value, std::string_view label) {
    // NaN and infinity return without an error, so passing this check does not prove that the
    // value is finite.
    if (!std::isfinite(value)) return;
    if (value < kLengthMin || value > kLengthMax)
        refuseLength(platform::shortestText(value), label, kLengthMin, kLengthMax);
}

void requireOffsetInRange(double value, std::string_view label) {
    if (!std::isfinite(value)) return;
    // An offset may be zero or negative, so only its size is limited.
    if (std::abs(value) > kLengthMax) refuseLength(platform::shortestText(value), label, -kLengthMax, kLengthMax);
}

void requireDerivedLengthInRange(double value, std::string_view label, std::string_view from) {
    if (!std::isfinite(value)) return;
    if (value < kLengthMin || value > kLengthMax)
        refuseLength(beyondBound(value, passedBound(value, kLengthMin, kLengthMax)), label, kLengthMin, kLengthMax,
                     "It follows from the typed design: " + std::string(from) + ". ");
}

void requireMainReflectorLengths(double f, double hoff, double dx, double dy) {
    // The checks stop at the first failure, so the message names one length even when several are
    // out of range.
    requireLengthInRange(f, "Focal length f");
    requireOffsetInRange(hoff, "Offset height");
    requireLengthInRange(dx, "Aperture size along x");
    requireLengthInRange(dy, "Aperture size along y");
}

void requireInterfocalLength(double fs) { requireLengthInRange(fs, "Interfocal distance"); }

std::optional<double> oneNumber(const platform::Value& v) {
    // Empty, complex and multi-element values are refused here, so scalar() is read only from a
    // single real number.
    if (!v.isDouble() || !v.isReal() || v.numel() != 1) return std::nullopt;
    const double x = v.scalar();
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

std::optional<double> oneNumberInText(std::string_view text) { return oneNumber(platform::str2num(text)); }

int geometryKind(SubreflectorType type) {
    if (type == SubreflectorType::None) return 2;
    return isCassegrainFamily(type) ? 3 : 4;
}

MainReflector focalOffsetWidthEdit(std::optional<double> f, std::optional<double> hoff,
                                   std::optional<double> dx, std::optional<double> dy) {
    MainReflector m;
    // A missing, zero or negative f becomes 1, and dx likewise, while an offset of any sign is
    // kept. A missing dy stays NaN here.
    m.f = f && *f > 0 ? *f : 1.0;
    m.hoff = hoff ? *hoff : 0.0;
    m.dx = dx && *dx > 0 ? *dx : 1.0;
    m.dy = dy.value_or(kNaN);
    return m;
}

MainReflector heightEdit(std::optional<double> f, std::optional<double> hoff, std::optional<double> dx,
                         std::optional<double> dy) {
    MainReflector m;
    m.f = f.value_or(kNaN);
    m.hoff = hoff.value_or(kNaN);
    m.dx = dx.value_or(kNaN);
    // A dy that is missing or not positive takes dx, giving a circular aperture; if dx is missing
    // too, both are NaN.
    m.dy = dy && *dy > 0 ? *dy : m.dx;
    return m;
}

TypeChangeResult typeChange(const TypeChangeInput& in) {
    TypeChangeResult r;
    const auto parsed = subreflectorTypeFromCode(in.newType);
    if (!parsed) TOVRA_RAISE("Unknown subreflector type.");
    const SubreflectorType type = *parsed;
    r.kind = geometryKind(type);
    // A single paraboloid has no subreflector, so the result carries the kind but no design.
    if (type == SubreflectorType::None) return r;
    r.subreflectorOn = true;

    const int t = in.newType;
    constexpr double pi = std::numbers::pi;
    // These starting values serve a change from a single paraboloid; coming from a dual reflector,
    // all three are replaced below.
    double fs = 0.9, e = 0, tilt = 0;
    const bool fromCass = in.previousKind == 3;
    const bool fromGreg = in.previousKind == 4;
    if (!fromCass && !fromGreg) {
        // After a single paraboloid: the family's defaults.
        e = (t == 2 || t == 4) ? 2.0 : (t == 3 || t == 5) ? 0.5 : 1.0;
        tilt = t == 5 ? pi : 0.0;
        r.magnificationThree = isParaboloidal(type);
    } else {
        // A field without a number becomes NaN and travels on into the design, except where a rule
        // below sets a value of its own.
        fs = in.fs.value_or(kNaN);
        const double e0 = in.e.value_or(kNaN);
        const double tilt0 = in.tilt.value_or(kNaN);
        // The slider's Min is written exactly, so it tells whether the old
        // type was greg_inv.
        const double tiltDown = in.previousSliderMin == kTiltMinGregInv ? tilt0 - pi : tilt0;
        // Type 5 keeps its tilt half a turn above the others. Leaving it subtracts pi, entering it
        // adds pi, and the old slider minimum prevents a second shift: a tilt of 0 in type 3
        // becomes pi in type 5.
        const double tiltUp = in.previousSliderMin == kTiltMin ? tilt0 + pi : tilt0;
        if (fromCass) {
            switch (t) {
            case 2: case 4: e = e0; tilt = tilt0; break;
            // The reciprocal carries a hyperboloid to an ellipsoid: e = 2 becomes 0.5.
            case 3: e = 1 / e0; tilt = tilt0; break;
            case 5: e = 1 / e0; tilt = tilt0 + pi; break;
            default: e = 1; tilt = tilt0; break;
            }
        } else {
            switch (t) {
            // The floor avoids a division by zero: e0 = 0 gives 100000. A NaN e0 passes through
            // std::max and stays NaN.
            case 2: case 4: e = 1 / std::max(e0, 0.00001); tilt = tiltDown; break;
            case 3: e = e0; tilt = tiltDown; break;
            case 5: e = e0; tilt = tiltUp; break;
            default: e = 1; tilt = tiltDown; break;
            }
        }
        // Coming from a paraboloidal type, the conic types start from their
        // own default eccentricity.
        if (isConic(t) && e0 == 1) e = (t == 2 || t == 4) ? 2.0 : 0.5;
    }
    r.design = SetSubreflectorCall{fs, e, tilt, std::string(subreflectorTypeName(type))};
    return r;
}

ConicEdit eccentricityEdit(std::optional<double> e, int type, double tiltdegs, double kind) {
    ConicEdit r;
    r.type = type;
    double ev = 0;
    // An unusable entry falls back to type 2 with e = 2, and a type 5 tilt loses its extra 180
    // degrees.
    if (!e || *e <= 0) {
        ev = 2;
        if (type == 5) r.tiltfocal = tiltdegs - 180;
        r.type = 2;
    } else {
        ev = *e;
    }
    // Taken after the fallback, so a rejected entry in type 5 is handled as type 2 and its tilt is
    // not shifted twice.
    const int option = r.type;
    if (ev != 1) {
        switch (option) {
        // The eccentricity alone decides between the two: 1.5 entered in type 3 gives type 2, and
        // 0.5 entered in type 2 gives type 3.
        case 2: case 3: case 6: case 7: r.type = ev > 1 ? 2 : 3; break;
        case 4:
            if (ev < 1) {
                // Crossing 1 keeps the inverted form: type 4 with e = 0.5 becomes type 5 and gains
                // 180 degrees.
                r.type = 5;
                r.tiltfocal = tiltdegs + 180;
            }
            break;
        case 5:
            if (ev > 1) {
                r.type = 4;
                r.tiltfocal = tiltdegs - 180;
            }
            break;
        default: break;
        }
    } else {
        // Exactly 1 is a paraboloid; the present kind picks the family, 6 for Cassegrain and 7
        // otherwise.
        r.type = kind == 3 ? 6 : 7;
        if (option == 5) r.tiltfocal = tiltdegs - 180;
    }
    // Checked against the final type, so an exact 1 passes as 6 or 7 while a value that merely
    // shows as 1 is refused.
    refuseConicAtOne(ev, r.type);
    r.e = ev;
    return r;
}

ConicEdit magnificationEdit(std::optional<double> magn, std::optional<double> e, int type,
                            double tiltdegs) {
    ConicEdit r;
    r.type = type;
    double m = 3;
    if (magn && *magn > 0) m = *magn;
    else r.magnificationThree = true;

    double ev = 0;
    switch (type) {
    case 2: case 4:
        if (m > 1) {
            // A magnification of 3 gives 4 / 2, an eccentricity of 2.
            ev = (m + 1) / (m - 1);
            r.type = 2;
        } else if (m == 1) {
            // The formula would divide by zero at 1, so a large finite eccentricity, nearly a flat
            // surface, is used.
            ev = 10000;
            r.type = 2;
        } else {
            // Below 1 the roles swap: 0.5 gives 1.5 / 0.5 = 3 in type 4.
            ev = (1 + m) / (1 - m);
            r.type = 4;
        }
        // A large magnification drives the ratio towards 1; the floor keeps it a hyperboloid.
        ev = std::max(ev, 1.00001);
        break;
    case 3:
        if (m >= 1) {
            ev = (m - 1) / (m + 1);
        } else {
            ev = (1 - m) / (1 + m);
            r.type = 5;
            // A magnification of 0.5 gives 0.5 / 1.5, about 0.333, in type 5, whose tilt lies 180
            // degrees higher.
            r.tiltfocal = tiltdegs + 180;
        }
        ev = std::min(ev, 0.99999);
        break;
    case 5:
        if (m >= 1) {
            ev = (m - 1) / (m + 1);
            r.type = 3;
            r.tiltfocal = tiltdegs - 180;
        } else {
            ev = (1 - m) / (1 + m);
        }
        ev = std::min(ev, 0.99999);
        break;
    case 6: case 7: ev = 1; break;
    default:
        // Other types have no such relation, so the eccentricity goes back as it came, before the
        // checks below.
        r.e = e;
        return r;
    }
    // Reached from types 3 and 5 at a magnification of 1, where the numerator m - 1 is zero.
    if (isGregorian(r.type) && ev == 0)
        TOVRA_RAISE("A magnification of 1 gives a Gregorian subreflector of eccentricity 0, which "
                    "has no design: choose another magnification.");
    refuseConicAtOne(ev, r.type);
    r.e = ev;
    return r;
}

double interfocalEdit(std::optional<double> fs) { return fs && *fs > 0 ? *fs : 0.9; }

std::optional<double> tiltEdit(std::optional<double> tilt, double tiltmin, double tiltmax) {
    // No number centres the tilt: limits of -90 and 90 give 0.
    if (!tilt) return (tiltmin + tiltmax) / 2;
    if (*tilt < tiltmin) return tiltmin;
    if (*tilt > tiltmax) return tiltmax;
    // No value means the entry lies within the limits, ends included, and needs no correction.
    return std::nullopt;
}

bool manualSketchWindow(std::optional<double> size, std::optional<double> xmin, std::optional<double> zmin) {
    // The corner coordinates need only be present, since zero and negative ones are valid; the
    // size must be positive.
    return size && *size > 0 && xmin && zmin;
}

} // namespace geometry
