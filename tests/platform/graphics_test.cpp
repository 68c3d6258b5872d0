/*
 * Drives the graphics object tree through its free functions: creating, reading, setting, finding
 * and deleting objects, running callbacks and feeding in simulated user input. The tree, the
 * function table and the installed hooks are global, so the Graphics fixture resets the tree
 * around each test and drops two of the hooks afterwards. Callbacks are texts that name functions
 * a test has registered. Running one looks the name up in the table, and the registered body
 * records what it saw for the expectations that follow.
 */
#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include "../support/print_value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace g = platform::graphics;
using platform::Value;

namespace {

// Bodies added by record() capture the fixture, so a test must register the names it calls itself,
// even when an earlier test used the same ones.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override { g::resetAll(); }
    // Handlers and resolvers installed by tests capture their locals by reference, so they must be
    // dropped before the next test. The point mapper and hit tester are not covered here; a test
    // that sets them clears them itself.
    void TearDown() override {
        g::resetAll();
        g::setCallbackErrorHandler(nullptr);
        g::setAutoResolver(nullptr);
    }

    // Registers a public function that records its calls.
    void record(const std::string& name, int nargin = platform::kVarargs) {
        // The default nargin accepts any number of arguments, while a fixed one brings the table's
        // count check into play. The body returns nothing and declares no outputs.
        platform::functions().add(platform::FunctionEntry{
            name, nargin, 0,
            [this, name](int, const platform::Args& args) {
                calls.push_back({name, args});
                return platform::Results{};
            }});
    }

    // One recorded call, with its own copy of the arguments so that they can be read after the
    // callback has returned.
    struct Call {
        std::string name;
        platform::Args args;
    };
    // Calls of all recorded functions in the order they ran, so a test can check the sequence
    // across different names.
    std::vector<Call> calls;
};

// Builds the column of handles that the list forms of get and set take.
Value handles(std::initializer_list<double> hs) { return Value::column(std::vector<double>(hs)); }

// Figures take whole numbers from 1 upwards, and other objects take fractional ones, so a handle's
// value alone shows whether it can be a figure.
TEST_F(Graphics, HandlesAreNumberedAsThePlatformNumbersThem) {
    const auto f1 = g::figure();
    const auto f2 = g::figure();
    EXPECT_EQ(f1, 1.0);
    EXPECT_EQ(f2, 2.0);
    // Asking for a number that is free creates the figure under it and leaves 3 and 4 unused.
    EXPECT_EQ(g::figure(5.0), 5.0);
    g::deleteObject(f1);
    EXPECT_EQ(g::figure(), 1.0) << "the lowest free number is reused";
    const auto b = g::create("uicontrol", f2);
    EXPECT_NE(b, std::floor(b)) << "other objects never look like figure numbers";
    EXPECT_EQ(g::type(g::kRoot), "root");
    EXPECT_EQ(g::type(b), "uicontrol");
    // The root ends every chain of parents, so its Parent is empty instead of raising.
    EXPECT_TRUE(g::get(g::kRoot, "Parent").isEmpty());
    EXPECT_EQ(g::get(b, "Parent").scalar(), f2);
}

// Property names match in any case, and enumerated values are stored in lower case however they
// were written, so code may compare what it reads with plain lower-case text.
TEST_F(Graphics, NamesAndEnumeratedValuesIgnoreCase) {
    const auto f = g::figure();
    const auto b = g::create("uicontrol", f, {"style", "checkbox", "TAG", "c1"});
    EXPECT_EQ(g::get(b, "Style").str(), "checkbox");
    EXPECT_EQ(g::get(b, "tag").str(), "c1");
    struct Case {
        const char* prop;
        const char* written;
        // Empty when the loop should just check that the write is accepted; those two properties
        // are looked at after it.
        const char* stored;
    };
    const Case cases[] = {
        {"Enable", "On", "on"},        {"enable", "OFF", "off"},          {"ENABLE", "Inactive", "inactive"},
        {"Visible", "Off", "off"},     {"visible", "ON", "on"},           {"Foregroundcolor", "red", ""},
        {"ButtondownFcn", "x", ""},
    };
    for (const auto& c : cases) {
        g::set(b, c.prop, Value(c.written));
        if (*c.stored) {
            EXPECT_EQ(g::get(b, c.prop).str(), c.stored) << c.prop << "=" << c.written;
        }
    }
    // A colour name is turned into its RGB row when it is set, so reading gives numbers and not
    // "red".
    EXPECT_TRUE(platform::isequal(g::get(b, "ForegroundColor"), Value::row({1, 0, 0})));
    // Gives the canonical spelling of a property whatever case was asked for.
    EXPECT_EQ(g::propertyName(b, "buttondownfcn"), "ButtonDownFcn");
}

// Covers the kinds of refusal: a word outside an enumeration, an unknown name, too few elements, a
// colour component above 1, the read-only Type, a number as Tag, a dead handle, falling limits,
// and a wrong parent or type.
TEST_F(Graphics, BadNamesAndValuesRaise) {
    const auto f = g::figure();
    const auto b = g::create("uicontrol", f);
    EXPECT_THROW(g::set(b, "Enable", Value("maybe")), platform::RuntimeError);
    EXPECT_THROW(g::set(b, "NoSuchThing", Value(1.0)), platform::RuntimeError);
    EXPECT_THROW(g::get(b, "NoSuchThing"), platform::RuntimeError);
    EXPECT_THROW(g::set(b, "Position", Value::row({1, 2, 3})), platform::RuntimeError);
    EXPECT_THROW(g::set(b, "BackgroundColor", Value::row({2, 0, 0})), platform::RuntimeError);
    EXPECT_THROW(g::set(b, "Type", Value("figure")), platform::RuntimeError);
    EXPECT_THROW(g::set(b, "Tag", Value(3.0)), platform::RuntimeError);
    // No object has this handle, so reading raises instead of returning an empty value.
    EXPECT_THROW(g::get(1234.5, "Tag"), platform::RuntimeError);
    const auto a = g::create("axes", f);
    // Limits must rise; [2 1] has its lower end above its upper one.
    EXPECT_THROW(g::set(a, "XLim", Value::row({2, 1})), platform::RuntimeError);
    EXPECT_THROW(g::create("line", f), platform::RuntimeError) << "lines live in axes";
    EXPECT_THROW(g::create("nosuchtype", f), platform::RuntimeError);
    // A failed creation leaves nothing behind.
    const auto before = g::allchild(f).size();
    // The bad Style raises during creation, and the child count has to stay as it was, so no
    // half-made control remains in the figure.
    EXPECT_THROW(g::create("uicontrol", f, {"Style", "blob"}), platform::RuntimeError);
    EXPECT_EQ(g::allchild(f).size(), before);
}

// An object list behaves differently by length: none gives an empty result, one gives the plain
// value, and several give a cell.
TEST_F(Graphics, GetAndSetOverHandleLists) {
    const auto f = g::figure();
    const auto a = g::create("uicontrol", f, {"Tag", "x", "Value", 1.0});
    const auto b = g::create("uicontrol", f, {"Tag", "x", "Value", 2.0});
    // Setting on no handles is a quiet no-op and reading gives an empty value, so the result of a
    // search without hits can be passed on unchecked.
    EXPECT_NO_THROW(g::set(Value::zeros(0, 1), "Value", Value(3.0)));
    EXPECT_TRUE(g::get(Value::zeros(0, 1), "Value").isEmpty());
    // Several handles give a cell column with one row per handle, in the order of the list. cell()
    // counts from 1, so cell(2) belongs to b.
    const Value both = g::get(handles({a, b}), "Value");
    ASSERT_TRUE(both.isCell());
    EXPECT_EQ(both.rows(), 2u);
    EXPECT_EQ(both.cell(2).scalar(), 2.0);
    // One call may carry several name and value pairs, and they reach every handle in the list.
    g::set(handles({a, b}), "Enable", Value("off"), "Visible", Value("OFF"));
    EXPECT_EQ(g::get(b, "Enable").str(), "off");
    EXPECT_EQ(g::get(a, "Visible").str(), "off");
    // A list of one returns the bare value, so callers can use scalar() without unpacking a cell.
    EXPECT_EQ(g::get(Value(a), "Value").scalar(), 1.0);
}

// The model stores values as written and does not fit them to the control, because code also uses
// controls as places to keep data.
TEST_F(Graphics, ControlValuesKeepWhatCodeWrites) {
    const auto f = g::figure();
    const auto pop = g::create("uicontrol", f, {"Style", "popupmenu"});
    // Written as a row of five entries; the shape changes on reading, as the next checks show.
    g::set(pop, "String", Value::cellRow({Value("a"), Value("b"), Value("c"), Value("d"), Value("e")}));
    const Value list = g::get(pop, "String");
    ASSERT_TRUE(list.isCell());
    EXPECT_EQ(list.rows(), 5u) << "a list reads back as a column";
    EXPECT_EQ(list.cols(), 1u);
    g::set(pop, "Value", Value(7.0));
    EXPECT_EQ(g::get(pop, "Value").scalar(), 7.0) << "an index beyond the list is kept";
    // A single text stays a text and is not wrapped in a cell.
    g::set(pop, "String", Value("one text"));
    EXPECT_EQ(g::get(pop, "String").str(), "one text");

    // The value 50 lies well outside the range 10 to 20 and still reads back as 50.
    const auto sl = g::create("uicontrol", f, {"Style", "slider", "Min", 10.0, "Max", 20.0, "Value", 50.0});
    EXPECT_EQ(g::get(sl, "Value").scalar(), 50.0) << "sliders are not clamped";

    const auto holder = g::create("uicontrol", f, {"Style", "text", "Visible", "off"});
    // A hidden text control serves as storage here: all fourteen elements must come back in the
    // same shape, although such a control shows no value.
    const Value flags = Value::row({1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    g::set(holder, "Value", flags);
    EXPECT_EQ(g::get(holder, "Value"), flags);
    // UserData takes nested cells and returns them equal at every level.
    const Value record = Value::cellRow({Value(1.0), Value("x"), Value::cellRow({Value(2.0)})});
    g::set(holder, "UserData", record);
    EXPECT_EQ(g::get(holder, "UserData"), record);
    // String is text, so a number written to it is formatted and 3.5 reads back as "3.5".
    g::set(holder, "String", Value(3.5));
    EXPECT_EQ(g::get(holder, "String").str(), "3.5");
}

// Searches start at the root unless handles come first, and the name and value pairs then narrow
// the result. A search without hits gives an empty list and does not raise.
TEST_F(Graphics, FindobjByTagAcrossFiguresAndByOtherProperties) {
    const auto f1 = g::figure({"Tag", "one"});
    const auto f2 = g::figure({"Tag", "two"});
    const auto t1 = g::create("uicontrol", f1, {"Tag", "text21", "Style", "text"});
    const auto t2 = g::create("uicontrol", f2, {"Tag", "text21", "Style", "text"});
    const auto mark = g::create("uicontrol", f2, {"Tag", "m", "UserData", "B_H_cop"});
    const Value both = g::findobj("Tag", Value("text21"));
    ASSERT_EQ(both.numel(), 2u);
    // The order of hits from two figures is left open, so either one passes.
    EXPECT_TRUE((both(1) == t1 && both(2) == t2) || (both(1) == t2 && both(2) == t1));
    EXPECT_EQ(g::findobj("Tag", Value("nothing")).numel(), 0u);
    // Any property can be searched, including UserData that holds text.
    EXPECT_EQ(g::findobj({Value("UserData"), Value("B_H_cop")})(1), mark);
    EXPECT_EQ(g::findobj({Value(f1), Value("Tag"), Value("text21")}).numel(), 1u) << "search below one figure";
    EXPECT_EQ(g::findobj({Value("type"), Value("FIGURE")}).numel(), 2u) << "type compares without case";

    // Hidden handles are found only through allchild.
    const auto ax = g::create("axes", f1, {"Tag", "Plot", "HandleVisibility", "off"});
    EXPECT_EQ(g::findobj("Tag", Value("Plot")).numel(), 0u);
    // Handles passed in explicitly are tested even when they are hidden. allchild lists f1's
    // hidden axes along with its text control, and the type filter leaves the axes.
    const Value flat = g::findobj({g::allchild(Value(f1)), Value("flat"), Value("type"), Value("axes")});
    ASSERT_EQ(flat.numel(), 1u);
    EXPECT_EQ(flat(1), ax);
    // findall disregards HandleVisibility, so it reaches the axes that findobj missed above.
    EXPECT_EQ(g::findall({Value("Tag"), Value("Plot")}).numel(), 1u);

    // Menus below menus, then by label.
    const auto m = g::create("uimenu", f2, {"Label", "View"});
    const auto sub = g::create("uimenu", m, {"Label", "Grid", "Checked", "on"});
    const Value menus = g::findobj({Value(f2), Value("Type"), Value("uimenu")});
    EXPECT_EQ(menus.numel(), 2u);
    EXPECT_EQ(g::findobj({menus, Value("flat"), Value("label"), Value("Grid")})(1), sub);
    EXPECT_EQ(g::findobj({Value(f2), Value("Checked"), Value("ON")})(1), sub);
    // The five are the three uicontrols and the two menus, which all default to black. "k" is
    // compared as [0 0 0], not as text.
    EXPECT_EQ(g::findobj({Value("ForegroundColor"), Value("k")}).numel(), 5u) << "colour names match RGB";
}

// HandleVisibility "callback" hides an object from searches except while a callback is running.
TEST_F(Graphics, CallbackVisibleHandlesAreFoundOnlyDuringCallbacks) {
    const auto f = g::figure({"Tag", "win", "HandleVisibility", "callback"});
    EXPECT_TRUE(g::findobj("Tag", Value("win")).isEmpty());
    // Hiding a figure from searches does not stop it from being the current one.
    EXPECT_EQ(g::get(g::kRoot, "CurrentFigure").scalar(), f);
    double found = 0;
    platform::functions().add(platform::FunctionEntry{"look", 0, 0, [&](int, const platform::Args&) {
                                                          const Value hit = g::findobj("Tag", Value("win"));
                                                          // A miss is recorded as -1, which tells a callback
                                                          // that ran and found nothing from one that did not
                                                          // run, since found starts at 0.
                                                          found = hit.isEmpty() ? -1 : hit(1);
                                                          return platform::Results{};
                                                      }});
    const auto b = g::create("uicontrol", f, {"Callback", "look"});
    g::runCallback(b, "Callback");
    EXPECT_EQ(found, f);
    // With this root switch on, the figure is found outside callbacks as well.
    g::set(g::kRoot, "ShowHiddenHandles", Value("on"));
    EXPECT_EQ(g::findobj("Tag", Value("win")).numel(), 1u);
}

// deleteObject removes a figure at once, while close runs CloseRequestFcn and leaves it to that
// callback whether the figure goes.
TEST_F(Graphics, DeleteSkipsTheCloseRequestAndCloseRunsIt) {
    record("on_close", 3);
    record("on_delete", 3);
    const auto f = g::figure({"CloseRequestFcn", "on_close(gcbo,[],1)"});
    g::deleteObject(f);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(g::isHandle(f));

    const auto f2 = g::figure({"CloseRequestFcn", "on_close(gcbo,[],2)", "DeleteFcn", "on_delete(gcbo,[],3)"});
    // on_close merely records the call, so the figure is still there afterwards and close reports
    // false. DeleteFcn has not run, which leaves a single call.
    EXPECT_FALSE(g::close(f2)) << "a close request that keeps the window";
    ASSERT_EQ(calls.size(), 1u);
    // During a close request gcbo is the figure itself.
    EXPECT_EQ(calls[0].args[0].scalar(), f2);
    EXPECT_TRUE(g::isHandle(f2));
    // closereq deletes the figure, and that triggers DeleteFcn. The second recorded call is
    // therefore on_delete, without another on_close.
    g::set(f2, "CloseRequestFcn", Value("closereq"));
    EXPECT_TRUE(g::close(f2));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "on_delete");
    EXPECT_FALSE(g::isHandle(f2));

    // close leaves non-figures alone; the children go with their figure.
    const auto f3 = g::figure();
    const auto m = g::create("uimenu", f3);
    const auto b = g::create("uicontrol", f3);
    EXPECT_FALSE(g::close(m));
    EXPECT_TRUE(g::isHandle(m));
    // 9999 is no handle, but it is passed over and the result is still true because f3 has closed.
    EXPECT_TRUE(g::close(Value::row({f3, 9999.0})));
    EXPECT_FALSE(g::isHandle(b));
    EXPECT_FALSE(g::isHandle(m));
    // Both handles died with f3. Deleting dead handles does nothing, so cleanup code need not test
    // them first.
    EXPECT_NO_THROW(g::deleteObjects(Value::row({b, m})));
}

// Asking with currentFigure has no side effect, but gcf and gca create what is missing. The rest
// follows how the current figure and axes move as objects are made, chosen and deleted.
TEST_F(Graphics, CurrentFigureAndAxes) {
    EXPECT_FALSE(g::currentFigure());
    const auto f = g::gcf();
    EXPECT_EQ(g::currentFigure().value(), f) << "gcf creates a figure when none exists";
    // The figure has no axes yet, so gca creates them and makes them its current ones.
    const auto a = g::gca();
    EXPECT_EQ(g::type(a), "axes");
    EXPECT_EQ(g::get(f, "CurrentAxes").scalar(), a);
    const auto f2 = g::figure();
    EXPECT_EQ(g::gcf(), f2);
    g::axes(a);
    EXPECT_EQ(g::gcf(), f) << "axes(h) makes its figure current";
    EXPECT_EQ(g::gca(), a);

    // A dialog never becomes current, not even when asked.
    const auto dlg = g::create("figure", g::kRoot, {"HandleVisibility", "off"}, true);
    EXPECT_EQ(g::gcf(), f);
    // An explicit request for the dialog is ignored, so code that draws into gcf cannot end up in
    // a dialog.
    g::makeCurrent(dlg);
    EXPECT_EQ(g::gcf(), f);

    g::deleteObject(f);
    EXPECT_EQ(g::currentFigure().value(), f2) << "the newest remaining figure takes over";
    const auto a2 = g::create("axes", f2);
    const auto a3 = g::create("axes", f2);
    // New axes become current in their figure, and when they are deleted the earlier ones take
    // over.
    EXPECT_EQ(g::get(f2, "CurrentAxes").scalar(), a3);
    g::deleteObject(a3);
    EXPECT_EQ(g::get(f2, "CurrentAxes").scalar(), a2);
    // Given a live figure, the call returns that same handle and makes no second one.
    EXPECT_EQ(g::figure(f2), f2);
}

// The figure current before a deleted one takes over, whatever the order in
// which they were made; set(0, 'CurrentFigure', h) counts as making h current.
TEST_F(Graphics, TheFigureCurrentLastTakesOverFromADeletedOne) {
    // The declarators run from left to right, so the figures are made in the order of their names
    // and fourth starts as the current one.
    const auto first = g::figure(), second = g::figure(), third = g::figure(), fourth = g::figure();
    g::makeCurrent(first);
    g::makeCurrent(third);
    // first was current just before third, so it takes over, although fourth is newer by creation.
    g::deleteObject(third);
    EXPECT_EQ(g::gcf(), first) << "not " << fourth << ", the newest";
    g::set(g::kRoot, "CurrentFigure", Value(second));
    // second became current through the root property and fourth after it. Deleting fourth
    // therefore returns to second, and deleting second returns to first.
    g::makeCurrent(fourth);
    g::deleteObject(fourth);
    EXPECT_EQ(g::gcf(), second);
    g::deleteObject(second);
    EXPECT_EQ(g::gcf(), first);
    g::deleteObject(first);
    // With the last figure gone there is no current one, and asking does not create any.
    EXPECT_FALSE(g::currentFigure());
}

// The title and the three labels are text objects below the axes with hidden handles, so code that
// loops over children sees just what was drawn.
TEST_F(Graphics, AxesHaveHiddenTitleAndLabels) {
    const auto f = g::figure();
    const auto a = g::create("axes", f);
    for (const char* p : {"Title", "XLabel", "YLabel", "ZLabel"}) {
        const auto t = g::get(a, p).scalar();
        EXPECT_EQ(g::type(t), "text");
        EXPECT_EQ(g::parentOf(t), a);
    }
    EXPECT_TRUE(g::children(a).empty());
    // allchild counts hidden objects too, which gives the title plus three labels.
    EXPECT_EQ(g::allchild(a).size(), 4u);
    // Of the five objects now below the axes, children returns the line alone.
    const auto l = g::create("line", a, {"XData", Value::row({1, 2, 3}), "YData", Value::row({3, 2, 1})});
    EXPECT_EQ(g::children(a).size(), 1u);
    EXPECT_EQ(g::children(a)[0], l);
}

// A property with a mode is computed on reading while the mode is "auto" and read as stored once
// code has set it.
TEST_F(Graphics, ModesTurnManualAndAutoValuesResolve) {
    const auto f = g::figure();
    const auto a = g::create("axes", f);
    EXPECT_EQ(g::get(a, "XLimMode").str(), "auto");
    int resolved = 0;
    // The resolver writes through storeComputed. A plain set would turn the mode to manual and
    // freeze the first computed limits.
    g::setAutoResolver([&](g::Handle h) {
        ++resolved;
        g::storeComputed(h, "XLim", Value::row({-5, 5}));
    });
    // This read is what runs the resolver. The earlier read of XLimMode happened before it was
    // installed.
    EXPECT_EQ(g::get(a, "XLim"), Value::row({-5, 5}));
    EXPECT_EQ(resolved, 1);
    EXPECT_EQ(g::get(a, "XLimMode").str(), "auto") << "a computed value leaves the mode alone";
    // Setting the limits switches their mode to manual, so the next read returns [0 2] and the
    // count of resolver runs stays at one.
    g::set(a, "XLim", Value::row({0, 2}));
    EXPECT_EQ(g::get(a, "XLimMode").str(), "manual");
    EXPECT_EQ(g::get(a, "XLim"), Value::row({0, 2}));
    EXPECT_EQ(resolved, 1) << "manual values are read as stored";
    g::set(a, "CameraViewAngle", Value(10.0));
    EXPECT_EQ(g::get(a, "CameraViewAngleMode").str(), "manual");
    // An elevation of 140 is neither folded back nor clamped to 90.
    g::set(a, "View", Value::row({30, 140}));
    EXPECT_EQ(g::get(a, "View"), Value::row({30, 140})) << "elevations beyond 90 are kept";
}

// A root property named "default", then the type, then the property supplies the starting value
// for new objects of that type. One is readable before any figure exists.
TEST_F(Graphics, RootDefaultsApplyToNewObjects) {
    EXPECT_EQ(g::get(g::kRoot, "defaultUicontrolBackgroundColor").numel(), 3u);
    g::set(g::kRoot, "defaultUicontrolBackgroundColor", Value::row({0.5, 0.5, 0.5}));
    const auto f = g::figure();
    const auto b = g::create("uicontrol", f);
    EXPECT_EQ(g::get(b, "BackgroundColor"), Value::row({0.5, 0.5, 0.5}));
    // Default names ignore case as well, so "Default..." reads what "default..." wrote.
    EXPECT_EQ(g::get(g::kRoot, "DefaultUicontrolBackgroundColor"), Value::row({0.5, 0.5, 0.5}));
    // A default is checked when it is written, so a bad colour raises here and not later, when a
    // control is created.
    EXPECT_THROW(g::set(g::kRoot, "defaultUicontrolBackgroundColor", Value("nocolour")), platform::RuntimeError);
}

// Changing Units keeps an object where it is and rewrites its Position in the new unit.
TEST_F(Graphics, PositionsConvertBetweenUnits) {
    const auto f = g::figure({"Units", "pixels", "Position", Value::row({100, 100, 800, 600})});
    // A figure is measured against the screen of 1280 by 1024 pixels, so a width of 800 becomes
    // 0.625 and a height of 600 becomes 0.5859375.
    g::set(f, "Units", Value("normalized"));
    const Value n = g::get(f, "Position");
    EXPECT_DOUBLE_EQ(n(3), 800.0 / 1280.0);
    EXPECT_DOUBLE_EQ(n(4), 600.0 / 1024.0);
    g::set(f, "Units", Value("pixels"));
    const Value back = g::get(f, "Position");
    // The trip to fractions and back may lose the last bits, hence the tolerance. Value elements
    // are counted from 1.
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_NEAR(back(i), Value::row({100, 100, 800, 600})(i), 1e-9);

    const auto b = g::create("uicontrol", f, {"Units", "normalized", "Position", Value::row({0.5, 0.5, 0.25, 0.1})});
    // A control is measured against its figure: 0.5 * 800 = 400, 0.5 * 600 = 300, 0.25 * 800 = 200
    // and 0.1 * 600 = 60.
    EXPECT_EQ(g::positionIn(b, "pixels"), Value::row({400, 300, 200, 60}));
    g::set(b, "Units", Value("characters"));
    // The width of 200 pixels comes to 40 characters, so one character is 5 pixels wide here.
    EXPECT_DOUBLE_EQ(g::get(b, "Position")(3), 40.0);
    // positionIn converts the result without needing Units to be changed, and the rectangle is
    // still the one from before the switch to characters.
    EXPECT_EQ(g::positionIn(b, "pixels"), Value::row({400, 300, 200, 60}));

    g::set(g::kRoot, "Units", Value("normalized"));
    // The origin depends on the unit: normalized screens start at 0, pixel screens at 1.
    EXPECT_EQ(g::get(g::kRoot, "ScreenSize"), Value::row({0, 0, 1, 1}));
    g::set(g::kRoot, "Units", Value("pixels"));
    EXPECT_EQ(g::get(g::kRoot, "ScreenSize"), Value::row({1, 1, 1280, 1024}));
}

// guihandles builds a record of tags from the tree, while guidata stores whatever record it is
// given. Both accept any object and work on the figure it belongs to.
TEST_F(Graphics, GuihandlesAndGuidataBelongToTheFigure) {
    const auto f = g::figure({"Tag", "win"});
    const auto ok = g::create("uicontrol", f, {"Tag", "ok"});
    const auto t1 = g::create("uicontrol", f, {"Tag", "twice"});
    const auto t2 = g::create("uicontrol", f, {"Tag", "twice"});
    g::create("uicontrol", f, {"Tag", "not a name"});
    const auto menu = g::create("uimenu", f, {"Tag", "m1"});
    const auto sub = g::create("uimenu", menu, {"Tag", "m2", "HandleVisibility", "off"});
    const auto other = g::figure();
    g::create("uicontrol", other, {"Tag", "ok"});

    // Asked through a control, but the record covers the whole figure, including the figure's own
    // tag.
    const Value h = g::guihandles(ok);
    EXPECT_EQ(h.field("win").scalar(), f);
    EXPECT_EQ(h.field("ok").scalar(), ok) << "only this figure's objects";
    // A tag used twice gives a column of both handles, so scalar code needs tags that are unique
    // in their figure.
    EXPECT_EQ(h.field("twice"), Value::column({t1, t2}));
    EXPECT_EQ(h.field("m2").scalar(), sub) << "hidden objects included";
    // This tag cannot be a field name, so the object is left out and no error is raised.
    EXPECT_FALSE(h.hasField("not a name"));

    // Building the record above did not store it; guidata stays empty until something is written.
    EXPECT_TRUE(g::guidata(sub).isEmpty());
    Value data = h;
    data.setField("output", Value(f));
    // Written through one control and read through a hidden submenu, which shows that the record
    // sits with the figure and not with the object named.
    g::guidata(ok, data);
    EXPECT_EQ(g::guidata(sub).field("output").scalar(), f) << "reachable from any object of the figure";
    EXPECT_TRUE(g::guidata(other).isEmpty());
}

// A callback text may be empty or a single call whose arguments are literals, [] or the known
// handle expressions. Anything else gives no result, and the parser does not raise.
TEST_F(Graphics, CallbackTextsParseIntoCallsOrNothing) {
    struct Case {
        const char* text;
        // When false, parsing must fail, and the function name and argument count are not
        // compared.
        bool ok;
        const char* function;
        std::size_t nargs;
    };
    // Blank texts parse to an empty function name, and one trailing semicolon is allowed. A second
    // statement, an unclosed quote, a plain variable, a missing argument and arithmetic are
    // refused.
    const Case cases[] = {
        {"", true, "", 0},
        {"   ", true, "", 0},
        {"closereq", true, "closereq", 0},
        {"hot_lobe('fin')", true, "hot_lobe", 1},
        {"hot_p('cop');", true, "hot_p", 1},
        {"tovra('push_far_field_Callback',gcbo,[],guidata(gcbo))", true, "tovra", 4},
        {"parabolic('sizey_Callback',gcbo,[],guidata(gcbo),'equal')", true, "parabolic", 5},
        {"f(-1.5e3, 'it''s', gcbf)", true, "f", 3},
        {"f()", true, "f", 0},
        {"delete(gcf); quit", false, "", 0},
        {"system('rm -rf /')  x", false, "", 0},
        {"f('unterminated)", false, "", 0},
        {"f(a)", false, "", 0},
        {"f(1,)", false, "", 0},
        {"3+4", false, "", 0},
    };
    for (const auto& c : cases) {
        auto p = g::parseCallback(c.text);
        // A fatal check, because the lines after it dereference the result.
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!p) continue;
        EXPECT_EQ(p->function, c.function) << c.text;
        EXPECT_EQ(p->args.size(), c.nargs) << c.text;
    }
    auto p = g::parseCallback("f(-1.5e3, 'it''s')");
    // Sign and exponent belong to the literal, so -1.5e3 arrives as one number, -1500. The doubled
    // quote in the next argument becomes a single one.
    EXPECT_EQ(p->args[0].literal.scalar(), -1500.0);
    EXPECT_EQ(p->args[1].literal.str(), "it's");
    // Extra arguments go after guidata(gcbo), which keeps the object, event and handles at fixed
    // places for every window callback.
    EXPECT_EQ(g::windowCallbackText("parabolic", "sizey_Callback", {Value("equal")}),
              "parabolic('sizey_Callback',gcbo,[],guidata(gcbo),'equal')");
}

// Running a callback parses its text, fills in gcbo and guidata at that moment, and calls the
// function found in the table. There is no other way for a text to be executed.
TEST_F(Graphics, CallbacksRunThroughTheFunctionTableOnly) {
    record("demo_cb");
    const auto f = g::figure();
    // Stored before the callback runs, because guidata(gcbo) in the text is read when the callback
    // starts and not when it is set.
    g::guidata(f, Value::structScalar({"tag"}, {Value(7.0)}));
    const auto b = g::create("uicontrol", f, {"Callback", "demo_cb('x_Callback',gcbo,[],guidata(gcbo))"});
    Value seenGcbo, seenGcbf;
    platform::functions().add(platform::FunctionEntry{"peek", 0, 0, [&](int, const platform::Args&) {
                                                          // gcbo and gcbf have to be copied from inside the
                                                          // callback, since they are empty once it returns.
                                                          seenGcbo = g::gcbo();
                                                          seenGcbf = g::gcbf();
                                                          return platform::Results{};
                                                      }});
    g::runCallback(b, "Callback");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0].str(), "x_Callback");
    EXPECT_EQ(calls[0].args[1].scalar(), b);
    // The [] in the text arrives as an empty argument and is not dropped, so the handles stay in
    // fourth place.
    EXPECT_TRUE(calls[0].args[2].isEmpty());
    EXPECT_EQ(calls[0].args[3].field("tag").scalar(), 7.0);

    g::set(b, "Callback", Value("peek"));
    g::runCallback(b, "Callback");
    EXPECT_EQ(seenGcbo.scalar(), b);
    EXPECT_EQ(seenGcbf.scalar(), f);
    EXPECT_TRUE(g::gcbo().isEmpty()) << "gcbo is empty again after the callback";
    EXPECT_TRUE(g::gcbf().isEmpty());

    // Setting an unknown name is accepted; the error comes when the callback runs and the lookup
    // fails.
    g::set(b, "Callback", Value("not_registered_anywhere"));
    EXPECT_THROW(g::runCallback(b, "Callback"), platform::RuntimeError);
    // This text is a sum and not a single call, so parsing refuses it and nothing is evaluated.
    g::set(b, "Callback", Value("eval('x')+1"));
    EXPECT_THROW(g::runCallback(b, "Callback"), platform::RuntimeError);
    // The count checks of the table hold for callback texts too.
    record("one_arg", 1);
    // one_arg was registered with one argument and gets two, so the call raises.
    g::set(b, "Callback", Value("one_arg(1,2)"));
    EXPECT_THROW(g::runCallback(b, "Callback"), platform::RuntimeError);
}

// runCallback lets errors through to its caller, but dispatchCallback catches them, passes them to
// the handler and returns false, so a failing callback does not end the event loop.
TEST_F(Graphics, DispatchCatchesErrorsThatEscapeACallback) {
    // The return type is spelled out because the body has no return statement, and the lambda
    // would otherwise be deduced as returning void.
    platform::functions().add(platform::FunctionEntry{"fails", 0, 0, [](int, const platform::Args&) -> platform::Results {
                                                          TOVRA_RAISE("boom");
                                                      }});
    std::string caught;
    g::Handle where = 0;
    g::setCallbackErrorHandler([&](const std::exception& e, g::Handle h, const std::string&) {
        caught = e.what();
        where = h;
    });
    const auto f = g::figure();
    const auto b = g::create("uicontrol", f, {"Callback", "fails"});
    EXPECT_FALSE(g::dispatchCallback(b, "Callback"));
    EXPECT_EQ(caught, "boom");
    EXPECT_EQ(where, b);
    // The entry of the failed callback must be taken off despite the exception, or gcbo would keep
    // reporting this button afterwards.
    EXPECT_TRUE(g::callbackStack().empty());
}

// Writing properties from code is silent. The events functions act as the user would: they change
// the control first and then run its Callback, and they return false when the control takes no
// such input.
TEST_F(Graphics, SetNeverRunsACallbackButUserActionsDo) {
    record("cb");
    const auto f = g::figure();
    const auto chk = g::create("uicontrol", f, {"Style", "checkbox", "Callback", "cb(gcbo)"});
    g::set(chk, "Value", Value(1.0));
    g::set(chk, "Enable", Value("off"));
    g::set(chk, "Enable", Value("on"));
    EXPECT_TRUE(calls.empty());

    // A click toggles Value before the callback runs.
    double seen = -1;
    // Reads Value from inside the callback, which proves that the control had changed before the
    // callback ran.
    platform::functions().add(platform::FunctionEntry{"see", 1, 0, [&](int, const platform::Args& a) {
                                                          seen = g::get(a[0].scalar(), "Value").scalar();
                                                          return platform::Results{};
                                                      }});
    const auto r1 = g::create("uicontrol", f, {"Style", "radiobutton", "Value", 1.0, "Callback", "see(gcbo)"});
    const auto r2 = g::create("uicontrol", f, {"Style", "radiobutton", "Value", 0.0, "Callback", "see(gcbo)"});
    // r2 goes from 0 to 1. Clearing r1 is left to the window's own code.
    EXPECT_TRUE(g::events::press(r2));
    EXPECT_EQ(seen, 1.0);
    EXPECT_EQ(g::get(r1, "Value").scalar(), 1.0) << "radio buttons are not exclusive by themselves";
    EXPECT_TRUE(g::events::press(r2));
    EXPECT_EQ(seen, 0.0) << "pressing again switches it back";

    // Disabled and inactive controls take no input.
    for (const char* state : {"off", "inactive"}) {
        g::set(chk, "Enable", Value(state));
        // A refused press must neither toggle the value, which stays at the 1 set above, nor run
        // the callback.
        EXPECT_FALSE(g::events::press(chk)) << state;
        EXPECT_EQ(g::get(chk, "Value").scalar(), 1.0) << state;
    }
    EXPECT_TRUE(calls.empty());

    const auto ed = g::create("uicontrol", f, {"Style", "edit", "Callback", "cb(gcbo)"});
    // Typing stores the text in String and then runs the callback.
    EXPECT_TRUE(g::events::type(ed, "12.5"));
    EXPECT_EQ(g::get(ed, "String").str(), "12.5");
    const auto pop = g::create("uicontrol", f, {"Style", "popupmenu", "String", Value::cellRow({Value("a"), Value("b")}),
                                                "Callback", "cb(gcbo)"});
    // The entry is given by its index from 1, so 2 stands for "b".
    EXPECT_TRUE(g::events::choose(pop, 2));
    EXPECT_EQ(g::get(pop, "Value").scalar(), 2.0);
    // One call came from the edit and one from the popup; the checkbox has added none.
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_FALSE(g::events::type(pop, "x")) << "only edits take typed text";
}

// A press on a control makes its figure current first, so a callback that uses gcf works on the
// window the user touched.
TEST_F(Graphics, ActionsOfTheUserMakeTheirFigureCurrent) {
    record("cb");
    const auto f1 = g::figure();
    const auto b = g::create("uicontrol", f1, {"Callback", "cb"});
    const auto f2 = g::figure();
    EXPECT_EQ(g::gcf(), f2);
    g::events::press(b);
    EXPECT_EQ(g::gcf(), f1);
    // Hidden handles mark this figure as a dialog. Its key callback still runs and CurrentKey is
    // stored, but gcf does not move.
    const auto dlg = g::create("figure", g::kRoot, {"HandleVisibility", "off", "KeyPressFcn", "cb"});
    g::events::key(dlg, "escape");
    EXPECT_EQ(g::gcf(), f1) << "a dialog's callback leaves the current figure alone";
    EXPECT_EQ(g::get(dlg, "CurrentKey").str(), "escape");
    // One call from the button and one from the dialog's key.
    EXPECT_EQ(calls.size(), 2u);
    (void)f2;
}

// A handler reads the mouse position from CurrentPoint, so the figure and its axes must both be
// updated before it is called.
TEST_F(Graphics, MouseEventsSetCurrentPointBeforeTheHandlerRuns) {
    Value seenPoint, seenAxesPoint;
    // Declared ahead of the function because the body captures it by reference; the axes exist
    // only after the figure that names the handler.
    g::Handle ax = 0;
    platform::functions().add(platform::FunctionEntry{"motion", 0, 0, [&](int, const platform::Args&) {
                                                          seenPoint = g::get(g::gcf(), "CurrentPoint");
                                                          seenAxesPoint = g::get(ax, "CurrentPoint");
                                                          return platform::Results{};
                                                      }});
    const auto f = g::figure({"Position", Value::row({0, 0, 400, 300}), "WindowButtonMotionFcn", "motion"});
    ax = g::create("axes", f);
    // This mapper divides pixels by ten and returns the two ends of the line of sight, one row
    // each, so (120, 30) becomes 12 and 3.
    g::events::setPointMapper([](g::Handle, double x, double y) {
        return Value::matrix({{x / 10, y / 10, 1}, {x / 10, y / 10, -1}});
    });
    EXPECT_TRUE(g::events::mouseMove(f, 120, 30));
    EXPECT_EQ(seenPoint, Value::row({120, 30}));
    EXPECT_EQ(seenAxesPoint, Value::matrix({{12, 3, 1}, {12, 3, -1}}));
    g::set(f, "Units", Value("normalized"));
    g::events::mouseMove(f, 200, 150);
    // The figure is 400 by 300 pixels, so the pointer at (200, 150) is at one half in both
    // directions.
    EXPECT_EQ(seenPoint, Value::row({0.5, 0.5})) << "in the figure's own units";
    // The mapper is global and the fixture does not clear it.
    g::events::setPointMapper(nullptr);

    // Press: the window handler first, then the object hit.
    std::vector<std::string> order;
    platform::functions().add(platform::FunctionEntry{"down", 0, 0, [&](int, const platform::Args&) {
                                                          order.push_back("window");
                                                          return platform::Results{};
                                                      }});
    platform::functions().add(platform::FunctionEntry{"hit", 0, 0, [&](int, const platform::Args&) {
                                                          order.push_back("line:" + std::to_string(g::gcbo().scalar()));
                                                          return platform::Results{};
                                                      }});
    const auto l = g::create("line", ax, {"ButtonDownFcn", "hit"});
    g::set(f, "WindowButtonDownFcn", Value("down"));
    // Reports the line as hit wherever the pointer is, so the check does not depend on drawing.
    g::events::setHitTester([&](g::Handle, double, double) { return std::optional<g::Handle>(l); });
    g::events::mouseDown(f, 10, 10);
    g::events::setHitTester(nullptr);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], "window");
    // The object's own handler runs second, with gcbo set to the line and not to the figure.
    EXPECT_EQ(order[1], "line:" + std::to_string(l));
    EXPECT_EQ(g::get(f, "CurrentObject").scalar(), l);
}

// Several tools may want the same mouse handler. Each takes the slot under an owner name, and
// releasing it puts back what was there before, even when the owners leave in a different order.
TEST_F(Graphics, MouseHandlerOwnersGiveBackWhatTheyFound) {
    const auto f = g::figure();
    const char* slot = "WindowButtonMotionFcn";
    g::set(f, slot, Value("readout"));
    // Last in, first out.
    g::takeHandler(f, slot, Value("hot_p('move')"), "cursor");
    EXPECT_EQ(g::get(f, slot).str(), "hot_p('move')");
    EXPECT_EQ(g::handlerOwner(f, slot), "cursor");
    g::takeHandler(f, slot, Value("rotate"), "rotation");
    // rotation took the slot last, so its release brings back the handler of cursor. After cursor
    // leaves too, the original text returns and the slot has no owner.
    g::releaseHandler(f, slot, "rotation");
    EXPECT_EQ(g::get(f, slot).str(), "hot_p('move')");
    g::releaseHandler(f, slot, "cursor");
    EXPECT_EQ(g::get(f, slot).str(), "readout");
    EXPECT_EQ(g::handlerOwner(f, slot), "");

    // Out of order: the first owner leaves while the second still holds it.
    g::takeHandler(f, slot, Value("a"), "A");
    g::takeHandler(f, slot, Value("b"), "B");
    // A leaves from beneath B. The slot keeps "b", but B must now restore "readout" and not A's
    // "a", which no longer has an owner.
    g::releaseHandler(f, slot, "A");
    EXPECT_EQ(g::get(f, slot).str(), "b") << "the holder keeps the slot";
    g::releaseHandler(f, slot, "B");
    EXPECT_EQ(g::get(f, slot).str(), "readout") << "and gives back what was there before both";

    // Taking twice keeps one entry; releasing an unknown owner does nothing.
    g::takeHandler(f, slot, Value("x"), "X");
    g::takeHandler(f, slot, Value("y"), "X");
    // The second take by X replaced its handler without saving "x" as the text to restore, so one
    // release by X is enough to reach "readout".
    g::releaseHandler(f, slot, "nobody");
    g::releaseHandler(f, slot, "X");
    EXPECT_EQ(g::get(f, slot).str(), "readout");
    // Taking and releasing is refused for slots such as KeyPressFcn.
    EXPECT_THROW(g::takeHandler(f, "KeyPressFcn", Value("x"), "X"), platform::RuntimeError);
    g::deleteObject(f);
    // A tool may release after its figure has been closed, so a dead handle is ignored here.
    EXPECT_NO_THROW(g::releaseHandler(f, slot, "X"));
}

// An observer hears about creation, changes through set and deletion, in the order in which a view
// has to follow them.
TEST_F(Graphics, ObserversFollowTheModel) {
    // Writes each notice as one line of text, so the whole sequence can be compared at once.
    struct Log : g::Observer {
        std::vector<std::string> events;
        void created(g::Handle h) override { events.push_back("created " + g::type(h)); }
        void changed(g::Handle, const std::string& p) override { events.push_back("changed " + p); }
        void deleting(g::Handle h) override { events.push_back("deleting " + g::type(h)); }
    } log;
    g::addObserver(&log);
    const auto f = g::figure();
    const auto b = g::create("uicontrol", f, {"String", "x"});
    g::set(b, "string", Value("y"));
    g::storeComputed(b, "String", Value("z"));
    g::deleteObject(f);
    // The observer is a local and was registered by address, so it must be removed before the test
    // ends.
    g::removeObserver(&log);
    // The first figure becomes current after its creation is reported. "string" is reported by its
    // canonical name, the control is reported before the figure that holds it, and CurrentFigure
    // changes last.
    const std::vector<std::string> want{"created figure", "changed CurrentFigure", "created uicontrol",
                                        "changed String", "deleting uicontrol",    "deleting figure",
                                        "changed CurrentFigure"};
    EXPECT_EQ(log.events, want) << "storeComputed tells nobody";
}

// Application data belongs to a single object, unlike guidata. The remaining checks walk up the
// tree, move an object and test handles.
TEST_F(Graphics, ApplicationDataAndAncestors) {
    const auto f = g::figure();
    const auto a = g::create("axes", f);
    const auto grp = g::create("hggroup", a);
    const auto l = g::create("line", grp);
    // The search climbs through the group between the line and its axes. When no object of the
    // type lies above, the result is empty.
    EXPECT_EQ(g::ancestor(l, "axes").value(), a);
    EXPECT_EQ(g::figureOf(l).value(), f);
    EXPECT_FALSE(g::ancestor(l, "uimenu"));
    g::setappdata(l, "k", Value(2.0));
    EXPECT_TRUE(g::isappdata(l, "k"));
    EXPECT_EQ(g::getappdata(l, "k").scalar(), 2.0);
    g::rmappdata(l, "k");
    // Reading a name that has been removed gives an empty value and does not raise.
    EXPECT_TRUE(g::getappdata(l, "k").isEmpty());
    const auto a2 = g::create("axes", f);
    g::set(l, "Parent", Value(a2));
    EXPECT_EQ(g::parentOf(l), a2);
    // The line was moved to a2 above and is no longer below the group, so the refusal is not about
    // a loop in the tree.
    EXPECT_THROW(g::set(grp, "Parent", Value(l)), platform::RuntimeError);
    // Answers for every element in the shape of the input: the figure is live, 12345.5 is not.
    EXPECT_EQ(g::ishandle(Value::row({f, 12345.5})), Value::logicalArray({1, 2}, {1, 0}));
}

} // namespace
