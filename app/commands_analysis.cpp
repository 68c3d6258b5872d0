// The field analysis, recorded-result and analysis-method commands of the
// main window.
#include "app/main_window.hpp"
#include "app/tovra.hpp"
#include "app/workflow.hpp"

#include "platform/gui/dialogs.hpp"

#include <algorithm>

namespace app {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

bool ready() {
    return equals(element(mainGet("edit_surface", "UserData"), cells::kSurfaceDefined), 1) &&
           equals(element(mainGet("edit_feed", "UserData"), cells::kCurrentsComputed), 1);
}

void configurationError() {
    disable_all();
    gui::uiwait(gui::errordlg("Please, configure antenna data: Geometry / Feed)", "Configuration Error"));
    enable_all();
}

// Sets a control of the analysis window just opened; when the opener gave
// no window, every open window carrying the tag.
void setInWindow(Handle window, const char* tag, const char* property, const Value& v) {
    const Value hits = window && g::isHandle(window) ? g::findall({Value(window), Value("Tag"), Value(tag)})
                                                    : g::findobj("Tag", Value(tag));
    g::set(hits, property, v);
}

struct AnalysisKind {
    const char* opener;
    const char* popup;
    const char* cutsControl;
    const char* menuSetter;
    double cutKinds;
};

const AnalysisKind kFar{"analysis_far", "popupmenu_select_farfield", "farcuts", "set_farfieldmenu", 4};
const AnalysisKind kNear{"analysis_near", "popupmenu_selectnearfield", "nearcuts", "set_nearfieldmenu", 6};

void fillAnalysisWindow(const AnalysisKind& k, const Results& opened);

void startAnalysis(const AnalysisKind& k, bool far) {
    if (!ready()) {
        configurationError();
        return;
    }
    if (far) {
        mainSet("kindofanalysis", "Value", Value(1.0));
        Value record = asCell(mainGet("pushanalysis", "UserData"));
        record.setCell(2, Value::eye(3));
        mainSet("pushanalysis", "UserData", record);
    }
    openEditor(k.opener, [&k](const Results& opened) { fillAnalysisWindow(k, opened); }, 1);
    disable_all();
}

void fillAnalysisWindow(const AnalysisKind& k, const Results& opened) {
    const Handle window = !opened.empty() && opened[0].isDouble() && opened[0].numel() == 1 ? opened[0].scalar() : 0;
    if (elementNumber(mainGet("surfacedata", "UserData"), cells::kSurfaceCount, 0) < 2) {
        setInWindow(window, "checkspillover", "Enable", Value("off"));
        setInWindow(window, "checkspillover", "Value", Value(0.0));
        setInWindow(window, "checkblockage", "Enable", Value("off"));
        setInWindow(window, "checkblockage", "Value", Value(0.0));
        setInWindow(window, "framespillblock", "Enable", Value("off"));
    }
    // The popup's heading is no cut kind: the window then starts on the
    // first one, so that its cut list never points outside itself.
    const double cut = std::clamp(numberOr(mainGet(k.popup, "Value"), 1) - 1, 1.0, k.cutKinds);
    setInWindow(window, k.cutsControl, "Value", Value(cut));
    callByName("set_farcuts");
    callByName("set_nearcuts");
    set_copxtp();
    callByName("disable_axisfield");
    callByName(k.menuSetter);
}

void farField(const Args&) { startAnalysis(kFar, true); }
void nearField(const Args&) { startAnalysis(kNear, false); }

MainCallback menuAnalysis(double kind, void (*command)(const Args&)) {
    return [kind, command](const Args& a) {
        if (editorOpen()) return;
        if (!ready()) {
            configurationError();
            return;
        }
        mainSet("kindofanalysis", "Value", Value(kind));
        command(a);
    };
}

MainCallback cutPopup(const char* popup, const char* button) {
    return [popup, button](const Args&) {
        mainSet(button, "Enable", Value(numberOr(mainGet(popup, "Value"), 1) < 2 ? "off" : "on"));
    };
}

// --- recorded results -------------------------------------------------------------

// The chosen entry of the recorded-data list when it names a record
// (entry r + 1 is record r), else 0.
double chosenRecord() {
    const double i = numberOr(mainGet("get_analysis", "Value"), 1);
    const Value list = mainGet("get_analysis", "String");
    const double entries = list.isCell() ? static_cast<double>(list.numel()) : (list.isEmpty() ? 0 : 1);
    return i > 1 && i <= entries ? i : 0;
}

void chooseRecorded(const Args&) {
    if (numberOr(mainGet("get_analysis", "Value"), 1) < 2) {
        mainSet("tag_processing", "Enable", Value("off"));
        mainSet("push_viewanalysis", "Enable", Value("off"));
    } else {
        mainSet("push_viewanalysis", "Enable", Value("on"));
        mainSet("tag_processing", "Enable", Value("on"));
    }
}

void viewRecorded(const Args&) {
    if (chosenRecord() == 0) return;
    mainSet("tag_plot", "Value", Value(13.0));
    setFlags({{13, 1.0}});
    callByName("plot_all");
}

void postProcessing(const Args&) {
    callByName("lobe_analysis");
    // No record to prepare: the window stays as its layout gives it, with its
    // field-file load in view, the one way to reach that load. The button is
    // off while no record is chosen; the menu item is not.
    if (chosenRecord() == 0) return;
    callByName("setup_lobe_analysis");
    // The lobe window shows an empty plot under the record's name while the
    // lobe plots are missing.
    if (platform::functions().has("set_wlobe_analysis")) callByName("set_wlobe_analysis");
}

// --- analysis method ----------------------------------------------------------------

// The two method boxes are a pair with exactly one ticked: a click on the
// ticked box leaves it ticked and changes nothing.
MainCallback methodBox(const char* self, const char* other) {
    return [self, other](const Args&) {
        if (numberOr(mainGet(self, "Value"), 0) == 0) {
            mainSet(self, "Value", Value(1.0));
            return;
        }
        mainSet(other, "Value", Value(0.0));
        flag_options();
    };
}

} // namespace

void registerAnalysisCommands(platform::FunctionTable& table) {
    addMainLocal(table, "push_far_field_Callback", farField);
    addMainLocal(table, "push_near_field_Callback", nearField);
    addMainLocal(table, "Menu_farfield_Callback", menuAnalysis(1, farField));
    addMainLocal(table, "Menu_nearfield_Callback", menuAnalysis(2, nearField));
    addMainLocal(table, "popupmenu_select_farfield_Callback", cutPopup("popupmenu_select_farfield", "push_far_field"));
    addMainLocal(table, "popupmenu_selectnearfield_Callback", cutPopup("popupmenu_selectnearfield", "push_near_field"));
    addMainLocal(table, "get_analysis_Callback", chooseRecorded);
    addMainLocal(table, "push_viewanalysis_Callback", viewRecorded);
    addMainLocal(table, "tag_processing_Callback", postProcessing);
    addMainLocal(table, "Menu_postprocessing_Callback", postProcessing);
    addMainLocal(table, "checkboxPO_Callback", methodBox("checkboxPO", "checkboxPTD"), 120);
    addMainLocal(table, "checkboxPTD_Callback", methodBox("checkboxPTD", "checkboxPO"));
}

} // namespace app
