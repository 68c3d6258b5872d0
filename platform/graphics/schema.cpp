// The built-in object types and their properties with typed defaults.
#include "platform/error.hpp"
#include "platform/graphics/detail.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform::graphics::detail {

namespace {

using K = PropKind;

// The braces fill PropDef in the order name, default, kind, choices, element count, read-only
// flag, mode property; the helpers below all depend on that order. An empty default becomes
// Value::emptyText(), the value normalise also returns for empty text, so a fresh property and a
// cleared one hold the same thing.
PropDef text(std::string name, std::string def = "") {
    return PropDef{std::move(name), def.empty() ? Value::emptyText() : Value(def), K::Text, {}, 0, false, {}};
}
// Differs from text() in its kind alone. normalise checks both kinds alike: an empty value or a
// single row of characters.
PropDef callbackProp(std::string name, std::string def = "") {
    return PropDef{std::move(name), def.empty() ? Value::emptyText() : Value(def), K::Callback, {}, 0, false, {}};
}
// The default is copied out before choices is moved into the result; the other way round it would
// read an emptied vector. at() throws std::out_of_range for an index past the end. Without
// defIndex the first choice is the default, so reordering a list can change what new objects start
// with.
PropDef choice(std::string name, std::vector<std::string> choices, std::size_t defIndex = 0) {
    Value def(choices.at(defIndex));
    return PropDef{std::move(name), def, K::Enum, std::move(choices), 0, false, {}};
}
// "on" has to stay first: true picks index 0 and false picks index 1.
PropDef onOff(std::string name, bool on) { return choice(std::move(name), {"on", "off"}, on ? 0 : 1); }
PropDef color(std::string name, Value rgb) { return PropDef{std::move(name), std::move(rgb), K::Color, {}, 0, false, {}}; }
// The default may be a colour or one of the choices. normalise tries the choices before it reads
// the value as a colour, so a choice spelled like a colour name would win.
PropDef colorOr(std::string name, Value def, std::vector<std::string> choices) {
    return PropDef{std::move(name), std::move(def), K::ColorOrEnum, std::move(choices), 0, false, {}};
}
// An empty Value stands for "no object"; normalise returns the same for empty input.
PropDef handleProp(std::string name) { return PropDef{std::move(name), Value(), K::Handle, {}, 0, false, {}}; }
// A numel of 0 leaves the element count open. A positive one makes asNumeric demand exactly that
// many: with 4, a 4x1 column is accepted and stored as 1x4, while three elements raise an error.
PropDef numeric(std::string name, Value def, std::size_t numel = 0) {
    return PropDef{std::move(name), std::move(def), K::Numeric, {}, numel, false, {}};
}
// normalise passes values of this kind through unchanged, so code reading such a property has to
// check the type itself.
PropDef any(std::string name, Value def = Value()) { return PropDef{std::move(name), std::move(def), K::Any, {}, 0, false, {}}; }
// Works on its own copy, so it can wrap the result of any other helper. The flag is just a mark in
// the schema: normalise() and store() do not test it, so a caller that must respect it has to look
// before storing.
PropDef readOnly(PropDef d) {
    d.readOnly = true;
    return d;
}
// Records the name of the companion property without declaring it. The same list also needs an
// autoManual entry of that name, as axesProps has for XTick and XTickMode.
PropDef withMode(PropDef d, std::string mode) {
    d.modeProperty = std::move(mode);
    return d;
}
// The element count stays 0 because the Limits case of normalise tests for two rising values
// itself. The mode property is named here but, as with withMode, must be declared separately.
PropDef limits(std::string name, double a, double b, std::string mode) {
    return PropDef{std::move(name), Value::row({a, b}), K::Limits, {}, 0, false, std::move(mode)};
}
PropDef autoManual(std::string name) { return choice(std::move(name), {"auto", "manual"}); }

// units() picks its default by position in this list, 0 being pixels and 1 normalized, so changing
// the order changes defaults. A name added here also needs a branch in perPixel in store.cpp, or
// converting to or from it raises an error.
const std::vector<std::string> kUnits{"pixels", "normalized", "inches", "centimeters", "points", "characters"};

PropDef units(std::size_t defIndex) { return choice("Units", kUnits, defIndex); }

Value black() { return Value::row({0, 0, 0}); }
Value white() { return Value::row({1, 1, 1}); }

// The 64-colour default map: blue through cyan, yellow and red, built from
// one trapezoidal ramp shifted per channel.
Value jet64() {
    const long m = 64;
    // A quarter of the map, rounded up: (64 + 3) / 4 = 16. It serves both as the length of each
    // slope of the ramp and as the shift between channels.
    const long n = (m + 3) / 4;
    std::vector<double> u;
    // The ramp climbs from 1/16 to 1 in 16 steps, holds 1 for 15 more and falls back to 1/16 in
    // 16, giving 47 entries. The cast keeps i / n from being an integer division that would yield
    // 0 for i below n.
    for (long i = 1; i <= n; ++i) u.push_back(static_cast<double>(i) / n);
    for (long i = 1; i < n; ++i) u.push_back(1.0);
    for (long i = n; i >= 1; --i) u.push_back(static_cast<double>(i) / n);
    Value map = Value::zeros(static_cast<std::size_t>(m), 3);
    // Places green in the middle: 17 / 2 = 8, so k from 1 to 47 covers rows 9 to 55. The
    // correction of 1 applies only when m leaves remainder 1 on division by 4, which 64 does not.
    const long g0 = (n + 1) / 2 - (m % 4 == 1 ? 1 : 0);
    for (long k = 1; k <= static_cast<long>(u.size()); ++k) {
        const long g = g0 + k;
        const long r = g + n;
        const long b = g - n;
        // Red lies 16 rows after green (25 to 71) and blue 16 rows before it (-7 to 39), so the
        // range tests drop what falls off the map. Row 1 ends up as (0, 0, 0.5625) from u[8] and
        // row 64 as (0.5, 0, 0) from u[39]. Map rows and columns count from 1, u from 0.
        if (r >= 1 && r <= m) map.set(static_cast<std::size_t>(r), 1, u[k - 1]);
        if (g >= 1 && g <= m) map.set(static_cast<std::size_t>(g), 2, u[k - 1]);
        if (b >= 1 && b <= m) map.set(static_cast<std::size_t>(b), 3, u[k - 1]);
    }
    return map;
}

// Registry::add puts these before a type's own properties, so they take indices 0 to 16 in each
// type. Type has an empty default here, which add() replaces with the type's name. isVisibleHandle
// reads HandleVisibility from whatever object it gets without testing that it exists, so that
// entry must remain.
std::vector<PropDef> common() {
    return {
        readOnly(text("Type")),
        handleProp("Parent"),
        readOnly(any("Children")),
        text("Tag"),
        any("UserData"),
        onOff("Visible", true),
        choice("HandleVisibility", {"on", "callback", "off"}),
        callbackProp("ButtonDownFcn"),
        callbackProp("CreateFcn"),
        callbackProp("DeleteFcn"),
        choice("BusyAction", {"queue", "cancel"}),
        onOff("Interruptible", true),
        onOff("Selected", false),
        onOff("SelectionHighlight", true),
        onOff("HitTest", true),
        onOff("Clipping", true),
        handleProp("UIContextMenu"),
    };
}

// referenceSize in store.cpp takes the screen's width and height from elements 3 and 4 of
// ScreenSize, here 1280 and 1024. perPixel uses its own constant of 96 pixels per inch and does
// not read ScreenPixelsPerInch, so the two have to be changed together.
std::vector<PropDef> rootProps() {
    return {
        handleProp("CurrentFigure"),
        units(0),
        readOnly(numeric("ScreenSize", Value::row({1, 1, 1280, 1024}), 4)),
        readOnly(numeric("ScreenPixelsPerInch", Value(96.0), 1)),
        onOff("ShowHiddenHandles", false),
        numeric("PointerLocation", Value::row({0, 0}), 2),
        text("FixedWidthFontName", "Courier"),
    };
}

// Position is in pixels by default, and its 560 by 420 is what normalized children are scaled by:
// the default axes width of 0.775 comes to 434 pixels. The Colormap kind takes any positive number
// of rows, but needs three columns with entries from 0 to 1.
std::vector<PropDef> figureProps() {
    return {
        text("Name"),
        onOff("NumberTitle", true),
        onOff("IntegerHandle", true),
        units(0),
        numeric("Position", Value::row({100, 100, 560, 420}), 4),
        color("Color", Value::row({0.8, 0.8, 0.8})),
        PropDef{"Colormap", jet64(), K::Colormap, {}, 0, false, {}},
        choice("WindowStyle", {"normal", "modal", "docked"}),
        callbackProp("CloseRequestFcn", "closereq"),
        callbackProp("KeyPressFcn"),
        callbackProp("ResizeFcn"),
        callbackProp("WindowButtonDownFcn"),
        callbackProp("WindowButtonMotionFcn"),
        callbackProp("WindowButtonUpFcn"),
        numeric("CurrentPoint", Value::row({0, 0}), 2),
        handleProp("CurrentAxes"),
        handleProp("CurrentObject"),
        text("CurrentKey"),
        text("CurrentCharacter"),
        any("CurrentModifier", Value::cellArray(1, 0)),
        choice("SelectionType", {"normal", "extend", "alt", "open"}),
        choice("Renderer", {"painters", "zbuffer", "opengl"}),
        autoManual("RendererMode"),
        onOff("DoubleBuffer", true),
        choice("MenuBar", {"figure", "none"}),
        choice("ToolBar", {"auto", "none", "figure"}),
        onOff("Resize", true),
        text("Pointer", "arrow"),
        choice("NextPlot", {"add", "replace", "replacechildren", "new"}),
        text("FileName"),
        // "waiting" while a modal wait is on the figure, "inactive" after it ended.
        text("waitstatus"),
    };
}

// String is a StringList, so normalise turns a cell array of entries into a column and numbers
// into text. Value has no fixed element count and can hold several numbers at once, whereas Min
// and Max must be scalars.
std::vector<PropDef> uicontrolProps() {
    return {
        choice("Style", {"pushbutton", "togglebutton", "radiobutton", "checkbox", "edit", "text", "slider",
                         "frame", "listbox", "popupmenu"}),
        PropDef{"String", Value::emptyText(), K::StringList, {}, 0, false, {}},
        numeric("Value", Value(0.0)),
        numeric("Min", Value(0.0), 1),
        numeric("Max", Value(1.0), 1),
        choice("Enable", {"on", "off", "inactive"}),
        callbackProp("Callback"),
        callbackProp("KeyPressFcn"),
        units(0),
        numeric("Position", Value::row({20, 20, 60, 20}), 4),
        color("BackgroundColor", Value::row({0.941, 0.941, 0.941})),
        color("ForegroundColor", black()),
        numeric("FontSize", Value(8.0), 1),
        text("FontName", "MS Sans Serif"),
        choice("FontWeight", {"normal", "bold", "light", "demi"}),
        choice("FontAngle", {"normal", "italic", "oblique"}),
        choice("FontUnits", {"points", "normalized", "inches", "centimeters", "pixels"}),
        choice("HorizontalAlignment", {"center", "left", "right"}),
        any("CData"),
        text("TooltipString"),
        numeric("SliderStep", Value::row({0.01, 0.1}), 2),
        numeric("ListboxTop", Value(1.0), 1),
        readOnly(numeric("Extent", Value::row({0, 0, 0, 0}), 4)),
    };
}

// Position is a single number here, not a rectangle as for a uicontrol. convertPosition leaves it
// alone, since it returns anything with fewer than two elements unchanged.
std::vector<PropDef> uimenuProps() {
    return {
        text("Label"),
        onOff("Checked", false),
        onOff("Enable", true),
        onOff("Separator", false),
        text("Accelerator"),
        callbackProp("Callback"),
        numeric("Position", Value(1.0), 1),
        color("ForegroundColor", black()),
    };
}

std::vector<PropDef> uicontextmenuProps() {
    return {callbackProp("Callback")};
}

// Layer must remain the last entry, because p.back() is overwritten after the list; a property
// added below it would be lost in its place. CurrentPoint has six elements, and asNumeric turns
// only counts up to four into rows, so it keeps its 2x3 shape. ColorOrder borrows the Colormap
// kind to have its three columns and 0 to 1 range checked.
std::vector<PropDef> axesProps() {
    std::vector<PropDef> p{
        units(1),
        numeric("Position", Value::row({0.13, 0.11, 0.775, 0.815}), 4),
        numeric("OuterPosition", Value::row({0, 0, 1, 1}), 4),
        colorOr("Color", white(), {"none"}),
        color("XColor", black()),
        color("YColor", black()),
        color("ZColor", black()),
        limits("XLim", 0, 1, "XLimMode"),
        limits("YLim", 0, 1, "YLimMode"),
        limits("ZLim", 0, 1, "ZLimMode"),
        limits("CLim", 0, 1, "CLimMode"),
        limits("ALim", 0, 1, "ALimMode"),
        autoManual("XLimMode"),
        autoManual("YLimMode"),
        autoManual("ZLimMode"),
        autoManual("CLimMode"),
        autoManual("ALimMode"),
        withMode(numeric("XTick", Value()), "XTickMode"),
        withMode(numeric("YTick", Value()), "YTickMode"),
        withMode(numeric("ZTick", Value()), "ZTickMode"),
        autoManual("XTickMode"),
        autoManual("YTickMode"),
        autoManual("ZTickMode"),
        withMode(any("XTickLabel", Value::emptyText()), "XTickLabelMode"),
        withMode(any("YTickLabel", Value::emptyText()), "YTickLabelMode"),
        withMode(any("ZTickLabel", Value::emptyText()), "ZTickLabelMode"),
        autoManual("XTickLabelMode"),
        autoManual("YTickLabelMode"),
        autoManual("ZTickLabelMode"),
        choice("XDir", {"normal", "reverse"}),
        choice("YDir", {"normal", "reverse"}),
        choice("ZDir", {"normal", "reverse"}),
        choice("XScale", {"linear", "log"}),
        choice("YScale", {"linear", "log"}),
        choice("ZScale", {"linear", "log"}),
        onOff("XGrid", false),
        onOff("YGrid", false),
        onOff("ZGrid", false),
        onOff("XMinorGrid", false),
        onOff("YMinorGrid", false),
        onOff("ZMinorGrid", false),
        choice("XAxisLocation", {"bottom", "top"}),
        choice("YAxisLocation", {"left", "right"}),
        onOff("Box", false),
        numeric("View", Value::row({0, 90}), 2),
        withMode(numeric("CameraPosition", Value::row({0.5, 0.5, 9.16025}), 3), "CameraPositionMode"),
        withMode(numeric("CameraTarget", Value::row({0.5, 0.5, 0.5}), 3), "CameraTargetMode"),
        withMode(numeric("CameraUpVector", Value::row({0, 1, 0}), 3), "CameraUpVectorMode"),
        withMode(numeric("CameraViewAngle", Value(6.60861), 1), "CameraViewAngleMode"),
        autoManual("CameraPositionMode"),
        autoManual("CameraTargetMode"),
        autoManual("CameraUpVectorMode"),
        autoManual("CameraViewAngleMode"),
        withMode(numeric("DataAspectRatio", Value::row({1, 1, 1}), 3), "DataAspectRatioMode"),
        withMode(numeric("PlotBoxAspectRatio", Value::row({1, 1, 1}), 3), "PlotBoxAspectRatioMode"),
        autoManual("DataAspectRatioMode"),
        autoManual("PlotBoxAspectRatioMode"),
        choice("Projection", {"orthographic", "perspective"}),
        choice("NextPlot", {"replace", "add", "replacechildren"}),
        numeric("CurrentPoint", Value::zeros(2, 3), 6),
        handleProp("Title"),
        handleProp("XLabel"),
        handleProp("YLabel"),
        handleProp("ZLabel"),
        numeric("FontSize", Value(10.0), 1),
        text("FontName", "Helvetica"),
        choice("FontWeight", {"normal", "bold", "light", "demi"}),
        choice("FontAngle", {"normal", "italic", "oblique"}),
        numeric("LineWidth", Value(0.5), 1),
        choice("TickDir", {"in", "out"}),
        numeric("TickLength", Value::row({0.01, 0.025}), 2),
        text("GridLineStyle", ":"),
        text("MinorGridLineStyle", ":"),
        PropDef{"ColorOrder", Value::matrix({{0, 0, 1}, {0, 0.5, 0}, {1, 0, 0}, {0, 0.75, 0.75}, {0.75, 0, 0.75},
                                             {0.75, 0.75, 0}, {0.25, 0.25, 0.25}}),
                K::Colormap, {}, 0, false, {}},
        choice("DrawMode", {"normal", "fast"}),
        color("AmbientLightColor", white()),
        onOff("Layer", false),
    };
    // Layer is bottom/top in the platform; keep its real choices.
    p.back() = choice("Layer", {"bottom", "top"});
    return p;
}

// Marker lists long names and short ones side by side, and asChoice returns the entry that
// matched. Setting "S" therefore stores "s", not "square", and code that draws markers has to
// handle both spellings.
std::vector<PropDef> lineProps() {
    return {
        numeric("XData", Value::row({0, 1})),
        numeric("YData", Value::row({0, 1})),
        numeric("ZData", Value()),
        color("Color", Value::row({0, 0, 1})),
        choice("LineStyle", {"-", "--", ":", "-.", "none"}),
        numeric("LineWidth", Value(0.5), 1),
        choice("Marker", {"none", "+", "o", "*", ".", "x", "square", "diamond", "v", "^", ">", "<", "pentagram",
                          "hexagram", "s", "d", "p", "h"}),
        numeric("MarkerSize", Value(6.0), 1),
        colorOr("MarkerEdgeColor", Value("auto"), {"auto", "none"}),
        colorOr("MarkerFaceColor", Value("none"), {"auto", "none"}),
        choice("EraseMode", {"normal", "none", "xor", "background"}),
        text("DisplayName"),
    };
}

// FaceAlpha and EdgeAlpha are of kind Any, so neither type nor range is checked when they are set.
// The marker colours accept "flat" here, which those of a line do not.
std::vector<PropDef> patchProps() {
    return {
        numeric("Faces", Value()),
        numeric("Vertices", Value()),
        numeric("XData", Value()),
        numeric("YData", Value()),
        numeric("ZData", Value()),
        numeric("CData", Value()),
        numeric("FaceVertexCData", Value()),
        numeric("FaceVertexAlphaData", Value()),
        choice("CDataMapping", {"scaled", "direct"}),
        colorOr("FaceColor", black(), {"none", "flat", "interp"}),
        colorOr("EdgeColor", black(), {"none", "flat", "interp"}),
        PropDef{"FaceAlpha", Value(1.0), K::Any, {}, 0, false, {}},
        PropDef{"EdgeAlpha", Value(1.0), K::Any, {}, 0, false, {}},
        choice("FaceLighting", {"flat", "none", "gouraud", "phong"}),
        choice("EdgeLighting", {"none", "flat", "gouraud", "phong"}),
        choice("BackFaceLighting", {"reverselit", "unlit", "lit"}),
        choice("LineStyle", {"-", "--", ":", "-.", "none"}),
        numeric("LineWidth", Value(0.5), 1),
        choice("Marker", {"none", "+", "o", "*", ".", "x", "square", "diamond", "v", "^", ">", "<", "pentagram",
                          "hexagram", "s", "d", "p", "h"}),
        numeric("MarkerSize", Value(6.0), 1),
        colorOr("MarkerEdgeColor", Value("auto"), {"auto", "none", "flat"}),
        colorOr("MarkerFaceColor", Value("none"), {"auto", "none", "flat"}),
        numeric("AmbientStrength", Value(0.3), 1),
        numeric("DiffuseStrength", Value(0.6), 1),
        numeric("SpecularStrength", Value(0.9), 1),
        choice("EraseMode", {"normal", "none", "xor", "background"}),
        text("DisplayName"),
    };
}

// FaceColor starts as the choice "flat" rather than as a colour, so readers must be ready for a
// string as well as three numbers. "texturemap" is accepted here but not for a patch.
std::vector<PropDef> surfaceProps() {
    return {
        numeric("XData", Value()),
        numeric("YData", Value()),
        numeric("ZData", Value()),
        numeric("CData", Value()),
        choice("CDataMapping", {"scaled", "direct"}),
        colorOr("FaceColor", Value("flat"), {"none", "flat", "interp", "texturemap"}),
        colorOr("EdgeColor", black(), {"none", "flat", "interp"}),
        PropDef{"FaceAlpha", Value(1.0), K::Any, {}, 0, false, {}},
        PropDef{"EdgeAlpha", Value(1.0), K::Any, {}, 0, false, {}},
        numeric("AlphaData", Value(1.0)),
        choice("FaceLighting", {"flat", "none", "gouraud", "phong"}),
        choice("EdgeLighting", {"none", "flat", "gouraud", "phong"}),
        choice("LineStyle", {"-", "--", ":", "-.", "none"}),
        numeric("LineWidth", Value(0.5), 1),
        choice("Marker", {"none", "+", "o", "*", ".", "x", "square", "diamond", "v", "^", ">", "<", "pentagram",
                          "hexagram", "s", "d", "p", "h"}),
        numeric("MarkerSize", Value(6.0), 1),
        choice("MeshStyle", {"both", "row", "column"}),
        choice("EraseMode", {"normal", "none", "xor", "background"}),
        text("DisplayName"),
    };
}

// Position leaves its element count open, so two or three coordinates pass. Units begins with
// "data", which is missing from kUnits and unknown to perPixel: converting a position to or from
// it with convertPosition raises an error. String is of kind Any and is stored as given, unlike a
// uicontrol's.
std::vector<PropDef> textProps() {
    return {
        numeric("Position", Value::row({0, 0, 0})),
        PropDef{"String", Value::emptyText(), K::Any, {}, 0, false, {}},
        color("Color", black()),
        numeric("FontSize", Value(10.0), 1),
        text("FontName", "Helvetica"),
        choice("FontWeight", {"normal", "bold", "light", "demi"}),
        choice("FontAngle", {"normal", "italic", "oblique"}),
        choice("HorizontalAlignment", {"left", "center", "right"}),
        choice("VerticalAlignment", {"middle", "top", "cap", "baseline", "bottom"}),
        numeric("Rotation", Value(0.0), 1),
        choice("Units", {"data", "pixels", "normalized", "inches", "centimeters", "points"}),
        choice("Interpreter", {"tex", "latex", "none"}),
        colorOr("BackgroundColor", Value("none"), {"none"}),
        colorOr("EdgeColor", Value("none"), {"none"}),
        numeric("Margin", Value(2.0), 1),
        choice("EraseMode", {"normal", "none", "xor", "background"}),
        readOnly(numeric("Extent", Value::row({0, 0, 0, 0}), 4)),
    };
}

// CData is of kind Any because Numeric would refuse everything but double and logical arrays.
// CDataMapping starts as "direct", while patches and surfaces start as "scaled".
std::vector<PropDef> imageProps() {
    return {
        any("CData"),
        numeric("XData", Value::row({1, 1})),
        numeric("YData", Value::row({1, 1})),
        choice("CDataMapping", {"direct", "scaled"}),
        numeric("AlphaData", Value(1.0)),
        choice("EraseMode", {"normal", "none", "xor", "background"}),
    };
}

// Position needs exactly three elements; a 3x1 column is stored as a row.
std::vector<PropDef> lightProps() {
    return {
        numeric("Position", Value::row({1, 0, 1}), 3),
        color("Color", white()),
        choice("Style", {"infinite", "local"}),
    };
}

std::vector<PropDef> hggroupProps() { return {text("DisplayName")}; }

// Holds the schemas through unique_ptr, so a ClassSchema keeps its address when the vector grows.
// Objects depend on this, since each keeps a pointer to its schema in cls.
struct Registry {
    std::vector<std::unique_ptr<ClassSchema>> classes;
    Registry() {
        add("root", rootProps());
        add("figure", figureProps());
        add("uicontrol", uicontrolProps());
        add("uimenu", uimenuProps());
        add("uicontextmenu", uicontextmenuProps());
        add("axes", axesProps());
        add("line", lineProps());
        add("patch", patchProps());
        add("surface", surfaceProps());
        add("text", textProps());
        add("image", imageProps());
        add("light", lightProps());
        add("hggroup", hggroupProps());
    }
    // Type names are stored in lower case, so lowering the argument makes the search ignore case:
    // "Axes" finds "axes".
    ClassSchema* find(std::string_view type) {
        const std::string t = lower(type);
        for (auto& c : classes)
            if (c->type == t) return c.get();
        return nullptr;
    }
    // Builds the schema completely before adding it to classes. It does not look for an existing
    // type of that name; defineType does so first, because find() would return the older one and
    // hide the newcomer.
    void add(const std::string& type, const std::vector<PropDef>& own) {
        auto c = std::make_unique<ClassSchema>();
        c->type = lower(type);
        // Common properties go first, so a type's own definition of the same name replaces the
        // common one and not the reverse.
        for (const auto& d : common()) put(*c, d);
        for (const auto& d : own) put(*c, d);
        // Runs after both loops so that the type's name survives even if the own list defines Type
        // again.
        c->props[c->index.at("type")].defaultValue = Value(c->type);
        classes.push_back(std::move(c));
    }
    // Replaces a property of the same name, ignoring case, in its old slot and appends a new one
    // at the end. Either way the existing indices stay valid, which matters because each object
    // keeps its values in a vector parallel to props.
    static void put(ClassSchema& c, const PropDef& d) {
        const std::string key = lower(d.name);
        auto it = c.index.find(key);
        if (it != c.index.end()) {
            c.props[it->second] = d;
        } else {
            // The size before push_back is the index of the slot about to be filled; taken
            // afterwards it would be one too high.
            c.index[key] = c.props.size();
            c.props.push_back(d);
        }
    }
};

// Built on the first call, with the built-in types already in it, so callers need no setup step.
Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

// Gives the form used as key for type names, property names, choices and colour names. The cast to
// unsigned char is required because std::tolower has undefined behaviour for negative char values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

ClassSchema* findSchema(std::string_view type) { return registry().find(type); }

// For callers that cannot go on without the type; findSchema returns null for an unknown one
// instead.
ClassSchema& schema(std::string_view type) {
    ClassSchema* c = findSchema(type);
    if (!c) TOVRA_RAISE("Unknown object type: " + std::string(type) + ".");
    return *c;
}

} // namespace platform::graphics::detail

namespace platform::graphics {

// The test ignores case, so "Line" clashes with the built-in "line". The new type receives the
// common properties as well.
void defineType(const std::string& type, const std::vector<PropDef>& properties) {
    if (detail::findSchema(type)) TOVRA_RAISE("Object type " + type + " is already defined.");
    detail::registry().add(type, properties);
}

// Also affects objects that already exist. A new property reaches them when value() next fills up
// their values; redefining an old one changes its checks and default but leaves the values they
// already hold.
void defineProperty(const std::string& type, const PropDef& def) {
    detail::Registry::put(detail::schema(type), def);
}

bool isType(std::string_view type) { return detail::findSchema(type) != nullptr; }

// Turns any mix of case into the declared spelling: "LINE" and "xdata" give "XData". An unknown
// type and an unknown property both give an empty string, so the caller cannot tell them apart.
// Abbreviations are not matched.
std::string canonicalPropertyName(std::string_view type, std::string_view name) {
    const detail::ClassSchema* c = detail::findSchema(type);
    if (!c) return {};
    auto it = c->index.find(detail::lower(name));
    return it == c->index.end() ? std::string() : c->props[it->second].name;
}

} // namespace platform::graphics
