#include "app/workflow.hpp"

#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/pictures.hpp"

#include "platform/gui/dialogs.hpp"

namespace app {

namespace gui = platform::gui;

namespace {

const std::array<const char*, 6> kTopMenus{"Menu_Project", "Menu_geometry", "Menu_Feed",
                                           "Menu_Tolerance", "Menu_POanalysis", "Menu_Graphics"};

const char* kRecalculate =
    "Please, recalculate the equivalent currents (feed_configuration window) before making field analysis";

void setEnable(std::initializer_list<const char*> tags, const char* value) {
    for (const char* t : tags) mainSet(t, "Enable", Value(value));
}

void switchWorkflow(const char* value) {
    for (const char* t : kWorkflowControls) mainSet(t, "Enable", Value(value));
}

void startProjectTitle() {
    global("project_name") = Value(" ");
    global("Save_project") = Value(0.0);
    mainSet(kMainTag, "Name", global("version1_name"));
}

// Reopens the window of the stored feed, filled with the stored feed, so
// that its OK computes the currents again. The cos-q window edits the element
// cell kept with the feed at its last OK, which goes back into feeddata
// first with its element count.
void reopenFeedWindow(const Value& editFeed) {
    const double kind = elementNumber(editFeed, cells::kFeedKind, 0);
    if (kind == 2 || kind == 4) {
        const char* init = kind == 2 ? "set_edit_array_single" : "set_edit_array";
        if (!available({"array", init}, "cos-q feed window")) return;
        Value feeddata = asCell(mainGet("feeddata", "UserData"));
        feeddata.setCell(cells::kElementCell, element(editFeed, cells::kElementCellCopy));
        // A geometry commit counts one source; the stored cell holds the
        // feed's own count of elements.
        const double count = elementNumber(editFeed, cells::kElementCount, 0);
        if (count >= 1) feeddata.setCell(12, Value(count));
        mainSet("feeddata", "UserData", feeddata);
        callByName("array");
        callByName(init);
    } else if (kind == 3) {
        if (!available({"feedfile", "set_feedfile"}, "file-defined feed window")) return;
        callByName("feedfile");
        callByName("set_feedfile");
    } else if (kind == 5) {
        if (!available({"aperture", "set_edit_aperture"}, "aperture feed window")) return;
        callByName("aperture");
        callByName("set_edit_aperture");
    }
}

// The common end of the two change flags once computed currents no longer
// fit: the warning is waited for, and the feed state is read again after it,
// since other windows' callbacks run during the wait.
void currentsStale() {
    gui::uiwait(gui::msgbox(kRecalculate, "Warning", "warn"));
    Value editFeed = asCell(mainGet("edit_feed", "UserData"));
    editFeed.setCell(cells::kCurrentsComputed, Value(0.0));
    mainSet("edit_feed", "UserData", editFeed);
    feedconfupdate();
    reopenFeedWindow(editFeed);
}

} // namespace

void tovra_init() {
    startProjectTitle();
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

    gconfupdate();
    feedconfupdate();
    for (const char* h : {"surfacedata", "feeddata", "hold_plot_data"}) mainSet(h, "UserData", Value::cellArray(0, 0));
    mainSet("get_analysis", "String", Value::cellColumn({Value(kRecordedHeading)}));
}

void enable_all() { switchWorkflow("On"); }

void disable_all() { switchWorkflow("Off"); }

void enable_geometry() {
    for (std::size_t i = 0; i < kWorkflowControls.size(); ++i)
        mainSet(kWorkflowControls[i], "Enable", Value(i < 6 ? "On" : "Off"));
    setEnable({"push_viewanalysis", "tag_processing"}, "Off");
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
}

void flag_surface() {
    Value editSurface = asCell(mainGet("edit_surface", "UserData"));
    const Value editFeed = mainGet("edit_feed", "UserData");
    editSurface.setCell(cells::kSurfaceDefined, Value(1.0));
    mainSet("edit_surface", "UserData", editSurface);
    if (!equals(element(editFeed, cells::kCurrentsComputed), 1)) return;
    currentsStale();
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
    currentsStale();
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
