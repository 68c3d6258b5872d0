/*
 * Connects the analysis windows to the field computations. Each driver reads its controls and the
 * main window's records through a Reader, fills an input structure, runs the matching core and
 * only then writes results, so an error on the way leaves the windows as they were. The analysis
 * record is both read from and written back to the same holder. Registration puts both drivers in
 * the function table over one shared ControlAccess.
 */
#include "solver/field_drivers.hpp"

#include "solver/set_farfield_array.hpp"
#include "solver/set_nearfield_array.hpp"

#include "feed/records.hpp"

#include "platform/error.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <memory>

namespace solver {

namespace {

using platform::Value;

// Typed reading of controls, with the window's name put into error messages. It keeps only a
// reference and a pointer, so the ControlAccess and the text must outlive it.
class Reader {
public:
    Reader(const ControlAccess& ui, const char* window) : ui_(ui), window_(window) {
        // Reading is impossible without `get`, so that is refused at once; a missing `set` is
        // tolerated by write().
        if (!ui_.get) TOVRA_RAISE("The field drivers have no access to the windows.");
    }

    // The Value of a control that must be open.
    double value(const std::string& tag) const {
        const Value v = ui_.get(tag, "Value");
        // An empty value means that no control carries the tag, which is how a closed window shows
        // itself.
        if (v.isEmpty()) missing(tag);
        if (!v.isNumeric() && !v.isLogical()) missing(tag);
        return v.scalar();
    }
    bool checked(const std::string& tag) const { return value(tag) != 0.0; }
    // An integer code; anything that is not a whole number becomes 0, which
    // every reader of a code refuses.
    int code(double x) const { return x == std::floor(x) && std::fabs(x) < 1e9 ? static_cast<int>(x) : 0; }

    // One real number typed into an edit.
    double entry(const std::string& tag) const {
        // The text is parsed afresh on each read. Text yielding two numbers, a complex one or none
        // is refused with the text quoted, so the user can find the entry.
        const Value s = ui_.get(tag, "String");
        if (!s.isChar()) missing(tag);
        const std::string text = s.str();
        const Value v = platform::str2num(text);
        if (!v.isNumeric() || v.numel() != 1 || !v.isReal())
            TOVRA_RAISE("The " + std::string(window_) + " entry \"" + text + "\" is not one number.");
        return v.scalar();
    }

    // Unlike value(), this makes no check: an empty holder is handed on for the core to judge.
    Value userData(const std::string& tag) const { return ui_.get(tag, "UserData"); }

    int feedKind() const {
        const Value& k = feed::record_at(userData("edit_feed"), 1);
        return k.isNumeric() && k.numel() == 1 ? code(k.scalar()) : 0;
    }

private:
    [[noreturn]] void missing(const std::string& tag) const {
        TOVRA_RAISE("The " + std::string(window_) + " window is not open (no control tagged " + tag + ").");
    }
    const ControlAccess& ui_;
    const char* window_;
};

void write(const ControlAccess& ui, const std::string& tag, const std::string& property, const Value& v) {
    // Without a setter the result is dropped silently.
    if (ui.set) ui.set(tag, property, v);
}

} // namespace

// The cut is read first, so a closed far-field window is reported before any entry is parsed. The
// previous analysis record goes into the core and the record it returns replaces it.
void set_farfield_array(const ControlAccess& ui) {
    const Reader rd(ui, "far-field");
    FarFieldInput in;
    in.cut = rd.code(rd.value("farcuts"));
    in.ranges.u1 = rd.entry("faru1");
    in.ranges.u2 = rd.entry("faru2");
    in.ranges.nu = rd.entry("farnu");
    in.ranges.v1 = rd.entry("farv1");
    in.ranges.v2 = rd.entry("farv2");
    in.ranges.nv = rd.entry("farnv");
    in.analysis = rd.userData("pushanalysis");
    in.surfacedata = rd.userData("surfacedata");
    in.feeddata = rd.userData("feeddata");
    in.spillover = rd.checked("checkspillover");
    in.blockage = rd.checked("checkblockage");
    in.feedKind = rd.feedKind();
    // Read once: nothing else runs while the driver does, so the check box
    // cannot change between the surfaces.
    in.ptd = rd.checked("checkboxPTD");
    in.sampledPattern = ui.sampledPattern;
    const FarFieldOutput out = set_farfield_array_core(in);
    write(ui, "gaindbi", "String", Value(out.gaindbiText));
    write(ui, "pushanalysis", "UserData", out.analysis);
}

// Follows the far-field driver, but with three ranges of three entries each, no PTD box and no
// gain text to write.
void set_nearfield_array(const ControlAccess& ui) {
    const Reader rd(ui, "near-field");
    NearFieldInput in;
    in.cut = rd.code(rd.value("nearcuts"));
    in.ranges.x1 = rd.entry("nearu1");
    in.ranges.x2 = rd.entry("nearu2");
    in.ranges.nx = rd.entry("nearnu");
    in.ranges.y1 = rd.entry("nearv1");
    in.ranges.y2 = rd.entry("nearv2");
    in.ranges.ny = rd.entry("nearnv");
    in.ranges.z1 = rd.entry("nearw1");
    in.ranges.z2 = rd.entry("nearw2");
    in.ranges.nz = rd.entry("nearnw");
    in.surfacedata = rd.userData("surfacedata");
    in.feeddata = rd.userData("feeddata");
    in.analysis = rd.userData("pushanalysis");
    in.spillover = rd.checked("checkspillover");
    in.blockage = rd.checked("checkblockage");
    in.feedKind = rd.feedKind();
    in.sampledPattern = ui.sampledPattern;
    const NearFieldOutput out = set_nearfield_array_core(in);
    write(ui, "pushanalysis", "UserData", out.analysis);
}

void registerFieldDrivers(ControlAccess ui, platform::FunctionTable& table) {
    // Both table entries hold this pointer, so the access functions live as long as either entry
    // does, and the caller's object need not.
    auto shared = std::make_shared<ControlAccess>(std::move(ui));
    table.add({"set_farfield_array", 0, 0, [shared](int, const platform::Args&) -> platform::Results {
                   set_farfield_array(*shared);
                   return {};
               }, 2});
    table.add({"set_nearfield_array", 0, 0, [shared](int, const platform::Args&) -> platform::Results {
                   set_nearfield_array(*shared);
                   return {};
               }, 2});
}

} // namespace solver
