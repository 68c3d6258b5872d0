/*
 * Carries out the plotting commands (lines, surfaces, contours, images, labels, limits, camera,
 * subplots) on the graphics object model: arguments are checked and turned into property lists,
 * and objects are created or changed, but nothing is painted here. A command on an axes first
 * passes needAxes, which connects the render model and rejects other targets. Commands that start
 * a new plot then call newplot, where the axes' NextPlot property decides whether the old content
 * is kept, cleared or fully reset. Colour bars and legends are tied to their axes through
 * application data, which resetAxes has to undo as well.
 */
#include "platform/render/plotting.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/render/color.hpp"
#include "platform/render/model.hpp"
#include "platform/render/view.hpp"

#include <algorithm>
#include <cmath>

namespace platform::plotting {

namespace g = platform::graphics;
namespace r = platform::render;

namespace {

constexpr const char* kLegend = "tovraLegend";

// The cast matters: std::tolower is undefined for negative values, which a plain char can have.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The handle is tested before its type is asked for, so a deleted object gives the same error as
// one of the wrong type.
void needAxes(Handle ax) {
    r::connectObjectModel();
    if (!g::isHandle(ax) || g::type(ax) != "axes") TOVRA_RAISE("The target is not an axes.");
}

// The result is dereferenced without a test, so call this only for an axes that needAxes has
// accepted.
Handle figureOfAxes(Handle ax) { return *g::figureOf(ax); }

// Makes ax its figure's current axes without making the figure current.
void keepCurrent(Handle ax) { g::set(figureOfAxes(ax), "CurrentAxes", Value(ax)); }

bool isNumericArg(const Value& v) { return v.isDouble() || v.isLogical(); }

// Gives all elements as one flat vector, column after column for a matrix. Values that are not
// double are converted one by one; their index counts from 1.
std::vector<double> row(const Value& v) {
    if (v.isDouble()) return v.real();
    std::vector<double> out(v.numel());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = v(i + 1);
    return out;
}

Value rowValue(const std::vector<double>& v) { return Value::row(v); }

// The data of one plotted group, split into the vectors of its lines.
std::vector<std::vector<double>> columns(const Value& v, std::size_t lineLength) {
    std::vector<std::vector<double>> out;
    if (v.isVector() || v.numel() <= 1) {
        out.push_back(row(v));
        return out;
    }
    const std::size_t rows = v.rows(), cols = v.cols();
    const std::vector<double> all = row(v);
    // Columns are the lines when their length fits the data, otherwise the rows are. With x of 3
    // elements and y of 2x3, lineLength is 3 and y has 2 rows, so y gives two lines of 3 points.
    if (rows == lineLength || lineLength == 0) {
        for (std::size_t c = 0; c < cols; ++c) out.emplace_back(all.begin() + static_cast<long>(c * rows), all.begin() + static_cast<long>((c + 1) * rows));
    } else {
        for (std::size_t r0 = 0; r0 < rows; ++r0) {
            std::vector<double> line;
            // Storage runs down the columns: the first row of a 2x3 matrix is items 0, 2 and 4.
            for (std::size_t c = 0; c < cols; ++c) line.push_back(all[c * rows + r0]);
            out.push_back(std::move(line));
        }
    }
    return out;
}

// A vector is one line in either orientation; a matrix counts as lines down its columns.
std::size_t lineLengthOf(const Value& v) { return v.isVector() || v.numel() <= 1 ? v.numel() : v.rows(); }

// After parsePlotArgs, data holds exactly dims values, since plot(y) gets its x made up.
struct Group {
    std::vector<Value> data; // x, y (and z)
    std::optional<r::LineSpec> lineSpec;
};

const char* styleName(r::LineStyle s) {
    switch (s) {
    case r::LineStyle::Solid: return "-";
    case r::LineStyle::Dash: return "--";
    case r::LineStyle::Dot: return ":";
    case r::LineStyle::DashDot: return "-.";
    case r::LineStyle::None: return "none";
    }
    return "-";
}

const char* markerName(r::Marker m) {
    switch (m) {
    case r::Marker::None: return "none";
    case r::Marker::Point: return ".";
    case r::Marker::Circle: return "o";
    case r::Marker::XMark: return "x";
    case r::Marker::Plus: return "+";
    case r::Marker::Star: return "*";
    case r::Marker::Square: return "square";
    case r::Marker::Diamond: return "diamond";
    case r::Marker::TriUp: return "^";
    case r::Marker::TriDown: return "v";
    case r::Marker::TriLeft: return "<";
    case r::Marker::TriRight: return ">";
    case r::Marker::Pentagram: return "pentagram";
    case r::Marker::Hexagram: return "hexagram";
    }
    return "none";
}

// Splits plot arguments into data groups and the trailing property pairs.
void parsePlotArgs(const std::vector<Value>& args, int dims, std::vector<Group>& groups, std::vector<Value>& pairs) {
    // Each turn takes up to dims numeric arguments and an optional line style, so several data
    // sets can follow one another in one call. The first argument that fits neither begins the
    // property pairs.
    std::size_t i = 0;
    while (i < args.size() && isNumericArg(args[i])) {
        Group gr;
        std::size_t n = 0;
        while (i + n < args.size() && isNumericArg(args[i + n]) && static_cast<int>(n) < dims) ++n;
        if (dims == 2 && n == 1) {
            // plot(y): x runs 1..n along the line.
            const Value& y = args[i];
            // A 4x2 matrix y gets x = 1, 2, 3, 4, which both of its lines share.
            const std::size_t len = lineLengthOf(y);
            std::vector<double> x(len);
            for (std::size_t k = 0; k < len; ++k) x[k] = static_cast<double>(k + 1);
            gr.data = {Value::row(x), y};
        } else if (static_cast<int>(n) < dims) {
            TOVRA_RAISE("Not enough input arguments.");
        } else {
            gr.data.assign(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i + n));
        }
        i += n;
        // A text after the data is its line style when it reads as
        // one, else the first property name.
        if (i < args.size() && args[i].isChar()) {
            // When the text is no line style, i stays on it. Not being numeric, it ends the loop
            // and becomes the first of the pairs.
            if (auto lineSpec = r::parseLineSpec(args[i].str())) {
                gr.lineSpec = lineSpec;
                ++i;
            }
        }
        groups.push_back(std::move(gr));
    }
    pairs.assign(args.begin() + static_cast<long>(i), args.end());
    // An odd count starting with a text most likely means a mistyped line style, so the message
    // quotes it.
    if (pairs.size() % 2 != 0) {
        if (!pairs.empty() && pairs.front().isChar())
            TOVRA_RAISE("Error in color/linetype argument: " + pairs.front().str());
        TOVRA_RAISE("Invalid parameter/value pair arguments.");
    }
    if (groups.empty()) TOVRA_RAISE("Not enough input arguments.");
}

// Hold off: the reset rule. Returns whether the axes were held.
bool newplot(Handle ax) {
    const std::string next = g::get(ax, "NextPlot").str();
    if (next == "add") return true;
    // Clears the children but leaves the axes' properties alone, view included. It counts as held
    // so that makeLines and surfc do not turn the view.
    if (next == "replacechildren") {
        cla(ax);
        return true;
    }
    resetAxes(ax);
    return false;
}

// Creates one line object per data column and returns their handles as a column vector. Parsing
// comes before newplot, so arguments that do not parse leave the existing plot in place.
Value makeLines(Handle ax, const std::vector<Value>& args, int dims) {
    std::vector<Group> groups;
    std::vector<Value> pairs;
    parsePlotArgs(args, dims, groups, pairs);
    const bool held = newplot(ax);
    const Eigen::MatrixXd order = toMatrix(g::get(ax, "ColorOrder"));
    // Runs on across all groups of the call but counts only the lines without a colour of their
    // own.
    std::size_t colorIndex = 0;
    std::vector<double> handles;
    for (const Group& gr : groups) {
        // The longest line length among x, y and z decides how columns() cuts each matrix.
        std::size_t len = 0;
        for (const Value& v : gr.data) len = std::max(len, lineLengthOf(v));
        std::vector<std::vector<std::vector<double>>> cols;
        for (const Value& v : gr.data) cols.push_back(columns(v, len));
        std::size_t nLines = 1;
        for (const auto& c : cols) nLines = std::max(nLines, c.size());
        for (std::size_t l = 0; l < nLines; ++l) {
            std::vector<Value> props;
            const char* names[3] = {"XData", "YData", "ZData"};
            std::size_t count = 0;
            for (int d = 0; d < dims; ++d) {
                const auto& c = cols[static_cast<std::size_t>(d)];
                // Data with fewer columns repeat their last one: a single x vector serves all
                // three columns of a y matrix.
                const std::vector<double>& data = c[std::min(l, c.size() - 1)];
                if (d == 0) count = data.size();
                if (data.size() != count) TOVRA_RAISE("Vectors must be the same lengths.");
                props.emplace_back(names[d]);
                props.push_back(rowValue(data));
            }
            r::LineSpec lineSpec = gr.lineSpec.value_or(r::LineSpec{});
            Eigen::Vector3d color;
            if (lineSpec.color) {
                color = *lineSpec.color;
            } else {
                // The colours wrap around: with 7 rows, the eighth line has index 7 and takes row
                // 0 again. An empty order falls back to blue.
                color = order.rows() > 0 ? Eigen::Vector3d(order.row(static_cast<Eigen::Index>(colorIndex % order.rows())).transpose())
                                         : Eigen::Vector3d(0, 0, 1);
                ++colorIndex;
            }
            // A marker given without a line style means markers only; with neither given, the line
            // is solid.
            const r::LineStyle style =
                lineSpec.lineStyle ? *lineSpec.lineStyle : (lineSpec.marker ? r::LineStyle::None : r::LineStyle::Solid);
            props.insert(props.end(), {Value("Color"), Value::row({color.x(), color.y(), color.z()}), Value("LineStyle"),
                                       Value(styleName(style)), Value("Marker"),
                                       Value(markerName(lineSpec.marker.value_or(r::Marker::None)))});
            props.insert(props.end(), pairs.begin(), pairs.end());
            handles.push_back(g::create("line", ax, props));
        }
    }
    // A held axes keeps the view the user has; only a freshly reset one is turned to the 3-D view.
    if (dims == 3 && !held) g::set(ax, "View", Value::row({-37.5, 30}));
    return Value::column(handles);
}

// The label object already exists as a property of the axes, so only its text and properties
// change and the handle stays the same.
Handle label(Handle ax, const char* which, const Value& text, const std::vector<Value>& pairs) {
    needAxes(ax);
    const Handle h = g::get(ax, which).scalar();
    g::set(h, "String", text);
    if (!pairs.empty()) g::set(Value(h), pairs);
    return h;
}

// Shared by the camera and aspect commands. An empty v asks for the current value, a text switches
// the mode, and numbers set the property. Only the query returns something other than an empty
// Value.
Value cameraProperty(Handle ax, const char* name, const char* mode, const Value& v, std::size_t numel) {
    needAxes(ax);
    if (v.isEmpty()) return g::get(ax, name);
    if (v.isChar()) {
        const std::string s = lower(v.str());
        if (s == "auto") {
            g::set(ax, mode, Value("auto"));
        } else if (s == "manual") {
            // Manual mode is reached by writing the value now in force back to the property.
            g::set(ax, name, g::get(ax, name));
        } else {
            TOVRA_RAISE("Unknown command option.");
        }
        return Value();
    }
    if (v.numel() != numel) TOVRA_RAISE(std::string("Bad value for axes property: '") + name + "'.");
    // Vectors are stored as rows, so a column is accepted too.
    g::set(ax, name, numel == 1 ? v : Value::row(row(v)));
    return Value();
}

// The tolerance absorbs rounding: positions worked out from fractions or converted between units
// are seldom equal to the last bit.
bool samePlace(const Value& a, const Value& b) {
    for (std::size_t i = 1; i <= 4; ++i)
        if (std::abs(a(i) - b(i)) > 1e-9) return false;
    return true;
}

bool overlaps(const Value& a, const Value& b) {
    const double w = std::min(a(1) + a(3), b(1) + b(3)) - std::max(a(1), b(1));
    const double h = std::min(a(2) + a(4), b(2) + b(4)) - std::max(a(2), b(2));
    return w > 1e-12 && h > 1e-12;
}

} // namespace

Value plot(Handle ax, const std::vector<Value>& args) {
    needAxes(ax);
    return makeLines(ax, args, 2);
}

Value plot3(Handle ax, const std::vector<Value>& args) {
    needAxes(ax);
    return makeLines(ax, args, 3);
}

// Unlike plot, this does not call newplot: the line is added whatever the hold state, and no
// colour is picked for it here.
Handle line(Handle ax, const std::vector<Value>& args) {
    needAxes(ax);
    std::vector<Value> props;
    std::size_t i = 0;
    const char* names[3] = {"XData", "YData", "ZData"};
    while (i < args.size() && i < 3 && isNumericArg(args[i])) {
        props.emplace_back(names[i]);
        props.push_back(Value::row(row(args[i])));
        ++i;
    }
    // One vector alone is refused, but none is fine: the data may come as XData and YData pairs.
    if (i == 1) TOVRA_RAISE("Not enough input arguments.");
    props.insert(props.end(), args.begin() + static_cast<long>(i), args.end());
    return g::create("line", ax, props);
}

Handle patch(Handle ax, const std::vector<Value>& pairs) {
    needAxes(ax);
    return g::create("patch", ax, pairs);
}

Handle text(Handle ax, const std::vector<Value>& args) {
    needAxes(ax);
    std::size_t i = 0;
    std::vector<double> pos;
    while (i < args.size() && i < 3 && isNumericArg(args[i])) pos.push_back(args[i++].scalar());
    if (pos.size() < 2 || i >= args.size()) TOVRA_RAISE("Not enough input arguments.");
    // Two coordinates are enough; the missing z becomes 0.
    pos.resize(3, 0.0);
    std::vector<Value> props{Value("Position"), Value::row(pos), Value("String"), args[i]};
    props.insert(props.end(), args.begin() + static_cast<long>(i + 1), args.end());
    return g::create("text", ax, props);
}

Handle image(Handle ax, const Value& cdata, const std::vector<Value>& pairs) {
    needAxes(ax);
    const auto& d = cdata.dims();
    if (cdata.isEmpty() || d.size() < 2) TOVRA_RAISE("Image data must be a matrix.");
    // Only the first two dimensions count, so a third one for colour channels does not alter the
    // extent.
    const double m = static_cast<double>(d[0]), n = static_cast<double>(d[1]);
    newplot(ax);
    std::vector<Value> props{Value("CData"), cdata, Value("XData"), Value::row({1, n}), Value("YData"), Value::row({1, m})};
    props.insert(props.end(), pairs.begin(), pairs.end());
    const Handle h = g::create("image", ax, props);
    // Puts the first row of the matrix at the top.
    g::set(ax, "YDir", Value("reverse"));
    // XData and YData name the centres of the outer cells, so the limits go half a cell further:
    // an image of 4 rows and 3 columns spans 0.5 to 3.5 across and 0.5 to 4.5 down.
    g::set(ax, "XLim", Value::row({0.5, n + 0.5}));
    g::set(ax, "YLim", Value::row({0.5, m + 0.5}));
    return h;
}

Value surfc(Handle ax, const Value& x, const Value& y, const Value& z) {
    needAxes(ax);
    if (z.rows() < 2 || z.cols() < 2) TOVRA_RAISE("Z must be a matrix, not a scalar or vector.");
    // x is either a vector with one element per column of z or a matrix of z's size; y likewise,
    // per row. The checks run before newplot, so bad data do not cost the user the old plot.
    if (x.numel() != z.cols() && !(x.rows() == z.rows() && x.cols() == z.cols()))
        TOVRA_RAISE("Data dimensions must agree.");
    if (y.numel() != z.rows() && !(y.rows() == z.rows() && y.cols() == z.cols()))
        TOVRA_RAISE("Data dimensions must agree.");
    const bool held = newplot(ax);
    const Handle s = g::create("surface", ax, {Value("XData"), x, Value("YData"), y, Value("ZData"), z, Value("CData"), z});
    // The contours lie under the surface, on the lower z limit it makes.
    const double zlo = g::get(ax, "ZLim")(1);
    const Handle c = g::create("contour", ax,
                               {Value("XData"), x, Value("YData"), y, Value("ZData"), z, Value("ZLocation"), Value(zlo)});
    r::resolveAutomatic(c);
    if (!held) g::set(ax, "View", Value::row({-37.5, 30}));
    return Value::column({s, c});
}

ContourResult contour(Handle ax, const Value& x, const Value& y, const Value& z) {
    needAxes(ax);
    if (z.rows() < 2 || z.cols() < 2) TOVRA_RAISE("Z must be size 2x2 or greater.");
    newplot(ax);
    std::vector<Value> props{Value("ZData"), z};
    // Empty coordinates are left out rather than passed on, which is how the short form
    // contour(ax, z) works.
    if (!x.isEmpty()) props.insert(props.end(), {Value("XData"), x});
    if (!y.isEmpty()) props.insert(props.end(), {Value("YData"), y});
    const Handle h = g::create("contour", ax, props);
    // Automatic properties are resolved before ContourMatrix is read back for the caller.
    r::resolveAutomatic(h);
    return {g::get(h, "ContourMatrix"), h};
}

ContourResult contour(Handle ax, const Value& z) { return contour(ax, Value(), Value(), z); }

// The contour matrix is not needed: labels are a property of the contour object. Handles that are
// gone or name something else are skipped.
void clabel(const Value& /*c*/, const Value& h) {
    r::connectObjectModel();
    for (std::size_t i = 1; i <= h.numel(); ++i) {
        const Handle k = h(i);
        if (g::isHandle(k) && g::type(k) == "contour") g::set(k, "ShowText", Value("on"));
    }
}

Handle colorbar(Handle ax) {
    needAxes(ax);
    // A second call returns the existing bar; going on would shrink the axes once more.
    if (auto bar = r::colorbarOf(ax)) return *bar;
    const Handle fig = figureOfAxes(ax);
    const Value p = g::positionIn(ax, "normalized");
    // The axes give up the right-hand strip to the bar and its labels.
    const Value shrunk = Value::row({p(1), p(2), p(3) * 0.82, p(4)});
    // For an axes at [0.13 0.11 0.775 0.815] the axes narrows to 0.6355, and the bar starts at
    // 0.13 + 0.67425 = 0.80425 with a width of 0.0465.
    const Value barPos = Value::row({p(1) + p(3) * 0.87, p(2), p(3) * 0.06, p(4)});
    const Handle bar = g::create("axes", fig,
                                 {Value("Units"), Value("normalized"), Value("Position"), barPos, Value("Tag"),
                                  Value("Colorbar"), Value("Box"), Value("on"), Value("Visible"), Value("on")});
    // The link is stored on both sides, so either can be found from the other. The bar also
    // remembers p, where its axes stood before it was narrowed.
    g::setappdata(bar, "tovraColorbarPeer", Value(ax));
    g::setappdata(bar, "tovraColorbarPeerPosition", p);
    g::setappdata(ax, "tovraColorbar", Value(bar));
    const std::string units = g::get(ax, "Units").str();
    // The new position is in fractions of the figure, so the units are switched for the assignment
    // and then put back.
    g::set(ax, "Units", Value("normalized"));
    g::set(ax, "Position", shrunk);
    g::set(ax, "Units", Value(units));
    // Read back instead of storing shrunk, so that it matches what the axes reports after the
    // change of units.
    g::setappdata(bar, "tovraColorbarShrunkPosition", g::positionIn(ax, "normalized"));
    // The bar is an axes too; this makes sure later plots go to ax and not into the bar.
    keepCurrent(ax);
    return bar;
}

void legend(Handle ax, const Value& texts, double location) {
    needAxes(ax);
    std::vector<Value> items;
    if (texts.isCell()) {
        for (std::size_t i = 1; i <= texts.numel(); ++i) items.push_back(texts.cell(i));
    } else {
        items.push_back(texts);
    }
    // The texts go to the plot objects in the order they were made.
    std::vector<Handle> kids = g::allchild(ax);
    std::reverse(kids.begin(), kids.end());
    std::vector<double> targets;
    for (Handle k : kids) {
        const std::string t = g::type(k);
        // Each object takes the next text until the texts run out; objects left over get no entry.
        if ((t == "line" || t == "patch" || t == "surface") && targets.size() < items.size()) targets.push_back(k);
    }
    // Surplus texts are dropped so that texts and handles pair up one to one: three texts for two
    // lines store two.
    items.resize(targets.size());
    g::setappdata(ax, kLegend,
                  Value::structScalar({"texts", "handles", "location"},
                                      {Value::cellRow(items), Value::row(targets), Value(location)}));
}

void legendOff(Handle ax) {
    needAxes(ax);
    if (g::isappdata(ax, kLegend)) g::rmappdata(ax, kLegend);
}

Handle title(Handle ax, const Value& t, const std::vector<Value>& pairs) { return label(ax, "Title", t, pairs); }
Handle xlabel(Handle ax, const Value& t, const std::vector<Value>& pairs) { return label(ax, "XLabel", t, pairs); }
Handle ylabel(Handle ax, const Value& t, const std::vector<Value>& pairs) { return label(ax, "YLabel", t, pairs); }
Handle zlabel(Handle ax, const Value& t, const std::vector<Value>& pairs) { return label(ax, "ZLabel", t, pairs); }

Value axis(Handle ax, const std::vector<Value>& args) {
    needAxes(ax);
    if (args.empty()) {
        const Value x = g::get(ax, "XLim"), y = g::get(ax, "YLim");
        // Seen straight from above, z is of no interest and four limits are returned; any other
        // view gives six.
        if (r::resolveAxes(r::axesSceneOf(ax)).topView()) return Value::row({x(1), x(2), y(1), y(2)});
        const Value z = g::get(ax, "ZLim");
        return Value::row({x(1), x(2), y(1), y(2), z(1), z(2)});
    }
    // Arguments take effect from left to right, so several can be combined in one call. When one
    // is rejected, those before it have already been applied.
    for (const Value& a : args) {
        if (isNumericArg(a)) {
            if (a.numel() != 4 && a.numel() != 6) TOVRA_RAISE("Vector must have 4 or 6 elements.");
            const char* lim[3] = {"XLim", "YLim", "ZLim"};
            for (std::size_t k = 0; 2 * k < a.numel(); ++k) {
                // Written as a negated comparison so that a NaN, which compares false, is refused
                // as well.
                if (!(a(2 * k + 2) > a(2 * k + 1))) TOVRA_RAISE("Values must be increasing and non-NaN.");
                g::set(ax, lim[k], Value::row({a(2 * k + 1), a(2 * k + 2)}));
            }
            continue;
        }
        const std::string s = lower(a.str());
        if (s == "equal") {
            // A fixed data ratio and a fixed box shape would compete, so fixing one releases the
            // other; "square" does the reverse.
            g::set(ax, "DataAspectRatio", Value::row({1, 1, 1}));
            g::set(ax, "PlotBoxAspectRatioMode", Value("auto"));
        } else if (s == "square") {
            g::set(ax, "PlotBoxAspectRatio", Value::row({1, 1, 1}));
            g::set(ax, "DataAspectRatioMode", Value("auto"));
        } else if (s == "normal") {
            g::set(ax, "PlotBoxAspectRatioMode", Value("auto"));
            g::set(ax, "DataAspectRatioMode", Value("auto"));
            g::set(ax, "CameraViewAngleMode", Value("auto"));
        } else if (s == "tight") {
            // The data extents; an axis whose data do not spread keeps its
            // automatic limits.
            const r::Extents e = r::dataExtents(r::axesSceneOf(ax));
            const char* lim[3] = {"XLim", "YLim", "ZLim"};
            for (int k = 0; k < 3; ++k)
                if (e.any[k] && e.hi[k] > e.lo[k]) g::set(ax, lim[k], Value::row({e.lo[k], e.hi[k]}));
        } else if (s == "auto") {
            for (const char* m : {"XLimMode", "YLimMode", "ZLimMode"}) g::set(ax, m, Value("auto"));
        } else if (s == "on" || s == "off") {
            g::set(ax, "Visible", Value(s));
        } else {
            TOVRA_RAISE("Unknown command option.");
        }
    }
    return Value();
}

Value view(Handle ax, const std::vector<Value>& args) {
    needAxes(ax);
    if (args.empty()) return g::get(ax, "View");
    double az = 0, el = 90;
    if (args.size() == 2) {
        az = args[0].scalar();
        el = args[1].scalar();
    } else if (args.size() == 1 && args[0].numel() == 1) {
        const double d = args[0].scalar();
        // A single number is a shortcut, not an angle: 2 means the view from above, 3 the usual
        // 3-D view.
        if (d == 2) {
            az = 0;
            el = 90;
        } else if (d == 3) {
            az = -37.5;
            el = 30;
        } else {
            TOVRA_RAISE("Argument must be a scalar (2 or 3) or a vector.");
        }
    } else if (args.size() == 1 && args[0].numel() == 2) {
        az = args[0](1);
        el = args[0](2);
    } else if (args.size() == 1 && args[0].numel() == 3) {
        // Three elements are a direction to look from, converted here to azimuth and elevation.
        const auto v = r::viewFromDirection({args[0](1), args[0](2), args[0](3)});
        az = v[0];
        el = v[1];
    } else {
        TOVRA_RAISE("Invalid input arguments.");
    }
    g::set(ax, "View", Value::row({az, el}));
    // A camera position or up vector set by hand gives way to the new angles.
    g::set(ax, "CameraPositionMode", Value("auto"));
    g::set(ax, "CameraUpVectorMode", Value("auto"));
    return Value();
}

void grid(Handle ax, std::string_view state) {
    needAxes(ax);
    std::string s = lower(std::string(state));
    // Without a state the grid toggles. XGrid alone decides, so a mixed state becomes uniform on
    // all three axes.
    if (s.empty()) s = g::get(ax, "XGrid").str() == "on" ? "off" : "on";
    if (s != "on" && s != "off") TOVRA_RAISE("Unknown command option.");
    for (const char* p : {"XGrid", "YGrid", "ZGrid"}) g::set(ax, p, Value(s));
}

void hold(Handle ax, std::string_view state) {
    needAxes(ax);
    const std::string s = lower(std::string(state));
    if (s != "on" && s != "off") TOVRA_RAISE("Unknown command option.");
    // "replace" is neither of the two values newplot tests for, so hold off leads to a full reset
    // at the next plot.
    const Value next(s == "on" ? "add" : "replace");
    g::set(ax, "NextPlot", next);
    g::set(figureOfAxes(ax), "NextPlot", next);
}

bool ishold(Handle ax) {
    needAxes(ax);
    return g::get(ax, "NextPlot").str() == "add";
}

void cla(Handle ax) {
    needAxes(ax);
    std::vector<double> kids;
    // Gathered first and deleted in one call, so the child list does not change while it is
    // walked.
    for (Handle k : g::children(ax)) kids.push_back(k);
    g::deleteObjects(Value::column(kids));
}

// Brings the axes back to its defaults in place. Position, Units, NextPlot and ColorOrder are not
// among them, so a subplot stays where it is and keeps its hold state and line colours.
void resetAxes(Handle ax) {
    needAxes(ax);
    std::vector<double> labels;
    for (const char* l : {"Title", "XLabel", "YLabel", "ZLabel"}) labels.push_back(g::get(ax, l).scalar());
    std::vector<double> kids;
    // The four label objects are spared, since the axes' properties refer to them; the loop at the
    // end blanks them instead.
    for (Handle k : g::allchild(ax))
        if (std::find(labels.begin(), labels.end(), k) == labels.end()) kids.push_back(k);
    g::deleteObjects(Value::column(kids));
    // The bar is a child of the figure, not of this axes, so deleting the children does not reach
    // it.
    if (auto bar = r::colorbarOf(ax)) g::deleteObject(*bar);
    if (g::isappdata(ax, kLegend)) g::rmappdata(ax, kLegend);
    const std::vector<std::pair<const char*, Value>> defaults{
        {"Color", Value::row({1, 1, 1})},   {"XColor", Value::row({0, 0, 0})},  {"YColor", Value::row({0, 0, 0})},
        {"ZColor", Value::row({0, 0, 0})},  {"XGrid", Value("off")},           {"YGrid", Value("off")},
        {"ZGrid", Value("off")},            {"Box", Value("off")},             {"XDir", Value("normal")},
        {"YDir", Value("normal")},          {"ZDir", Value("normal")},         {"View", Value::row({0, 90})},
        {"XLimMode", Value("auto")},        {"YLimMode", Value("auto")},       {"ZLimMode", Value("auto")},
        {"CLimMode", Value("auto")},        {"CameraPositionMode", Value("auto")},
        {"CameraTargetMode", Value("auto")}, {"CameraUpVectorMode", Value("auto")},
        {"CameraViewAngleMode", Value("auto")}, {"DataAspectRatioMode", Value("auto")},
        {"PlotBoxAspectRatioMode", Value("auto")}, {"FontSize", Value(10.0)}, {"LineWidth", Value(0.5)},
        {"Visible", Value("on")},
    };
    for (const auto& [name, v] : defaults) g::set(ax, name, v);
    for (double l : labels) {
        g::set(l, "String", Value::emptyText());
        g::set(l, "Color", Value::row({0, 0, 0}));
        g::set(l, "FontWeight", Value("normal"));
        g::set(l, "FontSize", Value(10.0));
        g::set(l, "Visible", Value("on"));
    }
}

Handle subplot(Handle figure, int rows, int cols, int index) {
    r::connectObjectModel();
    if (rows < 1 || cols < 1 || index < 1 || index > rows * cols) TOVRA_RAISE("Index exceeds number of subplots.");
    // The default axes place, cut into a grid with small gaps.
    const double gap = 0.05;
    // A 2x2 grid gives w = (0.775 - 0.05) / 2 = 0.3625 and h = (0.815 - 0.05) / 2 = 0.3825.
    const double w = (0.775 - (cols - 1) * gap) / cols;
    const double h = (0.815 - (rows - 1) * gap) / rows;
    const int col = (index - 1) % cols;
    const int fromTop = (index - 1) / cols;
    // The index runs along the rows from the top left, while positions are measured from the
    // bottom, hence the flipped row. In a 2x2 grid, index 1 starts at y = 0.11 + 0.4325 = 0.5425
    // and index 3 at 0.11.
    return subplot(figure, Value::row({0.13 + col * (w + gap), 0.11 + (rows - 1 - fromTop) * (h + gap), w, h}));
}

// Makes the axes at this place current, reusing one that already stands there with its content and
// creating it otherwise. Other axes that would lie under it are deleted.
Handle subplot(Handle figure, const Value& position) {
    r::connectObjectModel();
    if (!g::isHandle(figure) || g::type(figure) != "figure") TOVRA_RAISE("The target is not a figure.");
    if (position.numel() != 4) TOVRA_RAISE("Position must be a 4-element vector.");
    std::optional<Handle> found;
    std::vector<double> doomed;
    for (Handle k : g::children(figure)) {
        if (g::type(k) != "axes") continue;
        const Value p = g::positionIn(k, "normalized");
        if (!found && samePlace(p, position)) {
            found = k;
        } else if (overlaps(p, position)) {
            // Only noted here: deleting now would change the figure's children during the walk. A
            // second axes at the same place ends up here too, as it overlaps.
            doomed.push_back(k);
        }
    }
    for (double k : doomed)
        if (g::isHandle(k) && (!found || k != *found)) g::deleteObject(k);
    if (!found) found = g::create("axes", figure, {Value("Units"), Value("normalized"), Value("Position"), Value::row(row(position))});
    g::axes(*found);
    return *found;
}

Value campos(Handle ax, const Value& v) { return cameraProperty(ax, "CameraPosition", "CameraPositionMode", v, 3); }
Value camtarget(Handle ax, const Value& v) { return cameraProperty(ax, "CameraTarget", "CameraTargetMode", v, 3); }
Value camup(Handle ax, const Value& v) { return cameraProperty(ax, "CameraUpVector", "CameraUpVectorMode", v, 3); }
// The angle is a single number, so cameraProperty passes it on as it is instead of making it a
// row.
Value camva(Handle ax, const Value& v) { return cameraProperty(ax, "CameraViewAngle", "CameraViewAngleMode", v, 1); }
Value daspect(Handle ax, const Value& v) { return cameraProperty(ax, "DataAspectRatio", "DataAspectRatioMode", v, 3); }

} // namespace platform::plotting
