// The question dialogs, the About and file-error windows and window placement.
#include "main_window_fixture.hpp"

#include "app/centerw.hpp"
#include "app/dialogs.hpp"
#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"

#include <functional>

using namespace apptest;
using Answer = gui::ScriptedFrontend::Answer;

namespace {

// Returns the first result as text. The callers here queue a reply with answerWait beforehand,
// because the question dialogs give their answer back only after their wait has ended.
std::string ask(const std::function<Results(int, const Args&)>& dialog, const Args& args = {}) {
    const Results r = dialog(1, args);
    return r.at(0).str();
}

// Runs `body` as the callback of a button in a figure at `position`, so that
// the figure is the one whose callback is running.
void fromCallbackOf(const Value& position, std::function<void()> body) {
    // Registered again under the same name on each call, with the body copied into the closure, so
    // one test can use this helper several times with different bodies.
    platform::functions().add({"test_from_callback", 0, 0, [body](int, const Args&) {
                                   body();
                                   return Results{};
                               }});
    const Handle caller = g::figure({Value("Units"), Value("pixels"), Value("Position"), position});
    const Handle button = g::create("uicontrol", caller, {Value("Callback"), Value("test_from_callback")});
    std::string failure;
    // An exception thrown by the body goes to this handler instead of out of the press. Its
    // message is kept so that the clean-up below still runs, and is then thrown again for
    // EXPECT_THROW or the test runner to see.
    const auto previous = g::setCallbackErrorHandler(
        [&](const std::exception& e, Handle, const std::string&) { failure = e.what(); });
    g::events::press(button);
    // The temporary handler refers to the local failure string, so the previous one has to be back
    // in place before this function returns or throws.
    g::setCallbackErrorHandler(previous);
    g::deleteObject(caller);
    if (!failure.empty()) throw platform::RuntimeError(failure);
}

} // namespace

class DialogsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The dialogs build their titles from this global: the disclaimer appends it to
        // "Disclaimer: " and the exit question shows it alone when no title is passed.
        global("version1_name_short") = Value("TOVRA v1.2");
    }
};

TEST_F(DialogsTest, AnswersByButtonKeyAndCloseBox) {
    struct Case {
        const char* dialog;
        const char* action;
        Answer answer;
        const char* expected;
    };
    using S = gui::ScriptedFrontend;
    // The expected strings are compared exactly, including case. In ventana_exit the No button and
    // Escape give "No", while Return and the close box give "NO", so the two spellings must not be
    // merged here without changing the dialog and whatever compares its answer.
    const Case cases[] = {
        {"ventana_disclaimer", "accept", S::press("pushbutton1"), "Accept"},
        {"ventana_disclaimer", "decline", S::press("pushbutton2"), "Decline"},
        {"ventana_disclaimer", "Escape", S::key("escape"), "No"},
        {"ventana_disclaimer", "Return", S::key("return"), "Yes"},
        {"ventana_disclaimer", "close box", S::closeBox(), "Yes"},
        {"ventana_exit", "yes", S::press("Yes_exit"), "Yes"},
        {"ventana_exit", "no", S::press("pushbutton2"), "No"},
        {"ventana_exit", "Escape", S::key("escape"), "No"},
        {"ventana_exit", "Return", S::key("return"), "NO"},
        {"ventana_exit", "close box", S::closeBox(), "NO"},
        {"ventana_save", "yes", S::press("pushbutton1"), "Yes"},
        {"ventana_save", "no", S::press("pushbutton2"), "No"},
        {"ventana_save", "cancel", S::press("pushbutton3"), "Cancel"},
        {"ventana_save", "Return", S::key("return"), "Yes"},
        // Leaving the save question without a choice never discards a project.
        {"ventana_save", "Escape", S::key("escape"), "Cancel"},
        {"ventana_save", "close box", S::closeBox(), "Cancel"},
    };
    for (const auto& c : cases) {
        // Two replies are queued per run. The letter key is used up by the first wait and must
        // leave the dialog open, so that the second reply is the one that decides the result.
        frontend->answerWait(S::key("a")); // other keys do nothing
        frontend->answerWait(c.answer);
        const Results r = platform::functions().call(c.dialog, 1, {});
        EXPECT_EQ(r.at(0).str(), c.expected) << c.dialog << " " << c.action;
        EXPECT_TRUE(g::figures().empty()) << c.dialog << " " << c.action;
        // Had the letter key closed the dialog, the real answer would still be queued here and
        // would leak into the next case.
        EXPECT_EQ(frontend->pendingWaitAnswers(), 0u);
    }
}

TEST_F(DialogsTest, TitlesAndQuestionTexts) {
    std::string name, text;
    // Builds a reply that reads the title and question while the dialog is open and then presses
    // Return to let it finish. The tag is captured by value because the returned closure runs
    // after this call has ended; name and text are captured by reference to bring the readings
    // out.
    auto look = [&](const char* textTag) {
        return [&, textTag](Handle fig) {
            name = g::get(fig, "Name").str();
            const Value t = g::get(gui::findInFigure(fig, textTag), "String");
            // The String property may be a cell of lines or plain text; for a cell the first line
            // is compared.
            text = t.isCell() ? t.cell(1).str() : t.str();
            EXPECT_EQ(g::get(fig, "WindowStyle").str(), "modal");
            g::events::key(fig, "return");
        };
    };
    // The disclaimer's title replaces a "title" pair; keys match in any case;
    // a pair with another key is skipped with its value, a lone key ignored.
    frontend->answerWait(look("text1"));
    ask(app::ventana_disclaimer, {Value("TITLE"), Value("x"), Value(3.0), Value("y"), Value("bogus"), Value(1.0),
                                  Value("String"), Value("Read this"), Value("title")});
    EXPECT_EQ(name, "Disclaimer: TOVRA v1.2");
    EXPECT_EQ(text, "Read this");
    frontend->answerWait(look("answer_exit"));
    ask(app::ventana_exit);
    EXPECT_EQ(name, "TOVRA v1.2");
    frontend->answerWait(look("answer_exit"));
    // Unlike the disclaimer, the exit question takes both its title and its text from the pairs
    // passed in.
    ask(app::ventana_exit, {Value("title"), Value("Leaving"), Value("string"), Value("Sure?")});
    EXPECT_EQ(name, "Leaving");
    EXPECT_EQ(text, "Sure?");
    frontend->answerWait(look("text1"));
    ask(app::ventana_save);
    EXPECT_EQ(name, "Save Changes");
    // With the global emptied the title keeps just its fixed prefix, and the dialog must still
    // open.
    global("version1_name_short") = Value();
    frontend->answerWait(look("text1"));
    ask(app::ventana_disclaimer);
    EXPECT_EQ(name, "Disclaimer: ");
}

TEST_F(DialogsTest, QuestionIconShowsOnTheDialogBackground) {
    // The checks run inside the reply, where a failing ASSERT leaves the lambda and not the test.
    // The flag is set after the last check, so it also shows that the reply was really called.
    bool seen = false;
    frontend->answerWait([&](Handle fig) {
        const Handle axes = gui::findInFigure(fig, "axes1");
        const auto kids = g::allchild(axes);
        Handle image = 0;
        for (Handle k : kids)
            if (g::type(k) == "image") image = k;
        ASSERT_NE(image, 0);
        const Value data = g::get(image, "CData");
        EXPECT_EQ(data.dims(), (platform::Dims{40, 40}));
        const Value map = g::get(fig, "Colormap");
        ASSERT_EQ(map.rows(), 256u);
        const Value bg = g::get(fig, "Color");
        // The last of the 256 colormap rows must equal the figure colour, so icon pixels with that
        // index merge into the dialog background.
        for (std::size_t c = 1; c <= 3; ++c) EXPECT_EQ(map(256, c), bg(c));
        EXPECT_EQ(g::get(axes, "Visible").str(), "off");
        EXPECT_EQ(g::get(axes, "YDir").str(), "reverse");
        // The limits match the 40 columns of the icon, and the reversed y axis puts its first row
        // at the top.
        EXPECT_EQ(g::get(axes, "XLim"), Value::row({1, 40}));
        seen = true;
        g::events::key(fig, "escape");
    });
    ask(app::ventana_exit);
    EXPECT_TRUE(seen);
}

TEST_F(DialogsTest, QuestionsAreCentredOnTheCallingWindowOrPlacedOnTheScreen) {
    Value at;
    auto where = [&](Handle fig) {
        at = g::get(fig, "Position");
        g::events::key(fig, "return");
    };
    // From a callback of a window at [100 100 600 400]: centred on it.
    fromCallbackOf(Value::row({100, 100, 600, 400}), [&] {
        frontend->answerWait(where);
        ask(app::ventana_save);
    });
    // Half of the size difference is added to the caller's corner: 100 + (600 - 380) / 2 = 210 and
    // 100 + (400 - 140) / 2 = 230.
    EXPECT_EQ(at, Value::row({210, 230, 380, 140}));
    fromCallbackOf(Value::row({100, 100, 600, 400}), [&] {
        frontend->answerWait(where);
        ask(app::ventana_exit);
    });
    EXPECT_EQ(at, Value::row({235, 235, 330, 130}));
    // With no callback running: across the screen, two thirds up the free height.
    frontend->answerWait(where);
    ask(app::ventana_disclaimer);
    // On the 1280 x 1024 screen this gives 405 and 516. The factor is written out to full double
    // precision because the comparison is exact.
    EXPECT_EQ(at, Value::row({0.5 * (1280 - 470), 0.6666666666666666 * (1024 - 250), 470, 250}));
}

TEST_F(DialogsTest, CentringArithmetic) {
    struct Case {
        const char* what;
        Value screen;
        Value caller; // empty: no callback running
        double width, height;
        Value expected;
    };
    // Without a caller, x is half the free width and y two thirds of the free height: (1024 - 600)
    // / 2 = 212 and (768 - 400) * 2 / 3 = 245.33. Nothing is clamped, so a window larger than the
    // screen gets a negative corner, (800 - 1000) / 2 = -100. With a caller both directions use
    // half: 100 + (800 - 300) / 2 = 350.
    const Case cases[] = {
        {"screen rule", Value::row({1, 1, 1024, 768}), Value(), 600, 400,
         Value::row({212, 245.33333333333331, 600, 400})},
        {"fraction kept", Value::row({1, 1, 1280, 1024}), Value(), 801, 400,
         Value::row({239.5, 0.6666666666666666 * 624, 801, 400})},
        {"larger than the screen", Value::row({1, 1, 800, 600}), Value(), 1000, 700,
         Value::row({-100, -66.66666666666666, 1000, 700})},
        {"on the caller", Value::row({1, 1, 1280, 1024}), Value::row({100, 100, 800, 600}), 300, 200,
         Value::row({350, 300, 300, 200})},
    };
    for (const auto& c : cases) {
        for (const char* units : {"pixels", "normalized"}) {
            // Removes the figure of the previous round. A second window tagged "target" would make
            // centerw throw, as it does for any shared tag.
            g::resetAll();
            g::storeComputed(g::kRoot, "ScreenSize", c.screen);
            const Handle fig = g::figure({Value("Tag"), Value("target"), Value("Units"), Value("pixels"),
                                          Value("Position"), Value::row({5, 5, c.width, c.height})});
            // A window measured in other units keeps them, and its pixel size;
            // so does the screen.
            g::set(fig, "Units", Value(units));
            g::set(g::kRoot, "Units", Value("points"));
            if (c.caller.isEmpty()) app::centerw("target");
            else fromCallbackOf(c.caller, [] { app::centerw("target"); });
            EXPECT_EQ(g::get(fig, "Units").str(), units) << c.what;
            EXPECT_EQ(g::get(g::kRoot, "Units").str(), "points") << c.what;
            const Value px = g::positionIn(fig, "pixels");
            // Pixel positions must match exactly; the normalized ones have been divided and
            // multiplied by the screen size, so they get a small tolerance for rounding.
            if (std::string(units) == "pixels") {
                EXPECT_EQ(px, c.expected) << c.what;
            } else {
                for (std::size_t k = 1; k <= 4; ++k) EXPECT_NEAR(px(k), c.expected(k), 1e-9) << c.what << " " << k;
            }
        }
    }
}

TEST_F(DialogsTest, CentringAnUnknownOrSharedTagMovesNothing) {
    EXPECT_THROW(app::centerw("nothing"), platform::RuntimeError);
    // Normalized units make a half-done call visible: if centerw switched to pixels before it
    // noticed the shared tag, the units check below would fail.
    const Handle a = g::figure({Value("Tag"), Value("twice"), Value("Units"), Value("normalized")});
    const Handle b = g::figure({Value("Tag"), Value("twice")});
    const Value pa = g::get(a, "Position"), pb = g::get(b, "Position");
    EXPECT_THROW(app::centerw("twice"), platform::RuntimeError);
    EXPECT_EQ(g::get(a, "Position"), pa);
    EXPECT_EQ(g::get(b, "Position"), pb);
    EXPECT_EQ(g::get(a, "Units").str(), "normalized");
    // One tag is the whole argument list; a second argument is refused with an error.
    EXPECT_THROW(platform::functions().call("centerw", 0, {Value("a"), Value("b")}), platform::RuntimeError);
}

TEST_F(DialogsTest, AboutWindowShowsItsPictureCentredAndOkClosesEveryOne) {
    Handle first = 0, second = 0;
    // The window outlives the calling figure, which the helper deletes before it returns, so its
    // position can still be read afterwards: 100 + (800 - 400) / 2 = 300 and 100 + (600 - 300) / 2
    // = 250.
    fromCallbackOf(Value::row({100, 100, 800, 600}), [&] { first = app::ver_logotipo(1, {}).at(0).scalar(); });
    // Sized to the 400 x 300 picture and centred on the calling window.
    EXPECT_EQ(g::get(first, "Position"), Value::row({300, 250, 400, 300}));
    const Handle picture = gui::findInFigure(first, "iconoprincipal");
    EXPECT_EQ(g::get(picture, "Position"), Value::row({0, 0, 400, 300}));
    EXPECT_EQ(g::get(picture, "CData").dims(), (platform::Dims{300, 400, 3}));
    EXPECT_EQ(g::get(first, "Color"), g::get(g::kRoot, "defaultUicontrolBackgroundColor"));
    // A second window leaves the first one where it is.
    second = app::ver_logotipo(1, {}).at(0).scalar();
    EXPECT_NE(first, second);
    EXPECT_EQ(g::get(first, "Position"), Value::row({300, 250, 400, 300}));
    // Opened with no callback running, so the screen rule applies: (1280 - 400) / 2 = 440 across
    // and two thirds of 1024 - 300 = 724 up.
    EXPECT_EQ(g::get(second, "Position"), Value::row({440, 0.6666666666666666 * 724, 400, 300}));
    // Asking for no output returns nothing but still opens a window, the third one that the OK
    // button below has to close.
    EXPECT_TRUE(app::ver_logotipo(0, {}).empty());
    g::events::press(picture); // the picture does nothing
    EXPECT_TRUE(g::isHandle(first));
    g::events::press(gui::findInFigure(second, "Ok_about"));
    EXPECT_TRUE(g::findall({Value("Tag"), Value("logo_principal")}).isEmpty());
}

TEST_F(DialogsTest, SelfLoadingWindowsGuardTheirCallbackForm) {
    // Called with an argument, these functions take it as the name of a callback to run instead of
    // opening a window. An unknown name is reported on standard output and a number is ignored;
    // neither may throw or leave a figure behind.
    for (const auto& dialog : {app::ver_logotipo, app::error_file}) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(dialog(0, {Value("no_such_function")}).empty());
        EXPECT_NE(testing::internal::GetCapturedStdout().find("no_such_function"), std::string::npos);
        EXPECT_TRUE(dialog(0, {Value(3.0)}).empty());
        EXPECT_TRUE(g::figures().empty());
    }
    (void)app::ver_logotipo(0, {});
    (void)app::ver_logotipo(0, {});
    EXPECT_EQ(g::figures().size(), 2u);
    // A valid callback name is dispatched, and this one closes both open windows just as pressing
    // OK does.
    app::ver_logotipo(0, {Value("Ok_about_Callback")});
    EXPECT_TRUE(g::figures().empty());
}

TEST_F(DialogsTest, FileErrorWindowOpensAgainOnEveryCall) {
    const Handle a = app::error_file(1, {}).at(0).scalar();
    const Handle b = app::error_file(1, {}).at(0).scalar();
    EXPECT_NE(a, b);
    EXPECT_EQ(g::get(a, "Tag").str(), "error_file");
    EXPECT_EQ(g::get(a, "Color"), g::get(g::kRoot, "defaultUicontrolBackgroundColor"));
    EXPECT_EQ(g::get(a, "Position"), Value::row({300, 300, 380, 130}));
    // OK closes the window it belongs to and leaves the other open, in contrast to the About
    // window, where one press closes all of them.
    g::events::press(gui::findInFigure(a, "pushbutton_ok"));
    EXPECT_FALSE(g::isHandle(a));
    EXPECT_TRUE(g::isHandle(b));
}

TEST_F(DialogsTest, FileWarningWindowHoldsTheTextTheReadersFill) {
    const Handle a = app::warning_file(1, {}).at(0).scalar();
    EXPECT_EQ(g::get(a, "Tag").str(), "warning_file");
    // The text control is found by this tag, so renaming it would cut off code that fills in the
    // warning through the tag.
    const Handle text = gui::findInFigure(a, "saveopenwarning");
    ASSERT_NE(text, 0);
    EXPECT_EQ(g::get(text, "Style").str(), "text");
    EXPECT_EQ(gui::dialogKind(a), std::nullopt) << "an ordinary window, nothing waits for it";
    g::events::press(gui::findInFigure(a, "pushbutton_ok"));
    EXPECT_FALSE(g::isHandle(a));
}
