#include "app/workflow.hpp"

#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/pictures.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

const std::array<const char*, 6> kTopMenus{"Menu_Project", "Menu_geometry", "Menu_Feed",
                                           "Menu_Tolerance", "Menu_POanalysis", "Menu_Graphics"};

const char* kRecalculate =
    "Please, recalculate the equivalent currents (feed_configuration window) before making field analysis";

void setEnable(std::initializer_list<const char*> tags, const char* value) {
    for (const char* t : tags) mainSet(t, "Enable", Value(value));
}

// The menu entries that open or reset an editor, each switched with the
// workflow control that does the same from the window, so that no menu
// road opens a second editor while one is open.
struct MenuRoad {
    const char* menu;
    const char* control;
};
constexpr std::array<MenuRoad, 12> kMenuRoads{{
    {"Menu_Single_Parabolic", "radiobutton_newgeometry"},
    {"Menu_Dual_Cassegrain", "radiobutton_newgeometry"},
    {"Menu_Dual_Gregorian", "radiobutton_newgeometry"},
    {"Menu_single_file_defined", "radiobutton_newgeometry"},
    {"Menu_Tolerance", "Tag_tolerances"},
    {"Menu_set_feed", "radiobutton_setfeed"},
    {"Menu_fcosq", "radiobutton_setfeed"},
    {"Menu_ffiledefined", "radiobutton_setfeed"},
    {"Menu_fcosq_array", "radiobutton_setfeed"},
    {"Menu_f_electriccurrent", "radiobutton_setfeed"},
    {"Menu_farfield", "push_far_field"},
    {"Menu_nearfield", "push_near_field"},
}};

// The windows that edit the project; the workflow stays off while one is open.
constexpr std::array<const char*, 8> kEditorWindows{"parabolic", "open_surface", "tolerance", "array",
                                                    "feedfile",  "aperture",     "analysis_far", "analysis_near"};

void switchControls(const std::array<const char*, kWorkflowControls.size()>& states) {
    for (std::size_t i = 0; i < kWorkflowControls.size(); ++i)
        mainSet(kWorkflowControls[i], "Enable", Value(states[i]));
    for (const MenuRoad& r : kMenuRoads) {
        const auto at = std::find_if(kWorkflowControls.begin(), kWorkflowControls.end(),
                                     [&r](const char* t) { return std::string_view(t) == r.control; });
        mainSet(r.menu, "Enable", Value(states[static_cast<std::size_t>(at - kWorkflowControls.begin())]));
    }
}

void switchWorkflow(const char* value) {
    std::array<const char*, kWorkflowControls.size()> states;
    states.fill(value);
    switchControls(states);
}

void startProjectTitle() {
    global("project_name") = Value(" ");
    global("Save_project") = Value(0.0);
    mainSet(kMainTag, "Name", global("version1_name"));
}

// The two ways a feed window is filled again once computed currents no
// longer fit: with the stored feed (after a change of method) or as a new
// feed on the stored geometry (after a geometry change, whose feed point and
// aim point the stored feed no longer has).
enum class Refill { StoredFeed, NewFeed };

// Reopens the window of the stored feed kind so that its OK computes the
// currents again. The cos-q initialisers start from the element cell kept
// with the feed at its last OK, which goes back into feeddata first.
void reopenFeedWindow(const Value& editFeed, Refill refill) {
    const double kind = elementNumber(editFeed, cells::kFeedKind, 0);
    const bool asNew = refill == Refill::NewFeed;
    if (kind == 2 || kind == 4) {
        const char* init = kind == 2 ? (asNew ? "set_array_single" : "set_edit_array_single")
                                     : (asNew ? "set_array" : "set_edit_array");
        Value feeddata = asCell(mainGet("feeddata", "UserData"));
        feeddata.setCell(cells::kElementCell, element(editFeed, cells::kElementCellCopy));
        // The count goes back with the elements, which a geometry commit has
        // reset to one source: the editing initialiser reads it, and the
        // stored feed that a closed new-feed window leaves must still count
        // every element it holds.
        const double count = elementNumber(editFeed, cells::kElementCount, 0);
        if (count >= 1) feeddata.setCell(12, Value(count));
        mainSet("feeddata", "UserData", feeddata);
        openEditor("array", {init});
        // The new-feed initialiser places element 1 on the new geometry and
        // counts one element; an array keeps the others it had.
        if (asNew && kind == 4 && count > 1) {
            const Handle fig = gui::openWindow("array");
            if (fig) g::set(g::findall({Value(fig), Value("Tag"), Value("n_source")}), "UserData", Value(count));
        }
    } else if (kind == 3) {
        openEditor("feedfile", {"set_feedfile"});
    } else if (kind == 5) {
        // After a geometry change the aperture feed starts again from the
        // defaults of the new geometry (its feed point and rim angles).
        const char* init = asNew ? "set_aperture" : "set_edit_aperture";
        openEditor("aperture", {init});
    } else {
        return;
    }
    // The reopened feed window holds the workflow as every editor does.
    if (editorOpen()) disable_all();
}

// The common end of the two change flags once computed currents no longer
// fit: the warning is waited for, and the feed state is read again after it,
// since other windows' callbacks run during the wait. A feed window that
// cannot be filled stops no caller: the commit that changed the geometry or
// the method stands, the currents stay marked as not computed and the user
// is told why the feed has to be set again.
void currentsStale(Refill refill) {
    gui::uiwait(gui::msgbox(kRecalculate, "Warning", "warn"));
    Value editFeed = asCell(mainGet("edit_feed", "UserData"));
    editFeed.setCell(cells::kCurrentsComputed, Value(0.0));
    mainSet("edit_feed", "UserData", editFeed);
    feedconfupdate();
    try {
        reopenFeedWindow(editFeed, refill);
    } catch (const std::exception& e) {
        gui::errordlg(std::string("The stored feed does not fit the reflector system: ") + e.what() +
                          " Choose a new feed.",
                      "Feed Error");
    }
}

} // namespace

void tovra_init() {
    startProjectTitle();
    // Nothing can be edited, viewed or computed before a project exists.
    disable_all();
    for (const char* m : kTopMenus) mainSet(m, "Visible", Value("off"));
    for (const char* p : {"popreflector", "popupmenu_choosefeed", "popupmenu_select_farfield",
                          "popupmenu_selectnearfield", "get_analysis"})
        mainSet(p, "Visible", Value("off"));
    mainSet("frame_logo", "Visible", Value("on"));
    const Value logo = mainObjects("frame_logo");
    if (!logo.isEmpty())
        if (auto picture = readPicture(kStartPicture)) showPicture(logo(1), *picture);
    mainSet("edit_options", "UserData", Value::cellRow({Value(), Value(0.0)}));
    mainSet("edit_surface", "UserData", Value::cellRow({Value(), Value(0.0)}));
    mainSet("edit_feed", "UserData", Value::cellRow({Value(), Value(), Value(0.0)}));
}

void tovra_new_init() {
    startProjectTitle();
    for (const char* m : kTopMenus) mainSet(m, "Visible", Value("on"));
    mainSet("frame_logo", "Visible", Value("off"));
    showGeometryKind(0);
    for (const char* p : {"popreflector", "popupmenu_choosefeed"}) {
        mainSet(p, "Visible", Value("on"));
        mainSet(p, "Enable", Value("off"));
    }
    for (const char* p : {"popupmenu_select_farfield", "popupmenu_selectnearfield", "get_analysis"})
        mainSet(p, "Visible", Value("on"));
    mainSet("edit_options", "UserData", Value::cellRow({mainGet("checkboxPO", "Value"), Value()}));
    mainSet("edit_surface", "UserData", Value::cellRow({Value(), Value(0.0)}));
    mainSet("edit_feed", "UserData", Value::cellRow({Value(), Value(), Value(0.0), Value()}));

    // Everything a project file saves starts afresh, so that nothing of the
    // previous project reaches a file saved now or a window opened now. The
    // opaque holders (UserData of g_configure and tag_dfeed) keep what the
    // layout gave them.
    mainSet("g_configure", "Value", Value(0.0));
    mainSet("tag_text_feed", "Value", Value(0.0));
    for (const char* h : {"text_feed_g", "text_properties", "frame_feeds", "pushanalysis"})
        mainSet(h, "UserData", Value());
    mainSet("pushtolerance", "UserData", Value::cellRow({Value(0.0)}));
    // No display kind is available in an empty project, no result is kept,
    // and no recorded analysis can be chosen.
    mainSet("tag_text_analysis", "Value", Value::zeros(1, cells::kFlagCount));
    mainSet("tag_text_analysis", "UserData", Value());
    mainSet("tag_plot", "Value", Value(1.0));
    mainSet("get_analysis", "Value", Value(1.0));
    // The field export waits for the new project's first result.
    setEnable({"push_viewanalysis", "tag_processing", "pushsaveEfield"}, "off");

    // The project starts with its geometry; the panels then switch what
    // their state allows.
    enable_geometry();
    gconfupdate();
    feedconfupdate();
    for (const char* h : {"surfacedata", "feeddata", "hold_plot_data"}) mainSet(h, "UserData", Value::cellArray(0, 0));
    mainSet("get_analysis", "String", Value::cellColumn({Value(kRecordedHeading)}));
}

void enable_all() { switchWorkflow("On"); }

void disable_all() { switchWorkflow("Off"); }

void enable_geometry() {
    std::array<const char*, kWorkflowControls.size()> states;
    for (std::size_t i = 0; i < states.size(); ++i) states[i] = i < 6 ? "On" : "Off";
    switchControls(states);
    setEnable({"push_viewanalysis", "tag_processing"}, "Off");
}

void workflowFromFlags() {
    const bool surface = equals(element(mainGet("edit_surface", "UserData"), cells::kSurfaceDefined), 1);
    const bool currents = equals(element(mainGet("edit_feed", "UserData"), cells::kCurrentsComputed), 1);
    if (surface && currents) enable_all();
    else enable_geometry();
}

void flag_feed() {
    const Value editSurface = mainGet("edit_surface", "UserData");
    Value editFeed = asCell(mainGet("edit_feed", "UserData"));
    editFeed.setCell(cells::kCurrentsComputed, Value(1.0));
    if (!equals(element(editSurface, cells::kSurfaceDefined), 1)) {
        gui::errordlg("ERROR: \u00a1no surfaces configurated!", "Currents Error");
        editFeed.setCell(cells::kCurrentsComputed, Value(0.0));
        enable_all();
    }
    mainSet("edit_feed", "UserData", editFeed);
    withdrawResults();
}

void flag_surface() {
    Value editSurface = asCell(mainGet("edit_surface", "UserData"));
    const Value editFeed = mainGet("edit_feed", "UserData");
    editSurface.setCell(cells::kSurfaceDefined, Value(1.0));
    mainSet("edit_surface", "UserData", editSurface);
    withdrawResults();
    if (!equals(element(editFeed, cells::kCurrentsComputed), 1)) return;
    currentsStale(Refill::NewFeed);
}

void flag_options() {
    Value options = asCell(mainGet("edit_options", "UserData"));
    const Value editSurface = mainGet("edit_surface", "UserData");
    const Value editFeed = mainGet("edit_feed", "UserData");
    options.setCell(cells::kPoChoice, mainGet("checkboxPO", "Value"));
    options.setCell(cells::kMethodChanged, Value(1.0));
    mainSet("edit_options", "UserData", options);
    if (!equals(element(editSurface, cells::kSurfaceDefined), 1)) return;
    if (!equals(element(editFeed, cells::kCurrentsComputed), 1)) return;
    currentsStale(Refill::StoredFeed);
}

namespace {

// A figure is a window by its layout or, built without one, by its tag: a
// layout may tag its figure otherwise (the tolerance window's "tolerances").
bool isWindow(Handle f, const char* window) {
    return g::isHandle(f) && (gui::layoutOf(f) == window || g::get(f, "Tag").str() == window);
}

} // namespace

bool editorOpen() {
    for (const Handle f : g::figures())
        for (const char* w : kEditorWindows)
            if (isWindow(f, w)) return true;
    return false;
}

Handle editorWindow(const char* window) {
    for (const Handle f : g::figures())
        if (isWindow(f, window)) return f;
    return 0;
}

void openEditor(const char* window, const std::function<void(const Results&)>& fill, int nargout) {
    const Results opened = callByName(window, nargout);
    try {
        fill(opened);
    } catch (...) {
        // A window left half filled would commit whatever its fields hold.
        for (const Handle f : g::figures())
            if (isWindow(f, window)) g::deleteObject(f);
        throw;
    }
}

void openEditor(const char* window, std::initializer_list<const char*> initialisers) {
    const std::vector<std::string> names(initialisers.begin(), initialisers.end());
    openEditor(window, [&names](const Results&) {
        for (const std::string& init : names) callByName(init);
    });
}

void closeEditors() {
    for (const Handle f : g::figures())
        for (const char* w : kEditorWindows)
            if (isWindow(f, w)) {
                g::deleteObject(f);
                break;
            }
}

void closeGraphicsWindow() {
    const Handle fig = gui::openWindow("plot_all");
    if (!fig || !gui::isDefined("plot_all/tag_close_graphics_Callback")) return;
    callByName("plot_all/tag_close_graphics_Callback", 0, {Value(fig), Value(), g::guidata(fig)});
}

void withdrawResults() {
    Value flags = mainGet("tag_text_analysis", "Value");
    if (flags.isDouble() && !flags.isEmpty()) {
        for (std::size_t i = 3; i <= 12 && i <= flags.numel(); ++i) flags.set(1, i, 0.0);
        mainSet("tag_text_analysis", "Value", flags);
    }
    mainSet("tag_text_analysis", "UserData", Value());
    // An open graphics window rebuilds its display lists from what is left.
    if (gui::openWindow("plot_all") && gui::isDefined("set_display")) {
        try {
            callByName("set_display");
        } catch (const std::exception& e) {
            // The lists are rebuilt again at the window's next view; the
            // change that withdrew the results stands.
            std::cerr << "The graphics window's display lists were not rebuilt: " << e.what() << std::endl;
        }
    }
}

void set_copxtp() {}

void registerWorkflow(platform::FunctionTable& table) {
    auto plain = [&table](const char* name, void (*fn)(), int line = 1) {
        platform::FunctionEntry e{name, 0, 0, [fn](int, const Args&) {
                                      fn();
                                      return Results{};
                                  }};
        e.line = line;
        table.add(e);
    };
    plain("tovra_init", tovra_init);
    plain("tovra_new_init", tovra_new_init);
    plain("enable_all", enable_all);
    plain("disable_all", disable_all);
    plain("enable_geometry", enable_geometry);
    plain("flag_feed", flag_feed);
    plain("flag_surface", flag_surface);
    plain("flag_options", flag_options);
    plain("set_copxtp", set_copxtp, 4);
}

} // namespace app
