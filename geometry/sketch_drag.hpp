// The sketch's drag handles as numbers: from the pointer position in the
// sketch plane (h = design z, v = design x, the main focus at the origin) to
// the design parameters the handle moves. The motion handlers of the window
// read the pointer from the sketch axes' CurrentPoint (element 1 and 3), read
// the fields named below, call these and write the results back before the
// design is recomputed.
#pragma once

#include <optional>

namespace geometry {

// The handles keep the rules of the typed entries: a pointer position that
// would break one gives nothing, and the design stays where it was.

// Vertex handle: the vertex follows the pointer's z, the focus stays at the
// origin, so the focal length is -h; none for a pointer on or behind the
// focus (f must be a positive length).
std::optional<double> focalFromPointer(double h);

struct RimDrag {
    double offset = 0, sizex = 1;
};

// The narrowest aperture a rim drag may leave: a millionth of the focal length.
inline double minimumRimWidth(double focal) { return 1e-6 * focal; }

// Rim-edge handles: the dragged edge (upper or lower) goes to the pointer's
// height, the other edge stays; none when the width left would not be above
// `minWidth` (an edge dragged onto or past the fixed one among them).
std::optional<RimDrag> dragRimEdge(bool upper, double v, double offset, double sizex, double minWidth);

struct FeedDrag {
    std::optional<double> interfocal;  // new `interfocal`
    std::optional<double> tilt;        // new tilt in degrees, inside the slider's range
};

// Feed handle: the interfocal distance is the pointer's distance from the
// focus (nothing at all for a pointer on the focus, as fs must be positive); unless the tilt is locked (radiotilt 1) the tilt is the direction
// from the pointer to the focus, folded into (-90, 270] and clamped to the
// slider's range. A lock value other than 0 and 1 changes nothing.
FeedDrag dragFeed(double h, double v, double locked, double sliderMin, double sliderMax);

// Subreflector-vertex handle: the pointer's distance a from the midpoint of
// the foci gives e = c / a (c half the interfocal distance), kept on the
// type's side of 1; for cass (cass_inv) a pointer not strictly on the main
// focus's (secondary focus's) side of the midpoint counts as lying on it.
// Nothing for types outside 2 to 7.
std::optional<double> dragSubreflectorVertex(double h, double v, double interfocal, double tiltDeg,
                                             int type);

} // namespace geometry
