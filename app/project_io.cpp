/*
 * Moves a project between the main window and its file. gatherProject collects the holders into
 * one cell for saving and changes nothing. openProjectFile goes the other way: it checks the file,
 * closes the windows of the old project, runs tovra_new_init, writes the holders back and then
 * refreshes the displays, which read those holders and so must come last. The globals P_Path,
 * P_Name, project_name, New_project and Save_project are set along the way.
 */
#include "app/project_io.hpp"

#include "app/dialogs.hpp"
#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/pictures.hpp"
#include "app/project_file.hpp"
#include "app/workflow.hpp"

#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"

#include <array>
#include <utility>

namespace app {

namespace gui = platform::gui;

namespace {

// Ties a 1-based position in the stored cell to the tag and property of a main-window object.
// kElements serves only gatherProject, while restoreHolders names the same elements one by one, so
// a new element has to be added in both places.
struct HolderElement {
    std::size_t position;
    const char* tag;
    const char* property;
};

// Where each element of project_data lives in the main window.
constexpr std::array<HolderElement, 10> kElements{{
    {project::kSurfacedata, "surfacedata", "UserData"},
    {project::kGConfigureUser, "g_configure", "UserData"},
    {project::kGConfigureValue, "g_configure", "Value"},
    {project::kTagTextFeedValue, "tag_text_feed", "Value"},
    {project::kTagDfeedUser, "tag_dfeed", "UserData"},
    {project::kFeeddata, "feeddata", "UserData"},
    {project::kMenuFeed, "text_feed_g", "UserData"},
    {project::kHoldPlotData, "hold_plot_data", "UserData"},
    {project::kPushanalysis, "pushanalysis", "UserData"},
    {project::kTolerances, "pushtolerance", "UserData"},
}};

// The holders behind element 11. This table serves both directions, gathering and restoring.
constexpr std::array<HolderElement, 5> kReport{{
    {project::kTextProperties, "text_properties", "UserData"},
    {project::kFrameFeeds, "frame_feeds", "UserData"},
    {project::kEditFeed, "edit_feed", "UserData"},
    {project::kEditSurface, "edit_surface", "UserData"},
    {project::kEditOptions, "edit_options", "UserData"},
}};

// The holders in the order opening writes them.
void restoreHolders(const Value& p) {
    const Value& report = p.cell(project::kReportData);
    const Value po = projectPoFlag(p);
    auto el = [&p](std::size_t i) { return p.cell(i); };
    mainSet("surfacedata", "UserData", el(project::kSurfacedata));
    mainSet("g_configure", "UserData", el(project::kGConfigureUser));
    mainSet("g_configure", "Value", el(project::kGConfigureValue));
    mainSet("pushtolerance", "UserData", el(project::kTolerances));
    for (const auto& r : kReport) mainSet(r.tag, r.property, report.cell(r.position));
    // The boxes are set as the stored method says; their own callbacks (with
    // the recomputation warning) do not run.
    const bool poOnly = equals(po, 1);
    // The two boxes are not stored but derived from the flag, always as opposites: a flag of 1
    // gives PTD 0 and PO 1, while 0 or 2 gives PTD 1 and PO 0.
    mainSet("checkboxPTD", "Value", Value(poOnly ? 0.0 : 1.0));
    mainSet("checkboxPO", "Value", Value(poOnly ? 1.0 : 0.0));
    mainSet("tag_text_feed", "Value", el(project::kTagTextFeedValue));
    mainSet("feeddata", "UserData", el(project::kFeeddata));
    mainSet("text_feed_g", "UserData", el(project::kMenuFeed));
    mainSet("reflectordata", "Value", po.isDouble() || po.isLogical() ? po : Value());
    mainSet("tag_dfeed", "UserData", el(project::kTagDfeedUser));
    mainSet("pushanalysis", "UserData", el(project::kPushanalysis));
    mainSet("hold_plot_data", "UserData", el(project::kHoldPlotData));
}

} // namespace

Value gatherProject() {
    Value p = Value::cellArray(1, project::kElements);
    for (const auto& e : kElements) p.setCell(e.position, mainGet(e.tag, e.property));
    // Replaces the element 1 that the loop has just read from the holder, so it must stay after
    // the loop.
    p.setCell(project::kSurfacedata, storedSurfacedata());
    Value report = Value::cellArray(1, project::kReportElements);
    for (const auto& r : kReport) report.setCell(r.position, mainGet(r.tag, r.property));
    p.setCell(project::kReportData, report);
    return p;
}

std::vector<gui::FileFilter> projectFilters() { return {{"*.mat", "TOVRA FILES"}, {"*.*", "ALL FILES"}}; }

void save_projectm(const std::string& path) { writeProjectFile(path, gatherProject()); }

bool openProjectFile(const std::filesystem::path& file) {
    Value p;
    try {
        // The whole file is read and checked before anything is replaced.
        p = readProjectFile(file);
    } catch (const platform::RuntimeError& e) {
        // The loader's message names the file and what is wrong with it (a
        // cut-off file, a v7.3 file, the system's reason); the file-error
        // window's general text would say neither.
        gui::errordlg(e.what(), "File Error", gui::mainWindow());
        return false;
    }
    // parent_path leaves out the closing separator, so it is added to let folder + name form the
    // full path: "/work/a.mat" gives "/work/" and "a.mat". A bare "a.mat" keeps an empty folder,
    // since a separator would point it at the root.
    std::string folder = file.parent_path().string();
    if (!folder.empty() && folder.back() != static_cast<char>(std::filesystem::path::preferred_separator))
        folder += static_cast<char>(std::filesystem::path::preferred_separator);
    const std::string name = file.filename().string();
    global("P_Path") = Value(folder);
    global("P_Name") = Value(name);
    // The editors and the graphics window belong to the project being replaced.
    closeEditors();
    closeGraphicsWindow();
    // Comes before New_project, project_name and the holders are written, so that whatever it sets
    // in them is overwritten by the opened project's values.
    tovra_new_init();
    global("New_project") = Value(1.0);
    global("project_name") = Value(folder + name);
    restoreHolders(p);
    mainSet(kMainTag, "Name", Value(std::string(kOpenedTitle) + " : " + name));
    mainSet("auto_display", "Value", Value(0.0));
    const Value frame = mainObjects("frame88");
    if (!frame.isEmpty()) {
        if (auto picture = readPicture(kProjectPicture)) {
            mainSet("frame88", "Visible", Value("on"));
            showPicture(frame(1), *picture, 38.5);
        }
    }
    // The holders now match the file, so settleChanges has nothing to ask about.
    global("Save_project") = Value(0.0);
    // Reads the kind from the holder that restoreHolders has just filled.
    showGeometryKind(elementNumber(mainGet("edit_surface", "UserData"), cells::kGeometryKind, 0));
    workflowFromFlags();
    gconfupdate();
    feedconfupdate();
    lobeupdate();
    return true;
}

void open_projectm() {
    const auto choice = gui::uigetfile(projectFilters(), "Pick a file");
    if (!choice) return;
    (void)openProjectFile(choice->path());
}

void lobeupdate() {
    std::vector<Value> names{Value(kRecordedHeading)};
    const Value store = mainGet("hold_plot_data", "UserData");
    // A store that is not a cell matrix counts as empty and leaves only the heading. With 2
    // records the list has 3 entries, so record r stands at entry r + 1.
    const std::size_t rows = store.isCell() && store.ndims() == 2 && store.cols() >= 1 ? store.rows() : 0;
    for (std::size_t r = 1; r <= rows; ++r) names.push_back(displayText(store.cell(r, 1)));
    mainSet("get_analysis", "String", Value::cellColumn(names));
    mainSet("get_analysis", "Enable", Value("on"));
    // An empty store leaves the flag as it is; it is not cleared here.
    if (rows >= 1) {
        setFlags({{13, 1.0}});
    }
}

void registerProjectFile(platform::FunctionTable& table) {
    table.add({"save_projectm", 1, 0, [](int, const Args& a) {
                   if (a.empty() || !a[0].isChar()) TOVRA_RAISE("save_projectm: the file name must be a text.");
                   save_projectm(a[0].str());
                   return Results{};
               }});
    table.add({"open_projectm", 0, 0, [](int, const Args&) {
                   open_projectm();
                   return Results{};
               }});
    table.add({"lobeupdate", 0, 0, [](int, const Args&) {
                   lobeupdate();
                   return Results{};
               }});
}

} // namespace app
