#include "app/tovra.hpp"

#include "app/centerw.hpp"
#include "app/dialogs.hpp"
#include "app/main_window.hpp"
#include "app/panels.hpp"
#include "app/project_commands.hpp"
#include "app/project_io.hpp"
#include "app/workflow.hpp"

#include "platform/error.hpp"
#include "platform/gui/window.hpp"

#include <exception>
#include <array>
#include <vector>

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

// What a failed callback must not leave half-changed: every control's and
// menu's state and record, the window's title and the project globals.
class MainSnapshot {
public:
    MainSnapshot()
        : window_(mainWindow(), {{"Name"}, {"String", "Value", "UserData", "Enable", "Visible"}, {"Enable", "Visible"}}) {
        for (const char* name : kGlobals) globals_.push_back(global(name));
    }

    void restore() const {
        for (std::size_t k = 0; k < kGlobals.size(); ++k) global(kGlobals[k]) = globals_[k];
        window_.restore();
    }

private:
    static constexpr std::array<const char*, 6> kGlobals{"New_project", "Save_project", "project_name",
                                                         "P_Path",      "P_Name",       "exit_disclaimer"};
    gui::WindowSnapshot window_;
    std::vector<Value> globals_;
};

Results tovra_OpeningFcn(int, const Args& a) {
    const Handle fig = a[0].scalar();
    global("exit_disclaimer") = Value(0.0);
    Value handles = a[2];
    handles.setField("output", Value(fig));
    g::guidata(fig, handles);
    // The original start-up shell command (a PATH setting of its own
    // installation) has no meaning here and is not run.
    centerw(kMainTag);
    tovra_init();
    const std::string answer = askDisclaimer();
    if (!answer.empty() && answer[0] == 'D') {
        global("exit_disclaimer") = Value(1.0);
        g::close(fig);
        g::deleteObjects(g::findobj("Tag", Value(kMainTag)));
        // With the main window gone no window is left, so the event loop
        // ends the program at once.
    }
    return {};
}

Results tovra_OutputFcn(int, const Args& a) {
    const Value& handles = a[2];
    if (!handles.isStruct() || !handles.hasField("output")) return {Value()};
    return {handles.field("output")};
}

void tovra_CloseRequestFcn(const Args& a) {
    const Handle fig = a[0].scalar();
    if (equals(global("exit_disclaimer"), 1)) {
        g::deleteObject(fig);
        return;
    }
    // Closing the window discards the project, so a modified one gets the
    // save question first; Cancel keeps the window open.
    if (settleChanges(a) == Settled::Cancel) return;
    if (askExit() == "Yes") {
        global("New_project") = Value(0.0);
        // Leaving the program leaves no window behind, so that the event
        // loop ends and the process with it.
        g::deleteObject(fig);
        for (const Handle f : g::figures())
            if (g::isHandle(f)) g::deleteObject(f);
    }
}

} // namespace

void addMainLocal(platform::FunctionTable& table, const std::string& name, MainCallback body, int line) {
    platform::FunctionEntry e{"tovra/" + name, 3, 0, [body = std::move(body)](int, const Args& a) {
                                  const MainSnapshot before;
                                  try {
                                      body(a);
                                  } catch (...) {
                                      before.restore();
                                      throw;
                                  }
                                  return Results{};
                              }};
    e.line = line;
    table.add(std::move(e));
}

Results tovra(int nargout, const Args& args) {
    global("version1") = Value(0.0);
    global("version1_name") = Value(kProgramName);
    global("version1_name_short") = Value(kProgramShortName);
    return gui::gui_mainfcn({"tovra", true, tovra_OpeningFcn, tovra_OutputFcn}, nargout, args);
}

void registerTovra(platform::FunctionTable& table) {
    gui::setMainWindowTag(kMainTag);
    table.add({"tovra", platform::kVarargs, platform::kVarargs, tovra});
    table.add({"tovra/tovra_OpeningFcn", -4, 0, tovra_OpeningFcn});
    table.add({"tovra/tovra_OutputFcn", 3, platform::kVarargs, tovra_OutputFcn});
    addMainLocal(table, "tovra_CloseRequestFcn", tovra_CloseRequestFcn);
    // Callbacks that stand for menus and frames and do nothing.
    for (const char* name : {"tovra_DeleteFcn", "Menu_geometry_Callback", "Menu_New_geometry_Callback",
                             "Menu_Feed_Callback", "Menu_POanalysis_Callback", "tag_analize_Callback",
                             "Menu_Kavrin_help_Callback"})
        addMainLocal(table, name, [](const Args&) {});

    registerGeometryCommands(table);
    registerFeedCommands(table);
    registerAnalysisCommands(table);
    registerProjectCommands(table);

    registerWorkflow(table);
    registerPanels(table);
    registerDialogs(table);
    table.add({"centerw", 1, 0, [](int, const Args& a) {
                   if (a.empty() || !a[0].isChar()) TOVRA_RAISE("centerw: the argument must be a window's tag.");
                   centerw(a[0].str());
                   return Results{};
               }});
    registerProjectFile(table);
}

} // namespace app
