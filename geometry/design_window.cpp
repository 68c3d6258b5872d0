// The design equations, the mesher and the form state in their window form:
// each reads the geometry window's fields and its working copies, runs its
// core, and only then writes, in the order the core's header gives.
#include "geometry/parabolic_access.hpp"
#include "geometry/parabolic_detail.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/parabolic_window.hpp"
#include "geometry/set_parabolic.hpp"
#include "geometry/set_subreflector.hpp"
#include "geometry/trian_surfaces.hpp"
#include "geometry/typed_record.hpp"

#include "platform/error.hpp"

#include <array>
#include <climits>
#include <cmath>

namespace geometry {

using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

// The subreflector group, in the order it is switched.
constexpr std::array<const char*, 33> kSubreflectorGroup = {
    "frame9",        "frame8",          "text21",        "text22",        "text24",     "text25",
    "text38",        "text27",          "text31",        "text28",        "text29",     "text30",
    "text35",        "text36",          "text37",        "radiotilt",     "eccen",      "magnification",
    "interfocal",    "raypath",         "tiltfocal",     "slidertiltfocal", "pushmizugutch", "editmizugutch",
    "subanglesub",   "subanglesubt",    "sizexsub",      "sizeysub",      "sizedishsub", "nringssub",
    "npatchessub",   "pushequalrings",  "c_blockage_sub"};

void switchGroup(const char* state) {
    for (const char* tag : kSubreflectorGroup) {
        const gw::Handle h = gw::control(tag);
        if (h) g::set(h, "Enable", Value(state));
    }
}

// The ring count of the chosen entry of a ring list: the entry's text, not
// its position.
int ringCount(const char* tag) {
    const auto n = oneNumberInText(gw::chosenEntry(tag).str());
    if (!n || *n != std::floor(*n) || *n < 1 || *n > INT_MAX)
        TOVRA_RAISE("The number of rings must be a positive whole number.");
    return static_cast<int>(*n);
}

double listLength(const char* tag) {
    const Value list = gw::get(tag, "String");
    return list.isCell() ? static_cast<double>(list.numel()) : (list.isEmpty() ? 0.0 : 1.0);
}

// The main reflector's design in its nine fields. The design equations and a
// reopened record both fill them, through this one step, so the two cannot
// come to show a design differently.
template <class Design>
void showDesign(const Design& r) {
    gw::setNumber("focal", r.focal);
    gw::setNumber("offset", r.offset);
    gw::setNumber("sizex", r.sizex);
    gw::setNumber("sizey", r.sizey);
    gw::setNumber("angleoff", r.angleoff);
    gw::setNumber("anglesub", r.anglesub);
    gw::setNumber("anglesubt", r.anglesubt);
    gw::setNumber("sizedish", r.sizedish);
    gw::setNumber("target", r.target);
}

} // namespace

void set_parabolic(double f, double hoff, double dx, double dy) {
    requireMainReflectorLengths(f, hoff, dx, dy);
    SetParabolicInput in;
    in.f = f;
    in.hoff = hoff;
    in.dx = dx;
    in.dy = dy;
    in.surfacedata = gw::workingRecord();
    in.c_blockage_sub = gw::value("c_blockage_sub");
    in.popreflector = gw::workingKind();
    const SetParabolicResult r = set_parabolic_core(in);

    showDesign(r);
    gw::setWorkingRecord(r.surfacedata);
}

void set_subreflector(double fs, double e, double tilt, const std::string& type) {
    requireInterfocalLength(fs);
    SetSubreflectorInput in;
    in.fs = fs;
    in.e = e;
    in.tilt = tilt;
    in.type = type;
    in.focal = gw::numberOrNaN("focal");
    in.offset = gw::numberOrNaN("offset");
    in.sizex = gw::numberOrNaN("sizex");
    in.sizey = gw::numberOrNaN("sizey");
    in.magnification = gw::numberOrNaN("magnification");
    in.surfacedata = gw::workingRecord();
    in.c_blockage_sub = gw::value("c_blockage_sub");
    const SetSubreflectorResult r = set_subreflector_core(in);

    gw::setNumber("interfocal", r.interfocal);
    gw::setNumber("tiltfocal", r.tiltfocal);
    gw::setNumber("eccen", r.eccen);
    gw::setWorkingKind(r.popreflector);
    gw::showSubreflectorType(r.popsubreflector);
    if (r.magnification) gw::setNumber("magnification", *r.magnification);
    gw::setNumber("raypath", r.raypath);
    gw::set("slidertiltfocal", "Min", Value(r.sliderMin));
    gw::set("slidertiltfocal", "Max", Value(r.sliderMax));
    gw::setValue("slidertiltfocal", r.sliderValue);
    gw::setNumber("sizexsub", r.sizexsub);
    gw::setNumber("sizedishsub", r.sizedishsub);
    gw::setNumber("subanglesub", r.subanglesub);
    gw::setNumber("target", r.target);
    gw::setNumber("subanglesubt", r.subanglesubt);
    gw::setNumber("sizeysub", r.sizeysub);
    gw::set("raypath", "UserData", r.datart);
    gw::setWorkingRecord(r.surfacedata);
    gw::setNumber("editmizugutch", r.editmizugutch);
}

void update_subreflector() {
    UpdateSubreflectorInput in;
    in.popsubreflector = gw::value("popsubreflector");
    const auto type = subreflectorTypeFromCode(in.popsubreflector);
    if (!type || *type == SubreflectorType::None) return;
    in.eccen = gw::numberOrNaN("eccen");
    in.interfocal = gw::numberOrNaN("interfocal");
    in.tiltfocal = gw::numberOrNaN("tiltfocal");
    if (const auto call = update_subreflector_core(in)) set_subreflector(call->fs, call->e, call->tilt, call->type);
}

Mesh trian_subreflector(const Nodes& P, const Triangles& T) {
    TrianSubreflectorInput in;
    in.datart = gw::get("raypath", "UserData");
    in.popsubreflector = gw::value("popsubreflector");
    if (in.popsubreflector == 6 || in.popsubreflector == 7) {
        in.interfocal = gw::numberOrNaN("interfocal");
        in.tiltfocal = gw::numberOrNaN("tiltfocal");
    }
    return trian_subreflector_core(P, T, in);
}

namespace detail {

// What trian_surfaces reads, in its order; shared with the commit.
TrianSurfacesInput trianSurfacesInput() {
    TrianSurfacesInput in;
    in.focal = gw::numberOrNaN("focal");
    in.offset = gw::numberOrNaN("offset");
    in.sizex = gw::numberOrNaN("sizex");
    in.sizey = gw::numberOrNaN("sizey");
    in.nrings = ringCount("nrings");
    in.popsubreflector = gw::value("popsubreflector");
    const auto type = subreflectorTypeFromCode(in.popsubreflector);
    if (type && *type != SubreflectorType::None) {
        in.nringssub = ringCount("nringssub");
        in.subreflector.datart = gw::get("raypath", "UserData");
        in.subreflector.popsubreflector = in.popsubreflector;
        in.subreflector.interfocal = gw::numberOrNaN("interfocal");
        in.subreflector.tiltfocal = gw::numberOrNaN("tiltfocal");
    }
    in.surfacedata = gw::workingRecord();
    return in;
}

} // namespace detail

void trian_surfaces() {
    const TrianSurfacesResult r = trian_surfaces_core(detail::trianSurfacesInput());
    gw::setWorkingRecord(r.surfacedata);
    gui::mainSet("pushanalysis", "UserData", r.analysis);
}

void enable_subreflector() { switchGroup("on"); }

// The single paraboloid is type 1 whatever the window showed before: a
// reused window may still hold a dual type, which the commit would store.
void disable_subreflector() {
    if (gw::control("popsubreflector")) gw::setValue("popsubreflector", 1);
    switchGroup("off");
}

void restriction_parabolic() {
    const gw::Handle popup = gw::control("popsubreflector");
    const Value list = popup ? g::get(popup, "String") : Value();
    if (!list.isCell() || list.numel() < 5) TOVRA_RAISE("Index exceeds matrix dimensions.");
    // The full list names the paraboloidal types, which the trimmed list
    // cannot show; the commit stores their names from it.
    if (list.numel() > 5) g::set(popup, "UserData", list);
    std::vector<Value> five;
    for (std::size_t k = 1; k <= 5; ++k) five.push_back(list.cell(k));
    g::set(popup, "String", Value::cellColumn(five));
    for (const char* tag : {"c_blockage_main", "c_blockage_sub"})
        if (const gw::Handle h = gw::control(tag)) g::set(h, "Visible", Value("off"));
    gw::noteTypeChange("");
}

void set_edit_parabolic() {
    gw::requireWindow();
    const Value stored = gui::mainGet("surfacedata", "UserData");
    double count = std::nan("");
    if (stored.isCell() && stored.numel() >= 2)
        count = oneNumber(stored.cell(2)).value_or(std::nan(""));
    const Refill r = refillFromTypedRecord(gui::mainGet("text_properties", "UserData"), count);
    if (r.nrings > listLength("nrings") || r.nrings > listLength("npatches") ||
        (r.dual && (r.nringssub > listLength("nringssub") || r.nringssub > listLength("npatchessub"))))
        TOVRA_RAISE("The stored geometry cannot be reopened: its ring count is not offered by the window.");
    // The unit of the stored project, so that OK keeps it.
    std::optional<double> unit;
    const Value feed = gui::mainGet("feeddata", "UserData");
    if (feed.isCell() && feed.numel() >= 1) {
        const auto u = oneNumber(feed.cell(1));
        if (u && *u >= 1 && *u <= 5 && *u == std::floor(*u)) unit = *u;
    }

    // Editing a stored design holds the workflow as a new design does.
    gui::callIfDefined("disable_all");
    gw::setWorkingRecord(stored);
    gw::setWorkingKind(r.kind);
    if (unit) gw::setValue("popunits", *unit);

    showDesign(r);
    gw::setValue("nrings", r.nrings);
    gw::setValue("npatches", r.nrings);
    if (!r.dual) {
        gw::setValue("popsubreflector", 1);
        disable_subreflector();
        return;
    }
    gw::showSubreflectorType(r.type);
    for (std::size_t k = 0; k < r.subFields.size(); ++k) gw::setNumber(typed_sub::kTextTags[k], r.subFields[k]);
    gw::setValue("nringssub", r.nringssub);
    gw::setValue("npatchessub", r.nringssub);
    enable_subreflector();
}

} // namespace geometry
