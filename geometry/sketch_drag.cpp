/*
 * Inverts the handle positions of the sketch: a pointer position goes in, the design parameter
 * that puts the handle there comes out. The functions keep no state. Unusable focal, rim and feed
 * positions leave the result empty, while tilt and eccentricity are clamped to their limits.
 */
#include "geometry/sketch_drag.hpp"

#include "geometry/design_frame.hpp"

#include <cmath>

namespace geometry {

namespace {

// max and min that ignore a not-a-number operand, as the array run time's do.
double maxIgnoringNaN(double a, double b) { return std::isnan(a) ? b : (a > b ? a : b); }
// Only a is tested for NaN, so the computed ratio goes first and the fixed limit second.
double minIgnoringNaN(double a, double b) { return std::isnan(a) ? b : (a < b ? a : b); }

} // namespace

std::optional<double> focalFromPointer(double h) {
    const double f = -h;
    // Written as !(f > 0) so that NaN is refused too.
    if (!(f > 0) || !std::isfinite(f)) return std::nullopt;
    return f;
}

std::optional<RimDrag> dragRimEdge(bool upper, double v, double offset, double sizex, double minWidth) {
    const double xu = upper ? v : offset + sizex * 0.5;
    const double xd = upper ? offset - sizex * 0.5 : v;
    const double width = xu - xd;
    if (!(width > minWidth) || !std::isfinite(width)) return std::nullopt;
    // With offset 0 and sizex 2, dragging the upper edge to 1.5 keeps -1 fixed and gives offset
    // 0.25, width 2.5.
    return RimDrag{(xd + xu) / 2, width};
}

FeedDrag dragFeed(double h, double v, double locked, double sliderMin, double sliderMax) {
    FeedDrag d;
    if (locked != 0 && locked != 1) return d;
    const double fs = std::sqrt(h * h + v * v);
    if (!(fs > 0) || !std::isfinite(fs)) return d;
    d.interfocal = fs;
    if (locked == 1) return d;
    // The direction from the feed towards the focus, 0 to 360 degrees, then
    // folded so that straight above the focus stays 270.
    double tilt = std::atan2(v, h) * 57.29577951308232 + 180;
    // Folding must precede the clamp: 359 becomes -1, which a -50 to 50 slider keeps, whereas
    // unfolded it would jump to 50.
    if (tilt > 270) tilt -= 360;
    if (tilt < sliderMin) tilt = sliderMin;
    else if (tilt > sliderMax) tilt = sliderMax;
    d.tilt = tilt;
    return d;
}

std::optional<double> dragSubreflectorVertex(double h, double v, double interfocal, double tiltDeg, int type) {
    const double fs = interfocal, t = tiltDeg * kDeg;
    double dv = std::sqrt((h + 0.5 * fs * std::cos(t)) * (h + 0.5 * fs * std::cos(t)) +
                          (v + 0.5 * fs * std::sin(t)) * (v + 0.5 * fs * std::sin(t)));
    const double c = fs / 2;
    const double zM = -0.5 * fs * std::cos(t);
    switch (type) {
    case 2:
        // The tiny distance stands in for zero, so e becomes 0.5 / 1e-08 = 5e7, large but finite.
        if (h <= zM) dv = 1e-08 * fs;
        return maxIgnoringNaN(c / dv, 1.00001);
    case 4:
        if (h >= zM) dv = 1e-08 * fs;
        return maxIgnoringNaN(c / dv, 1.00001);
    case 3:
    // A pointer nearer the midpoint than the foci would give e above 1, so it stops just below.
    case 5: return minIgnoringNaN(c / dv, 0.99999);
    case 6:
    case 7: return 1.0;
    default: return std::nullopt;
    }
}

} // namespace geometry
