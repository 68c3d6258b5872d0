// The lobe-analysis window opened from its layout beside a stand-in main
// window that carries the record holders it reads.
#pragma once

#include "lobe_analysis/lobe_analysis.hpp"

#include "graphics/plot_all.hpp"
#include "graphics/records.hpp"

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include "../support/analysis_records.hpp"
#include "../support/main_window_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lobetest {

namespace g = platform::graphics;
namespace ev = platform::graphics::events;
namespace gui = platform::gui;
using platform::Value;
using Handle = g::Handle;

using testsupport::farRecord;

// A small table whose rows can be told apart: row k holds levels k and -k.
inline Value table(std::size_t n, double offset = 0) {
    // Filled column by column, the order fromColumnMajor reads: entry c n + k is row k of column
    // c. With n = 5 and offset 10, row 2 reads 12, 0.2, 8, -0.4.
    std::vector<double> t(4 * n);
    for (std::size_t k = 0; k < n; ++k) {
        t[k] = offset + double(k);
        t[n + k] = 0.1 * double(k);
        t[2 * n + k] = offset - double(k);
        t[3 * n + k] = -0.2 * double(k);
    }
    return Value::fromColumnMajor(n, 4, t);
}

// Text gives one entry and a cell array one per element in linear order. A value of another kind
// gives an empty list, so a comparison with expected texts fails without a throw here.
inline std::vector<std::string> texts(const Value& v) {
    std::vector<std::string> out;
    if (v.isChar()) out.push_back(v.str());
    if (v.isCell())
        for (std::size_t i = 1; i <= v.numel(); ++i) out.push_back(v.cell(i).str());
    return out;
}

// Opens the window by its registered name and drives it through its controls. The helpers keep no
// control handles but search by tag on each call, so they follow whichever window is open at that
// moment. Records pass through the UserData of the main window's controls.
class LobeWindowTest : public testsupport::MainWindowFixture {
public:
    // The order matters: the base fixture comes first, the functions are registered before open()
    // calls one by name, and the holders must exist before setMain can find them.
    void SetUp() override {
        MainWindowFixture::SetUp();
        platform::globals()["Save_project"] = Value(0.0);
        graphics::registerGraphicsFunctions();
        lobe_analysis::registerLobeAnalysisFunctions();
        main = g::figure({Value("Tag"), Value("tovra"), Value("Name"), Value("TOVRA"), Value("Visible"), Value("off")});
        // Bare controls are enough, because the tests use them as holders of UserData, Value and
        // String.
        for (const char* tag : {"pushanalysis", "hold_plot_data", "tag_text_analysis", "feeddata", "surfacedata"})
            g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Style"), Value("text")});
        g::create("uicontrol", main, {Value("Tag"), Value("get_analysis"), Value("Style"), Value("listbox")});
        setMain("tag_text_analysis", "Value", Value::zeros(1, 14));
        // An empty store goes with a list that shows just its heading, selected as entry 1. With
        // the heading on top, record r is list entry r + 1.
        setMain("hold_plot_data", "UserData", Value::cellArray(0, 0));
        setMain("get_analysis", "String", Value::cellColumn({Value(graphics::kRecordHeading)}));
        setMain("get_analysis", "Value", Value(1.0));
    }

    Handle open() { return platform::functions().call("lobe_analysis", 1, {}).at(0).scalar(); }
    // Gives 0 when no window is open, and the first match otherwise.
    Handle window() {
        const Value f = g::findobj("Tag", Value("lobe_analysis"));
        return f.isEmpty() ? 0 : f(1);
    }
    // Searches below the lobe window alone, so an equal tag in another window is not picked up. A
    // missing tag is recorded as a failure that names it, and the test goes on with handle 0.
    Handle own(const std::string& tag) {
        const Value h = g::findall({Value(window()), Value("Tag"), Value(tag)});
        EXPECT_FALSE(h.isEmpty()) << tag;
        return h.isEmpty() ? 0 : h(1);
    }
    Value get(const std::string& tag, const char* prop) { return g::get(own(tag), prop); }
    void set(const std::string& tag, const char* prop, const Value& v) { g::set(own(tag), prop, v); }
    std::string str(const std::string& tag, const char* prop = "String") { return get(tag, prop).str(); }
    double num(const std::string& tag, const char* prop = "Value") { return get(tag, prop).scalar(); }

    // Takes the first match unchecked, so the control must already have been created under the
    // main window.
    Handle mainHolder(const char* tag) { return g::findall({Value(main), Value("Tag"), Value(tag)})(1); }
    void setMain(const char* tag, const char* prop, const Value& v) { g::set(mainHolder(tag), prop, v); }
    Value getMain(const char* tag, const char* prop) { return g::get(mainHolder(tag), prop); }
    Value current() { return getMain("pushanalysis", "UserData"); }
    Value store() { return getMain("hold_plot_data", "UserData"); }

    // The user's actions on the window's controls.
    bool press(const std::string& tag) { return ev::press(own(tag)); }
    bool type(const std::string& tag, const std::string& text) { return ev::type(own(tag), text); }
    bool choose(const std::string& tag, double entry) { return ev::choose(own(tag), entry); }
    bool slide(const std::string& tag, double v) { return ev::slide(own(tag), v); }

    // A store of far-field cut records; record r's table starts at 10 r.
    Value storeOf(const std::vector<std::string>& names) {
        // One row per record: name, number pair, far-field record. The range triple -90, 90, 5
        // matches the five table rows; record 2 has co-polar levels 20 to 24.
        Value s = Value::cellArray(names.size(), 3);
        for (std::size_t r = 1; r <= names.size(); ++r) {
            s.setCell(r, 1, Value(names[r - 1]));
            s.setCell(r, 2, Value::row({1, 1}));
            s.setCell(r, 3, farRecord(1, {0, 0, 1, -90, 90, 5}, table(5, 10.0 * double(r))));
        }
        return s;
    }
    // Writes the store and the list together, so that the entries shown agree with the records
    // held.
    void hold(const std::vector<std::string>& names) {
        const Value s = storeOf(names);
        setMain("hold_plot_data", "UserData", s);
        setMain("get_analysis", "String", graphics::recordList(s));
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        const Value s = store();
        for (std::size_t r = 1; r <= graphics::recordCount(s); ++r) out.push_back(s.cell(r, 1).str());
        return out;
    }
    // Takes its argument by value, so the caller's names stay as they were while the heading is
    // put in front.
    std::vector<std::string> listed(std::vector<std::string> recordNames) {
        recordNames.insert(recordNames.begin(), graphics::kRecordHeading);
        return recordNames;
    }
    std::vector<gui::ScriptedFrontend::Shown> errors() { return frontend->dialogs(gui::DialogInfo::Kind::Error); }
};

} // namespace lobetest
