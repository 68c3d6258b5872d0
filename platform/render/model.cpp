/*
 * Turns graphics objects, known by handle, into the plain scene structures used for drawing and
 * hit testing, and writes automatically chosen property values back to the objects.
 * connectObjectModel hooks this into the object model: an observer, a resolver for automatic
 * properties and two pointer callbacks. Scenes are rebuilt from the properties at each request,
 * while the converted arrays of patches are cached until their values change or the object is
 * deleted. Property modes steer both directions: a manual limit, camera or aspect value goes into
 * the scene, and otherwise the value is resolved and stored.
 */
#include "platform/render/model.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/graphics/events.hpp"
#include "platform/render/contour.hpp"
#include "platform/render/hittest.hpp"
#include "platform/render/view.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace platform::render {

namespace g = platform::graphics;

namespace {

// Appdata names: the link between an axes and its colour bar, and the
// legend of an axes.
constexpr const char* kColorbarOf = "tovraColorbar";
// Stored on the bar and holds the axes it belongs to, the reverse of the link above, which is
// stored on the axes. The two positions below are stored on the bar as well.
constexpr const char* kColorbarPeer = "tovraColorbarPeer";
// The normalised position the axes get back when the bar is deleted, provided they still sit at
// the shrunk position named below.
constexpr const char* kPeerPosition = "tovraColorbarPeerPosition";
constexpr const char* kShrunkPosition = "tovraColorbarShrunkPosition";

std::string str(g::Handle h, const char* name) { return g::get(h, name).str(); }
bool on(g::Handle h, const char* name) { return str(h, name) == "on"; }
double num(g::Handle h, const char* name) { return g::get(h, name).scalar(); }

// Accepts a double value of exactly three elements; anything else, such as a colour name, gives
// the fallback. Value elements are numbered from 1.
Rgb rgbOf(const Value& v, const Rgb& fallback = {0, 0, 0}) {
    if (v.isDouble() && v.numel() == 3) return {v(1), v(2), v(3)};
    return fallback;
}

Paint paintOf(const Value& v) {
    if (v.isChar()) {
        const std::string s = v.str();
        if (s == "none") return Paint::none();
        if (s == "interp") return Paint::interp();
        return Paint::flat(); // "flat", and "texturemap" drawn flat
    }
    return Paint::fixed(rgbOf(v));
}

// An unrecognised name falls through to a solid line, as "-" itself does.
LineStyle lineStyleOf(const std::string& s) {
    if (s == "--") return LineStyle::Dash;
    if (s == ":") return LineStyle::Dot;
    if (s == "-.") return LineStyle::DashDot;
    if (s == "none") return LineStyle::None;
    return LineStyle::Solid;
}

Marker markerOf(const std::string& s) {
    static const std::pair<const char*, Marker> names[] = {
        {"+", Marker::Plus},          {"o", Marker::Circle},         {"*", Marker::Star},
        {".", Marker::Point},         {"x", Marker::XMark},          {"square", Marker::Square},
        {"s", Marker::Square},        {"diamond", Marker::Diamond},  {"d", Marker::Diamond},
        {"v", Marker::TriDown},       {"^", Marker::TriUp},          {">", Marker::TriRight},
        {"<", Marker::TriLeft},       {"pentagram", Marker::Pentagram}, {"p", Marker::Pentagram},
        {"hexagram", Marker::Hexagram}, {"h", Marker::Hexagram},
    };
    for (const auto& [n, m] : names)
        if (s == n) return m;
    return Marker::None;
}

// Flattens a value to a list of doubles. Kinds other than double are converted one element at a
// time, and an empty value gives an empty list.
std::vector<double> numbers(const Value& v) {
    if (v.isEmpty()) return {};
    if (v.isDouble()) return v.real();
    std::vector<double> out(v.numel());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = v(i + 1);
    return out;
}

// Gives a 0 x 0 matrix for an empty value, for more than two dimensions and for kinds that are not
// numeric, logical or char. Callers test size() == 0 to find that a property holds nothing usable.
Eigen::MatrixXd matrixOf(const Value& v) {
    if (v.isEmpty() || v.ndims() != 2 || !(v.isDouble() || v.isLogical() || v.isChar())) return {};
    return toMatrix(v);
}

double alphaOf(const Value& v) {
    if (v.isDouble() && v.numel() == 1) return std::clamp(v.scalar(), 0.0, 1.0);
    return 1; // "flat" and "interp" transparency come from alpha data, which nothing sets
}

// A text's String: a character row, the rows of a character matrix or the
// entries of a cell, one line each.
std::string textOf(const Value& v) {
    // Each cell entry goes through this same function, so nested cells and character matrices
    // inside a cell unfold into lines too. A cell holding 'a' and 'b' gives two lines with one
    // newline between them and none at the end.
    if (v.isCell()) {
        std::string out;
        for (std::size_t i = 1; i <= v.numel(); ++i) {
            if (i > 1) out += '\n';
            out += textOf(v.cell(i));
        }
        return out;
    }
    if (v.isChar() && v.rows() > 1) {
        std::string out;
        for (std::size_t r = 1; r <= v.rows(); ++r) {
            if (r > 1) out += '\n';
            std::u16string row;
            for (std::size_t c = 1; c <= v.cols(); ++c) row += static_cast<char16_t>(v(r, c));
            out += Value(row).str();
        }
        return out;
    }
    if (v.isChar()) return v.str();
    if (v.isDouble() && !v.isEmpty()) return platform::shownNumber(v);
    return {};
}

Label labelOf(g::Handle text, const Rgb& axisColor) {
    Label l;
    l.text = textOf(g::get(text, "String"));
    const Rgb c = rgbOf(g::get(text, "Color"));
    // A label left black follows its axis colour, as the axis lines do.
    l.color = c == Rgb(0, 0, 0) ? axisColor : c;
    l.fontSize = num(text, "FontSize");
    l.bold = str(text, "FontWeight") == "bold";
    l.visible = on(text, "Visible");
    return l;
}

bool manual(g::Handle h, const char* mode) { return str(h, mode) == "manual"; }

// The value must have at least two elements, and three for vec3 below; neither checks it.
std::array<double, 2> pair(const Value& v) { return {v(1), v(2)}; }

Eigen::Vector3d vec3(const Value& v) { return {v(1), v(2), v(3)}; }

Line lineOf(g::Handle h) {
    Line l;
    l.id = idOf(h);
    l.x = numbers(g::get(h, "XData"));
    l.y = numbers(g::get(h, "YData"));
    l.z = numbers(g::get(h, "ZData"));
    l.color = rgbOf(g::get(h, "Color"));
    l.lineStyle = lineStyleOf(str(h, "LineStyle"));
    l.lineWidth = num(h, "LineWidth");
    l.marker = markerOf(str(h, "Marker"));
    l.markerSize = num(h, "MarkerSize");
    const Value edge = g::get(h, "MarkerEdgeColor");
    const Value face = g::get(h, "MarkerFaceColor");
    if (edge.isDouble()) l.markerEdgeColor = rgbOf(edge);
    if (face.isDouble()) l.markerFaceColor = rgbOf(face);
    // An "auto" face has to be settled before the edge is looked at: with no edge, the marker
    // survives if it has a face colour, and this line may be what supplies one.
    if (face.isChar() && face.str() == "auto") l.markerFaceColor = l.color;
    if (edge.isChar() && edge.str() == "none") {
        // No edge: a filled marker keeps its face, a hollow one disappears.
        if (l.markerFaceColor)
            l.markerEdgeColor = l.markerFaceColor;
        else
            l.marker = Marker::None;
    }
    l.visible = on(h, "Visible");
    return l;
}

// The converted arrays of large objects, kept while the object's property
// values stay the same payloads (a window redraws the same patch many
// times). Holding a copy of each value pins its payload, so an unchanged
// address means unchanged data.
struct PatchArrays {
    // The property values as last seen, followed by the matrices made from them. The indices in f
    // count from 0, with -1 where a face has no vertex.
    Value vertices, faces, colors;
    Eigen::MatrixXd v, c;
    Eigen::MatrixXi f;
};

// One entry per patch handle, made on first use. Watcher::deleting removes it, which also releases
// the property values the entry holds on to.
std::unordered_map<g::Handle, PatchArrays>& patchCache() {
    static std::unordered_map<g::Handle, PatchArrays> cache;
    return cache;
}

// Doubles are compared by the address of their storage, which costs the same for a million
// vertices as for three. Kind and dimensions come first, because real() is meant for doubles and a
// reshaped array must count as changed. Other kinds are compared by content.
bool samePayload(const Value& a, const Value& b) {
    if (a.kind() != b.kind() || a.dims() != b.dims()) return false;
    if (a.isDouble()) return &a.real() == &b.real();
    return a == b;
}

// Refreshes the arrays whose source value has changed, each on its own, so new colours do not
// cause the vertices to be converted again. The reference points into the cache and ends with the
// entry when the object is deleted.
const PatchArrays& patchArrays(g::Handle h) {
    PatchArrays& pa = patchCache()[h];
    const Value vertices = g::get(h, "Vertices"), faces = g::get(h, "Faces"), colors = g::get(h, "FaceVertexCData");
    // The size test forces a conversion on the first call, when the entry is still blank and an
    // empty property could pass for unchanged.
    if (!samePayload(vertices, pa.vertices) || pa.v.size() == 0) {
        pa.vertices = vertices;
        pa.v = matrixOf(vertices);
        // Users of the vertices read columns 0 and 1 without asking, so a matrix with fewer than
        // two columns is replaced by one with no vertices at all.
        if (pa.v.cols() < 2) pa.v.resize(0, 3);
    }
    if (!samePayload(faces, pa.faces) || pa.f.size() == 0) {
        pa.faces = faces;
        const Eigen::MatrixXd fd = matrixOf(faces);
        pa.f.resize(fd.rows(), fd.cols());
        for (Eigen::Index i = 0; i < fd.rows(); ++i)
            for (Eigen::Index k = 0; k < fd.cols(); ++k) {
                // The row 1 2 3 NaN becomes 0 1 2 -1, and a 0 becomes -1 as well. The range test
                // must come before the cast, and a fraction is cut off by it.
                const double f = fd(i, k);
                // 1-based vertex numbers; NaN pads a short face, and so does a
                // number no vertex can have (converting it to int is undefined).
                pa.f(i, k) = std::isfinite(f) && f >= 1 && f <= static_cast<double>(std::numeric_limits<int>::max())
                                 ? static_cast<int>(f) - 1
                                 : -1;
            }
    }
    // Having no colours is a normal state, so an empty matrix alone is no reason to convert again;
    // the property must hold something.
    if (!samePayload(colors, pa.colors) || (pa.c.size() == 0 && !colors.isEmpty())) {
        pa.colors = colors;
        pa.c = matrixOf(colors);
    }
    return pa;
}

// The face and edge look that patches and surfaces share.
template <class Faces>
void readFaceStyle(g::Handle h, Faces& out) {
    out.faceColor = paintOf(g::get(h, "FaceColor"));
    out.edgeColor = paintOf(g::get(h, "EdgeColor"));
    out.faceAlpha = alphaOf(g::get(h, "FaceAlpha"));
    out.edgeAlpha = alphaOf(g::get(h, "EdgeAlpha"));
    out.lineWidth = num(h, "LineWidth");
    out.lineStyle = lineStyleOf(str(h, "LineStyle"));
    out.visible = on(h, "Visible");
}

Patch patchOf(g::Handle h) {
    Patch p;
    p.id = idOf(h);
    const PatchArrays& pa = patchArrays(h);
    // Copies, not references: the scene must stay valid when the cache entry is refreshed or
    // erased.
    p.vertices = pa.v;
    p.faces = pa.f;
    p.colorData = pa.c;
    readFaceStyle(h, p);
    return p;
}

Surface surfaceOf(g::Handle h) {
    Surface s;
    s.id = idOf(h);
    s.z = matrixOf(g::get(h, "ZData"));
    const Eigen::Index m = s.z.rows(), n = s.z.cols();
    Eigen::MatrixXd x = matrixOf(g::get(h, "XData")), y = matrixOf(g::get(h, "YData"));
    // Without XData the columns are numbered from 1, and without YData the rows: a 3 x 4 ZData
    // gets x = 1 2 3 4 and y = 1 2 3. expandGrid then spreads both to the size of ZData.
    if (x.size() == 0) {
        x.resize(1, n);
        for (Eigen::Index j = 0; j < n; ++j) x(0, j) = static_cast<double>(j + 1);
    }
    if (y.size() == 0) {
        y.resize(m, 1);
        for (Eigen::Index i = 0; i < m; ++i) y(i, 0) = static_cast<double>(i + 1);
    }
    expandGrid(x, y, m, n, s.x, s.y);
    s.c = matrixOf(g::get(h, "CData"));
    readFaceStyle(h, s);
    return s;
}

ContourGroup contourOf(g::Handle h) {
    ContourGroup c;
    c.id = idOf(h);
    const Eigen::MatrixXd cm = matrixOf(g::get(h, "ContourMatrix"));
    // Reads back the layout that contourMatrix writes. For a header [5; 2] in column 0, the line
    // has level 5 and its points in columns 1 and 2, and the next header is in column 3. The loop
    // needs at least one column after a header, and the inner bound cuts a line short where the
    // matrix ends before its count is reached.
    for (Eigen::Index k = 0; k + 1 <= cm.cols() - 1 && cm.rows() == 2;) {
        ContourLine line;
        line.level = cm(0, k);
        const auto count = static_cast<Eigen::Index>(cm(1, k));
        for (Eigen::Index i = 1; i <= count && k + i < cm.cols(); ++i) line.points.emplace_back(cm(0, k + i), cm(1, k + i));
        c.lines.push_back(std::move(line));
        k += count + 1;
    }
    c.levels = numbers(g::get(h, "LevelList"));
    const std::vector<double> z = numbers(g::get(h, "ZData"));
    // The range starts inverted, so data without a finite value leave hi below lo and dataRange
    // unset.
    double lo = INFINITY, hi = -INFINITY;
    for (double v : z)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    if (hi >= lo) c.dataRange = std::array<double, 2>{lo, hi};
    const Value zl = g::get(h, "ZLocation");
    if (zl.isDouble() && zl.numel() == 1) c.zPlane = zl.scalar();
    const Value lc = g::get(h, "LineColor");
    // A "flat" line colour leaves lineColor unset. "none" is carried as a line style of None,
    // whatever LineStyle says.
    if (lc.isDouble()) c.lineColor = rgbOf(lc);
    if (lc.isChar() && lc.str() == "none") c.lineStyle = LineStyle::None;
    else c.lineStyle = lineStyleOf(str(h, "LineStyle"));
    c.lineWidth = num(h, "LineWidth");
    c.labels = on(h, "ShowText");
    c.visible = on(h, "Visible");
    return c;
}

Text textItemOf(g::Handle h) {
    Text t;
    t.id = idOf(h);
    const std::vector<double> p = numbers(g::get(h, "Position"));
    // Missing coordinates become 0, so a position of two elements lies in the plane z = 0.
    t.position = {p.size() > 0 ? p[0] : 0, p.size() > 1 ? p[1] : 0, p.size() > 2 ? p[2] : 0};
    t.string = textOf(g::get(h, "String"));
    t.color = rgbOf(g::get(h, "Color"));
    t.fontSize = num(h, "FontSize");
    t.bold = str(h, "FontWeight") == "bold";
    const std::string ha = str(h, "HorizontalAlignment");
    t.hAlign = ha == "center" ? HAlign::Center : ha == "right" ? HAlign::Right : HAlign::Left;
    const std::string va = str(h, "VerticalAlignment");
    t.vAlign = va == "top" || va == "cap" ? VAlign::Top
               : va == "bottom"          ? VAlign::Bottom
               : va == "baseline"        ? VAlign::Baseline
                                         : VAlign::Middle;
    t.rotation = num(h, "Rotation");
    t.tex = str(h, "Interpreter") == "tex";
    t.visible = on(h, "Visible");
    return t;
}

Image imageOf(g::Handle h) {
    Image im;
    im.id = idOf(h);
    const Value c = g::get(h, "CData");
    const auto& d = c.dims();
    if (c.isEmpty() || d.size() < 2) return im;
    im.rows = static_cast<int>(d[0]);
    im.cols = static_cast<int>(d[1]);
    // Three planes make a colour picture; any other depth is read as a single channel.
    im.channels = d.size() > 2 && d[2] == 3 ? 3 : 1;
    im.data = numbers(c);
    if (im.channels == 3) {
        // 8-bit pictures come as 0..255.
        double hi = 0;
        // The largest value decides the scale: above 1, the whole picture is divided by 255, so 51
        // becomes 0.2. A picture already within 0..1 is left alone.
        for (double v : im.data) hi = std::max(hi, v);
        if (hi > 1)
            for (double& v : im.data) v /= 255;
    }
    // Makes the length match rows x cols x channels, cutting surplus planes and filling any
    // shortfall with zeros. The factors are widened before multiplying so that a large picture
    // does not overflow int.
    im.data.resize(static_cast<std::size_t>(im.rows) * static_cast<std::size_t>(im.cols) *
                   static_cast<std::size_t>(im.channels));
    const std::vector<double> xd = numbers(g::get(h, "XData"));
    const std::vector<double> yd = numbers(g::get(h, "YData"));
    // The first and last entries are what counts, so a full vector of positions and a pair of ends
    // give the same result. A single number serves as both ends.
    if (!xd.empty()) im.xData = {xd.front(), xd.back()};
    if (!yd.empty()) im.yData = {yd.front(), yd.back()};
    im.scaled = str(h, "CDataMapping") == "scaled";
    im.visible = on(h, "Visible");
    return im;
}

// Adds the children in drawing order, which hit testing later uses to choose between equal depths.
// Groups are not items themselves: their children are added in their place, and a hidden group
// leaves out everything below it. Other hidden children are added and carry their own visible
// flag. For hit testing, an object with HitTest off is left out, and a group with it off takes its
// contents along. The handles in skip are the title and axis labels, which the axes carry
// separately.
void addChildren(Axes& a, g::Handle parent, const std::vector<double>& skip, bool hitTestOnly) {
    std::vector<g::Handle> kids = g::allchild(parent);
    std::reverse(kids.begin(), kids.end()); // oldest first: the drawing order
    for (g::Handle k : kids) {
        if (std::find(skip.begin(), skip.end(), k) != skip.end()) continue;
        if (hitTestOnly && !on(k, "HitTest")) continue;
        const std::string t = g::type(k);
        if (t == "line") a.children.emplace_back(lineOf(k));
        else if (t == "patch") a.children.emplace_back(patchOf(k));
        else if (t == "surface") a.children.emplace_back(surfaceOf(k));
        else if (t == "text") a.children.emplace_back(textItemOf(k));
        else if (t == "image") a.children.emplace_back(imageOf(k));
        else if (t == "contour") a.children.emplace_back(contourOf(k));
        else if (t == "hggroup" && on(k, "Visible")) addChildren(a, k, skip, hitTestOnly);
    }
}

Legend legendOf(g::Handle ax) {
    Legend lg;
    const Value data = g::getappdata(ax, "tovraLegend");
    lg.location = static_cast<int>(data.field("location").scalar());
    const Value texts = data.field("texts");
    const Value handles = data.field("handles");
    // Texts and handles run in parallel and the shorter list ends the legend. An entry whose
    // object has been deleted is dropped, without shifting the text of the others.
    for (std::size_t i = 1; i <= texts.numel() && i <= handles.numel(); ++i) {
        const g::Handle h = handles(i);
        if (!g::isHandle(h)) continue;
        LegendEntry e;
        e.text = textOf(texts.cell(i));
        const std::string t = g::type(h);
        if (t == "line") {
            e.color = rgbOf(g::get(h, "Color"));
            e.lineStyle = lineStyleOf(str(h, "LineStyle"));
            e.lineWidth = num(h, "LineWidth");
            e.marker = markerOf(str(h, "Marker"));
            e.markerSize = num(h, "MarkerSize");
        } else {
            // Any object that is not a line gets a patch swatch. A face coloured from data has no
            // single colour to show and appears mid-grey, "none" leaves it empty, and an edge
            // without a fixed colour is not outlined.
            e.kind = LegendEntry::Kind::Patch;
            const Value fc = g::get(h, "FaceColor");
            if (fc.isDouble()) e.faceColor = rgbOf(fc);
            else if (!(fc.isChar() && fc.str() == "none")) e.faceColor = Rgb(0.5, 0.5, 0.5);
            const Value ec = g::get(h, "EdgeColor");
            if (ec.isDouble()) e.color = rgbOf(ec);
            else e.lineStyle = LineStyle::None;
        }
        lg.entries.push_back(std::move(e));
    }
    // Nine tenths of the axes' font size and never below 1: a size of 10 gives 9.
    lg.fontSize = std::max(1.0, num(ax, "FontSize") * 0.9);
    return lg;
}

Axes axesScene(g::Handle ax, bool hitTestOnly) {
    Axes a;
    a.id = idOf(ax);
    const Value pos = g::positionIn(ax, "normalized");
    a.position = {pos(1), pos(2), pos(3), pos(4)};
    AxisSpec* specs[3] = {&a.x, &a.y, &a.z};
    const char* lim[3] = {"XLim", "YLim", "ZLim"};
    const char* limMode[3] = {"XLimMode", "YLimMode", "ZLimMode"};
    const char* dir[3] = {"XDir", "YDir", "ZDir"};
    const char* grid[3] = {"XGrid", "YGrid", "ZGrid"};
    const char* col[3] = {"XColor", "YColor", "ZColor"};
    const char* lab[3] = {"XLabel", "YLabel", "ZLabel"};
    std::vector<double> skip;
    for (int k = 0; k < 3; ++k) {
        AxisSpec& s = *specs[k];
        // Limits enter the scene in manual mode alone. In automatic mode the property holds what
        // resolveAutomatic stored last time, and reading that back would freeze the axes at old
        // limits when the data change. The camera, aspect and colour limits below follow the same
        // rule.
        if (manual(ax, limMode[k])) s.limits = pair(g::get(ax, lim[k]));
        s.reverse = str(ax, dir[k]) == "reverse";
        s.grid = on(ax, grid[k]);
        s.color = rgbOf(g::get(ax, col[k]));
        const Value lh = g::get(ax, lab[k]);
        if (!lh.isEmpty() && g::isHandle(lh.scalar())) {
            s.label = labelOf(lh.scalar(), s.color);
            // The labels are children of the axes too; without this, addChildren would add them a
            // second time as ordinary texts.
            skip.push_back(lh.scalar());
        }
    }
    const Value th = g::get(ax, "Title");
    if (!th.isEmpty() && g::isHandle(th.scalar())) {
        a.title = labelOf(th.scalar(), {0, 0, 0});
        a.title.color = rgbOf(g::get(th.scalar(), "Color"));
        skip.push_back(th.scalar());
    }
    const Value view = g::get(ax, "View");
    a.azimuth = view(1);
    a.elevation = view(2);
    if (manual(ax, "CameraPositionMode")) a.camera.position = vec3(g::get(ax, "CameraPosition"));
    if (manual(ax, "CameraTargetMode")) a.camera.target = vec3(g::get(ax, "CameraTarget"));
    if (manual(ax, "CameraUpVectorMode")) a.camera.up = vec3(g::get(ax, "CameraUpVector"));
    if (manual(ax, "CameraViewAngleMode")) a.camera.viewAngle = num(ax, "CameraViewAngle");
    if (manual(ax, "DataAspectRatioMode")) a.dataAspect = vec3(g::get(ax, "DataAspectRatio"));
    a.squareBox = manual(ax, "PlotBoxAspectRatioMode");
    // A colour that is not numeric, such as "none", clears the field, so the axes have no
    // background colour.
    const Value color = g::get(ax, "Color");
    if (color.isDouble()) a.color = rgbOf(color);
    else a.color.reset();
    a.box = on(ax, "Box");
    a.visible = on(ax, "Visible");
    a.fontSize = num(ax, "FontSize");
    a.lineWidth = num(ax, "LineWidth");
    if (manual(ax, "CLimMode")) a.colorLimits = pair(g::get(ax, "CLim"));
    addChildren(a, ax, skip, hitTestOnly);
    if (g::isappdata(ax, "tovraLegend")) a.legend = legendOf(ax);
    return a;
}

Figure figureScene(g::Handle fig, bool hitTestOnly) {
    Figure f;
    f.color = rgbOf(g::get(fig, "Color"), {0.8, 0.8, 0.8});
    f.colormap = matrixOf(g::get(fig, "Colormap"));
    std::vector<g::Handle> kids = g::allchild(fig);
    std::reverse(kids.begin(), kids.end());
    // Colour bars are axes objects themselves, told apart by their link to a peer. They wait in
    // this list because their limits come from the peer's scene, which may be built later in the
    // loop.
    std::vector<std::pair<g::Handle, g::Handle>> bars;
    for (g::Handle k : kids) {
        if (g::type(k) != "axes") continue;
        if (auto peer = colorbarPeer(k)) {
            bars.emplace_back(k, *peer);
            continue;
        }
        if (hitTestOnly && !on(k, "HitTest")) continue;
        f.axes.push_back(axesScene(k, hitTestOnly));
    }
    // Scenes for hit testing carry no colour bars. Elsewhere a bar is left out once its axes are
    // deleted, and otherwise it takes the colour limits of the axes with the matching id.
    if (!hitTestOnly) {
        for (const auto& [bar, peer] : bars) {
            if (!g::isHandle(peer)) continue;
            Colorbar c = colorbarSceneOf(bar);
            for (const Axes& a : f.axes)
                if (a.id == idOf(peer)) c.limits = colorLimits(a);
            f.colorbars.push_back(c);
        }
    }
    return f;
}

// ---- The hooks -----------------------------------------------------------------

void recomputeContour(g::Handle h) {
    // Runs the chain from data to contour matrix: levels, grids, lines, matrix. Empty ZData store
    // a 2 x 0 matrix, so lines from earlier data do not linger.
    Eigen::MatrixXd z = matrixOf(g::get(h, "ZData"));
    if (z.size() == 0) {
        g::storeComputed(h, "ContourMatrix", Value::zeros(2, 0));
        return;
    }
    std::vector<double> levels;
    if (manual(h, "LevelListMode")) {
        levels = numbers(g::get(h, "LevelList"));
    } else {
        levels = autoContourLevels(z);
        // Stored so that the LevelList read by contourOf agrees with the lines in the matrix.
        g::storeComputed(h, "LevelList", Value::row(levels));
    }
    // Without XData / YData the columns and rows are numbered from 1.
    Eigen::MatrixXd xin = matrixOf(g::get(h, "XData")), yin = matrixOf(g::get(h, "YData"));
    if (xin.size() == 0) {
        xin.resize(1, z.cols());
        for (Eigen::Index j = 0; j < z.cols(); ++j) xin(0, j) = static_cast<double>(j + 1);
    }
    if (yin.size() == 0) {
        yin.resize(z.rows(), 1);
        for (Eigen::Index i = 0; i < z.rows(); ++i) yin(i, 0) = static_cast<double>(i + 1);
    }
    Eigen::MatrixXd x, y;
    expandGrid(xin, yin, z.rows(), z.cols(), x, y);
    g::storeComputed(h, "ContourMatrix", fromMatrix(contourMatrix(contourLines(x, y, z, levels))));
}

Value row3(const Eigen::Vector3d& v) { return Value::row({v.x(), v.y(), v.z()}); }

class Watcher : public g::Observer {
public:
    void changed(g::Handle h, const std::string& name) override {
        if (!g::isHandle(h) || g::type(h) != "contour") return;
        // These are the inputs of the contour matrix. ContourMatrix itself is not among them, so
        // storing the result does not start another run.
        if (name == "XData" || name == "YData" || name == "ZData" || name == "LevelList" || name == "LevelListMode")
            recomputeContour(h);
    }
    void deleting(g::Handle h) override {
        // Done before the type checks, since they return early for patches. Erasing a handle that
        // has no entry does nothing.
        patchCache().erase(h);
        if (!g::isHandle(h) || g::type(h) != "axes") return;
        if (auto peer = colorbarPeer(h)) {
            // A colour bar going gives its axes back the room it took.
            if (g::isHandle(*peer) && g::isappdata(h, kPeerPosition)) {
                const Value was = g::getappdata(h, kPeerPosition);
                const Value shrunk = g::getappdata(h, kShrunkPosition);
                // The old position returns only if the axes still sit exactly where the bar had
                // pushed them. If they have been moved since, their present place is kept.
                if (g::positionIn(*peer, "normalized") == shrunk) setNormalized(*peer, was);
                if (g::isappdata(*peer, kColorbarOf)) g::rmappdata(*peer, kColorbarOf);
            }
        }
        // Nothing is deleted from here: the model may be tearing everything
        // down. A bar whose axes are gone is simply not drawn.
    }

private:
    // Sets a normalised position whatever the axes' units.
    static void setNormalized(g::Handle ax, const Value& position) {
        // The order matters: the units are switched first so that the position is taken as
        // normalised, and the axes' own units are put back last.
        const Value units = g::get(ax, "Units");
        g::set(ax, "Units", Value("normalized"));
        g::set(ax, "Position", position);
        g::set(ax, "Units", units);
    }
};

} // namespace

// In a figure 400 pixels high, the lower left pixel (1, 1) maps to (0.5, 399.5), the centre of
// that pixel with y running down. figureFromDevice is the exact inverse.
std::array<double, 2> deviceFromFigure(double figureHeight, double x, double y) {
    return {x - 0.5, figureHeight - y + 0.5};
}

std::array<double, 2> figureFromDevice(double figureHeight, double x, double y) {
    return {x + 0.5, figureHeight - y + 0.5};
}

// Carries the bits over unchanged, so handleOf returns exactly the handle that idOf was given.
// This is how a hit found in the scene leads back to its object.
ObjectId idOf(g::Handle h) { return std::bit_cast<ObjectId>(h); }
g::Handle handleOf(ObjectId id) { return std::bit_cast<g::Handle>(id); }

// The size is kept at one pixel or more in both directions, so a collapsed figure still gives the
// projection a usable area.
std::array<double, 2> figurePixels(g::Handle figure) {
    const Value p = g::positionIn(figure, "pixels");
    return {std::max(1.0, p(3)), std::max(1.0, p(4))};
}

std::optional<g::Handle> colorbarOf(g::Handle axes) {
    if (!g::isHandle(axes) || !g::isappdata(axes, kColorbarOf)) return std::nullopt;
    const Value v = g::getappdata(axes, kColorbarOf);
    if (v.numel() != 1 || !g::isHandle(v.scalar())) return std::nullopt;
    return v.scalar();
}

// Unlike colorbarOf, this returns the handle even if the axes behind it are gone. figureScene
// relies on that to recognise an orphaned bar and not draw it as ordinary axes, so callers must
// check the handle before using it.
std::optional<g::Handle> colorbarPeer(g::Handle bar) {
    if (!g::isHandle(bar) || !g::isappdata(bar, kColorbarPeer)) return std::nullopt;
    const Value v = g::getappdata(bar, kColorbarPeer);
    if (v.numel() != 1) return std::nullopt;
    return v.scalar();
}

Axes axesSceneOf(g::Handle axes) { return axesScene(axes, false); }

// The colour limits are not filled in here; figureScene takes them from the peer axes.
Colorbar colorbarSceneOf(g::Handle bar) {
    Colorbar c;
    c.id = idOf(bar);
    const Value pos = g::positionIn(bar, "normalized");
    c.position = {pos(1), pos(2), pos(3), pos(4)};
    c.fontSize = num(bar, "FontSize");
    c.color = rgbOf(g::get(bar, "YColor"));
    c.visible = on(bar, "Visible");
    return c;
}

Figure sceneOf(g::Handle figure) { return figureScene(figure, false); }

void resolveAutomatic(g::Handle h) {
    if (!g::isHandle(h)) return;
    const std::string t = g::type(h);
    if (t == "contour") {
        recomputeContour(h);
        return;
    }
    if (t != "axes") return;
    // The scene holds the manual values and leaves the automatic ones open, so the resolved result
    // combines both. Each store below is guarded by its mode, which keeps values set by the user
    // from being overwritten.
    const Axes a = axesScene(h, false);
    const ResolvedAxes r = resolveAxes(a);
    const char* lim[3] = {"XLim", "YLim", "ZLim"};
    const char* limMode[3] = {"XLimMode", "YLimMode", "ZLimMode"};
    for (int k = 0; k < 3; ++k)
        if (!manual(h, limMode[k])) g::storeComputed(h, lim[k], Value::row({r.lo[k], r.hi[k]}));
    if (!manual(h, "CLimMode")) {
        const auto c = colorLimits(a);
        g::storeComputed(h, "CLim", Value::row({c[0], c[1]}));
    }
    if (!manual(h, "DataAspectRatioMode")) g::storeComputed(h, "DataAspectRatio", row3(r.aspect));
    if (!manual(h, "PlotBoxAspectRatioMode")) {
        // The side lengths of the box are the data ranges divided by the data aspect, scaled so
        // that the longest is 1. Ranges of 10, 5 and 2 with an aspect of 1 1 1 give 1 0.5 0.2.
        const Eigen::Vector3d box = (r.hi - r.lo).cwiseQuotient(r.aspect);
        g::storeComputed(h, "PlotBoxAspectRatio", row3(box / box.maxCoeff()));
    }
    if (!manual(h, "CameraPositionMode")) g::storeComputed(h, "CameraPosition", row3(r.cameraPosition));
    if (!manual(h, "CameraTargetMode")) g::storeComputed(h, "CameraTarget", row3(r.cameraTarget));
    if (!manual(h, "CameraUpVectorMode")) g::storeComputed(h, "CameraUpVector", row3(r.cameraUp));
    if (!manual(h, "CameraViewAngleMode")) g::storeComputed(h, "CameraViewAngle", Value(r.cameraViewAngle));
}

void connectObjectModel() {
    static bool done = false;
    // Further calls do nothing; otherwise the observer would be registered twice.
    if (done) return;
    done = true;
    if (!g::isType("contour")) {
        using K = g::PropKind;
        g::defineType("contour", {
            {"XData", Value(), K::Numeric, {}, 0, false, {}},
            {"YData", Value(), K::Numeric, {}, 0, false, {}},
            {"ZData", Value(), K::Numeric, {}, 0, false, {}},
            {"LevelList", Value(), K::Numeric, {}, 0, false, "LevelListMode"},
            {"LevelListMode", Value("auto"), K::Enum, {"auto", "manual"}, 0, false, {}},
            {"ContourMatrix", Value::zeros(2, 0), K::Numeric, {}, 0, false, {}},
            {"LineColor", Value("flat"), K::ColorOrEnum, {"flat", "none"}, 0, false, {}},
            {"LineStyle", Value("-"), K::Enum, {"-", "--", ":", "-.", "none"}, 0, false, {}},
            {"LineWidth", Value(0.5), K::Numeric, {}, 1, false, {}},
            {"ShowText", Value("off"), K::Enum, {"on", "off"}, 0, false, {}},
            {"ZLocation", Value(), K::Numeric, {}, 0, false, {}},
            {"DisplayName", Value::emptyText(), K::Text, {}, 0, false, {}},
        });
    }
    // Static because the object model is handed its address and goes on using it after this
    // function has returned.
    static Watcher watcher;
    g::addObserver(&watcher);
    g::setAutoResolver([](g::Handle h) { resolveAutomatic(h); });
    connectPointer();
}

void connectPointer() {
    // Mouse positions come as the figure's pixels, counted from 1 at the
    // lower left: pixel (x, y) has its centre at device (x - 0.5, H - y + 0.5).
    g::events::setPointMapper([](g::Handle ax, double x, double y) -> Value {
        const auto fig = g::figureOf(ax);
        // Axes outside a figure have no pixel size to project with, so the answer is a 2 x 3
        // matrix of zeros, a front and a back point at the origin.
        if (!fig) return Value::zeros(2, 3);
        const auto size = figurePixels(*fig);
        const Projection p = makeProjection(axesScene(ax, false), size[0], size[1]);
        const auto d = deviceFromFigure(size[1], x, y);
        return fromMatrix(currentPoint(p, d[0], d[1]));
    });
    g::events::setHitTester([](g::Handle fig, double x, double y) -> std::optional<g::Handle> {
        const auto size = figurePixels(fig);
        const Figure scene = figureScene(fig, true);
        const auto d = deviceFromFigure(size[1], x, y);
        const auto hit = hitTest(scene, size[0], size[1], d[0], d[1]);
        if (!hit) return std::nullopt;
        // An object id of 0 means that the plot box was hit but no child, so the axes' own handle
        // is returned.
        return handleOf(hit->object != 0 ? hit->object : hit->axes);
    });
}

} // namespace platform::render
