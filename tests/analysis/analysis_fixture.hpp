// A stand-in main window with the holders and workflow controls the analysis
// windows use, its far-field and near-field commands, and test doubles of
// the functions of other subsystems (workflow switches, field computations,
// graphics window), each recording what it saw.
#pragma once

#include "analysis/analysis_windows.hpp"
#include "analysis/window_access.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include "../support/main_window_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace analysis_test {

using namespace testsupport::window_names;
namespace ev = platform::graphics::events;
using Handle = g::Handle;

// Tags of the controls that are switched on and off together. buildMainWindow creates one control
// per tag, setWorkflow switches them and workflowEnabled tests them, so a tag added here takes
// part in all three.
inline constexpr std::array<const char*, 14> kWorkflow{
    "radiobutton_newgeometry", "edit_surface",       "Tag_gview_surface",        "tag_gsave_surface",
    "Tag_tolerances",          "radiobutton_setfeed", "popupmenu_choosefeed",    "edit_feed",
    "Tag_csetfeed",            "push_far_field",     "push_near_field",          "get_analysis",
    "popupmenu_select_farfield", "popupmenu_selectnearfield"};

// What a field-computation double read from the open windows when it ran.
struct DriverCall {
    // Value of `farcuts` or `nearcuts`, whichever belongs to the computation that ran.
    double cutKind = 0;
    std::vector<std::string> ranges; // the edits' texts, in reading order
    // The -1 here and in `blockage` means not read; driverDouble replaces both with the check
    // boxes' values.
    double spillover = -1;
    double blockage = -1;
};

// FailBeforeWriting raises after the call is journalled but before the gain text and the record
// change. FailAfterWriting raises once both are stored, so a test can tell what a window does with
// a half-finished computation.
enum class DriverMode { Succeed, FailBeforeWriting, FailAfterWriting };

// Shared record between the doubles and the test: the doubles append what they saw, and the test
// sets `mode` and `duringComputation` beforehand to steer the next computation.
struct Journal {
    std::vector<std::string> calls; // names of the doubles, in calling order
    std::vector<DriverCall> far, near;
    DriverMode mode = DriverMode::Succeed;
    double plotKindSeen = 0;
    // Copied from `pushanalysis` when plot_all runs, so a test can check that the new record was
    // stored before plotting began.
    Value recordSeenByPlot;
    int enableAll = 0, disableAll = 0;
    // Run inside the computation, as a user acting while it runs.
    std::function<void()> duringComputation;
};

// A static inside an inline function is one object for the whole program. It outlives a test,
// which is why SetUp assigns a fresh Journal.
inline Journal& journal() {
    static Journal j;
    return j;
}

// Goes through all figures but counts only those isAnalysisWindow accepts, so the count can be
// compared before and after a command.
inline std::size_t analysisWindows() {
    std::size_t n = 0;
    for (Handle f : g::figures())
        if (analysis::isAnalysisWindow(f)) ++n;
    return n;
}

// Gives the handle only for exactly one match. A missing tag and a duplicated tag both give 0.
inline Handle only(const Value& hs) { return hs.numel() == 1 ? hs(1) : 0.0; }

// The control of an open window by tag, searched the way the field drivers
// search: across all open windows.
inline Value anyWindow(const std::string& tag, const std::string& property) {
    return g::get(g::findobj("Tag", Value(tag)), property);
}

inline void addFunction(const std::string& name, int nargin, int nargout, platform::Body body) {
    platform::functions().add(platform::FunctionEntry{name, nargin, nargout, std::move(body)});
}

// Withdraws a function: an entry without a body is no function.
inline void withdraw(const std::string& name) { platform::functions().add(platform::FunctionEntry{name, 0, 0, {}}); }

// A far or near computation double: reads what the real drivers read, then
// writes the gain text and the analysis record (elements 3 to 7).
inline Results driverDouble(bool far) {
    // Order matters in this function: read the controls, journal the call, run the hook, then fail
    // or write. A failing computation therefore still leaves its entry in the journal.
    Journal& j = journal();
    DriverCall c;
    c.cutKind = platform::graphics::get(g::findobj("Tag", Value(far ? "farcuts" : "nearcuts")), "Value").scalar();
    const std::vector<const char*> tags =
        far ? std::vector<const char*>{"faru1", "faru2", "farnu", "farv1", "farv2", "farnv"}
            : std::vector<const char*>{"nearu1", "nearu2", "nearnu", "nearv1", "nearv2",
                                       "nearnv", "nearw1", "nearw2", "nearnw"};
    std::vector<double> numbers;
    for (const char* t : tags) {
        // Keeps the raw text for the journal and the parsed number for the record: in a far call
        // ranges[2] is the text of `farnu`, and the same position in element 4 holds its value.
        c.ranges.push_back(anyWindow(t, "String").str());
        numbers.push_back(platform::str2num(c.ranges.back()).scalar());
    }
    c.spillover = anyWindow("checkspillover", "Value").scalar();
    c.blockage = anyWindow("checkblockage", "Value").scalar();
    (far ? j.far : j.near).push_back(c);
    j.calls.push_back(far ? "set_farfield_array" : "set_nearfield_array");
    // The hook is taken out and cleared before it runs, so a computation started from inside it
    // does not run it again. The explicit nullptr is needed because a moved-from std::function is
    // left in an unspecified state. Range edits made by the hook do not reach this call's numbers,
    // which were read above.
    if (j.duringComputation) {
        const auto once = std::move(j.duringComputation);
        j.duringComputation = nullptr;
        once();
    }
    if (j.mode == DriverMode::FailBeforeWriting) TOVRA_RAISE("Driver failed before writing.");

    if (far) g::set(g::findobj("Tag", Value("gaindbi")), "String", Value("31.5"));
    const Value holder = g::findobj("Tag", Value("pushanalysis"));
    // The record is read after the hook, so changes the hook made to it are kept. Elements 1 and 2
    // are left as they are.
    Value record = g::get(holder, "UserData");
    record.setCell(3, Value::row({far ? 1.0 : 2.0, c.cutKind}));
    record.setCell(4, Value::row(numbers));
    record.setCell(5, Value::matrix({{0, 0, -60, 0}}));
    record.setCell(6, Value::cellArray(1, 1));
    record.setCell(7, Value(1.0));
    // A distinct record per computation, to tell results apart.
    record.setCell(8, Value(static_cast<double>(j.far.size() + j.near.size())));
    g::set(holder, "UserData", record);
    if (j.mode == DriverMode::FailAfterWriting) TOVRA_RAISE("Driver failed after writing.");
    return {record};
}

// Looks only inside the figure tagged `tovra`, so a control with the same tag in an analysis
// window is not touched.
inline void setWorkflow(const char* state) {
    const Value main = g::findall({Value("Tag"), Value("tovra")});
    for (const char* tag : kWorkflow) g::set(g::findall({main, Value("Tag"), Value(tag)}), "Enable", Value(state));
}

// The bodies capture nothing and reach their state through journal(), so they stay valid when
// SetUp replaces its contents. Each double adds its entry to `calls`, which lets a test check the
// order across different functions.
inline void registerDoubles() {
    addFunction("enable_all", 0, 0, [](int, const Args&) {
        ++journal().enableAll;
        journal().calls.push_back("enable_all");
        setWorkflow("On");
        return Results{};
    });
    addFunction("disable_all", 0, 0, [](int, const Args&) {
        ++journal().disableAll;
        journal().calls.push_back("disable_all");
        setWorkflow("Off");
        return Results{};
    });
    addFunction("set_farfield_array", 0, 1, [](int, const Args&) { return driverDouble(true); });
    addFunction("set_nearfield_array", 0, 1, [](int, const Args&) { return driverDouble(false); });
    addFunction("plot_all", 0, 1, [](int, const Args&) {
        journal().calls.push_back("plot_all");
        // Both values are read at the moment of the call, not at the end of the test, as later
        // steps may change them.
        journal().plotKindSeen = analysis::mainGet("tag_plot", "Value").scalar();
        journal().recordSeenByPlot = analysis::mainGet("pushanalysis", "UserData");
        return Results{Value(0.0)};
    });
    addFunction("set_display", 0, 0, [](int, const Args&) {
        journal().calls.push_back("set_display");
        return Results{};
    });
    addFunction("analysisupdate", 0, 1, [](int, const Args&) {
        journal().calls.push_back("analysisupdate");
        return Results{Value(0.0)};
    });
    addFunction("centerw", 1, 0, [](int, const Args& a) {
        // The argument is part of the entry, so a test must look for "centerw " followed by the
        // argument, not the bare name.
        journal().calls.push_back("centerw " + a[0].str());
        return Results{};
    });
}

// The main window's far-field and near-field commands, as the main window
// runs them once geometry and currents are defined: open the window, the
// single-surface rule, the cut kind, the presets, the layout step and the
// workflow switch.
inline void prepare(bool far) {
    // The function's one result is the new window's handle; the lookups below are limited to that
    // window.
    const Results opened = platform::functions().call(far ? "analysis_far" : "analysis_near", 1, {});
    const Handle w = opened[0].scalar();
    auto inWindow = [w](const char* tag) { return g::findall({Value(w), Value("Tag"), Value(tag)}); };
    const Value surfaces = analysis::mainGet("surfacedata", "UserData");
    // Element 2 of `surfacedata` is the number of surfaces. With fewer than two, both check boxes
    // are cleared as well as disabled, so a computation reads 0 from them. The fixture starts with
    // 2; setSurfaces(1) leads here.
    if (surfaces.cell(2).scalar() < 2) {
        g::set(inWindow("checkspillover"), "Enable", Value("off"), "Value", Value(0.0));
        g::set(inWindow("checkblockage"), "Enable", Value("off"), "Value", Value(0.0));
        g::set(inWindow("framespillblock"), "Enable", Value("off"));
    }
    const double choice =
        analysis::mainGet(far ? "popupmenu_select_farfield" : "popupmenu_selectnearfield", "Value").scalar();
    // Menu entries count from 1 and cut kinds from 0: entry 3 gives kind 2. The kind is set before
    // the steps below run, so that they find the chosen one.
    g::set(inWindow(far ? "farcuts" : "nearcuts"), "Value", Value(choice - 1));
    for (const char* step : {"set_farcuts", "set_nearcuts", "disable_axisfield"})
        platform::functions().call(step, 0, {});
    platform::functions().call(far ? "set_farfieldmenu" : "set_nearfieldmenu", 0, {});
    // Leaves the workflow controls off once the window is open, and adds one to `disableAll` for
    // every opening.
    platform::functions().call("disable_all", 0, {});
}

class AnalysisTest : public testsupport::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Empties the journal before anything can write to it, including a failure mode or hook
        // left by the test before.
        journal() = Journal{};
        analysis::registerAnalysisFunctions();
        registerDoubles();
        addFunction("fixture/push_far_field_Callback", -4, 0, [](int, const Args&) {
            prepare(true);
            return Results{};
        });
        addFunction("fixture/push_near_field_Callback", -4, 0, [](int, const Args&) {
            prepare(false);
            return Results{};
        });
        // Sends a callback on by its name: the first argument `push_far_field_Callback` runs
        // `fixture/push_far_field_Callback` with the remaining arguments. The first argument must
        // be there, as it is read without a check.
        addFunction("fixture", platform::kVarargs, platform::kVarargs, [](int n, const Args& a) {
            return platform::functions().call("fixture/" + a[0].str(), n, Args(a.begin() + 1, a.end()));
        });
        buildMainWindow();
    }

    // The main window: a figure tagged "tovra" with the record holders.
    void buildMainWindow() {
        // Created invisible, so the tests do not put a main window on the screen.
        main = g::figure({Value("Tag"), Value("tovra"), Value("Visible"), Value("off")});
        auto control = [this](const char* style, const char* tag, std::vector<Value> pairs = {}) {
            std::vector<Value> all{Value("Style"), Value(style), Value("Tag"), Value(tag)};
            all.insert(all.end(), pairs.begin(), pairs.end());
            return g::create("uicontrol", main, all);
        };
        // Every one is a push button, even those with an edit or popup menu tag. They must exist
        // before the UserData and Callback settings below, which look them up by tag.
        for (const char* tag : kWorkflow) control("pushbutton", tag);
        // A committed geometry and feed with their currents computed.
        g::set(mainControl("edit_surface"), "UserData", Value::cellRow({Value(3.0), Value(1.0)}));
        g::set(mainControl("edit_feed"), "UserData", Value::cellRow({Value(2.0), Value(1.0), Value(1.0)}));
        // The callbacks are stored as text that goes through the `fixture` function, so pressing a
        // button takes the route from window command to prepare rather than calling it directly.
        const auto farCommand = platform::graphics::windowCallbackText("fixture", "push_far_field_Callback");
        const auto nearCommand = platform::graphics::windowCallbackText("fixture", "push_near_field_Callback");
        g::set(only(g::findall({Value(main), Value("Tag"), Value("push_far_field")})), "Callback", Value(farCommand));
        g::set(only(g::findall({Value(main), Value("Tag"), Value("push_near_field")})), "Callback",
               Value(nearCommand));
        // The record starts with the box as its only element; a computation adds elements 3 to 8.
        control("pushbutton", "pushanalysis", {Value("UserData"), Value::cellRow({box})});
        control("text", "tag_text_analysis", {Value("Value"), Value::zeros(1, 14)});
        control("text", "tag_plot", {Value("Value"), Value(1.0)});
        control("text", "surfacedata", {Value("UserData"), Value::cellRow({Value(), Value(2.0)})});
        control("text", "kindofanalysis");
        // The parent menu comes first because its handle is the parent of the two entries.
        const Handle menu = g::create("uimenu", main, {Value("Tag"), Value("Menu_analysis"), Value("Label"), Value("Analysis")});
        g::create("uimenu", menu, {Value("Tag"), Value("Menu_farfield"), Value("Label"), Value("Far Field")});
        g::create("uimenu", menu, {Value("Tag"), Value("Menu_nearfield"), Value("Label"), Value("Near Field")});
    }

    Handle mainControl(const char* tag) const { return only(g::findall({Value(main), Value("Tag"), Value(tag)})); }
    // Replaces the whole record; the first element stays empty as in buildMainWindow.
    void setSurfaces(double n) {
        g::set(mainControl("surfacedata"), "UserData", Value::cellRow({Value(), Value(n)}));
    }
    // Replaces the whole record, so the elements of an earlier computation are dropped with the
    // old box.
    void setBox(const Value& b) { g::set(mainControl("pushanalysis"), "UserData", Value::cellRow({b})); }

    // Opens a window as the main window's command does, for cut kind k.
    Handle openFar(double kind) {
        // Kind 0 selects entry 1, which prepare turns back into 0. The press then runs the
        // button's callback, and with it prepare(true).
        g::set(mainControl("popupmenu_select_farfield"), "Value", Value(kind + 1));
        // A failed press is reported but does not stop the helper, so the caller still gets
        // whatever openWindow returns.
        EXPECT_TRUE(ev::press(mainControl("push_far_field")));
        return platform::gui::openWindow("analysis_far");
    }
    Handle openNear(double kind) {
        g::set(mainControl("popupmenu_selectnearfield"), "Value", Value(kind + 1));
        EXPECT_TRUE(ev::press(mainControl("push_near_field")));
        return platform::gui::openWindow("analysis_near");
    }

    // Searches one given window, unlike anyWindow, so it tells apart equal tags in two open
    // windows.
    static Handle in(Handle w, const char* tag) { return gui::findInFigure(w, tag); }
    static std::string str(Handle w, const char* tag) { return g::get(in(w, tag), "String").str(); }
    static std::string prop(Handle w, const char* tag, const char* p) { return g::get(in(w, tag), p).str(); }
    static double value(Handle w, const char* tag) { return g::get(in(w, tag), "Value").scalar(); }

    // True only if every workflow control has exactly this text in Enable. After a partial switch
    // it is false for both states.
    bool workflowEnabled(const char* state) const {
        for (const char* tag : kWorkflow)
            if (g::get(mainControl(tag), "Enable").str() != state) return false;
        return true;
    }

    // Set when the test object is built, hence before SetUp uses it in buildMainWindow. Assigning
    // it later does not change the window; setBox does that.
    Value box = Value::row({-2, 4, -1, 3});
};

} // namespace analysis_test
