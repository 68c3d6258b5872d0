// The object store: the one state, lookups by handle, the checking and
// normalising of property values, change notices and unit conversion.
#include "platform/error.hpp"
#include "platform/graphics/detail.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>

namespace platform::graphics {

namespace detail {

// Takes the State as an argument because it runs while state() is still initialising its static;
// calling state() from here would re-enter that initialisation. The root is its own parent, so
// walks up the tree must stop at kRoot.
void initRoot(State& s) {
    auto root = std::make_unique<Object>();
    root->handle = kRoot;
    root->cls = &schema("root");
    root->parent = kRoot;
    for (const auto& d : root->cls->props) root->values.push_back(d.defaultValue);
    s.objects[kRoot] = std::move(root);
}

// The colours by name and by letter.
std::optional<Value> namedColor(const std::string& name) {
    struct Named {
        const char* longName;
        const char* letter;
        double r, g, b;
    };
    static const Named table[] = {
        {"yellow", "y", 1, 1, 0}, {"magenta", "m", 1, 0, 1}, {"cyan", "c", 0, 1, 1}, {"red", "r", 1, 0, 0},
        {"green", "g", 0, 1, 0},  {"blue", "b", 0, 0, 1},    {"white", "w", 1, 1, 1}, {"black", "k", 0, 0, 0},
    };
    // Case is ignored, so "K" gives black; "b" is blue.
    const std::string n = lower(name);
    for (const auto& c : table)
        if (n == c.longName || n == c.letter) return Value::row({c.r, c.g, c.b});
    return std::nullopt;
}

namespace {

// Being noreturn, it lets callers end a branch with it without a return or break.
[[noreturn]] void badValue(const Object& o, const PropDef& def) {
    TOVRA_RAISE("Bad value for " + o.cls->type + " property: '" + def.name + "'.");
}

Value asColor(const Object& o, const PropDef& def, const Value& v) {
    if (v.isChar()) {
        if (auto c = namedColor(v.str())) return *c;
        badValue(o, def);
    }
    if ((v.isDouble() || v.isLogical()) && v.numel() == 3) {
        // Any shape with three elements comes back as a row. The negated range test below also
        // rejects NaN, for which both comparisons are false.
        Value rgb = Value::row({v(1), v(2), v(3)});
        for (std::size_t i = 1; i <= 3; ++i)
            if (!(rgb(i) >= 0.0 && rgb(i) <= 1.0)) badValue(o, def);
        return rgb;
    }
    badValue(o, def);
}

// Returns the schema's spelling, not the caller's, so stored choices can be compared exactly: "ON"
// is kept as "on". With no match the caller decides whether to raise or try a colour.
std::optional<Value> asChoice(const PropDef& def, const Value& v) {
    if (!v.isChar()) return std::nullopt;
    const std::string want = lower(v.str());
    for (const auto& c : def.choices)
        if (lower(c) == want) return Value(c);
    return std::nullopt;
}

Value asNumeric(const Object& o, const PropDef& def, const Value& v) {
    Value out = v;
    if (v.isLogical()) {
        std::vector<double> re(v.numel());
        // Value counts elements from 1, the vector from 0.
        for (std::size_t i = 0; i < re.size(); ++i) re[i] = v(i + 1);
        out = Value::fromColumnMajor(v.dims(), std::move(re));
    } else if (!v.isDouble()) {
        badValue(o, def);
    }
    if (def.numel > 0) {
        if (out.numel() != def.numel) badValue(o, def);
        // Short rectangles and vectors read back as rows whatever was given.
        if (def.numel <= 4 && out.rows() != 1) out = out.reshaped({1, def.numel});
    }
    return out;
}

} // namespace

State& state() {
    // Allocated once and not deleted, so the state outlives the destructors of other static
    // objects at exit.
    static State* s = [] {
        auto* st = new State();
        initRoot(*st);
        return st;
    }();
    return *s;
}

// The store keeps ownership; the pointer is good until the object leaves the map.
Object* find(Handle h) {
    auto& objs = state().objects;
    auto it = objs.find(h);
    return it == objs.end() ? nullptr : it->second.get();
}

Object& object(Handle h) {
    Object* o = find(h);
    if (!o) TOVRA_RAISE("Invalid handle object.");
    return *o;
}

// Returns npos for an unknown name, which callers must rule out before passing the index to
// value() or store().
std::size_t propIndex(const Object& o, std::string_view name) {
    auto it = o.cls->index.find(lower(name));
    return it == o.cls->index.end() ? std::string::npos : it->second;
}

const Value& value(const Object& o, std::size_t i) {
    if (i >= o.values.size()) {
        // A property defined after the object was created: it has its default.
        auto& grow = const_cast<Object&>(o);
        // A line starts with 29 values; a property defined later gets index 29, and reading it
        // appends the default here. Growth can move the vector, so references returned earlier may
        // become invalid.
        for (std::size_t k = o.values.size(); k < o.cls->props.size(); ++k)
            grow.values.push_back(o.cls->props[k].defaultValue);
    }
    return o.values[i];
}

// Calling value() first makes sure the slot exists. Nothing is checked and no observer is told;
// that is left to the caller.
void store(Object& o, std::size_t i, Value v) {
    (void)value(o, i);
    o.values[i] = std::move(v);
}

// Returns the form to be stored, or raises, and changes nothing itself.
Value normalise(const Object& o, const PropDef& def, const Value& v) {
    switch (def.kind) {
    case PropKind::Any:
        return v;
    case PropKind::Text:
    case PropKind::Callback:
        if (v.isEmpty()) return Value::emptyText();
        if (!v.isChar() || v.rows() != 1) badValue(o, def);
        return v;
    case PropKind::Enum:
        if (auto c = asChoice(def, v)) return *c;
        badValue(o, def);
    case PropKind::Color:
        return asColor(o, def, v);
    case PropKind::ColorOrEnum:
        if (auto c = asChoice(def, v)) return *c;
        return asColor(o, def, v);
    case PropKind::Handle:
        if (v.isEmpty()) return Value();
        // The object must exist at the time of setting; nothing here follows its later deletion.
        if (!v.isDouble() || v.numel() != 1 || !find(v.scalar())) badValue(o, def);
        return Value(v.scalar());
    case PropKind::Numeric:
        return asNumeric(o, def, v);
    case PropKind::Limits: {
        Value lim = asNumeric(o, def, v);
        // Equal limits such as [1 1] are refused, and so is NaN, because the comparison is then
        // false.
        if (lim.numel() != 2 || !(lim(1) < lim(2))) badValue(o, def);
        return Value::row({lim(1), lim(2)});
    }
    case PropKind::Colormap: {
        Value map = asNumeric(o, def, v);
        if (map.ndims() != 2 || map.cols() != 3 || map.rows() == 0) badValue(o, def);
        for (double x : map.real())
            if (!(x >= 0.0 && x <= 1.0)) badValue(o, def);
        return map;
    }
    case PropKind::StringList:
        // An empty cell stays a cell and other empty input becomes empty text, so an empty list
        // and an empty string remain distinct.
        if (v.isEmpty()) return v.isCell() ? Value::cellArray(0, 0) : Value::emptyText();
        if (v.isChar()) return v;
        if (v.isCell()) {
            std::vector<Value> items;
            for (const auto& c : v.cells()) {
                if (c.isEmpty()) {
                    items.push_back(Value::emptyText());
                } else if (c.isChar()) {
                    items.push_back(c);
                } else if (c.isDouble()) {
                    items.push_back(Value(num2str(c)));
                } else {
                    badValue(o, def);
                }
            }
            return Value::cellColumn(items);
        }
        if (v.isDouble() || v.isLogical()) return Value(num2str(v));
        badValue(o, def);
    }
    return v;
}

// ShowHiddenHandles on the root overrides the object's own setting. "callback" handles show only
// while state().callbacks is not empty.
bool isVisibleHandle(const Object& o) {
    const Object& root = object(kRoot);
    if (value(root, propIndex(root, "ShowHiddenHandles")).str() == "on") return true;
    const std::string hv = value(o, propIndex(o, "HandleVisibility")).str();
    if (hv == "on") return true;
    if (hv == "callback") return !state().callbacks.empty();
    return false;
}

void notifyChanged(Handle h, const std::string& name) {
    // Works on a copy of the list, so an observer may add or remove observers while being called.
    // One removed during the round is still called, so it must stay alive until the round ends.
    const auto observers = state().observers;
    for (Observer* ob : observers) ob->changed(h, name);
}

// --- units ---------------------------------------------------------------------

namespace {

// One character cell of the default system font, in pixels.
constexpr double kCharWidth = 5.0;
constexpr double kCharHeight = 13.0;

// The size in pixels of what a position is measured against.
std::pair<double, double> referenceSize(const Object& o) {
    if (o.cls->type == "figure" || o.cls->type == "root") {
        const Object& root = object(kRoot);
        const Value& ss = value(root, propIndex(root, "ScreenSize"));
        return {ss(3), ss(4)};
    }
    // Controls and axes are measured against their figure.
    Handle f = o.parent;
    // Climbs past other containers to the figure, so nested objects are measured against the
    // figure and not their direct parent. Without a figure the size is 1 by 1.
    while (Object* p = find(f)) {
        if (p->cls->type == "figure") {
            Value pos = value(*p, propIndex(*p, "Position"));
            const std::string u = value(*p, propIndex(*p, "Units")).str();
            // Recurses one level at most, because a figure is measured against the screen.
            pos = convertPosition(*p, pos, u, "pixels");
            return {pos(3), pos(4)};
        }
        if (p->handle == kRoot) break;
        f = p->parent;
    }
    return {1.0, 1.0};
}

// Gives units per pixel: 96 pixels are 1 inch, 2.54 centimeters or 72 points. Dividing by it
// yields pixels, multiplying leaves them.
double perPixel(std::string_view units, bool horizontal, std::pair<double, double> ref) {
    const double ppi = 96.0;
    if (units == "pixels") return 1.0;
    if (units == "normalized") return 1.0 / (horizontal ? ref.first : ref.second);
    if (units == "inches") return 1.0 / ppi;
    if (units == "centimeters") return 2.54 / ppi;
    if (units == "points") return 72.0 / ppi;
    if (units == "characters") return 1.0 / (horizontal ? kCharWidth : kCharHeight);
    TOVRA_RAISE("Unknown units: " + std::string(units) + ".");
}

// Odd elements scale by width and even ones by height, which fits both [x y] and [x y w h]. In a
// 560 by 420 figure, normalized [0.13 0.11] becomes [72.8 46.2] pixels. No offset is added.
Value convertWith(std::pair<double, double> ref, const Value& pos, std::string_view from, std::string_view to) {
    Value out = pos;
    for (std::size_t i = 1; i <= pos.numel(); ++i) {
        const bool horizontal = (i % 2) == 1;
        const double px = pos(i) / perPixel(from, horizontal, ref);
        out.set(i, px * perPixel(to, horizontal, ref));
    }
    return out;
}

} // namespace

Value convertPosition(const Object& o, const Value& pos, std::string_view from, std::string_view to) {
    if (from == to || pos.numel() < 2) return pos;
    return convertWith(referenceSize(o), pos, from, to);
}

// Measures against the figure's own size, where convertPosition would use the screen. In a 560 by
// 420 figure, pixel point [280 210] becomes normalized [0.5 0.5].
Value convertFigurePoint(const Object& fig, const Value& pt, std::string_view from, std::string_view to) {
    if (from == to || pt.numel() < 2) return pt;
    const std::size_t ip = propIndex(fig, "Position");
    const Value px = convertPosition(fig, value(fig, ip), value(fig, propIndex(fig, "Units")).str(), "pixels");
    return convertWith({px(3), px(4)}, pt, from, to);
}

} // namespace detail

} // namespace platform::graphics
