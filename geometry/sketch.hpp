// The side view of a reflector design that the geometry window draws, as
// data: every line of the sketch with its line style and, for the
// five drag handles, the button-down text that starts a drag. Horizontal is
// the design's z, vertical its x, the main focus at the origin.
//
// `plot_parabolic()` reads the window's fields into SketchInput (focal,
// offset, sizex, the type, and for the dual types interfocal, eccen, raypath,
// tiltfocal), draws these lines in order, then sets the square sketch window
// (autoSketchWindow from the limits the axes report after `axis equal`, or
// the three typed axis entries).
#pragma once

#include <Eigen/Dense>

#include <array>
#include <string>
#include <vector>

namespace geometry {

struct SketchInput {
    double focal = 1, offset = 0, sizex = 1;
    int type = 1; // popsubreflector Value; 2 to 7 read the rest
    double interfocal = 0.9, eccen = 2, raypath = 0, tiltDeg = 0;
};

struct SketchLine {
    std::vector<double> h, v; // horizontal (z) and vertical (x) data
    std::string lineSpec;         // "r", "*r", "ob", "g:", ...
    std::string buttonDown;   // drag handles only
};

// The drawn lines in drawing order: the main profile (51 samples) and the
// focus twice, the vertex handle, then for a single paraboloid the edge rays
// and the two rim-edge handles, for a dual system the subreflector profile,
// the beam centre point (paraboloidal types), the edge rays, the line between
// the foci, and the subreflector-vertex, feed and rim-edge handles.
std::vector<SketchLine> sketch_parabolic(const SketchInput& in);

// The button-down texts of the handles.
inline constexpr const char* kHandleVertex = "hot_parabolic('focal')";
inline constexpr const char* kHandleLowerEdge = "hot_parabolic('edgedo')";
inline constexpr const char* kHandleUpperEdge = "hot_parabolic('edgeup')";
inline constexpr const char* kHandleFeed = "hot_parabolic('feedsub')";
inline constexpr const char* kHandleSubVertex = "hot_parabolic('vertexsub')";

struct SketchWindow {
    double size = 1, zmin = 0, xmin = 0;
};

// The fitted square from the reported limits {left, right, bottom, top}: its
// side 1.2 times the longer of the two extents, centred on the middle of both
// ranges, so the whole design is in view whatever its shape.
SketchWindow autoSketchWindow(const std::array<double, 4>& limits);

} // namespace geometry
