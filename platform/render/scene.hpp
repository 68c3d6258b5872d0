// The scene: a plain description of what one figure shows, axes by axes,
// in data units. The object model fills it; the math in view.hpp resolves
// automatic limits and the camera from it; the painter in paint/ draws it.
// Nothing here knows about Qt, so the object model can answer "XLim" or
// "CurrentPoint" without a display.
#pragma once

#include <Eigen/Dense>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::render {

using Rgb = Eigen::Vector3d; // components 0 to 1
using ObjectId = std::uint64_t; // the caller's handle of an object; 0 for none

enum class LineStyle { Solid, Dash, Dot, DashDot, None };

enum class Marker {
    None,
    Point,     // "."
    Circle,    // "o"
    XMark,     // "x"
    Plus,      // "+"
    Star,      // "*"
    Square,    // "s"
    Diamond,   // "d"
    TriUp,     // "^"
    TriDown,   // "v"
    TriLeft,   // "<"
    TriRight,  // ">"
    Pentagram, // "p"
    Hexagram,  // "h"
};

// A face or edge colour: nothing, one fixed colour, or taken from the colour
// data ("flat": one colour per face, "interp": interpolated across it).
struct Paint {
    enum class Mode { None, Fixed, Flat, Interp };
    Mode mode = Mode::Fixed;
    Rgb rgb{0, 0, 0};

    static Paint none() { return {Mode::None, {0, 0, 0}}; }
    static Paint fixed(const Rgb& c) { return {Mode::Fixed, c}; }
    static Paint flat() { return {Mode::Flat, {0, 0, 0}}; }
    static Paint interp() { return {Mode::Interp, {0, 0, 0}}; }
};

struct Line {
    ObjectId id = 0;
    std::vector<double> x, y, z; // z empty: the line lies in the plane z = 0
    Rgb color{0, 0, 1};
    LineStyle lineStyle = LineStyle::Solid;
    double lineWidth = 0.5; // points
    Marker marker = Marker::None;
    double markerSize = 6; // points
    std::optional<Rgb> markerEdgeColor; // unset: the line colour
    std::optional<Rgb> markerFaceColor; // unset: hollow markers
    bool visible = true;
};

// Faces over a vertex list. Colour data follow the FaceVertexCData forms:
// empty, one scalar or one RGB row for the whole patch, one row per face or
// one row per vertex, each row a scalar (mapped through the colour map) or
// an RGB triple.
struct Patch {
    ObjectId id = 0;
    Eigen::MatrixXd vertices;  // n x 3 (n x 2: z = 0)
    Eigen::MatrixXi faces;     // m x k, 0-based vertex numbers, -1 pads short faces
    Eigen::MatrixXd colorData; // see above
    Paint faceColor = Paint::fixed({0, 0, 0});
    Paint edgeColor = Paint::fixed({0, 0, 0});
    double faceAlpha = 1;
    double edgeAlpha = 1;
    double lineWidth = 0.5; // points
    LineStyle lineStyle = LineStyle::Solid;
    bool visible = true;
};

// A grid surface: quadrilateral faces between neighbouring grid nodes. "flat"
// colours a face by the colour datum of its first corner.
struct Surface {
    ObjectId id = 0;
    Eigen::MatrixXd x, y, z; // m x n each
    Eigen::MatrixXd c;       // m x n colour data (scalars); empty: z
    Paint faceColor = Paint::flat();
    Paint edgeColor = Paint::fixed({0, 0, 0});
    double faceAlpha = 1;
    double edgeAlpha = 1;
    double lineWidth = 0.5;
    LineStyle lineStyle = LineStyle::Solid;
    bool visible = true;
};

// One line of a contour plot, at one level, in data units (x, y).
struct ContourLine {
    double level = 0;
    std::vector<Eigen::Vector2d> points;
};

struct ContourGroup {
    ObjectId id = 0;
    std::vector<ContourLine> lines;
    std::vector<double> levels;   // every level asked for, lines or not
    std::optional<double> zPlane; // unset: the lines lie in z = 0
    // The range of the contoured data, which the automatic colour limits
    // take in; unset: the range of the levels.
    std::optional<std::array<double, 2>> dataRange;
    std::optional<Rgb> lineColor; // unset: each line coloured by its level
    double lineWidth = 0.5;
    LineStyle lineStyle = LineStyle::Solid;
    bool labels = false; // level values written on the lines
    double labelFontSize = 10;
    bool visible = true;
};

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom, Baseline };

struct Text {
    ObjectId id = 0;
    Eigen::Vector3d position{0, 0, 0}; // data units
    std::string string;                // UTF-8, with TeX markup when tex is set
    Rgb color{0, 0, 0};
    double fontSize = 10; // points
    bool bold = false;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Middle;
    double rotation = 0; // degrees, counter-clockwise
    bool tex = true;
    bool visible = true;
};

// An image in the plane z = 0. XData/YData give the centres of the first
// and the last pixel column and row.
struct Image {
    ObjectId id = 0;
    int rows = 0;
    int cols = 0;
    int channels = 1;         // 1: indices or scalars; 3: RGB in 0..1
    std::vector<double> data; // column-major rows x cols x channels
    std::array<double, 2> xData{1, 1};
    std::array<double, 2> yData{1, 1};
    bool scaled = false; // one channel: scaled through the colour limits, else 1-based map indices
    bool visible = true;
};

using Item = std::variant<Line, Patch, Surface, ContourGroup, Text, Image>;

struct Label {
    std::string text;
    std::optional<Rgb> color; // unset: the axis colour (black for the title)
    double fontSize = 10;
    bool bold = false;
    bool visible = true;
};

struct AxisSpec {
    std::optional<std::array<double, 2>> limits; // unset: automatic
    bool reverse = false;
    bool grid = false;
    Rgb color{0, 0, 0};
    Label label;
};

// Each camera property is either set or automatic.
struct Camera {
    std::optional<Eigen::Vector3d> position;
    std::optional<Eigen::Vector3d> target;
    std::optional<Eigen::Vector3d> up;
    std::optional<double> viewAngle; // degrees
};

struct LegendEntry {
    std::string text;
    enum class Kind { Line, Patch } kind = Kind::Line;
    Rgb color{0, 0, 1};
    LineStyle lineStyle = LineStyle::Solid;
    double lineWidth = 0.5;
    Marker marker = Marker::None;
    double markerSize = 6;
    std::optional<Rgb> faceColor; // patches: the swatch colour; unset: none
};

struct Legend {
    std::vector<LegendEntry> entries;
    // 0 the place of least overlap with the data, 1 upper right, 2 upper
    // left, 3 lower left, 4 lower right, -1 to the right of the axes.
    int location = 1;
    double fontSize = 9;
    bool visible = true;
};

struct Axes {
    ObjectId id = 0;
    // Normalised [left bottom width height] of the plot box in the figure.
    std::array<double, 4> position{0.13, 0.11, 0.775, 0.815};
    AxisSpec x, y, z;
    double azimuth = 0;    // degrees
    double elevation = 90; // degrees; any value, beyond 90 and negative included
    Camera camera;
    std::optional<Eigen::Vector3d> dataAspect; // unset: automatic
    bool squareBox = false;                    // "axis square"
    std::optional<Rgb> color = Rgb{1, 1, 1};   // background of the plot box; unset: none
    bool box = false;
    bool visible = true;
    double fontSize = 10;
    double lineWidth = 0.5;
    Label title;
    std::optional<std::array<double, 2>> colorLimits; // unset: automatic
    std::vector<Item> children; // in creation order; later ones lie on top of equal depths
    std::optional<Legend> legend;
};

// A colour bar: the colour map drawn over the colour limits of its axes.
struct Colorbar {
    ObjectId id = 0;
    std::array<double, 4> position{0.83, 0.11, 0.03, 0.815}; // normalised
    std::array<double, 2> limits{0, 1};
    double fontSize = 10;
    Rgb color{0, 0, 0}; // box, ticks and labels
    bool visible = true;
};

struct Figure {
    Rgb color{0.8, 0.8, 0.8};
    Eigen::MatrixXd colormap; // m x 3; empty: the default map
    std::vector<Axes> axes;   // drawing order
    std::vector<Colorbar> colorbars;
};

} // namespace platform::render
