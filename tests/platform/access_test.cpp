/*
 * Exercises the helpers that let windows reach each other's controls by tag, remember accepted
 * entries, undo a failed callback and call functions by name. Each test starts with two figures, a
 * main window and a second one, whose hidden text controls share a tag but hold different text, so
 * reaching the wrong window shows up as the wrong string. The figures, the function table and the
 * main window tag are state shared between tests, so the fixture rebuilds or restores them around
 * each one. Most checks change something through a gui helper, then read it back from the graphics
 * layer.
 */
#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/registry.hpp"

#include "../support/print_value.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;
using platform::Results;
using platform::Value;

class WindowAccess : public ::testing::Test {
protected:
    void SetUp() override {
        g::resetAll();
        // The table is copied before a test adds entries, so TearDown can put the copy back.
        savedTable = platform::functions();
        main = g::figure({Value("Tag"), Value("tovra"), Value("Name"), Value("Main")});
        mainHolder = holder(main, "edit_feed", "main copy");
        // Another window carrying the same tag must never be reached.
        other = g::figure({Value("Tag"), Value("array")});
        otherHolder = holder(other, "edit_feed", "other copy");
    }
    void TearDown() override {
        // SetUp never sets this tag and counts on it being "tovra", so a test that changes it
        // would otherwise break the ones that run after it.
        gui::setMainWindowTag("tovra");
        // Some tests register lambdas that capture their own locals by reference. Restoring the
        // table drops those entries, which must not be called once the test body has returned.
        platform::functions() = savedTable;
        g::resetAll();
    }

    // Makes an invisible text control that serves as tagged storage, with its String as the stored
    // value.
    static g::Handle holder(g::Handle fig, const char* tag, const char* text) {
        return g::create("uicontrol", fig,
                         {Value("Style"), Value("text"), Value("Tag"), Value(tag), Value("Visible"), Value("off"),
                          Value("String"), Value(text)});
    }
    static g::Handle edit(g::Handle fig, const char* tag, const char* text) {
        return g::create("uicontrol", fig, {Value("Style"), Value("edit"), Value("Tag"), Value(tag), Value("String"), Value(text)});
    }

    platform::FunctionTable savedTable;
    g::Handle main = 0, other = 0, mainHolder = 0, otherHolder = 0;
};

TEST_F(WindowAccess, HoldersAreReadAndWrittenInsideTheMainWindowOnly) {
    EXPECT_EQ(gui::mainWindow(), main);
    EXPECT_EQ(gui::mainGet("edit_feed", "String"), Value("main copy"));

    gui::mainSet("edit_feed", "String", Value("changed"));
    EXPECT_EQ(g::get(mainHolder, "String"), Value("changed"));
    EXPECT_EQ(g::get(otherHolder, "String"), Value("other copy"));

    // The main window's own tag names the figure itself.
    EXPECT_EQ(gui::mainObjects("tovra"), Value(main));
    EXPECT_EQ(gui::mainGet("tovra", "Name"), Value("Main"));
}

TEST_F(WindowAccess, AMissingHolderOrMainWindowReadsEmptyAndIgnoresWrites) {
    EXPECT_TRUE(gui::mainGet("no_such_tag", "String").isEmpty());
    EXPECT_NO_THROW(gui::mainSet("no_such_tag", "String", Value("x")));
    EXPECT_EQ(gui::mainObjects("no_such_tag").numel(), 0u);

    // The second window still has an "edit_feed" control, so a lookup that fell back to another
    // window would return "other copy" here instead of empty, and the write below would alter it.
    g::deleteObject(main);
    EXPECT_EQ(gui::mainWindow(), 0.0);
    EXPECT_TRUE(gui::mainGet("edit_feed", "String").isEmpty());
    gui::mainSet("edit_feed", "String", Value("x"));
    EXPECT_EQ(g::get(otherHolder, "String"), Value("other copy"));
}

TEST_F(WindowAccess, TheRegisteredTagChoosesTheMainWindow) {
    // Both figures stay open and only the tag changes, so the same call that read "main copy" must
    // now follow the new tag to the second window.
    gui::setMainWindowTag("array");
    EXPECT_EQ(gui::mainWindow(), other);
    EXPECT_EQ(gui::mainGet("edit_feed", "String"), Value("other copy"));
}

TEST_F(WindowAccess, ControlsAreFoundThroughTheHandlesTableAndAddedLaterAlike) {
    const g::Handle first = edit(other, "twice", "a");
    const g::Handle second = edit(other, "twice", "b");
    // The handles table is stored at this point, with both "twice" controls in existence. The
    // control created next is missing from it and also has its handle visibility off, yet must
    // still be found by tag.
    g::guidata(other, g::guihandles(other));
    const g::Handle later = edit(other, "later", "c");
    g::set(later, "HandleVisibility", Value("off"));

    // With a shared tag, objectsIn answers all matches as a column in creation order, while
    // controlIn answers just the first.
    EXPECT_EQ(gui::objectsIn(other, "twice"), Value::column({first, second}));
    EXPECT_EQ(gui::controlIn(other, "twice"), first);
    EXPECT_EQ(gui::controlIn(other, "later"), later);
    EXPECT_EQ(gui::controlIn(other, "edit_feed"), otherHolder);

    gui::setIn(other, "twice", "String", Value("both"));
    EXPECT_EQ(g::get(first, "String"), Value("both"));
    EXPECT_EQ(g::get(second, "String"), Value("both"));

    // A control deleted after opening is no longer answered from the table.
    g::deleteObject(second);
    // With one match left, the result equals a plain handle value rather than needing a column
    // comparison.
    EXPECT_EQ(gui::objectsIn(other, "twice"), Value(first));

    EXPECT_EQ(gui::controlIn(0, "twice"), 0.0);
    EXPECT_TRUE(gui::getIn(other, "none", "String").isEmpty());
}

TEST_F(WindowAccess, ARefusedEntryGoesBackToTheValueItLastAccepted) {
    const g::Handle field = edit(other, "field", "1.5");
    const g::Handle popup = g::create("uicontrol", other,
                                      {Value("Style"), Value("popupmenu"), Value("String"),
                                       Value::cellColumn({Value("a"), Value("b"), Value("c")}), Value("Value"), Value(2.0)});
    // Nothing recorded yet: restoring changes nothing.
    g::set(field, "String", Value("typed"));
    gui::restoreAccepted(field);
    EXPECT_EQ(g::get(field, "String"), Value("typed"));

    // setAccepted records the value it is given, here "2.5", which the field never displayed.
    // accept records what the control holds now, so the popup remembers 2.
    gui::setAccepted(field, Value("2.5"));
    gui::accept(popup);
    g::set(field, "String", Value("abc"));
    g::set(popup, "Value", Value(3.0));
    // The property put back depends on the control style: String for the edit field, Value for the
    // popup. So "abc" becomes "2.5" and choice 3 becomes 2.
    gui::restoreAccepted(field);
    gui::restoreAccepted(popup);
    EXPECT_EQ(g::get(field, "String"), Value("2.5"));
    EXPECT_EQ(g::get(popup, "Value"), Value(2.0));
}

TEST_F(WindowAccess, ASnapshotUndoesWhatAFailedCallbackChanged) {
    const g::Handle field = edit(other, "field", "1");
    const g::Handle menu = g::create("uimenu", other, {Value("Label"), Value("File")});
    const g::Handle gone = edit(other, "gone", "x");
    g::set(other, "UserData", Value(7.0));
    gui::setAccepted(field, Value("1"));

    // Windows keep their snapshot in an optional or return it: it must survive a move.
    gui::WindowSnapshot taken(other, {{"UserData"}, {"String", "Enable"}, {"Enable"}});
    const gui::WindowSnapshot before = std::move(taken);
    g::set(other, "UserData", Value(8.0));
    g::set(field, "String", Value("2"));
    g::set(field, "Enable", Value("off"));
    // This moves the accepted value from "1" to "2", so restoring the text alone would leave the
    // wrong value to fall back to.
    gui::accept(field);
    g::set(menu, "Enable", Value("off"));
    // The snapshot still covers this control, so restore has to cope with an object that no longer
    // exists.
    g::deleteObject(gone);
    const g::Handle added = edit(other, "added", "y");
    gui::accept(added);

    before.restore();
    EXPECT_EQ(g::get(other, "UserData"), Value(7.0));
    EXPECT_EQ(g::get(field, "String"), Value("1"));
    EXPECT_EQ(g::get(field, "Enable"), Value("on"));
    EXPECT_EQ(g::get(menu, "Enable"), Value("on"));
    // The accepted value went back with the text.
    g::set(field, "String", Value("3"));
    gui::restoreAccepted(field);
    EXPECT_EQ(g::get(field, "String"), Value("1"));
    // Objects the callback created are not the snapshot's to undo.
    EXPECT_EQ(g::get(added, "String"), Value("y"));
}

TEST_F(WindowAccess, AWorkingCopyReachesTheMainWindowOnlyAtCommit) {
    const g::Handle copyHolder = holder(other, "array_feeddata", "");
    // The first tag and property locate the copy in the working window, the second pair the
    // original in the main window.
    const gui::WorkingCopy copy{"array_feeddata", "UserData", "edit_feed", "UserData"};
    g::set(mainHolder, "UserData", Value::cellRow({Value(1.0)}));

    copy.take(other);
    EXPECT_EQ(g::get(copyHolder, "UserData"), Value::cellRow({Value(1.0)}));
    // After this write the two sides differ, 2 in the working window and 1 in the main one, until
    // commit copies the value across.
    copy.write(other, Value::cellRow({Value(2.0)}));
    EXPECT_EQ(g::get(mainHolder, "UserData"), Value::cellRow({Value(1.0)}));
    EXPECT_EQ(copy.read(other), Value::cellRow({Value(2.0)}));

    copy.commit(other);
    EXPECT_EQ(g::get(mainHolder, "UserData"), Value::cellRow({Value(2.0)}));
}

TEST_F(WindowAccess, CallsByNameRunOnlyFunctionsThatHaveABody) {
    std::vector<Args> ran;
    platform::functions().add({"present", 1, 1, [&ran](int, const Args& a) {
                                   ran.push_back(a);
                                   return Results{Value(2.0)};
                               }});
    platform::functions().add({"declared_only", 0, 0, nullptr});

    EXPECT_TRUE(gui::isDefined("present"));
    EXPECT_FALSE(gui::isDefined("declared_only"));
    EXPECT_FALSE(gui::isDefined("absent"));

    EXPECT_EQ(gui::callByName("present", 1, {Value(1.0)}), Results{Value(2.0)});
    EXPECT_TRUE(gui::callIfDefined("present", {Value(3.0)}));
    EXPECT_FALSE(gui::callIfDefined("declared_only"));
    EXPECT_FALSE(gui::callIfDefined("absent"));
    // Only the two calls to "present" count. The refused calls in between add nothing, so the
    // second entry holds the argument 3 from callIfDefined.
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[1], Args{Value(3.0)});

    // The table's count checks still apply.
    EXPECT_THROW(gui::callByName("present", 0, {Value(1.0), Value(2.0)}), platform::RuntimeError);
    try {
        gui::callRequired("absent", "The lobe window");
        // Without this, a call that returned normally would skip the catch block and the test
        // would pass.
        FAIL() << "a missing function ran";
    } catch (const platform::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "The lobe window is not available in this build.");
    }
}

TEST_F(WindowAccess, AMissingFunctionIsNamedBeforeAnythingRuns) {
    int runs = 0;
    platform::functions().add({"present", 0, 0, [&](int, const Args&) {
                                   ++runs;
                                   return Results{};
                               }});
    platform::functions().add({"declared_only", 0, 0, nullptr});
    // Runs the call and returns the error text, or a fixed phrase if nothing was thrown. Both
    // returns build a std::string because the deduced return type must be the same in each.
    auto message = [](auto call) {
        try {
            call();
        } catch (const platform::RuntimeError& e) {
            return std::string(e.what());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(message([] { gui::callByName("absent"); }), "The function 'absent' is not available in this build.");
    EXPECT_EQ(message([] { gui::callByName("declared_only"); }),
              "The function 'declared_only' is not available in this build.");
    EXPECT_NO_THROW(gui::requireDefined({"present"}));
    // Two of the three names are missing, and the message names the first in list order. "present"
    // comes before it but is only checked, not run, which is why the counter stays at zero.
    EXPECT_EQ(message([] { gui::requireDefined({"present", "absent", "declared_only"}); }),
              "The function 'absent' is not available in this build.");
    EXPECT_EQ(runs, 0);
}

} // namespace
