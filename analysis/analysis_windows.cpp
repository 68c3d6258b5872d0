// The two window functions: opening, the dispatch of callbacks by name and
// the table of local functions of each window.
#include "analysis/analysis_windows.hpp"

#include "analysis/cut_presets.hpp"
#include "analysis/field_driver_access.hpp"
#include "analysis/field_menus.hpp"
#include "analysis/frame_dialogs.hpp"
#include "analysis/range_entries.hpp"
#include "analysis/window_steps.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"

#include <functional>
#include <iostream>

namespace analysis {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::FunctionEntry;
using platform::kVarargs;

namespace {

// "3 + list / list": the calling object, the event data and the handles
// table, then any further inputs; any number of results.
constexpr int kCallbackInputs = -(3 + 1);

Results openWindow(const char* layout, int nargout) {
    Handle fig = gui::openWindow(layout);
    if (fig) {
        g::raise(fig);
    } else {
        fig = gui::openfig(layout, gui::OpenPolicy::New, gui::Visibility::Invisible);
        g::guidata(fig, g::guihandles(fig));
        // What the range edits hold at opening is what a refused entry falls
        // back to until the presets write them.
        for (const char* tag : kFarRangeTags) acceptCurrent(fig, tag);
        for (const char* tag : kNearRangeTags) acceptCurrent(fig, tag);
        lockAnalysisMenus();
        callIfDefined("centerw", {Value(layout)});
        if (g::isHandle(fig)) g::set(fig, "Visible", Value("on"));
    }
    if (nargout < 1) return {};
    return {Value(fig)};
}

// The analysis window a dispatched call belongs to: the figure of the
// calling object when it is an analysis window, else the open window of this
// layout; 0 leaves the choice to the usual rules.
Handle windowOfCall(const char* layout, const Args& rest) {
    if (!rest.empty() && rest[0].isDouble() && rest[0].numel() == 1 && g::isHandle(rest[0].scalar())) {
        const auto fig = g::figureOf(rest[0].scalar());
        if (fig && isAnalysisWindow(*fig)) return *fig;
    }
    return gui::openWindow(layout);
}

void report(const std::exception& e) {
    std::cerr << e.what() << std::endl;
    // A computation that failed inside a progress display leaves none open.
    for (Handle w : gui::openWaitbars()) g::deleteObject(w);
    gui::errordlg(e.what(), "Error");
}

Results windowFunction(const char* layout, int nargout, const Args& args) {
    if (args.empty()) return openWindow(layout, nargout);
    if (!args[0].isChar()) return {};
    const std::string name = args[0].str();
    const Args rest(args.begin() + 1, args.end());
    const std::string local = std::string(layout) + "/" + name;
    const std::string target = isDefined(local) ? local : name;
    ActiveWindowScope scope(windowOfCall(layout, rest));
    try {
        return platform::functions().call(target, nargout, rest);
    } catch (const std::exception& e) {
        report(e);
        return {};
    }
}

// --- local function tables ----------------------------------------------------------

using Step = std::function<void(const Args&)>;

class Locals {
public:
    Locals(platform::FunctionTable& table, const char* module) : table_(table), module_(module) {}
    // A callback: three fixed inputs and a list; no result is ever given.
    void callback(const std::string& name, Step step) { add(name, kCallbackInputs, kVarargs, std::move(step)); }
    // A figure function: exactly the three inputs, no result.
    void figureFunction(const std::string& name, Step step) { add(name, 3, 0, std::move(step)); }

private:
    void add(const std::string& name, int nargin, int nargout, Step step) {
        table_.add(FunctionEntry{module_ + "/" + name, nargin, nargout,
                                 [step = std::move(step)](int, const Args& a) -> Results {
                                     step(a);
                                     return {};
                                 }});
    }
    platform::FunctionTable& table_;
    std::string module_;
};

void nothing(const Args&) {}
Step run(void (*f)()) {
    return [f](const Args&) { f(); };
}
const Value& handlesOf(const Args& a) {
    static const Value none;
    return a.size() > 2 ? a[2] : none;
}

// What both windows carry: the far cut group, the display options, the
// axis-limit fields and the switches.
void sharedLocals(Locals& l) {
    l.callback("checkspillover_Callback", nothing);
    l.callback("checkblockage_Callback", nothing);
    l.callback("farcuts_Callback", run(set_farcuts));
    for (const char* tag : kFarRangeTags)
        l.callback(std::string(tag) + "_Callback", [tag](const Args&) { farRangeEntry(tag); });
    l.callback("radiomag_Callback", run(radiomag));
    l.callback("radiophase_Callback", run(radiophase));
    l.callback("radiocop_Callback", nothing);
    l.callback("radioxtp_Callback", nothing);
    l.callback("radio3dview_Callback", run(radio3dview));
    l.callback("radiocontour_Callback", run(radiocontour));
    l.callback("radiofieldauto_Callback", run(radiofieldauto));
    l.callback("radiofieldman_Callback", run(radiofieldman));
    for (const char* tag : {"xminfield", "xmaxfield", "yminfield", "ymaxfield"})
        l.callback(std::string(tag) + "_Callback", [tag](const Args&) { limitEntry(tag); });
    l.callback("gaindbi_Callback", nothing);
    l.callback("plotfield_Callback", run(plotfield));
}

void farLocals(platform::FunctionTable& table) {
    Locals l(table, kFarWindow);
    sharedLocals(l);
    l.callback("farok_Callback", run(farOkInFarWindow));
    l.callback("analysis_far_far_DeleteFcn", nothing);
    l.callback("analysis_far_far_exitkavrin_Callback",
               [](const Args& a) { exitItem(handlesOf(a), "analysis_far_far"); });
    l.callback("analysis_far_far_saveEfield_Callback", run(saveEfieldItem));
    l.callback("analysis_far_far_lobe_Callback", run(lobeItem));
    l.figureFunction("analysis_far_DeleteFcn", [](const Args&) { windowDeleted(activeWindow()); });
    l.figureFunction("set_analysis_axis_Callback", run(analysisFrameItem));
    l.figureFunction("analysis_far_Close_req", run(closeRequest));
}

void nearLocals(platform::FunctionTable& table) {
    Locals l(table, kNearWindow);
    sharedLocals(l);
    l.callback("nearcuts_Callback", run(set_nearcuts));
    for (const char* tag : kNearRangeTags)
        l.callback(std::string(tag) + "_Callback", [tag](const Args&) { nearRangeEntry(tag); });
    l.callback("nearok_Callback", run(nearOk));
    l.callback("farok_Callback", run(farOkInNearWindow));
    l.callback("analysis_near_near_DeleteFcn", nothing);
    l.callback("analysis_near_near_exitkavrin_Callback",
               [](const Args& a) { exitItem(handlesOf(a), "analysis_near_near"); });
    l.callback("analysis_near_near_saveEfield_Callback", run(saveEfieldItem));
    l.callback("analysis_near_near_lobe_Callback", run(lobeItem));
    l.figureFunction("analysis_near_DeleteFcn", [](const Args&) { windowDeleted(activeWindow()); });
    l.figureFunction("analysis_near_Close_req", run(closeRequest));
}

// A public command without inputs or results, defined at `line` of its file.
void command(platform::FunctionTable& table, const char* name, void (*f)(), int line) {
    table.add(FunctionEntry{name, 0, 0,
                            [f](int, const Args&) -> Results {
                                f();
                                return {};
                            },
                            line, 1});
}

} // namespace

Results analysis_far(int nargout, const Args& args) { return windowFunction(kFarWindow, nargout, args); }

Results analysis_near(int nargout, const Args& args) { return windowFunction(kNearWindow, nargout, args); }

void registerAnalysisFunctions(platform::FunctionTable& table) {
    table.add(FunctionEntry{kFarWindow, kVarargs, kVarargs, analysis_far, 1, 1});
    table.add(FunctionEntry{kNearWindow, kVarargs, kVarargs, analysis_near, 1, 1});
    farLocals(table);
    nearLocals(table);
    command(table, "set_farcuts", set_farcuts, 4);
    command(table, "set_nearcuts", set_nearcuts, 4);
    command(table, "set_farfieldmenu", set_farfieldmenu, 1);
    command(table, "set_nearfieldmenu", set_nearfieldmenu, 1);
    command(table, "disable_axisfield", disable_axisfield, 1);
    command(table, "enable_axisfield", enable_axisfield, 1);
    solver::registerFieldDrivers(fieldDriverAccess(), table);
    registerFeedFrameDialog(table);
    registerAnalysisFrameDialog(table);
}

} // namespace analysis
