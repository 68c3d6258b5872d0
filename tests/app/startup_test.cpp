// Start-up, the main window's frame and the program's end.
#include "main_window_fixture.hpp"

#include "app/workflow.hpp"
#include "tovra_paths.hpp"

#include "../support/in_child.hpp"
#include "app/dialogs.hpp"
#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/gui/layout.hpp"
#include "platform/program.hpp"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

using namespace apptest;

namespace {

Value cellOf(std::initializer_list<Value> items) { return Value::cellRow(items); }

} // namespace

TEST_F(MainWindowTest, StartStateIsSetBeforeTheDisclaimerIsAsked) {
    bool checked = false;
    frontend->answerWait([&](Handle dialog) {
        // The main window exists, still hidden, already in its start state.
        const Handle m = app::mainWindow();
        ASSERT_NE(m, 0);
        EXPECT_EQ(g::get(m, "Visible").str(), "off");
        EXPECT_EQ(g::get(m, "Name").str(), app::kProgramName);
        EXPECT_EQ(g::get(dialog, "Tag").str(), "ventana_disclaimer");
        EXPECT_EQ(g::get(dialog, "Name").str(), "Disclaimer: TOVRA v1.2");
        checked = true;
        g::events::press(gui::findInFigure(dialog, "pushbutton1"));
    });
    const Results r = app::tovra(1, {});
    EXPECT_TRUE(checked);
    main = r.at(0).scalar();
    EXPECT_EQ(main, app::mainWindow());
    EXPECT_EQ(g::get(main, "Visible").str(), "on");
    // The disclaimer is gone once it is answered.
    EXPECT_TRUE(g::findall({Value("Tag"), Value("ventana_disclaimer")}).isEmpty());
}

TEST_F(MainWindowTest, StartStateOfEveryHolder) {
    start();
    EXPECT_EQ(global("version1"), Value(0.0));
    EXPECT_EQ(global("version1_name"), Value(app::kProgramName));
    EXPECT_EQ(global("version1_name_short"), Value("TOVRA v1.2"));
    EXPECT_EQ(global("exit_disclaimer"), Value(0.0));
    EXPECT_EQ(global("project_name"), Value(" "));
    EXPECT_EQ(global("Save_project"), Value(0.0));
    EXPECT_TRUE(global("New_project").isEmpty());
    EXPECT_EQ(title(), app::kProgramName);
    for (const char* tag : {"Menu_Project", "Menu_geometry", "Menu_Feed", "Menu_Tolerance", "Menu_POanalysis",
                            "Menu_Graphics", "popreflector", "popupmenu_choosefeed", "popupmenu_select_farfield",
                            "popupmenu_selectnearfield", "get_analysis"})
        EXPECT_EQ(get(tag, "Visible").str(), "off") << tag;
    EXPECT_EQ(get("edit_options", "UserData"), cellOf({Value(), Value(0.0)}));
    EXPECT_EQ(get("edit_surface", "UserData"), cellOf({Value(), Value(0.0)}));
    EXPECT_EQ(get("edit_feed", "UserData"), cellOf({Value(), Value(), Value(0.0)}));
    // The start picture at its own size, its lower-left corner as laid out.
    EXPECT_EQ(get("frame_logo", "Visible").str(), "on");
    EXPECT_EQ(get("frame_logo", "Position"), Value::row({170, 10, 620, 540}));
    EXPECT_EQ(get("frame_logo", "CData").dims(), (platform::Dims{540, 620, 3}));
    EXPECT_EQ(get("frame_logo", "Units").str(), "pixels");
    // Before any project there is nothing to edit, view or compute.
    EXPECT_EQ(enable("push_viewanalysis"), "off");
    for (const char* t : app::kWorkflowControls) EXPECT_EQ(enable(t), "off") << t;
}

TEST_F(MainWindowTest, MainWindowIsPlacedOnTheScreenAtStartUp) {
    g::storeComputed(g::kRoot, "ScreenSize", Value::row({1, 1, 1024, 768}));
    start();
    // 0.5 * (1024 - 800) and 0.6666666666666666 * (768 - 560).
    EXPECT_EQ(g::get(main, "Position"), Value::row({112, 0.6666666666666666 * 208, 800, 560}));
}

TEST_F(MainWindowTest, AMissingPictureDoesNotStopStartUp) {
    gui::setResourceDirectory(std::filesystem::temp_directory_path() / "tovra_no_such_folder");
    start();
    gui::setResourceDirectory(std::filesystem::path(TOVRA_SOURCE_DIR) / "resources");
    EXPECT_EQ(get("frame_logo", "Visible").str(), "on");
    EXPECT_TRUE(get("frame_logo", "CData").isEmpty());
    EXPECT_EQ(title(), app::kProgramName);
}

TEST_F(MainWindowTest, DisclaimerAnswersThatGoOn) {
    struct Case {
        const char* what;
        gui::ScriptedFrontend::Answer answer;
    };
    const Case cases[] = {{"accept button", gui::ScriptedFrontend::press("pushbutton1")},
                          {"Escape", gui::ScriptedFrontend::key("escape")},
                          {"Return", gui::ScriptedFrontend::key("return")},
                          {"close box", gui::ScriptedFrontend::closeBox()}};
    for (const auto& c : cases) {
        g::resetAll();
        frontend->answerWait(c.answer);
        const Results r = app::tovra(1, {});
        EXPECT_NE(app::mainWindow(), 0) << c.what;
        EXPECT_EQ(r.at(0), Value(app::mainWindow())) << c.what;
        EXPECT_EQ(global("exit_disclaimer"), Value(0.0)) << c.what;
    }
}

TEST_F(MainWindowTest, DeclinedDisclaimerEndsWithoutTheExitQuestion) {
    frontend->answerWait(gui::ScriptedFrontend::press("pushbutton2"));
    const Results r = app::tovra(1, {});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].isEmpty());
    EXPECT_EQ(app::mainWindow(), 0);
    EXPECT_TRUE(g::figures().empty());
    EXPECT_EQ(global("exit_disclaimer"), Value(1.0));
    ASSERT_EQ(frontend->waits.size(), 1u);
    EXPECT_EQ(frontend->waits[0].tag, "ventana_disclaimer");
}

TEST_F(MainWindowTest, ProgramRunEndsWithStatusZeroAfterADecline) {
    frontend->answerWait(gui::ScriptedFrontend::press("pushbutton2"));
    bool loopRan = false;
    platform::ProgramHooks hooks;
    hooks.waitForFiguresToDie = [&] {
        loopRan = true;
        EXPECT_TRUE(g::figures().empty());
    };
    const char* argv[] = {"tovra"};
    std::ostringstream report;
    EXPECT_EQ(platform::runProgram(1, argv, hooks, report), 0);
    EXPECT_TRUE(loopRan);
    EXPECT_EQ(report.str(), "");
}

TEST_F(MainWindowTest, StartUpWithNoWayToAnswerIsReportedWithStatusOne) {
    // No answer queued: the scripted front end refuses the disclaimer's wait,
    // as a program without a window system would.
    const char* argv[] = {"tovra"};
    std::ostringstream report;
    EXPECT_EQ(platform::runProgram(1, argv, {}, report), 1);
    EXPECT_NE(report.str().find("Exception!  File: "), std::string::npos);
}

TEST_F(MainWindowTest, ClosingTheMainWindowAsksTheExitQuestion) {
    struct Case {
        const char* what;
        gui::ScriptedFrontend::Answer answer;
        bool closes;
    };
    const Case cases[] = {{"Yes", gui::ScriptedFrontend::press("Yes_exit"), true},
                          {"No", gui::ScriptedFrontend::press("pushbutton2"), false},
                          {"Escape", gui::ScriptedFrontend::key("escape"), false},
                          {"Return", gui::ScriptedFrontend::key("return"), false},
                          {"close box", gui::ScriptedFrontend::closeBox(), false}};
    for (const auto& c : cases) {
        g::resetAll();
        start();
        frontend->waits.clear();
        frontend->answerWait(c.answer);
        g::events::closeBox(main);
        EXPECT_EQ(app::mainWindow() == 0, c.closes) << c.what;
        ASSERT_EQ(frontend->waits.size(), 1u) << c.what;
        EXPECT_EQ(frontend->waits[0].tag, "exit") << c.what;
        // The exit question is centred on the main window and goes when answered.
        EXPECT_TRUE(g::findall({Value("Tag"), Value("exit")}).isEmpty()) << c.what;
    }
}

TEST_F(MainWindowTest, CallbackRequestsRunTheNamedLocalFunction) {
    start();
    const Value handles = g::guidata(main);
    EXPECT_EQ(handles.field("output"), Value(main));
    EXPECT_EQ(handles.field("tovra"), Value(main));
    const Results r =
        app::tovra(0, {Value("Menu_geometry_Callback"), Value(main), Value(), handles});
    EXPECT_TRUE(r.empty());
    // A local function called by name with too many arguments stops before
    // its body runs, naming where it is declared.
    try {
        platform::functions().call("tovra/checkboxPO_Callback", 0,
                                   {Value(main), Value(), handles, Value(1.0)});
        FAIL() << "no count error";
    } catch (const platform::RuntimeError& e) {
        EXPECT_STREQ(e.what(), "Run-time Error: File: tovra/checkboxPO_Callback Line: 120 Column: 1 The function "
                               "\"tovra/checkboxPO_Callback\" was called with more than the declared number of "
                               "inputs (3).");
    }
    EXPECT_EQ(get("checkboxPO", "Value"), Value(1.0));
}

// Started as a user starts it under `ulimit -f 16` (16 KB, below the 19 KB
// copy of the dialog icons the disclaimer shows): its own check, exec'ed in
// a child with the limit set and SIGXFSZ at its default action, as a shell
// leaves them. It starts; the copy the limit stops is that icon's failure,
// with its reason, and nothing of it is left behind.
TEST(StartUnderAFileSizeLimit, StartsAndTheIconItCannotCopyNamesTheLimit) {
    namespace fs = std::filesystem;
    std::string t = (fs::temp_directory_path() / "tovra-fsize-XXXXXX").string();
    ASSERT_NE(::mkdtemp(t.data()), nullptr);
    const fs::path scratch = t;
    int status = 0;
    const std::string verdict = testsupport::outputOfProgram({TOVRA_PROGRAM, "--check"}, [&] {
        ::setenv("TMPDIR", scratch.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        testsupport::limitFileSize(16 * 1024);
    }, status);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // The check fails for the icon alone: the window opened, the pictures
    // read and the run ended with status 0, which the verdict does not name
    // beside the check's own status of 1.
    EXPECT_EQ(WEXITSTATUS(status), 1) << verdict;
    EXPECT_NE(verdict.find("tovra: start-up check failed (the question icon not readable: The file '"),
              std::string::npos)
        << verdict;
    EXPECT_NE(verdict.find("/dialogicons.mat' could not be written completely: it would take more than the file-size limit of "
                            "16384 bytes (ulimit -f) lets a file take)\n"),
              std::string::npos)
        << verdict;
    EXPECT_EQ(verdict.find("status"), std::string::npos) << verdict;
    // Qt makes a runtime folder of its own there without XDG_RUNTIME_DIR;
    // the folder of copies (the cut temporary with it) went with the program.
    for (const auto& e : fs::directory_iterator(scratch))
        EXPECT_NE(e.path().filename().string().rfind("tovra-", 0), 0u) << e.path() << " was left behind";
    fs::remove_all(scratch);
}
