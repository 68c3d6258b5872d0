// The sketch's drag handles as numbers: from the pointer position in the
// sketch plane (h = design z, v = design x, the main focus at the origin) to
// the design parameters the handle moves. The motion handlers of the window
// read the pointer from the sketch axes' CurrentPoint (element 1 and 3), read
// the fields named below, call these and write the results back before the
// design is recomputed.
#pragma once

#include <optional>

namespace geometry {

// Vertex handle: the vertex follows the pointer's z, the focus stays at the
// origin, so the focal length is -h. Nothing is clamped.
inline double focalFromPointer(double h) { return -h; }

struct RimDrag {
    double offset = 0, sizex = 1;
};

// Rim-edge handles: the dragged edge (upper or lower) goes to the pointer's
// height, the other edge stays; an edge dragged onto or past the fixed edge
// is put 1e-6 x the present width away from it on its own side.
RimDrag dragRimEdge(bool upper, double v, double offset, double sizex);

struct FeedDrag {
    std::optional<double> interfocal;  // new `interfocal`
    std::optional<double> tilt;        // new tilt in degrees, inside the slider's range
};

// Feed handle: the interfocal distance is the pointer's distance from the
// focus; unless the tilt is locked (radiotilt 1) the tilt is the direction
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
