/*
 * Tests the function table's count checks, the global variables, the exception report and a
 * program run from arguments to exit status. The table tests each build their own table, so their
 * entries stay apart. The program test registers its main function in the table that
 * platform::functions() shares across the process, which is where runProgram finds it.
 */
#include "platform/error.hpp"
#include "platform/program.hpp"
#include "platform/registry.hpp"

#include <gtest/gtest.h>

#include <sstream>

using platform::FunctionEntry;
using platform::FunctionTable;
using platform::Value;

namespace {

// One call against one declaration. A negative declared count stands for a variable list, so 12
// inputs given to -4 pass, while 4 given to 3 are refused. Giving fewer than declared, even 0 of
// 3, is no error.
struct CountCase {
    int nargin, nargout;    // declared
    int given, wanted;      // at the call
    const char* error;      // nullptr: the body runs
};

class CountChecks : public ::testing::TestWithParam<CountCase> {};

} // namespace

TEST_P(CountChecks, OutputCheckFirstThenInputs) {
    const CountCase c = GetParam();
    FunctionTable table;
    bool ran = false;
    // The 120 and 1 that close the entry are the line and column that the expected messages quote.
    table.add({"tovra/checkboxPO_Callback", c.nargin, c.nargout,
               [&](int nargout, const platform::Args&) {
                   ran = true;
                   // Gives as many empty results as asked for, since a call that gets too few
                   // raises. The max keeps a negative count from turning into a huge size.
                   return platform::Results(static_cast<std::size_t>(std::max(nargout, 0)), Value());
               },
               120, 1});
    platform::Args args(static_cast<std::size_t>(c.given), Value(1.0));
    if (c.error) {
        try {
            table.call("tovra/checkboxPO_Callback", c.wanted, args);
            FAIL() << "no error";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        // A refused call must stop before the body, not after it has acted.
        EXPECT_FALSE(ran);
    } else {
        EXPECT_NO_THROW(table.call("tovra/checkboxPO_Callback", c.wanted, args));
        EXPECT_TRUE(ran);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CountChecks,
    ::testing::Values(
        CountCase{3, 0, 4, 0,
                  "Run-time Error: File: tovra/checkboxPO_Callback Line: 120 Column: 1 The function "
                  "\"tovra/checkboxPO_Callback\" was called with more than the declared number of inputs (3)."},
        CountCase{3, 0, 3, 0, nullptr},
        CountCase{3, 0, 0, 0, nullptr},
        CountCase{3, 0, 2, 1,
                  "Run-time Error: File: tovra/checkboxPO_Callback Line: 120 Column: 1 The function "
                  "\"tovra/checkboxPO_Callback\" was called with more than the declared number of outputs (0)."},
        // Both exceeded: the output check wins.
        CountCase{3, 0, 5, 1,
                  "Run-time Error: File: tovra/checkboxPO_Callback Line: 120 Column: 1 The function "
                  "\"tovra/checkboxPO_Callback\" was called with more than the declared number of outputs (0)."},
        // Variable lists are never checked.
        CountCase{-1, -1, 9, 3, nullptr},
        CountCase{-4, -1, 12, 2, nullptr},
        CountCase{-2, 1, 7, 1, nullptr}));

TEST(FunctionTable, UnknownNamesAndUnassignedResultsRaise) {
    FunctionTable table;
    EXPECT_THROW(table.call("nothing", 0, {}), platform::RuntimeError);
    // Two outputs are declared but the body gives one: asking for 1 works, and asking for 2 passes
    // the count check yet raises because the second was never assigned.
    table.add({"f", 0, 2, [](int, const platform::Args&) { return platform::Results{Value(1.0)}; }});
    EXPECT_NO_THROW(table.call("f", 1, {}));
    EXPECT_THROW(table.call("f", 2, {}), platform::RuntimeError);
}

TEST(Globals, SeventeenStartEmptyAndUnknownNamesRaise) {
    platform::Globals g;
    EXPECT_EQ(platform::Globals::names().size(), 17u);
    for (const auto& n : platform::Globals::names()) {
        EXPECT_EQ(g[n], Value()) << n;
        // A comparison of an empty global with 1 in a condition is false.
        EXPECT_FALSE(g[n].isTrue()) << n;
    }
    g["Save_project"] = Value(-1.0);
    EXPECT_EQ(g["Save_project"], Value(-1.0));
    // Names are case-sensitive, and a misspelt one raises instead of making a new global.
    EXPECT_THROW(g["save_project"], platform::RuntimeError);
    g.reset();
    EXPECT_EQ(g["Save_project"], Value());
}

TEST(ExceptionReport, Format) {
    std::ostringstream out;
    platform::printExceptionReport(out, platform::RuntimeError("boom", "/a/b/tovra.cpp", 42));
    EXPECT_EQ(out.str(), "RuntimeError\nException!  File: tovra.cpp, Line: 42\n    boom\n");
    std::ostringstream bare;
    platform::printExceptionReport(bare, platform::RuntimeError("no file"));
    EXPECT_EQ(bare.str(), "RuntimeError\nException!  File: No File Info., Line: 0\n    no file\n");
}

TEST(Program, ArgumentsStatusAndEventLoop) {
    std::vector<std::string> seen;
    bool loopRan = false;
    platform::ProgramHooks hooks{[&] { loopRan = true; }};
    platform::functions().add({"tovra", -1, -1, [&](int, const platform::Args& args) {
                                   seen.clear();
                                   for (const auto& a : args) seen.push_back(a.str());
                                   // The main function's result does not become the exit status:
                                   // 3.7 still ends in 0.
                                   return platform::Results{Value(3.7)};
                               }});
    // The program's own name is not passed on, and an argument with a space stays whole.
    const char* argv[] = {"tovra", "one", "two words"};
    std::ostringstream report;
    EXPECT_EQ(platform::runProgram(3, argv, hooks, report), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two words"}));
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(report.str(), "");

    const char* none[] = {"tovra"};
    EXPECT_EQ(platform::runProgram(1, none, hooks, report), 0);
    // The earlier run left two strings here, so an empty list also proves that the main function
    // ran again.
    EXPECT_TRUE(seen.empty());

    // An error in the main call: the report, the event loop still runs, status 1.
    loopRan = false;
    // Registering the name again takes the place of the first entry, whose body refers to this
    // test's locals.
    platform::functions().add({"tovra", -1, -1, [](int, const platform::Args&) -> platform::Results {
                                   TOVRA_RAISE("opening failed");
                               }});
    EXPECT_EQ(platform::runProgram(1, none, hooks, report), 1);
    EXPECT_TRUE(loopRan);
    // Only the start of the line is compared, as the rest depends on where the raise stands in
    // this source.
    EXPECT_NE(report.str().find("Exception!  File: "), std::string::npos);
    EXPECT_NE(report.str().find("\n    opening failed\n"), std::string::npos);
}
