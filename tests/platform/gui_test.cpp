/*
 * Tests the windowing layer end to end without a person at the screen: answers are queued on a
 * scripted front end, which also records the dialogs, waits, file requests and pauses it receives.
 * A window comes from a layout read by name from the fixtures directory, a registered function
 * such as "demo" opens and runs it, and simulated events fire control callbacks that lead back
 * into the same function table. What the callbacks did is read from the demo log and from object
 * properties. Graphics objects, registered functions, the error handler and the log are shared by
 * the whole process, so the fixture resets state around each test. Answers must be queued before
 * the call that blocks on them.
 */
#include "demo_window.hpp"
#include "tovra_paths.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/gui/window.hpp"
#include "platform/progress.hpp"

#include "../support/print_value.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

namespace {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

// GoogleTest builds a new fixture object for each test, so members start afresh, while the state
// behind g::, platform::functions() and demo::log() is process-wide and has to be reset by hand.
class Gui : public ::testing::Test {
protected:
    // The layout directory has to be set before a window is opened, because layouts are looked up
    // by bare name. Replacing the log puts its opening count back to zero, which the tests that
    // compare counts rely on.
    void SetUp() override {
        g::resetAll();
        gui::setLayoutDirectory(std::filesystem::path(TOVRA_FIXTURES_DIR) / "layouts");
        demo::registerDemo();
        demo::log() = demo::Log{};
    }
    // Some tests install a callback error handler that shows dialogs. Clearing it here keeps it
    // from changing how a later test sees a failing callback.
    void TearDown() override {
        g::resetAll();
        g::setCallbackErrorHandler(nullptr);
    }
    // Goes through the function table with one output requested, the way a program would call it,
    // and takes the figure handle from that output. A second call gives back the same window and
    // runs its opening step again.
    g::Handle openDemo() { return platform::functions().call("demo", 1, {})[0].scalar(); }
    Value handles(g::Handle fig) { return g::guidata(fig); }
    // Looks the tag up in the table stored on the figure, not among the live objects. A control
    // created after that table was stored is missing until guidata is stored again, as the
    // shared-tag test does.
    g::Handle control(g::Handle fig, const char* tag) { return handles(fig).field(tag).scalar(); }

    // Built before SetUp and destroyed after TearDown, so it is still there while the graphics
    // objects are being cleared. Queued answers and recorded dialogs do not carry over from one
    // test to the next.
    gui::ScriptedFrontend script;
};

TEST_F(Gui, TheDemoWindowOpensFromItsLayout) {
    const g::Handle fig = openDemo();
    EXPECT_EQ(g::get(fig, "Tag").str(), "demo");
    EXPECT_EQ(g::get(fig, "Name").str(), "Demo window");
    EXPECT_EQ(g::get(fig, "Visible").str(), "on");
    EXPECT_EQ(g::gcf(), fig);
    EXPECT_EQ(gui::layoutOf(fig), "demo");

    // Besides one field per tag, the table holds the figure itself twice: under its own tag "demo"
    // and under "output".
    const Value h = handles(fig);
    EXPECT_EQ(h.field("output").scalar(), fig);
    for (const char* tag : {"demo", "frame1", "label", "entry", "choice", "check", "radio_a", "radio_b", "toggle",
                            "level", "items", "holder", "ok", "axes1", "menu_view", "menu_grid"})
        EXPECT_TRUE(h.hasField(tag)) << tag;

    const Value label = g::get(control(fig, "label"), "String");
    // ASSERT rather than EXPECT, since the row count below is meant as a number of text lines,
    // which makes sense only for a cell.
    ASSERT_TRUE(label.isCell());
    EXPECT_EQ(label.rows(), 2u);
    EXPECT_EQ(g::get(control(fig, "choice"), "String").rows(), 3u);
    EXPECT_EQ(g::get(control(fig, "entry"), "BackgroundColor"), Value::row({1, 1, 1}));
    EXPECT_EQ(g::get(control(fig, "holder"), "UserData"), Value::row({1, 2, 3}));
    EXPECT_EQ(g::get(control(fig, "axes1"), "Position"), Value::row({170, 70, 220, 170}))
        << "a position is read in the units written beside it";
    // The callback is text evaluated when the event fires, so gcbo and guidata(gcbo) give the
    // control and handles of that moment. The local's name is the tag plus "_Callback"; radio_b
    // instead names a shared radio_Callback and tells itself apart with the extra argument 'b'.
    EXPECT_EQ(g::get(control(fig, "ok"), "Callback").str(), "demo('ok_Callback',gcbo,[],guidata(gcbo))");
    EXPECT_EQ(g::get(control(fig, "radio_b"), "Callback").str(),
              "demo('radio_Callback',gcbo,[],guidata(gcbo),'b')");
    EXPECT_EQ(g::get(fig, "CloseRequestFcn").str(), "demo('demo_CloseRequestFcn',gcbo,[],guidata(gcbo))");

    // The slider's CreateFcn ran while the window was being built, before
    // the handles table existed.
    EXPECT_EQ(g::get(control(fig, "level"), "BackgroundColor"), Value::row({0.9, 0.9, 0.9}));
    // Calling front() on an empty vector is undefined, so the test has to stop here if nothing was
    // logged.
    ASSERT_FALSE(demo::log().calls.empty());
    EXPECT_EQ(demo::log().calls.front(), "level create, handles empty");
}

TEST_F(Gui, CallbacksReachTheWindowsLocalFunctions) {
    const g::Handle fig = openDemo();
    // A reference, so entries added by later callbacks show up here. Clearing it drops what was
    // logged while the window was being built.
    auto& calls = demo::log().calls;
    calls.clear();
    // The order of the next two events matters: typing leaves the number 2.25 in the holder's
    // UserData, and pressing ok afterwards makes the label read "2.25".
    EXPECT_TRUE(g::events::type(control(fig, "entry"), "2.25"));
    EXPECT_EQ(g::get(control(fig, "holder"), "UserData").scalar(), 2.25);
    EXPECT_TRUE(g::events::press(control(fig, "ok")));
    EXPECT_EQ(g::get(control(fig, "label"), "String").str(), "2.25");
    // Choices count from 1, so 3 picks the last of the three entries in this menu.
    EXPECT_TRUE(g::events::choose(control(fig, "choice"), 3));
    EXPECT_TRUE(g::events::press(control(fig, "check")));
    // Pressing one radio button must also switch the other off; both values are checked because
    // the log shows just the pressed one.
    EXPECT_TRUE(g::events::press(control(fig, "radio_b")));
    EXPECT_EQ(g::get(control(fig, "radio_a"), "Value").scalar(), 0.0);
    EXPECT_EQ(g::get(control(fig, "radio_b"), "Value").scalar(), 1.0);
    EXPECT_TRUE(g::events::press(control(fig, "toggle")));
    EXPECT_TRUE(g::events::slide(control(fig, "level"), 7));
    EXPECT_TRUE(g::events::choose(control(fig, "items"), 2));
    EXPECT_TRUE(g::events::press(control(fig, "menu_grid")));
    EXPECT_EQ(g::get(control(fig, "menu_grid"), "Checked").str(), "on");
    EXPECT_TRUE(g::events::key(fig, "a", "a"));
    // Ten events give ten entries in the order they were fired. Clearing radio_a adds none, so a
    // change made as a side effect does not count as a callback of that control.
    const std::vector<std::string> want{"entry",   "ok",      "choice 3", "check 1", "radio b",
                                        "toggle 1", "level 7", "items 2",  "grid on", "key a"};
    EXPECT_EQ(calls, want);
    // The close box runs the figure's CloseRequestFcn, and the handle is dead afterwards, so
    // nothing may use fig past this point.
    EXPECT_TRUE(g::events::closeBox(fig));
    EXPECT_FALSE(g::isHandle(fig));
}

TEST_F(Gui, TheCallbackFormRunsOnlyRegisteredLocals) {
    const g::Handle fig = openDemo();
    const Value h = handles(fig);
    const g::Handle ok = control(fig, "ok");
    // Passes the same argument layout as the callback texts: local name, calling object, empty
    // event data, handles.
    auto call = [&](std::vector<Value> args) { return platform::functions().call("demo", 0, args); };
    demo::log().calls.clear();
    call({Value("ok_Callback"), Value(ok), Value(), h});
    EXPECT_EQ(demo::log().calls, std::vector<std::string>{"ok"});
    // A live handle as second argument makes this the callback form, so an unknown name is an
    // error and does not fall back to opening the window.
    EXPECT_THROW(call({Value("not_a_local"), Value(ok), Value(), h}), platform::RuntimeError);
    // The table's count check: a three-argument callback given four.
    try {
        // The local's name is not counted: object, event data and handles make the declared three,
        // and 1.0 is the fourth.
        call({Value("ok_Callback"), Value(ok), Value(), h, Value(1.0)});
        // Reached when the call returns normally. The try block is used in place of EXPECT_THROW
        // because the message text is checked too.
        ADD_FAILURE() << "no count error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("demo/ok_Callback\" was called with more than the declared number of "
                                             "inputs (3)."),
                  std::string::npos)
            << e.what();
    }
    // Not the callback form (second argument no live handle): the window is
    // opened again, and the arguments go to the opening step only.
    const int before = demo::log().openings;
    // No object has the handle 12345.5, so the first argument is not taken as a callback name,
    // even though ok_Callback is a registered local.
    call({Value("ok_Callback"), Value(12345.5), Value(), h});
    EXPECT_EQ(demo::log().openings, before + 1);
}

TEST_F(Gui, AWindowIsOpenAtMostOnceAndItsOpeningRunsOnEveryCall) {
    const g::Handle fig = openDemo();
    // Leaves a mark in the window, so a rebuilt one would be told apart from a reused one by its
    // text.
    g::set(control(fig, "entry"), "String", Value("kept"));
    // Takes over as the current figure, so that the later gcf check proves that reuse made the
    // demo window current again.
    const g::Handle other = g::figure();
    EXPECT_EQ(g::gcf(), other);
    const g::Handle again = platform::functions().call("demo", 1, {Value("Visible"), Value("off")})[0].scalar();
    EXPECT_EQ(again, fig);
    // One opening from openDemo and one from the second call; SetUp started the count at zero.
    EXPECT_EQ(demo::log().openings, 2);
    EXPECT_EQ(g::get(control(fig, "entry"), "String").str(), "kept") << "reuse keeps the window's state";
    EXPECT_EQ(g::gcf(), fig) << "reusing a window makes it current";
    EXPECT_EQ(g::get(fig, "Visible").str(), "on") << "arguments are never applied as property pairs";
    // The log holds the arguments of the latest opening: the first call passed none, the second
    // passed two. The size is asserted before indexing.
    ASSERT_EQ(demo::log().openingArgs.size(), 2u);
    EXPECT_EQ(demo::log().openingArgs[0].str(), "Visible");
    EXPECT_EQ(g::findobj("Tag", Value("demo")).numel(), 1u);
}

TEST_F(Gui, AnOpeningStepMayDeleteItsWindow) {
    // As a declined question does: the output step then gets no handles.
    Value handlesSeen = Value("unset");
    // The opening step receives the figure as its first argument and deletes it there. The output
    // step must still run and receives the handles as its third argument.
    const gui::GuiState state{"demo", true,
                              [](int, const platform::Args& a) {
                                  g::deleteObject(a[0].scalar());
                                  return platform::Results{};
                              },
                              [&](int, const platform::Args& a) {
                                  // The variable starts as "unset", so the isEmpty check below
                                  // passes only if this step ran and was given an empty value.
                                  handlesSeen = a[2];
                                  return platform::Results{Value()};
                              }};
    const auto r = gui::gui_mainfcn(state, 1, {});
    // One output was requested, and one must come back even though the window is gone; it is an
    // empty value, not a missing one.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].isEmpty());
    EXPECT_TRUE(handlesSeen.isEmpty());
    EXPECT_TRUE(g::figures().empty());
}

TEST_F(Gui, OpenfigPolicies) {
    const g::Handle a = gui::openfig("demo_question", gui::OpenPolicy::New);
    const g::Handle b = gui::openfig("demo_question", gui::OpenPolicy::New);
    EXPECT_NE(a, b) << "\"new\" adds a window on every call";
    // With two matching windows open, reuse picks the first one, a, although b is newer. Once a is
    // deleted the same call finds b, so dead windows are not handed out.
    EXPECT_EQ(gui::openfig("demo_question", gui::OpenPolicy::Reuse), a);
    g::deleteObject(a);
    EXPECT_EQ(gui::openfig("demo_question", gui::OpenPolicy::Reuse), b);
    // The last argument decides visibility here: the same layout ends up with Visible "on" when
    // opened through openDemo.
    const g::Handle hidden = gui::openfig("demo", gui::OpenPolicy::New, gui::Visibility::Invisible);
    EXPECT_EQ(g::get(hidden, "Visible").str(), "off");
}

TEST_F(Gui, BrokenLayoutsRaiseAndLeaveNoWindow) {
    struct Case {
        const char* what;
        const char* text;
    };
    // Each text breaks one rule: first the JSON itself, then the top-level keys, then properties
    // and values, then which object may sit in which parent, and last the forms a callback or
    // value may take. "@" needs a tag to build a callback name from, so a control without one is
    // refused.
    const Case cases[] = {
        {"not JSON", "{ nope"},
        {"no figure", R"({"format": 1})"},
        {"no format", R"({"figure": {}})"},
        {"wrong format", R"({"format": 2, "figure": {}})"},
        {"unknown property", R"({"format": 1, "figure": {"Colour": [1, 0, 0]}})"},
        {"bad value", R"({"format": 1, "figure": {"children": [{"type": "uicontrol", "Style": "knob"}]}})"},
        {"child without type", R"({"format": 1, "figure": {"children": [{"Tag": "x"}]}})"},
        {"figure inside figure", R"({"format": 1, "figure": {"children": [{"type": "figure"}]}})"},
        {"line outside axes", R"({"format": 1, "figure": {"children": [{"type": "line"}]}})"},
        {"@ without tag", R"({"format": 1, "figure": {"children": [{"type": "uicontrol", "Callback": "@"}]}})"},
        {"callback object", R"({"format": 1, "figure": {"Tag": "f", "CloseRequestFcn": {"args": []}}})"},
        {"object value", R"({"format": 1, "figure": {"UserData": {"a": 1}}})"},
    };
    for (const auto& c : cases) {
        // EXPECT lets the remaining cases run after a failure, and c.what names the broken one.
        EXPECT_THROW(gui::loadLayoutText(c.text, "broken"), platform::RuntimeError) << c.what;
        // Checked after each case, because a figure left over by one would make the following
        // cases fail as well.
        EXPECT_TRUE(g::figures().empty()) << c.what;
    }
    EXPECT_THROW(gui::openfig("no_such_window"), platform::RuntimeError);
    // A window whose opening fails part-way leaves no half-built figure and
    // runs none of its delete functions.
    platform::functions().add(platform::FunctionEntry{"never", platform::kVarargs, 0, [](int, const platform::Args&) {
                                                          ADD_FAILURE() << "a DeleteFcn ran";
                                                          return platform::Results{};
                                                      }});
    // The fault is in the last child, whose Min is text, while the figure and the first control
    // both name "never" as their DeleteFcn. Undoing the load must therefore remove objects without
    // running their callbacks, or the registered function reports a failure.
    EXPECT_THROW(gui::loadLayoutText(R"({"format": 1, "figure": {"DeleteFcn": "never", "children": [
                     {"type": "uicontrol", "DeleteFcn": "never"}, {"type": "uicontrol", "Min": "x"}]}})",
                                     "broken"),
                 platform::RuntimeError);
    EXPECT_TRUE(g::figures().empty());
}

TEST_F(Gui, TheQuestionWaitsForItsAnswer) {
    using S = gui::ScriptedFrontend;
    struct Case {
        const char* what;
        S::Answer answer;
        const char* expected;
    };
    // Escape and the close box are not the same here: escape answers "No", while closing the
    // window gives "Yes".
    const Case cases[] = {
        {"first button", S::press("pushbutton1"), "Yes"},
        {"second button", S::press("pushbutton2"), "No"},
        {"escape", S::key("escape"), "No"},
        {"return", S::key("return"), "Yes"},
        {"close box", S::closeBox(), "Yes"},
    };
    for (const auto& c : cases) {
        // Queued before the call, since demo_question does not return until its wait has been
        // answered.
        script.answerWait(c.answer);
        const auto r = platform::functions().call("demo_question", 1, {});
        EXPECT_EQ(r.at(0).str(), c.expected) << c.what;
        // The result is still delivered although the dialog has already been deleted, so the
        // answer must be read before the window goes away.
        EXPECT_TRUE(g::findall({Value("Tag"), Value("demo_question")}).isEmpty()) << c.what << ": the dialog is gone";
        EXPECT_EQ(script.waits.back().tag, "demo_question");
    }
    // Other keys do not answer; the next answer does.
    script.answerWait(S::key("x"));
    // Both answers serve one call: "x" is used up without ending the wait, then the second button
    // ends it with "No".
    script.answerWait(S::press("pushbutton2"));
    EXPECT_EQ(platform::functions().call("demo_question", 1, {})[0].str(), "No");
    // With no answer queued the test fails loudly instead of hanging.
    EXPECT_THROW(platform::functions().call("demo_question", 1, {}), platform::RuntimeError);
}

TEST_F(Gui, WaitsNestAndEndOnDeletion) {
    // A callback of the outer question opens an inner one; the inner wait
    // returns first, then the outer.
    std::string inner;
    // Takes no inputs and no outputs; the answer gets out through the captured local inner, so
    // this function must not be run once the test has returned.
    platform::functions().add(platform::FunctionEntry{
        "ask_inside", 0, 0, [&inner](int, const platform::Args&) {
            inner = platform::functions().call("demo_question", 1, {})[0].str();
            return platform::Results{};
        }});
    const g::Handle outer = openDemo();
    // Created after the window opened, so it is not in the stored handles table; the scripted
    // press finds it by its tag.
    const g::Handle asker = g::create("uicontrol", outer, {Value("Tag"), Value("asker"), Value("Callback"),
                                                             Value("ask_inside")});
    (void)asker;
    // The answers are taken in order across nested waits. The outer wait takes "asker", whose
    // callback opens the question; the question's wait takes pushbutton2 and returns "No"; the
    // outer wait then goes on and takes the uiresume.
    script.answerWait(gui::ScriptedFrontend::press("asker"));
    script.answerWait(gui::ScriptedFrontend::press("pushbutton2"));
    script.answerWait([](g::Handle fig) { gui::uiresume(fig); });
    gui::uiwait(outer);
    EXPECT_EQ(inner, "No");
    // Counts waits, not answers: three answers were used, but the outer wait stayed one wait
    // across the nested question.
    EXPECT_EQ(script.waits.size(), 2u);
    EXPECT_EQ(g::get(outer, "waitstatus").str(), "inactive");

    // Deleting the figure ends its wait; a wait on a dead or non-figure handle returns at once.
    script.answerWait([](g::Handle fig) { g::deleteObject(fig); });
    gui::uiwait(outer);
    EXPECT_FALSE(g::isHandle(outer));
    // Nothing is queued now, so a wait that really started would raise an error, as it does in the
    // question test. Not throwing shows that the dead handle is noticed first.
    EXPECT_NO_THROW(gui::uiwait(outer));
    EXPECT_NO_THROW(gui::uiresume(outer));
}

TEST_F(Gui, ErrorAndMessageDialogs) {
    const g::Handle e1 = gui::errordlg("Please, configure antenna data: Geometry / Feed)", "Configuration Error");
    const g::Handle e2 = gui::errordlg("Please, configure antenna data: Geometry / Feed)", "Configuration Error");
    EXPECT_NE(e1, e2) << "a new dialog on every call";
    EXPECT_TRUE(g::isHandle(e1)) << "errordlg returns at once";
    // No other window is open in this test, so an empty result means that neither dialog was made
    // current.
    EXPECT_FALSE(g::currentFigure()) << "dialogs never become current";
    EXPECT_TRUE(g::findobj({Value("Type"), Value("figure")}).isEmpty()) << "nor are they found by searches";
    const auto errors = script.dialogs(gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].info.title, "Configuration Error");
    EXPECT_FALSE(errors[0].info.modal);

    gui::uiwait(e1); // the scripted user presses OK
    EXPECT_FALSE(g::isHandle(e1));
    // The list is fetched again because errors was copied before the dialog was closed.
    EXPECT_TRUE(script.dialogs(gui::DialogInfo::Kind::Error)[0].closed);

    const g::Handle m = gui::msgbox("Please, recalculate the equivalent currents (feed_configuration window) before "
                                    "making field analysis",
                                    "Warning", "warn");
    const auto msgs = script.dialogs(gui::DialogInfo::Kind::Message);
    ASSERT_EQ(msgs.size(), 1u);
    // Modal although the call does not ask for it, unlike errordlg, whose record above is not
    // modal.
    EXPECT_TRUE(msgs[0].info.modal);
    EXPECT_EQ(msgs[0].info.icon, "warn");
    gui::uiwait(m);
    EXPECT_FALSE(g::isHandle(m));
    // Closing from code marks the record closed just as pressing OK does; index 1 is e2, the
    // second error dialog raised.
    EXPECT_TRUE(g::close(e2));
    EXPECT_TRUE(script.dialogs(gui::DialogInfo::Kind::Error)[1].closed);
}

// Every dialog belongs to the window that raised it: the figure of the
// running callback (even when another figure is current), else the current
// figure; never a platform dialog, none when no window is open.
TEST_F(Gui, DialogsBelongToTheWindowThatRaisedThem) {
    gui::errordlg("before any window", "Error");
    // A parent of 0 means that the dialog belongs to no window.
    EXPECT_EQ(script.shown.back().info.parent, 0.0);

    const g::Handle fig = openDemo();
    const g::Handle other = g::figure();
    // With another figure current, a parent equal to fig can come only from the running callback,
    // not from the current-figure fallback.
    g::makeCurrent(other);
    // One entry for each way of raising a dialog; the file dialog must stay last, because the loop
    // below picks the record to read by index.
    std::vector<std::function<void()>> raise{
        [] { gui::errordlg("Diameter must be positive", "Blocking Ellipse"); },
        [] { gui::msgbox("Please, recalculate", "Warning", "warn"); },
        [] { gui::waitbar(0, "Calculating PO fields"); },
        [] { gui::uiputfile({{"*.txt", "Text files"}}, "Pick a file"); },
    };
    for (std::size_t k = 0; k < raise.size(); ++k) {
        // The same name is registered again on each pass and the latest function takes effect. k
        // is captured by value, so the function keeps the index of its own pass.
        platform::functions().add(platform::FunctionEntry{"raise_dialog", 0, 0, [&, k](int, const platform::Args&) {
                                                              raise[k]();
                                                              return platform::Results{};
                                                          }});
        g::set(control(fig, "ok"), "Callback", Value("raise_dialog"));
        ASSERT_TRUE(g::events::press(control(fig, "ok"))) << k;
        // Entries 0 to 2 are recorded in shown, but the file dialog at k = 3 is recorded in
        // fileRequests.
        const double parent = k < 3 ? script.shown.back().info.parent : script.fileRequests.back().parent;
        EXPECT_EQ(parent, fig) << k;
    }
    EXPECT_TRUE(script.dialogs(gui::DialogInfo::Kind::Message)[0].info.modal);

    // Outside any callback: the current figure, but never a dialog.
    g::makeCurrent(other);
    gui::errordlg("from the current figure", "Error");
    EXPECT_EQ(script.shown.back().info.parent, other);
    g::close(other);
    const g::Handle bar = gui::waitbar(0.5, "Calculating");
    // The expected parent is worked out from whatever figure is current after the close, with 0
    // for none, so the check does not depend on which window takes over.
    EXPECT_EQ(script.shown.back().info.parent, g::currentFigure() ? *g::currentFigure() : 0.0);
    EXPECT_NE(script.shown.back().info.parent, bar);

    // An error escaping a callback is shown over the window whose control failed.
    gui::installCallbackErrorHandler();
    // The return type is spelled out because the body only raises: without a return statement it
    // would be deduced as void, which does not fit a function returning Results.
    platform::functions().add(platform::FunctionEntry{"failing", 0, 0, [](int, const platform::Args&) -> platform::Results {
                                                          TOVRA_RAISE("Diameter must be positive");
                                                      }});
    g::set(control(fig, "ok"), "Callback", Value("failing"));
    // The handler also writes a report to stderr; capturing it keeps the expected error out of the
    // test output.
    testing::internal::CaptureStderr();
    // press returns false when the callback failed; the error itself does not reach the caller.
    EXPECT_FALSE(g::events::press(control(fig, "ok")));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(script.shown.back().info.message, "Diameter must be positive");
    EXPECT_EQ(script.shown.back().info.parent, fig);
}

// A window that closes itself in its callback and then warns: the warning
// stands over the window that was current before it, where the user is back,
// not over a window opened later and left behind.
TEST_F(Gui, AWarningAfterItsWindowClosedStandsOverTheWindowBefore) {
    const g::Handle main = g::figure();
    const g::Handle leftover = g::figure();
    const g::Handle editor = openDemo();
    // Makes the order of use differ from the order of creation: leftover was created after main,
    // but main is the figure that was current right before editor. Choosing the newest remaining
    // window would give leftover and fail the test.
    g::makeCurrent(main);
    g::makeCurrent(editor);
    platform::functions().add(platform::FunctionEntry{"commit_and_warn", 0, 0, [editor](int, const platform::Args&) {
                                                          // Deletes the window whose control is still running
                                                          // this callback, so by the time msgbox looks for a
                                                          // parent the callback's own figure no longer exists.
                                                          g::deleteObject(editor);
                                                          gui::msgbox("Please, recalculate", "Warning", "warn");
                                                          return platform::Results{};
                                                      }});
    g::set(control(editor, "ok"), "Callback", Value("commit_and_warn"));
    ASSERT_TRUE(g::events::press(control(editor, "ok")));
    // openWindow gives 0 when no such window is open, which confirms that the warning was raised
    // after the deletion and not over the editor.
    ASSERT_EQ(gui::openWindow("demo"), 0);
    EXPECT_EQ(script.shown.back().info.parent, main) << "the leftover is " << leftover;
    EXPECT_EQ(g::gcf(), main);
}

TEST_F(Gui, ProgressDialogs) {
    const g::Handle fig = g::figure();
    const g::Handle h1 = gui::waitbar(0, "Calculating PO fields");
    EXPECT_EQ(g::gcf(), fig) << "a progress dialog never becomes current";
    // Without a handle the update goes to the most recently opened dialog that is still open: h1
    // here, h2 for 0.75, and h1 again for 0.9 once h2 is closed.
    gui::waitbar(0.5);
    const g::Handle h2 = gui::waitbar(0.25, "Calculating Power Matrix");
    EXPECT_NE(h1, h2) << "each open is a new dialog";
    gui::waitbar(0.75);
    // A handle picks the dialog directly, even though h2 is newer. The value is clamped to the
    // range up to 1, so 2.0 is recorded as 1.0.
    gui::waitbar(2.0, h1);
    EXPECT_TRUE(g::close(h2));
    gui::waitbar(0.9);
    EXPECT_TRUE(g::close(h1));
    EXPECT_NO_THROW(gui::waitbar(0.95)) << "updates after close do nothing";
    EXPECT_NO_THROW(gui::waitbar(0.95, h1));
    const auto bars = script.dialogs(gui::DialogInfo::Kind::Progress);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].info.message, "Calculating PO fields");
    // Titled with its task, not left for the window system to name.
    EXPECT_EQ(bars[0].info.title, "Calculating PO fields");
    EXPECT_EQ(bars[1].info.title, "Calculating Power Matrix");
    // The opening fraction is not recorded as a move, so h1 shows 0.5, 1.0 and 0.9 without its
    // initial 0, and the updates sent after closing are absent.
    EXPECT_EQ(bars[0].moves, (std::vector<double>{0.5, 1.0, 0.9}));
    EXPECT_EQ(bars[1].moves, (std::vector<double>{0.75}));
    EXPECT_TRUE(bars[0].closed && bars[1].closed);
    EXPECT_TRUE(gui::openWaitbars().empty());

    // Numeric code reports through platform::progress().
    gui::WaitbarProgress reporter;
    platform::setProgress(&reporter);
    {
        // The inner block ends the scope's life before the checks below, and its end is what
        // closes the dialog.
        platform::ProgressScope scope("PO Fields- Feed :1, Surface Rad. :1, Surface Obs. :2");
        scope.update(0.5);
        // Reopening replaces the dialog: one is open afterwards, but two have been shown in this
        // block.
        scope.reopen("PO Fields- Feed :1, Surface Rad. :2, Surface Obs. :1", 0.5);
        EXPECT_EQ(gui::openWaitbars().size(), 1u);
    }
    // Done after the scope has ended and before reporter is destroyed, so the shared pointer to it
    // never outlives the object.
    platform::setProgress(nullptr);
    EXPECT_TRUE(gui::openWaitbars().empty()) << "the scope closes its dialog";
    // Two dialogs from the first half, plus one from opening the scope and one from reopening it.
    EXPECT_EQ(script.dialogs(gui::DialogInfo::Kind::Progress).size(), 4u);
}

TEST_F(Gui, FileDialogsReturnNameAndFolderOrCancel) {
    const Value filter = Value::cellArray(2, 2);
    Value f = filter;
    // Cells are indexed from 1, with the pattern in column 1 and its description in column 2. The
    // resulting vector is indexed from 0, so filters[1] is row 2.
    f.setCell(1, 1, Value("*.mat"));
    f.setCell(1, 2, Value("TOVRA FILES"));
    f.setCell(2, 1, Value("*.*"));
    f.setCell(2, 2, Value("ALL FILES"));
    const auto filters = gui::fileFilters(f);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[1].description, "ALL FILES");
    // A single row of two cells is one filter, not two.
    EXPECT_EQ(gui::fileFilters(Value::cellRow({Value("*.txt"), Value("Text files")})).size(), 1u);
    EXPECT_THROW(gui::fileFilters(Value(3.0)), platform::RuntimeError);

    EXPECT_FALSE(gui::uigetfile(filters, "Pick a file")) << "nothing queued: Cancel";
    // A cancelled dialog gives the number 0 in place of a name, so callers can tell it from a
    // chosen file, whose name is text.
    EXPECT_EQ(gui::fileResults(std::nullopt)[0].scalar(), 0.0);
    script.answerFile(std::filesystem::path("/tmp/projects/a.mat"));
    const auto c = gui::uiputfile(filters, "Pick a file");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->name, "a.mat");
    // The folder keeps its closing slash, so folder and name can be joined directly.
    EXPECT_EQ(c->folder, "/tmp/projects/");
    EXPECT_EQ(gui::fileResults(c)[1].str(), "/tmp/projects/");
    // The cancelled request is recorded too, which puts the save dialog at index 1.
    ASSERT_EQ(script.fileRequests.size(), 2u);
    EXPECT_TRUE(script.fileRequests[1].save);
    EXPECT_EQ(script.fileRequests[1].title, "Pick a file");
}

TEST_F(Gui, ASavedNameWithoutExtensionGetsTheFiltersOne) {
    const std::vector<gui::FileFilter> project{{"*.mat", "TOVRA FILES"}, {"*.*", "ALL FILES"}};
    struct Case {
        std::vector<gui::FileFilter> filters;
        const char* typed;
        bool save;
        const char* name;
    };
    // "dish" takes ".mat" from the first filter, while "dish.mat" and "dish.old" keep what was
    // typed. "*.*" offers no extension, so the next filter turns "field" into "field.txt", and
    // with no other filter the name stays bare. An open dialog leaves the name alone, since it
    // refers to an existing file.
    const Case cases[] = {{project, "/tmp/p/dish", true, "dish.mat"},
                          {project, "/tmp/p/dish.mat", true, "dish.mat"},
                          {project, "/tmp/p/dish.old", true, "dish.old"},
                          {{{"*.*", "ALL FILES"}, {"*.txt", "Text"}}, "/tmp/p/field", true, "field.txt"},
                          {{{"*.*", "ALL FILES"}}, "/tmp/p/field", true, "field"},
                          {project, "/tmp/p/dish", false, "dish"}};
    for (const Case& c : cases) {
        script.answerFile(std::filesystem::path(c.typed));
        // The third argument asks for the extension to be added; it exists on the save path alone.
        const auto choice =
            c.save ? gui::uiputfile(c.filters, "Pick a file", true) : gui::uigetfile(c.filters, "Pick a file");
        ASSERT_TRUE(choice) << c.typed;
        EXPECT_EQ(choice->name, c.name) << c.typed;
        EXPECT_EQ(choice->folder, "/tmp/p/") << c.typed;
    }
    // Without the request a save dialog returns the name as typed.
    script.answerFile(std::filesystem::path("/tmp/p/contour"));
    EXPECT_EQ(gui::uiputfile(project, "Pick a file")->name, "contour");
}

TEST_F(Gui, AnErrorInAUserCallbackIsReportedAndTheProgramGoesOn) {
    gui::installCallbackErrorHandler();
    // Leaves its progress dialog open when it raises, so closing it falls to the error handler.
    platform::functions().add(platform::FunctionEntry{"long_job", 0, 0, [](int, const platform::Args&) -> platform::Results {
                                                          gui::waitbar(0, "Calculating PO fields");
                                                          TOVRA_RAISE("Index exceeds matrix dimensions.");
                                                      }});
    std::vector<double> restored;
    // The restorer is called with the handle of the control whose callback failed; the check below
    // expects exactly one call, for ok.
    const int id = gui::addErrorRestorer([&](g::Handle h) { restored.push_back(h); });
    const g::Handle fig = openDemo();
    const g::Handle ok = control(fig, "ok");
    g::set(ok, "Callback", Value("long_job"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(g::events::press(ok));
    const std::string report = testing::internal::GetCapturedStderr();
    // Removed before the test ends because the restorer writes to the local vector restored
    // through a reference.
    gui::removeErrorRestorer(id);
    EXPECT_NE(report.find("Exception!  File: "), std::string::npos) << report;
    EXPECT_NE(report.find("    Index exceeds matrix dimensions."), std::string::npos) << report;
    EXPECT_TRUE(gui::openWaitbars().empty()) << "the progress dialog is closed";
    EXPECT_EQ(restored, std::vector<double>{ok});
    const auto errors = script.dialogs(gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].info.message, "Index exceeds matrix dimensions.");
    EXPECT_TRUE(g::isHandle(fig)) << "the window stays";
}

TEST_F(Gui, WindowsResolveSharedTagsThroughTheirOwnHandles) {
    // Two windows that both carry a control tagged "text1".
    const g::Handle q = gui::openfig("demo_question", gui::OpenPolicy::New);
    const g::Handle fig = openDemo();
    g::create("uicontrol", fig, {Value("Tag"), Value("text1"), Value("String"), Value("mine")});
    // The table stored at opening lacks the new control, so it is rebuilt from the figure's
    // current children and stored again.
    g::guidata(fig, g::guihandles(fig));
    const Value mine = g::guidata(fig).field("text1");
    EXPECT_EQ(g::get(mine, "String").str(), "mine");
    // Built straight from q, which was opened with openfig alone, so its "text1" is the question's
    // own text and not the control just added to the demo window.
    EXPECT_EQ(g::get(g::guihandles(q).field("text1"), "String").str(), "Go on?");
    EXPECT_EQ(g::findobj("Tag", Value("text1")).numel(), 2u) << "the global search still sees both";
}

TEST_F(Gui, PausesGoToTheFrontEnd) {
    gui::pause(0.2);
    gui::pause(-1);
    // A negative pause reaches the front end as 0, not as -1, and is still passed on instead of
    // being dropped.
    EXPECT_EQ(script.pauses, (std::vector<double>{0.2, 0.0}));
}

} // namespace
