/*
 * Runs the far-field and near-field drivers against a map that stands in for the open windows. A
 * driver reads its inputs through one access object, computes, and writes its results back through
 * the same object, while the map logs each access in order. The tests compare these logs with the
 * expected sequence and the stored results with a direct call of the core or with the typed
 * entries. They also check that a refused request leaves the windows as they were, and that calls
 * by name check their argument count before reading.
 */
#include "solver/field_drivers.hpp"

#include "solver/set_farfield_array.hpp"
#include "solver/set_nearfield_array.hpp"

#include "antenna_fixture.hpp"

#include "platform/error.hpp"
#include "platform/registry.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace solver_test;

// The open windows as the drivers see them: properties by tag, with every
// read and write logged.
struct FakeWindows {
    // Keyed by tag and property, so one control can hold several values, such as a String and a
    // UserData.
    std::map<std::pair<std::string, std::string>, Value> props;
    std::vector<std::string> reads, writes;
    // The two functions capture this object's address. It must therefore stay in place and outlive
    // the returned access, also when that is handed to a function table.
    solver::ControlAccess access() {
        solver::ControlAccess ui;
        ui.get = [this](const std::string& tag, const std::string& p) {
            reads.push_back(tag + "." + p);
            auto it = props.find({tag, p});
            // An absent property reads as an empty Value and the read is still logged, which is
            // how a window that is not open looks to a driver.
            return it == props.end() ? Value() : it->second;
        };
        ui.set = [this](const std::string& tag, const std::string& p, const Value& v) {
            writes.push_back(tag + "." + p);
            // The write is kept as well as logged, so a later read sees the new value.
            props[{tag, p}] = v;
        };
        return ui;
    }
    // For the tests' own use: it bypasses the logs, and it creates the property when it is absent.
    Value& at(const std::string& tag, const std::string& p) { return props[{tag, p}]; }
};

FakeWindows farWindow(const Antenna& a) {
    FakeWindows w;
    w.at("farcuts", "Value") = Value(1.0);
    const char* texts[] = {"0", "30", "1", "-40", "40", "9"};
    const char* tags[] = {"faru1", "faru2", "farnu", "farv1", "farv2", "farnv"};
    // Ranges are stored as text, as in an edit field, so the driver has to turn them into numbers.
    for (int i = 0; i < 6; ++i) w.at(tags[i], "String") = Value(texts[i]);
    w.at("pushanalysis", "UserData") = a.analysis;
    w.at("surfacedata", "UserData") = a.surfacedata;
    w.at("feeddata", "UserData") = a.feeddata;
    w.at("checkspillover", "Value") = Value(1.0);
    w.at("checkblockage", "Value") = Value(0.0);
    w.at("edit_feed", "UserData") = Value::cellRow({Value(4.0), Value(2.0), Value(1.0)});
    w.at("checkboxPTD", "Value") = Value(1.0);
    // A marker that shows whether the driver replaced the gain text.
    w.at("gaindbi", "String") = Value("old");
    return w;
}

// Differs from the far-field set in having a third range, blockage on, spillover off and no
// checkboxPTD entry, which the near-field driver does not read.
FakeWindows nearWindow(const Antenna& a) {
    FakeWindows w;
    w.at("nearcuts", "Value") = Value(4.0);
    const char* texts[] = {"-0.5", "0.5", "3", "-0.4", "0.4", "2", "0", "0.8", "1"};
    const char* tags[] = {"nearu1", "nearu2", "nearnu", "nearv1", "nearv2", "nearnv", "nearw1", "nearw2", "nearnw"};
    for (int i = 0; i < 9; ++i) w.at(tags[i], "String") = Value(texts[i]);
    w.at("pushanalysis", "UserData") = a.analysis;
    w.at("surfacedata", "UserData") = a.surfacedata;
    w.at("feeddata", "UserData") = a.feeddata;
    w.at("checkspillover", "Value") = Value(0.0);
    w.at("checkblockage", "Value") = Value(1.0);
    w.at("edit_feed", "UserData") = Value::cellRow({Value(4.0)});
    w.at("gaindbi", "String") = Value("old");
    return w;
}

TEST(FieldDriverWindows, FarFieldReadsTheWindowsInOrderAndWritesTwice) {
    const Antenna a(2, 2);
    FakeWindows w = farWindow(a);
    solver::set_farfield_array(w.access());
    EXPECT_EQ(w.reads, (std::vector<std::string>{"farcuts.Value", "faru1.String", "faru2.String", "farnu.String",
                                                 "farv1.String", "farv2.String", "farnv.String", "pushanalysis.UserData",
                                                 "surfacedata.UserData", "feeddata.UserData", "checkspillover.Value",
                                                 "checkblockage.Value", "edit_feed.UserData", "checkboxPTD.Value"}));
    // The order counts too: the gain text goes out before the analysis record.
    EXPECT_EQ(w.writes, (std::vector<std::string>{"gaindbi.String", "pushanalysis.UserData"}));

    solver::FarFieldInput in;
    in.cut = 1;
    in.ranges = {0, 30, 1, -40, 40, 9};
    // Taken from the antenna and not from w, whose analysis record the driver has already replaced
    // with its result.
    in.analysis = a.analysis;
    in.surfacedata = a.surfacedata;
    in.feeddata = a.feeddata;
    in.spillover = true;
    // The first cell of edit_feed's UserData; the 2 and the 1 after it do not enter this input.
    in.feedKind = 4;
    in.ptd = true;
    const solver::FarFieldOutput out = solver::set_farfield_array_core(in);
    EXPECT_TRUE(w.at("pushanalysis", "UserData") == out.analysis);
    EXPECT_EQ(w.at("gaindbi", "String"), Value(out.gaindbiText));
}

TEST(FieldDriverWindows, NearFieldWritesOnlyTheAnalysisRecord) {
    const Antenna a(2, 1);
    FakeWindows w = nearWindow(a);
    solver::set_nearfield_array(w.access());
    EXPECT_EQ(w.reads, (std::vector<std::string>{"nearcuts.Value", "nearu1.String", "nearu2.String", "nearnu.String",
                                                 "nearv1.String", "nearv2.String", "nearnv.String", "nearw1.String",
                                                 "nearw2.String", "nearnw.String", "surfacedata.UserData",
                                                 "feeddata.UserData", "pushanalysis.UserData", "checkspillover.Value",
                                                 "checkblockage.Value", "edit_feed.UserData"}));
    EXPECT_EQ(w.writes, (std::vector<std::string>{"pushanalysis.UserData"}));
    // The near-field driver has no gain to report, so the marker must survive.
    EXPECT_EQ(w.at("gaindbi", "String"), Value("old"));
    const Value& rec = w.at("pushanalysis", "UserData");
    // The 4 is the value of nearcuts; the next slot holds the nine typed entries as numbers, in
    // reading order.
    EXPECT_EQ(rec.cell(3), Value::row({2, 4}));
    EXPECT_EQ(rec.cell(4), Value::row({-0.5, 0.5, 3, -0.4, 0.4, 2, 0, 0.8, 1}));
}

TEST(FieldDriverWindows, RefusedRequestsWriteNothing) {
    const Antenna a(2, 2);
    // Each case spoils one property of an otherwise valid window and names the driver to run.
    struct Case {
        const char* name;
        bool far;
        std::string tag, property;
        Value value;
    };
    const Case cases[] = {
        {"a word for a count", true, "farnv", "String", Value("many")},
        {"two numbers", true, "faru2", "String", Value("1 2")},
        {"a complex number", true, "farv2", "String", Value("1+2i")},
        {"an empty entry", false, "nearnv", "String", Value::emptyText()},
        {"no far-field window", true, "farcuts", "Value", Value()},
        {"a count of 0", false, "nearnu", "String", Value("0")},
        {"blockage on a single reflector", true, "surfacedata", "UserData",
         [&] {
             // Works on a copy, so the antenna shared by the other cases keeps its own slot 2.
             Value rec = a.surfacedata;
             rec.setCell(2, Value(1.0));
             return rec;
         }()},
    };
    for (const Case& c : cases) {
        FakeWindows w = c.far ? farWindow(a) : nearWindow(a);
        // The far-field window starts with blockage off, and a single reflector is refused here
        // because blockage is asked for, so the box has to be ticked for this case.
        if (c.tag == "surfacedata") w.at("checkblockage", "Value") = Value(1.0);
        w.at(c.tag, c.property) = c.value;
        const solver::ControlAccess ui = w.access();
        EXPECT_THROW(c.far ? solver::set_farfield_array(ui) : solver::set_nearfield_array(ui), platform::RuntimeError)
            << c.name;
        // Reads may have happened by now, but an error must come before the first write; otherwise
        // the gain text could change while the analysis record stayed old.
        EXPECT_TRUE(w.writes.empty()) << c.name;
        EXPECT_TRUE(w.at("pushanalysis", "UserData") == a.analysis) << c.name;
    }
}

TEST(FieldDriverWindows, CalledByNameWithNoArgumentsOnly) {
    const Antenna a(2, 2);
    FakeWindows w = farWindow(a);
    platform::FunctionTable table;
    solver::registerFieldDrivers(w.access(), table);
    try {
        // One argument is already too many. The far driver gets a number and the near driver a
        // text, and both give the same kind of message.
        table.call("set_farfield_array", 0, {Value(1.0)});
        ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Run-time Error: File: set_farfield_array Line: 2 Column: 1 The function "
                               "\"set_farfield_array\" was called with more than the declared number of inputs (0).");
    }
    try {
        table.call("set_nearfield_array", 0, {Value("x")});
        ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Run-time Error: File: set_nearfield_array Line: 2 Column: 1 The function "
                               "\"set_nearfield_array\" was called with more than the declared number of inputs (0).");
    }
    // Both refused calls left the windows unread, so the count is checked before the driver
    // starts.
    EXPECT_TRUE(w.reads.empty());
    // The driver returns no values; its results reach the caller through the windows.
    EXPECT_TRUE(table.call("set_farfield_array", 0, {}).empty());
    EXPECT_EQ(w.writes, (std::vector<std::string>{"gaindbi.String", "pushanalysis.UserData"}));
}

} // namespace
