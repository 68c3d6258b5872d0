// The object tree: creation, properties, deletion, current objects; the
// store they work on is store.cpp.
#include "platform/error.hpp"
#include "platform/graphics/detail.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>

namespace platform::graphics {

using namespace detail;

namespace {

bool isFigure(const Object& o) { return o.cls->type == "figure"; }

// The figure has just become current: it moves to the end of the order in
// which figures were last current.
void noteCurrent(Handle fig) {
    // Erasing before appending keeps each figure in the order at most once, with the latest at the
    // back: from [3, 1, 2], noting 1 gives [3, 2, 1]. removeFromCurrents reads the list from the
    // back to choose a successor.
    auto& order = state().currentOrder;
    std::erase(order, fig);
    order.push_back(fig);
}

void notifyCreated(Handle h) {
    // The list is copied because an observer may add or remove observers while it is being told,
    // which would invalidate an iterator into the shared list. Such changes count from the next
    // notification on.
    const auto observers = state().observers;
    for (Observer* ob : observers) ob->created(h);
}

Handle newFigureNumber() {
    // Takes the smallest positive whole number not in use, so the number of a deleted figure is
    // handed out again: with figures 1 and 3 open the next one is 2.
    double n = 1;
    while (find(n)) n += 1;
    return n;
}

// The serial is used first and incremented afterwards, so after resetAll the first handle is
// 1.0009765625 and the next 2.0009765625. Unlike figure numbers, serials are not searched for
// gaps, so deleting an object does not free its handle for the next one.
Handle newObjectHandle() {
    // Non-integer so that no object ever collides with a figure number; the
    // fraction is exact in binary, so handles compare equal after a trip
    // through any record.
    return state().nextSerial++ + 0.0009765625;
}

// Both creation and reparenting ask here. A type not named in the tests falls through to the plot
// object rule, so a new class that belongs elsewhere needs its own line before the last return.
bool validParent(const std::string& type, const std::string& parentType) {
    if (type == "figure") return parentType == "root";
    if (type == "uicontrol" || type == "axes" || type == "uicontextmenu") return parentType == "figure";
    if (type == "uimenu") return parentType == "figure" || parentType == "uimenu" || parentType == "uicontextmenu";
    if (type == "root") return false;
    // Plot objects live in axes or in groups inside them.
    return parentType == "axes" || parentType == "hggroup";
}

// Unlinks from the old parent before linking to the new one, so that a handle stands in one kids
// list only. The child goes to the end, and since readers walk kids backwards it is then listed
// first; this also happens when the new parent is the same as the old. Callers check that the
// parent exists and suits the type beforehand.
void setParentLink(Object& o, Handle parent) {
    if (Object* old = find(o.parent); old && old != &o) {
        auto& k = old->kids;
        k.erase(std::remove(k.begin(), k.end(), o.handle), k.end());
    }
    o.parent = parent;
    object(parent).kids.push_back(o.handle);
}

const std::string& typeOf(const Object& o) { return o.cls->type; }

// The property must exist in the object's class, as the index is used without a check for npos. It
// reads the stored value directly and so does not start the automatic resolver as getProperty may.
std::string str(const Object& o, std::string_view name) { return value(o, propIndex(o, name)).str(); }

// Root properties "default<Type><Property>": defaults for new objects.
struct DefaultName {
    std::string type;
    std::string prop; // lower case
};

// Splits in lower case: "DefaultLineLineWidth" leaves "linelinewidth" after the prefix, which
// gives type "line" and prop "linewidth". The result is empty unless the class really has that
// property, so callers can use index.at() on it and otherwise treat the name as an ordinary
// property.
std::optional<DefaultName> splitDefault(std::string_view name) {
    const std::string n = lower(name);
    if (n.rfind("default", 0) != 0) return std::nullopt;
    const std::string rest = n.substr(7);
    static const char* types[] = {"figure", "uicontrol", "uimenu", "uicontextmenu", "axes", "line",
                                  "patch",  "surface",   "text",   "image",         "light", "hggroup"};
    for (const char* t : types) {
        const std::string tt(t);
        // The size test demands at least one character after the type, so a bare "defaultline" is
        // no default name. No type in the table is a prefix of another, so the order of the table
        // does not matter.
        if (rest.rfind(tt, 0) == 0 && rest.size() > tt.size()) {
            ClassSchema& c = schema(tt);
            const std::string p = rest.substr(tt.size());
            if (c.index.count(p)) return DefaultName{tt, p};
        }
    }
    return std::nullopt;
}

void applyProperty(Object& o, std::string_view name, const Value& v, bool notify);

void reparent(Object& o, const Value& v) {
    if (!v.isDouble() || v.numel() != 1) TOVRA_RAISE("Bad value for " + o.cls->type + " property: 'Parent'.");
    Object& p = object(v.scalar());
    if (!validParent(typeOf(o), typeOf(p)))
        TOVRA_RAISE("A " + typeOf(o) + " cannot be a child of a " + typeOf(p) + ".");
    // Climbs from the new parent to the root and raises if it meets the object itself, since that
    // link would close a cycle and the recursive walks would not end. With menu B inside menu A,
    // moving A under B starts at B, reaches A and stops there. All checks precede setParentLink,
    // so a refused move leaves the tree as it was.
    for (Handle a = p.handle;;) {
        if (a == o.handle) TOVRA_RAISE("An object cannot be its own ancestor.");
        if (a == kRoot) break;
        a = object(a).parent;
    }
    setParentLink(o, p.handle);
}

void setUnits(Object& o, const Value& v, bool notify) {
    const std::size_t iu = propIndex(o, "Units");
    const PropDef& def = o.cls->props[iu];
    // Normalising first means that a bad unit name raises before any position has been converted.
    const Value nu = normalise(o, def, v);
    const std::string from = value(o, iu).str();
    const std::string to = nu.str();
    const std::string type = typeOf(o);
    if (type == "figure") {
        // The pointer is measured against the figure, so convert it first,
        // while the figure's position is still in the old units.
        const std::size_t icp = propIndex(o, "CurrentPoint");
        store(o, icp, convertFigurePoint(o, value(o, icp), from, to));
    }
    if (type == "figure" || type == "uicontrol" || type == "axes") {
        // Rewrites the stored numbers from the old units to the new, so the object keeps its place
        // on the screen while its units change. A class lacking one of the two properties skips
        // it. The values go in through store, so observers hear of "Units" alone.
        for (const char* prop : {"Position", "OuterPosition"}) {
            const std::size_t ip = propIndex(o, prop);
            if (ip == std::string::npos) continue;
            store(o, ip, convertPosition(o, value(o, ip), from, to));
        }
    }
    store(o, iu, nu);
    if (notify) notifyChanged(o.handle, "Units");
}

void applyProperty(Object& o, std::string_view name, const Value& v, bool notify) {
    // On the root, a default name is diverted to the rootDefaults table under a key such as
    // "line.linewidth". makeObject copies from that table, so existing objects keep their values;
    // no observer is notified.
    if (o.handle == kRoot) {
        if (auto d = splitDefault(name)) {
            ClassSchema& c = schema(d->type);
            const PropDef& def = c.props[c.index.at(d->prop)];
            // The value is checked by the rules of the class it is meant for, not those of the
            // root. No object of that class need exist, so an empty one carrying just the class
            // stands in for it.
            Object probe;
            probe.cls = &c;
            state().rootDefaults[d->type + "." + d->prop] = normalise(probe, def, v);
            return;
        }
    }
    const std::size_t i = propIndex(o, name);
    if (i == std::string::npos)
        TOVRA_RAISE("There is no '" + std::string(name) + "' property in the '" + o.cls->type + "' class.");
    const PropDef& def = o.cls->props[i];
    // This precedes the special cases below, so it holds for Parent and Units too. Code in this
    // file that must write such a property calls store or storeComputed instead.
    if (def.readOnly) TOVRA_RAISE("Attempt to modify a read-only " + o.cls->type + " property: '" + def.name + "'.");
    const std::string canonical = def.name;
    if (canonical == "Parent") {
        reparent(o, v);
        if (notify) notifyChanged(o.handle, canonical);
        return;
    }
    // The root has no position to convert, so its Units is stored like any plain value;
    // getProperty converts ScreenSize when it is read.
    if (canonical == "Units" && o.handle != kRoot) {
        setUnits(o, v, notify);
        return;
    }
    Value nv = normalise(o, def, v);
    // An empty value passes and means that there is no current figure. Anything else must be the
    // handle of a figure.
    if (o.handle == kRoot && canonical == "CurrentFigure" && !nv.isEmpty()) {
        if (!isFigure(object(nv.scalar()))) TOVRA_RAISE("Bad value for root property: 'CurrentFigure'.");
    }
    if (isFigure(o) && canonical == "CurrentAxes" && !nv.isEmpty()) {
        const Object& a = object(nv.scalar());
        // The axes must be a direct child of this very figure; an axes of another figure is
        // refused.
        if (typeOf(a) != "axes" || a.parent != o.handle) TOVRA_RAISE("Bad value for figure property: 'CurrentAxes'.");
    }
    const std::string mode = def.modeProperty;
    // Keeps the order of figures in step when CurrentFigure is set as a property, as makeCurrent
    // does for its own path. Clearing the property leaves the order alone.
    if (o.handle == kRoot && canonical == "CurrentFigure" && !nv.isEmpty()) noteCurrent(nv.scalar());
    store(o, i, std::move(nv));
    // A value set explicitly switches its companion mode to "manual". Were the mode left at
    // "auto", the next getProperty would call the resolver, which could replace the value just
    // set.
    if (!mode.empty()) {
        const std::size_t im = propIndex(o, mode);
        if (im != std::string::npos) store(o, im, Value("manual"));
    }
    if (notify) {
        notifyChanged(o.handle, canonical);
        if (!mode.empty()) notifyChanged(o.handle, o.cls->props[propIndex(o, mode)].name);
    }
}

Value getProperty(const Object& o, std::string_view name) {
    if (o.handle == kRoot) {
        if (auto d = splitDefault(name)) {
            auto it = state().rootDefaults.find(d->type + "." + d->prop);
            // A default that was never set reads as the class's own default value, the same one
            // makeObject would use.
            if (it != state().rootDefaults.end()) return it->second;
            ClassSchema& c = schema(d->type);
            return c.props[c.index.at(d->prop)].defaultValue;
        }
    }
    const std::size_t i = propIndex(o, name);
    if (i == std::string::npos)
        TOVRA_RAISE("There is no '" + std::string(name) + "' property in the '" + o.cls->type + "' class.");
    const PropDef& def = o.cls->props[i];
    // Children is built from kids at each read: backwards, so the newest comes first, and without
    // objects whose handles are hidden. allchild gives the list with the hidden ones.
    if (def.name == "Children") {
        std::vector<double> hs;
        for (auto it = o.kids.rbegin(); it != o.kids.rend(); ++it)
            if (const Object* k = find(*it); k && isVisibleHandle(*k)) hs.push_back(*it);
        return Value::column(hs);
    }
    // The link in the object is the truth for Parent, not an entry in its values. The root answers
    // with an empty value.
    if (def.name == "Parent") return o.handle == kRoot ? Value() : Value(o.parent);
    // The size is stored in pixels and converted to the root's present Units at each read. In
    // normalized units the whole screen is [0 0 1 1] by definition, so nothing needs computing.
    if (o.handle == kRoot && def.name == "ScreenSize") {
        const std::string u = value(o, propIndex(o, "Units")).str();
        Value ss = value(o, i);
        if (u == "pixels") return ss;
        if (u == "normalized") return Value::row({0, 0, 1, 1});
        return convertPosition(o, ss, "pixels", u);
    }
    // The resolving flag stops recursion: a resolver that reads automatic properties while it
    // computes gets the stored values instead of being called again.
    if (!def.modeProperty.empty() && state().autoResolver && !state().resolving) {
        const std::size_t im = propIndex(o, def.modeProperty);
        if (im != std::string::npos && value(o, im).str() == "auto") {
            // Let the renderer compute the automatic value before it is read.
            state().resolving = true;
            try {
                state().autoResolver(o.handle);
            } catch (...) {
                // The flag must be cleared on failure as well, or each later read of an automatic
                // property would skip the resolver.
                state().resolving = false;
                throw;
            }
            state().resolving = false;
            // The object is looked up again by handle because the resolver has run in the meantime
            // and may have changed the store.
            return value(object(o.handle), i);
        }
    }
    return value(o, i);
}

// Builds a bare object without type checks, pairs or notification; createWithHandle adds those.
// The values are pushed in the order of the class's props, so one index from propIndex serves both
// lists. A root default takes precedence over the class default.
Object& makeObject(const std::string& type, Handle parent, Handle h) {
    auto obj = std::make_unique<Object>();
    obj->handle = h;
    obj->cls = &schema(type);
    for (std::size_t i = 0; i < obj->cls->props.size(); ++i) {
        const PropDef& d = obj->cls->props[i];
        auto it = state().rootDefaults.find(obj->cls->type + "." + lower(d.name));
        obj->values.push_back(it != state().rootDefaults.end() ? it->second : d.defaultValue);
    }
    // A placeholder until setParentLink sets the real parent. That call first searches the root's
    // kids for the handle and finds nothing to remove.
    obj->parent = kRoot;
    // The reference is taken before the pointer moves into the table; moving a unique_ptr does not
    // move the object it owns, so the reference stays valid.
    Object& ref = *obj;
    state().objects[h] = std::move(obj);
    setParentLink(ref, parent);
    return ref;
}

// Applies the pairs from left to right, which matters for Units and Position: with Units first,
// the position is read in the new units; with Position first, it is read in the old ones and then
// converted. Nothing is notified, since observers learn of the object once it is complete.
void applyPairs(Handle h, const std::vector<Value>& pairs, bool skipParent) {
    if (pairs.size() % 2 != 0) TOVRA_RAISE("Invalid parameter/value pair arguments.");
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        if (!pairs[k].isChar()) TOVRA_RAISE("Invalid parameter/value pair arguments.");
        if (skipParent && lower(pairs[k].str()) == "parent") continue;
        applyProperty(object(h), pairs[k].str(), pairs[k + 1], false);
    }
}

Handle createWithHandle(const std::string& rawType, Handle parent, Handle h, const std::vector<Value>& pairs,
                        bool makeCur) {
    const std::string type = lower(rawType);
    schema(type); // unknown types raise here
    // A Parent pair decides where the object goes, wherever it stands.
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2)
        if (pairs[k].isChar() && lower(pairs[k].str()) == "parent") {
            const Value& pv = pairs[k + 1];
            if (!pv.isDouble() || pv.numel() != 1) TOVRA_RAISE("Bad value for " + type + " property: 'Parent'.");
            parent = pv.scalar();
        }
    Object& p = object(parent);
    if (!validParent(type, typeOf(p))) TOVRA_RAISE("A " + type + " cannot be a child of a " + typeOf(p) + ".");
    Object& o = makeObject(type, parent, h);
    if (type == "axes") {
        // The title and the axis labels are hidden text children of the axes.
        for (const char* label : {"Title", "XLabel", "YLabel", "ZLabel"}) {
            // Made directly through makeObject, so the labels are not announced until the axes
            // itself has been. The axes keeps each label's handle in the property of the same
            // name.
            Object& t = makeObject("text", h, newObjectHandle());
            store(t, propIndex(t, "HandleVisibility"), Value("off"));
            if (std::string(label) == "Title") {
                store(t, propIndex(t, "HorizontalAlignment"), Value("center"));
                store(t, propIndex(t, "VerticalAlignment"), Value("bottom"));
            } else {
                store(t, propIndex(t, "HorizontalAlignment"), Value("center"));
                store(t, propIndex(t, "VerticalAlignment"), Value("top"));
            }
            store(object(h), propIndex(o, label), Value(t.handle));
        }
    }
    try {
        applyPairs(h, pairs, true);
    } catch (...) {
        // A bad pair leaves no half-made object behind.
        Object& me = object(h);
        // At this point the kids are the labels of a new axes, if any. No observer has heard of
        // these objects yet, so they can leave the table without a deleting notice.
        for (Handle k : std::vector<Handle>(me.kids)) state().objects.erase(k);
        auto& sib = object(me.parent).kids;
        sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
        state().objects.erase(h);
        throw;
    }
    Object& made = object(h);
    if (type == "axes") {
        // Done only after the pairs have succeeded, so a failed creation cannot leave the figure
        // pointing at an axes that is gone. validParent has already ensured that the parent is a
        // figure.
        Object& fig = object(made.parent);
        const std::size_t ic = propIndex(fig, "CurrentAxes");
        // A new axes becomes its figure's current axes.
        store(fig, ic, Value(h));
    }
    // The parent is announced before its children, so an observer knows the axes when its labels
    // arrive. A figure becomes current only afterwards, so the CurrentFigure notice concerns a
    // figure already announced.
    notifyCreated(h);
    for (Handle k : made.kids) notifyCreated(k);
    if (type == "figure" && makeCur) makeCurrent(h);
    return h;
}

// Clears or hands on each "current" property that names the object. It must run while the object
// is still in the table and linked to its parent, since figureOf climbs those links.
void removeFromCurrents(const Object& o) {
    Object& root = object(kRoot);
    const std::size_t icf = propIndex(root, "CurrentFigure");
    if (isFigure(o)) {
        const Value& cf = value(root, icf);
        if (!cf.isEmpty() && cf.scalar() == o.handle) {
            // The remaining figure that was current last takes over, as the
            // window under a closed one is the one the user worked in
            // before; a figure never current, the most recent of them.
            auto takesOver = [&o](Handle h) {
                const Object* f = find(h);
                return f && f != &o && !f->deleting && str(*f, "HandleVisibility") != "off";
            };
            Value next;
            // With order [1, 2, 3] and figure 3 closing, 2 takes over; if 2 is hidden or itself
            // being deleted, 1 does. The second loop runs only if nothing was found, and if it
            // finds nothing either, CurrentFigure becomes empty.
            const auto& order = state().currentOrder;
            for (auto it = order.rbegin(); it != order.rend() && next.isEmpty(); ++it)
                if (takesOver(*it)) next = Value(*it);
            for (auto it = root.kids.rbegin(); it != root.kids.rend() && next.isEmpty(); ++it)
                if (takesOver(*it)) next = Value(*it);
            store(root, icf, next);
            notifyChanged(kRoot, "CurrentFigure");
        }
        std::erase(state().currentOrder, o.handle);
    }
    if (typeOf(o) == "axes") {
        if (Object* fig = find(o.parent)) {
            const std::size_t ica = propIndex(*fig, "CurrentAxes");
            const Value& ca = value(*fig, ica);
            if (!ca.isEmpty() && ca.scalar() == o.handle) {
                Value next;
                // The newest remaining axes of the figure takes over. With none left the property
                // becomes empty, and the next gca creates an axes.
                for (auto it = fig->kids.rbegin(); it != fig->kids.rend(); ++it) {
                    const Object* a = find(*it);
                    if (a && a != &o && !a->deleting && typeOf(*a) == "axes") {
                        next = Value(*it);
                        break;
                    }
                }
                store(*fig, ica, next);
            }
        }
    }
    if (auto f = figureOf(o.handle); f && *f != o.handle) {
        Object& fig = object(*f);
        const std::size_t ico = propIndex(fig, "CurrentObject");
        const Value& co = value(fig, ico);
        if (!co.isEmpty() && co.scalar() == o.handle) store(fig, ico, Value());
    }
}

// Lists an object before its descendants and newer children before older ones. A hidden child cuts
// off its whole subtree, even visible objects inside it. The starting object itself is listed
// without a visibility test.
void collect(const Object& o, bool visibleOnly, std::vector<Handle>& out) {
    out.push_back(o.handle);
    for (auto it = o.kids.rbegin(); it != o.kids.rend(); ++it) {
        const Object* k = find(*it);
        if (!k) continue;
        if (visibleOnly && !isVisibleHandle(*k)) continue;
        collect(*k, visibleOnly, out);
    }
}

// Every pair must hold, so an empty list matches any object. An object lacking one of the
// properties is no match rather than an error, which lets one search run over objects of different
// classes.
bool matches(const Object& o, const std::vector<Value>& pairs) {
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        const std::string name = pairs[k].str();
        const std::size_t i = propIndex(o, name);
        if (i == std::string::npos) return false;
        const PropDef& def = o.cls->props[i];
        const Value have = getProperty(o, name);
        const Value& want = pairs[k + 1];
        // Types and enumerated words compare without regard to case. ColorOrEnum takes this path
        // only while the object holds a word; if it holds a colour, a name being sought is first
        // turned into its colour below.
        if (def.name == "Type" || def.kind == PropKind::Enum ||
            (def.kind == PropKind::ColorOrEnum && have.isChar())) {
            if (!want.isChar() || lower(want.str()) != lower(have.str())) return false;
            continue;
        }
        if ((def.kind == PropKind::Color || def.kind == PropKind::ColorOrEnum) && want.isChar()) {
            auto c = namedColor(want.str());
            if (!c || !isequal(*c, have)) return false;
            continue;
        }
        if (!isequal(have, want)) return false;
    }
    return true;
}

// The arguments are read in order: optional start handles, an optional "flat", then name/value
// pairs. An empty numeric array still counts as explicit starts and finds nothing, instead of
// falling back to the root. Overlapping starts can list an object twice.
Value search(const std::vector<Value>& args, bool includeHidden) {
    std::size_t k = 0;
    std::vector<Handle> starts;
    bool explicitStarts = false;
    if (k < args.size() && (args[k].isDouble() || args[k].isLogical())) {
        explicitStarts = true;
        for (double h : args[k].toVector()) starts.push_back(h);
        ++k;
    }
    bool flat = false;
    if (k < args.size() && args[k].isChar() && lower(args[k].str()) == "flat") {
        flat = true;
        ++k;
    }
    std::vector<Value> pairs(args.begin() + static_cast<std::ptrdiff_t>(k), args.end());
    if (pairs.size() % 2 != 0) TOVRA_RAISE("Invalid parameter/value pair arguments.");
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        if (!pairs[i].isChar()) TOVRA_RAISE("Invalid parameter/value pair arguments.");
    if (!explicitStarts) starts.push_back(kRoot);
    std::vector<Handle> candidates;
    for (Handle s : starts) {
        const Object* o = find(s);
        if (!o) TOVRA_RAISE("Invalid handle object.");
        // With "flat" only the starts themselves are tested, not their descendants, and hidden
        // ones are included.
        if (flat) candidates.push_back(s);
        else collect(*o, !includeHidden, candidates);
    }
    std::vector<double> out;
    for (Handle h : candidates)
        if (matches(object(h), pairs)) out.push_back(h);
    return out.empty() ? Value::zeros(0, 1) : Value::column(out);
}

bool isValidFieldName(const std::string& s) {
    // The cast is needed because isalpha and isalnum are undefined for negative char values, which
    // bytes above 127 can be.
    if (s.empty() || s.size() > 63 || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

std::vector<Handle> handleList(const Value& handles) {
    // An empty value of whatever type is an empty list, so set and deleteObjects then do nothing.
    // The returned copy also stays intact while the callers change the tree.
    if (handles.isEmpty()) return {};
    if (!handles.isDouble()) TOVRA_RAISE("Invalid handle object.");
    std::vector<Handle> out;
    for (double h : handles.real()) out.push_back(h);
    return out;
}

} // namespace

// --- creation ------------------------------------------------------------------

Handle figure(const std::vector<Value>& pairs) {
    return createWithHandle("figure", kRoot, newFigureNumber(), pairs, true);
}

Handle figure(double number) {
    if (Object* o = find(number); o && isFigure(*o)) {
        makeCurrent(number);
        raise(number);
        return number;
    }
    // Written as a negated comparison so that NaN is refused too. Whole numbers only, since
    // fractional handles belong to the other objects.
    if (!(number >= 1) || std::floor(number) != number || find(number))
        TOVRA_RAISE("Single input must be an existing figure handle or a scalar integer from 1 to 2147483646.");
    return createWithHandle("figure", kRoot, number, {}, true);
}

Handle create(std::string_view type, Handle parent, const std::vector<Value>& pairs, bool makeCurrentFig) {
    const std::string t = lower(type);
    // A figure always goes under the root, whatever parent was passed.
    const Handle h = t == "figure" ? newFigureNumber() : newObjectHandle();
    return createWithHandle(t, t == "figure" ? kRoot : parent, h, pairs, makeCurrentFig);
}

// --- life and death --------------------------------------------------------------

bool isHandle(Handle h) { return find(h) != nullptr; }

// The answer has the shape of the input. For anything but doubles each element is false.
Value ishandle(const Value& handles) {
    std::vector<std::uint8_t> bits;
    if (handles.isDouble())
        for (double h : handles.real()) bits.push_back(isHandle(h) ? 1 : 0);
    else
        bits.assign(handles.numel(), 0);
    return Value::logicalArray(handles.dims(), bits);
}

std::string type(Handle h) { return object(h).cls->type; }

void deleteObject(Handle h) {
    Object* o = find(h);
    if (!o || o->deleting || h == kRoot) return;
    // Set before any callback runs, so a DeleteFcn that deletes its own object returns at once
    // instead of recursing. It also keeps the object from being chosen as the next current figure
    // or axes.
    o->deleting = true;
    if (!value(*o, propIndex(*o, "DeleteFcn")).isEmpty()) {
        // A failing DeleteFcn is reported; the object goes all the same.
        dispatchCallback(h, "DeleteFcn");
    }
    // The callback may have changed the tree, so the old pointer cannot be relied on. The same
    // holds after the children are deleted, as they have callbacks of their own.
    if (!(o = find(h))) return;
    // Walks a copy, because each deleted child removes itself from this kids list.
    for (Handle k : std::vector<Handle>(o->kids.rbegin(), o->kids.rend())) deleteObject(k);
    if (!(o = find(h))) return;
    {
        const auto observers = state().observers;
        // Observers are told after the descendants are gone but while the object can still be
        // looked up and read.
        for (Observer* ob : observers) ob->deleting(h);
    }
    removeFromCurrents(*o);
    if (Object* p = find(o->parent)) {
        auto& k = p->kids;
        k.erase(std::remove(k.begin(), k.end(), h), k.end());
    }
    state().objects.erase(h);
}

void deleteObjects(const Value& handles) {
    for (Handle h : handleList(handles)) {
        // The root raises here, whereas deleteObject quietly ignores it. Handles that no longer
        // exist are skipped, so a list may name both a parent and its child.
        if (h == kRoot) TOVRA_RAISE("The root object cannot be deleted.");
        deleteObject(h);
    }
}

// Only asks: CloseRequestFcn decides whether the figure goes, and the result is whether the handle
// has vanished. A handle already gone counts as closed, and one that is not a figure gives false.
bool close(Handle h) {
    Object* o = find(h);
    if (!o) return true;
    if (!isFigure(*o)) return false;
    runCallback(h, "CloseRequestFcn");
    return !isHandle(h);
}

bool close(const Value& handles) {
    bool all = true;
    // close(h) stands on the left of && so that every figure is asked, even after one has refused.
    for (Handle h : handleList(handles)) all = close(h) && all;
    return all;
}

std::vector<Handle> figures() { return object(kRoot).kids; }

// --- properties ----------------------------------------------------------------------

Value get(Handle h, std::string_view name) { return getProperty(object(h), name); }

Value get(const Value& handles, std::string_view name) {
    const auto hs = handleList(handles);
    if (hs.empty()) return Value();
    // One handle gives the bare value and several give a cell column, so the form of the result
    // depends on the number of handles.
    if (hs.size() == 1) return get(hs[0], name);
    std::vector<Value> items;
    for (Handle h : hs) items.push_back(get(h, name));
    return Value::cellColumn(items);
}

void set(Handle h, std::string_view name, const Value& v) { applyProperty(object(h), name, v, true); }

void set(const Value& handles, std::string_view name, const Value& v) {
    for (Handle h : handleList(handles)) set(h, name, v);
}

void set(const Value& handles, const std::vector<Value>& pairs) {
    if (pairs.size() % 2 != 0) TOVRA_RAISE("Invalid parameter/value pair arguments.");
    // All names are checked before the first object is touched. A value refused later still leaves
    // the earlier settings in place.
    for (std::size_t k = 0; k < pairs.size(); k += 2)
        if (!pairs[k].isChar()) TOVRA_RAISE("Invalid parameter/value pair arguments.");
    for (Handle h : handleList(handles))
        for (std::size_t k = 0; k < pairs.size(); k += 2) set(h, pairs[k].str(), pairs[k + 1]);
}

bool hasProperty(Handle h, std::string_view name) {
    const Object& o = object(h);
    return propIndex(o, name) != std::string::npos || (h == kRoot && splitDefault(name));
}

std::string propertyName(Handle h, std::string_view name) {
    const Object& o = object(h);
    const std::size_t i = propIndex(o, name);
    return i == std::string::npos ? std::string() : o.cls->props[i].name;
}

// Converts a copy; the object's own Units and Position stay as they are.
Value positionIn(Handle h, std::string_view units) {
    const Object& o = object(h);
    const std::size_t ip = propIndex(o, "Position");
    const std::size_t iu = propIndex(o, "Units");
    if (ip == std::string::npos || iu == std::string::npos) TOVRA_RAISE("The object has no position.");
    return convertPosition(o, value(o, ip), value(o, iu).str(), lower(units));
}

void setPositionIn(Handle h, std::string_view units, const Value& rect) {
    Object& o = object(h);
    const std::size_t iu = propIndex(o, "Units");
    if (propIndex(o, "Position") == std::string::npos || iu == std::string::npos)
        TOVRA_RAISE("The object has no position.");
    set(h, "Position", convertPosition(o, rect, lower(units), value(o, iu).str()));
}

// Stores a value past the read-only check, without switching the companion mode to "manual" and
// without notifying observers. An automatic property therefore stays automatic. The value is still
// normalised by the property's definition.
void storeComputed(Handle h, std::string_view name, const Value& v) {
    Object& o = object(h);
    const std::size_t i = propIndex(o, name);
    if (i == std::string::npos)
        TOVRA_RAISE("There is no '" + std::string(name) + "' property in the '" + o.cls->type + "' class.");
    store(o, i, normalise(o, o.cls->props[i], v));
}

void setAutoResolver(AutoResolver resolver) { state().autoResolver = std::move(resolver); }

// --- the tree ------------------------------------------------------------------------

Handle parentOf(Handle h) { return object(h).parent; }

std::vector<Handle> children(Handle h) {
    const Object& o = object(h);
    std::vector<Handle> out;
    for (auto it = o.kids.rbegin(); it != o.kids.rend(); ++it)
        if (const Object* k = find(*it); k && isVisibleHandle(*k)) out.push_back(*it);
    return out;
}

std::vector<Handle> allchild(Handle h) {
    const Object& o = object(h);
    return std::vector<Handle>(o.kids.rbegin(), o.kids.rend());
}

Value allchild(const Value& handles) {
    std::vector<double> out;
    for (Handle h : handleList(handles))
        for (Handle k : allchild(h)) out.push_back(k);
    return out.empty() ? Value::zeros(0, 1) : Value::column(out);
}

// The search starts at the object itself, so the ancestor of type "figure" of a figure is that
// figure. A handle that does not exist gives no result instead of raising.
std::optional<Handle> ancestor(Handle h, std::string_view t) {
    const std::string want = lower(t);
    for (const Object* o = find(h); o;) {
        if (o->cls->type == want) return o->handle;
        if (o->handle == kRoot) break;
        o = find(o->parent);
    }
    return std::nullopt;
}

std::optional<Handle> figureOf(Handle h) { return ancestor(h, "figure"); }

Value findobj(const std::vector<Value>& args) { return search(args, false); }

Value findobj(std::string_view property, const Value& v) { return search({Value(std::string(property)), v}, false); }

Value findall(const std::vector<Value>& args) { return search(args, true); }

// --- current objects ---------------------------------------------------------------------

std::optional<Handle> currentFigure() {
    const Object& root = object(kRoot);
    const Value& cf = value(root, propIndex(root, "CurrentFigure"));
    // A stored handle whose figure no longer exists counts as no current figure, which makes gcf
    // create a new one.
    if (cf.isEmpty() || !find(cf.scalar())) return std::nullopt;
    return cf.scalar();
}

Handle gcf() {
    if (auto f = currentFigure()) return *f;
    return figure();
}

Handle gca() {
    const Handle f = gcf();
    const Object& fig = object(f);
    const Value& ca = value(fig, propIndex(fig, "CurrentAxes"));
    if (!ca.isEmpty() && find(ca.scalar())) return ca.scalar();
    // createWithHandle records the new axes as the figure's CurrentAxes, so the next gca returns
    // the same one.
    return create("axes", f);
}

void axes(Handle h) {
    const Object& a = object(h);
    if (typeOf(a) != "axes") TOVRA_RAISE("The handle is not an axes.");
    set(a.parent, "CurrentAxes", Value(h));
    makeCurrent(a.parent);
}

void makeCurrent(Handle fig) {
    Object& f = object(fig);
    if (!isFigure(f)) TOVRA_RAISE("The handle is not a figure.");
    // A figure with its handle hidden is left out silently, so that gcf does not pick it up.
    if (str(f, "HandleVisibility") == "off") return;
    Object& root = object(kRoot);
    // Uses store rather than set, so the order and the notification are taken care of here.
    store(root, propIndex(root, "CurrentFigure"), Value(fig));
    noteCurrent(fig);
    notifyChanged(kRoot, "CurrentFigure");
}

Value gcbo() {
    const auto& cb = state().callbacks;
    // callbacks is a stack with the innermost running callback at the back; outside any callback
    // it is empty.
    return cb.empty() ? Value() : Value(cb.back());
}

Value gcbf() {
    const auto& cb = state().callbacks;
    if (cb.empty()) return Value();
    if (auto f = figureOf(cb.back())) return Value(*f);
    return Value();
}

// --- application data ------------------------------------------------------------------------

void setappdata(Handle h, const std::string& name, const Value& v) { object(h).appdata[name] = v; }

Value getappdata(Handle h, const std::string& name) {
    const Object& o = object(h);
    auto it = o.appdata.find(name);
    // A missing name reads as empty, just like a stored empty value; isappdata tells the two
    // apart.
    return it == o.appdata.end() ? Value() : it->second;
}

bool isappdata(Handle h, const std::string& name) { return object(h).appdata.count(name) != 0; }

void rmappdata(Handle h, const std::string& name) { object(h).appdata.erase(name); }

namespace {
// guidata is ordinary application data of the figure under this name, so every object in a figure
// shares one value.
const std::string kGuiData = "UsedByGUIData_m";

Handle figureOrRaise(Handle h) {
    auto f = figureOf(h);
    if (!f) TOVRA_RAISE("The handle is not inside a figure.");
    return *f;
}
} // namespace

Value guihandles(Handle h) {
    const Handle f = figureOrRaise(h);
    std::vector<Handle> all;
    // Creation order, so that a tag carried twice lists its objects as made.
    std::function<void(Handle)> walk = [&](Handle x) {
        all.push_back(x);
        for (Handle k : object(x).kids) walk(k);
    };
    walk(f);
    std::vector<std::string> names;
    // Runs parallel to names: the list at an index belongs to the name at that index. With tags
    // "ok", "edit", "ok" the field ok holds a column of two handles and edit a single one.
    std::vector<std::vector<double>> lists;
    for (Handle x : all) {
        const std::string tag = str(object(x), "Tag");
        if (!isValidFieldName(tag)) continue;
        auto it = std::find(names.begin(), names.end(), tag);
        if (it == names.end()) {
            names.push_back(tag);
            lists.push_back({x});
        } else {
            lists[static_cast<std::size_t>(it - names.begin())].push_back(x);
        }
    }
    std::vector<Value> values;
    for (const auto& l : lists) values.push_back(l.size() == 1 ? Value(l[0]) : Value::column(l));
    return Value::structScalar(names, values);
}

void guidata(Handle h, const Value& data) { setappdata(figureOrRaise(h), kGuiData, data); }

Value guidata(Handle h) { return getappdata(figureOrRaise(h), kGuiData); }

// --- mouse handler slots -------------------------------------------------------------------

namespace {
// The lower-case name returned serves both as the key in takes and as the property name, so
// differently cased spellings reach the same stack.
std::string slotName(Handle fig, std::string_view slot) {
    const Object& f = object(fig);
    if (!isFigure(f)) TOVRA_RAISE("The handle is not a figure.");
    const std::string s = lower(slot);
    if (s != "windowbuttondownfcn" && s != "windowbuttonmotionfcn" && s != "windowbuttonupfcn")
        TOVRA_RAISE("Not a mouse handler slot: " + std::string(slot) + ".");
    return s;
}
} // namespace

void takeHandler(Handle fig, std::string_view slot, const Value& text, const std::string& owner) {
    const std::string s = slotName(fig, slot);
    // Taking again first gives back what the owner held, so the owner ends
    // on top with a single entry.
    releaseHandler(fig, s, owner);
    // Saves what the slot holds now, so that releaseHandler can put it back. Only the owner on top
    // of the stack has its text in the slot.
    object(fig).takes[s].push_back(HandlerTake{owner, get(fig, s)});
    set(fig, s, text);
}

void releaseHandler(Handle fig, std::string_view slot, const std::string& owner) {
    if (!isHandle(fig)) return;
    const std::string s = slotName(fig, slot);
    auto& stack = object(fig).takes[s];
    // An owner without an entry makes this a no-op, which takeHandler relies on for a first take.
    auto it = std::find_if(stack.begin(), stack.end(), [&](const HandlerTake& t) { return t.owner == owner; });
    if (it == stack.end()) return;
    if (it + 1 == stack.end()) {
        // Copied because erase destroys the entry. The entry goes before set runs, so observers
        // notified by set already find the new owner on top.
        const Value previous = it->previous;
        stack.erase(it);
        set(fig, s, previous);
    } else {
        // Whoever took the slot after this owner now restores what this
        // owner found.
        (it + 1)->previous = it->previous;
        stack.erase(it);
    }
}

std::string handlerOwner(Handle fig, std::string_view slot) {
    const std::string s = slotName(fig, slot);
    const auto& takes = object(fig).takes;
    // Uses find rather than operator[], so that merely asking adds no empty stack.
    auto it = takes.find(s);
    if (it == takes.end() || it->second.empty()) return {};
    return it->second.back().owner;
}

// --- observers ---------------------------------------------------------------------------------

void addObserver(Observer* o) {
    auto& obs = state().observers;
    // Adding an observer twice has no effect. Only the raw pointer is kept, so the observer must
    // stay alive until it is removed.
    if (std::find(obs.begin(), obs.end(), o) == obs.end()) obs.push_back(o);
}

void removeObserver(Observer* o) {
    auto& obs = state().observers;
    obs.erase(std::remove(obs.begin(), obs.end(), o), obs.end());
}

void raise(Handle fig) {
    if (!isHandle(fig)) return;
    const auto observers = state().observers;
    for (Observer* ob : observers) ob->raised(fig);
}

// --- test support --------------------------------------------------------------------------------

void resetAll() {
    State& s = state();
    for (Handle f : std::vector<Handle>(object(kRoot).kids)) {
        // Observers hear about every object; no callback runs.
        std::function<void(Handle)> tell = [&](Handle h) {
            // Children are reported before their parent, as in deleteObject, and the whole tree is
            // still readable meanwhile because the table is cleared only afterwards.
            for (Handle k : object(h).kids) tell(k);
            const auto observers = s.observers;
            for (Observer* ob : observers) ob->deleting(h);
        };
        tell(f);
    }
    s.objects.clear();
    s.callbacks.clear();
    s.currentOrder.clear();
    s.rootDefaults.clear();
    // Handles start over, so one kept from before the reset may name a new object.
    s.nextSerial = 1;
    s.resolving = false;
    // Comes last so that the new root is built on the emptied store. The steps above leave the
    // observers and the automatic resolver registered.
    initRoot(s);
}

} // namespace platform::graphics
