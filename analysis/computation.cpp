// The OK steps: run the field computation, keep its record by cut kind,
// close the window and show the result.
#include "analysis/window_steps.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"

#include <exception>

namespace analysis {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

bool isCutKind(double kind, int kinds) {
    for (int k = 1; k <= kinds; ++k)
        if (kind == k) return true;
    return false;
}

// Marks a window while one of its OK steps runs: the pauses let the user
// press OK again, and a second run inside the first would compute twice.
constexpr const char* kRunningKey = "analysis_ok_running";

bool running(Handle window) { return g::isappdata(window, kRunningKey); }

// The OK button while the computation runs: a progress caption in exchanged
// colours, put back afterwards whatever happens.
class BusyButton {
public:
    BusyButton(Handle window, const char* tag, const char* caption)
        : window_(window), tag_(tag), label_(gui::getIn(window, tag, "String")),
          fg_(gui::getIn(window, tag, "ForegroundColor")), bg_(gui::getIn(window, tag, "BackgroundColor")) {
        g::setappdata(window_, kRunningKey, Value(1.0));
        gui::setIn(window_, tag_, "String", Value(caption));
        if (!bg_.isEmpty()) gui::setIn(window_, tag_, "ForegroundColor", bg_);
        if (!fg_.isEmpty()) gui::setIn(window_, tag_, "BackgroundColor", fg_);
    }
    ~BusyButton() {
        if (g::isHandle(window_) && running(window_)) g::rmappdata(window_, kRunningKey);
    }
    BusyButton(const BusyButton&) = delete;
    BusyButton& operator=(const BusyButton&) = delete;
    void restore() const {
        if (!g::isHandle(window_)) return;
        gui::setIn(window_, tag_, "String", label_);
        if (!fg_.isEmpty()) gui::setIn(window_, tag_, "ForegroundColor", fg_);
        if (!bg_.isEmpty()) gui::setIn(window_, tag_, "BackgroundColor", bg_);
    }

private:
    Handle window_;
    const char* tag_;
    Value label_, fg_, bg_;
};

// Runs the computation by name. On failure the button and the analysis
// record are put back before the error goes on to the window's dispatcher,
// which shows it; the window stays open, and with it the workflow stays off.
void compute(const BusyButton& busy, const char* driver) {
    const Value recordBefore = mainGet("pushanalysis", "UserData");
    try {
        callRequired(driver, "The field computation");
    } catch (...) {
        busy.restore();
        mainSet("pushanalysis", "UserData", recordBefore);
        throw;
    }
}

bool flagSet(const char* holder, std::size_t position) {
    const Value v = element(mainGet(holder, "UserData"), position);
    return v.isNumeric() && v.numel() == 1 && v.scalar() == 1;
}

// A geometry or method change made while the window was open leaves the
// currents it would radiate out of date.
void requireCurrents() {
    if (!flagSet("edit_surface", 2) || !flagSet("edit_feed", 3))
        TOVRA_RAISE("The equivalent currents are not computed for the stored reflector system: set the feed "
                    "again before the field analysis.");
}

// The last result of a cut kind: row `kind`, column 1 far or 2 near.
void keepResult(double kind, std::size_t column, const Value& record) {
    Value lastResults = mainGet("tag_text_analysis", "UserData");
    if (!lastResults.isCell()) lastResults = Value::cellArray(0, 0);
    lastResults.setCell(static_cast<std::size_t>(kind), column, record);
    mainSet("tag_text_analysis", "UserData", lastResults);
}

void markAvailable(double displayKind) {
    Value flags = mainGet("tag_text_analysis", "Value");
    if (!flags.isDouble() || flags.isEmpty()) flags = Value::zeros(1, 14);
    flags.set(1, static_cast<std::size_t>(displayKind), 1.0);
    mainSet("tag_text_analysis", "Value", flags);
}

void enableExport(Handle window, const char* ownExportTag) {
    for (const char* tag : {"pushsaveEfield", "pushsaveEfield1"})
        g::set(g::findobj("Tag", Value(tag)), "Enable", Value("on"));
    gui::setIn(window, ownExportTag, "Enable", Value("on"));
}

// Hands the result, already kept, to the graphics window, then brings the
// main window up to date (and, when asked, the workflow back). A failing
// graphics window is reported once the other steps have run, so the kept
// result is still listed and the workflow is not left switched off.
void showResult(bool thenEnable) {
    std::exception_ptr failed;
    try {
        callByName("plot_all");
    } catch (...) {
        failed = std::current_exception();
    }
    callIfDefined("set_display");
    callIfDefined("analysisupdate");
    if (thenEnable) callIfDefined("enable_all");
    if (failed) std::rethrow_exception(failed);
}

void farOk(const char* ownExportTag, double pauseBeforeClosing) {
    const Handle w = activeWindow();
    if (!w) TOVRA_RAISE("No analysis window is open.");
    if (running(w)) return;
    const double kind = number(w, "farcuts", 0);
    if (!isCutKind(kind, 4)) TOVRA_RAISE("Choose a far-field cut kind first.");
    requireCurrents();

    BusyButton busy(w, "farok", "COMPUTING FAR FIELD");
    // Lets the window draw the busy button before the computation holds the thread.
    gui::pause(0.2);
    g::set(w, "Clipping", Value("off"));
    compute(busy, "set_farfield_array");
    gui::pause(0.2);
    busy.restore();

    enableExport(w, ownExportTag);
    keepResult(kind, 1, mainGet("pushanalysis", "UserData"));
    mainSet("tag_plot", "Value", Value(kind + 2));
    gui::pause(pauseBeforeClosing);
    // Deleted, not closed: the close request is not needed on this path.
    g::deleteObject(w);
    callIfDefined("enable_all");
    markAvailable(kind + 2);
    showResult(false);
}

} // namespace

void farOkInFarWindow() { farOk("analysis_far_saveEfield", 0.1); }

void farOkInNearWindow() { farOk("analysis_near_saveEfield", 0.55); }

void nearOk() {
    const Handle w = activeWindow();
    if (!w) TOVRA_RAISE("No analysis window is open.");
    if (running(w)) return;
    const double kind = number(w, "nearcuts", 0);
    if (!isCutKind(kind, 6)) TOVRA_RAISE("Choose a near-field cut kind first.");
    requireCurrents();

    BusyButton busy(w, "nearok", "COMPUTING NEAR FIELD");
    g::set(w, "Clipping", Value("off"));
    gui::pause(0.2);
    compute(busy, "set_nearfield_array");
    busy.restore();
    gui::pause(0.2);

    keepResult(kind, 2, mainGet("pushanalysis", "UserData"));
    // Its close request re-enables the workflow controls and deletes it.
    g::close(w);
    mainSet("tag_plot", "Value", Value(kind + 6));
    markAvailable(kind + 6);
    showResult(true);
}

} // namespace analysis
