// The analysis windows' menu items, plot button, close request and what
// happens when a window goes.
#include "analysis/window_steps.hpp"

#include "platform/error.hpp"

#include <array>

namespace analysis {

namespace g = platform::graphics;

namespace {

// The main window's menu items that open an analysis window without the
// workflow controls' checks.
constexpr std::array<const char*, 2> kAnalysisMenus{"Menu_farfield", "Menu_nearfield"};
// Kept on the main window while an analysis window is open: their Enable
// states from before.
constexpr const char* kMenuStateKey = "analysis_menu_enable";

bool otherAnalysisWindowOpen(Handle except) {
    for (Handle f : g::figures())
        if (f != except && isAnalysisWindow(f)) return true;
    return false;
}

} // namespace

void lockAnalysisMenus() {
    const Handle main = mainWindow();
    if (!main) return;
    if (!g::isappdata(main, kMenuStateKey)) {
        Value kept = Value::cellArray(1, kAnalysisMenus.size());
        for (std::size_t i = 0; i < kAnalysisMenus.size(); ++i) kept.setCell(i + 1, mainGet(kAnalysisMenus[i], "Enable"));
        g::setappdata(main, kMenuStateKey, kept);
    }
    for (const char* tag : kAnalysisMenus) mainSet(tag, "Enable", Value("off"));
}

void windowDeleted(Handle window) {
    if (otherAnalysisWindowOpen(window)) return;
    const Handle main = mainWindow();
    if (!main || !g::isappdata(main, kMenuStateKey)) return;
    const Value kept = g::getappdata(main, kMenuStateKey);
    g::rmappdata(main, kMenuStateKey);
    for (std::size_t i = 0; i < kAnalysisMenus.size() && i < kept.numel(); ++i)
        if (!kept.cell(i + 1).isEmpty()) mainSet(kAnalysisMenus[i], "Enable", kept.cell(i + 1));
}

void closeRequest() {
    callIfDefined("enable_all");
    const Handle w = activeWindow();
    if (w) g::deleteObject(w);
}

void exitItem(const Value& handles, const std::string& menuField) {
    if (!handles.isStruct() || !handles.hasField(menuField))
        TOVRA_RAISE("The window's handles table has no field '" + menuField + "'.");
    g::close(handles.field(menuField));
    // The main window's close request asks whether to leave the program.
    if (const Handle main = mainWindow()) g::close(main);
}

void saveEfieldItem() { callRequired("save_efield", "The E-field export dialog"); }

// The item only opens the window: no initialiser fills it, so its field
// text file group is offered.
void lobeItem() { callRequired("lobe_analysis", "The lobe analysis window"); }

void plotfield() {
    const Value kindPair = element(mainGet("pushanalysis", "UserData"), 3);
    if (!kindPair.isDouble() || kindPair.isEmpty()) TOVRA_RAISE("The analysis record holds no result to plot.");
    const double farNear = kindPair(1);
    if (farNear == 1) callRequired("plot_farfield", "The far-field plot");
    if (farNear == 2) callRequired("plot_nearfield", "The near-field plot");
}

void analysisFrameItem() {
    callRequired("axisanalysis", "The analysis coordinate-system dialog");
    callRequired("setaxisanalysis", "The analysis coordinate-system dialog");
}

} // namespace analysis
