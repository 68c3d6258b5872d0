// New, Open, Save, Save As, Close and Exit with the save question, and Help and About.
#include "main_window_fixture.hpp"
#include "tovra_paths.hpp"

#include "graphics/plot_all.hpp"
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/url.hpp"

#include <filesystem>

using namespace apptest;
using S = gui::ScriptedFrontend;
using Strings = std::vector<std::string>;

// Checks which questions the project commands ask, what they write and which state they leave,
// with the scripted front end answering in place of a user. The doubles for saving and opening
// record their calls, so no project file is touched. Global Save_project carries the modification
// state (0 unchanged, -1 changed but not yet marked, 1 changed and marked), New_project tells
// whether a project is open, and the main window's Name carries the star. Answers must be queued
// before the command that will wait for them.
class ProjectCommandsTest : public MainWindowTest {
protected:
    std::vector<std::string> written;
    bool failWrite = false;
    int opened = 0;

    void SetUp() override {
        MainWindowTest::SetUp();
        platform::functions().add({"save_projectm", 1, 0, [this](int, const Args& a) {
                                       // Raises before the name is recorded, so written lists
                                       // successful saves alone.
                                       if (failWrite) TOVRA_RAISE("The file could not be written.");
                                       written.push_back(a.at(0).str());
                                       return Results{};
                                   }});
        platform::functions().add({"open_projectm", 0, 0, [this](int, const Args&) {
                                       ++opened;
                                       return Results{};
                                   }});
        startProject();
        // Gives the project a record that New would wipe; the second cell of edit_surface being 1
        // later serves as the sign that it was not reset.
        defineGeometry(1, 2);
        // Starting the program has already waited on the disclaimer, which must not count among
        // the questions.
        frontend->waits.clear();
    }

    // A modified project with a file, in the given modification state.
    void modified(double state) {
        global("project_name") = Value("/projects/dish.mat");
        global("Save_project") = Value(state);
        // The star goes with state 1 alone; at -1 the title is still bare although the project has
        // changed.
        g::set(main, "Name", Value(std::string(app::kProgramName) + (state == 1 ? "*" : "")));
    }

    // The tags of the windows waited on, in order: "figure1" is the save question and "exit" the
    // exit confirmation.
    Strings questions() const {
        Strings out;
        for (const auto& w : frontend->waits) out.push_back(w.tag);
        return out;
    }
};

TEST_F(ProjectCommandsTest, SaveQuestionProtocol) {
    enum class Go { Ask, NoQuestion };
    struct AnswerCase {
        const char* what;
        S::Answer answer;
        bool proceeds;
        bool saves;
    };
    // Escape and the close box must act like Cancel, and Return like Yes. The proceeds and saves
    // columns are separate because No goes ahead without writing.
    const AnswerCase answers[] = {{"Yes", S::press("pushbutton1"), true, true},
                                  {"No", S::press("pushbutton2"), true, false},
                                  {"Cancel", S::press("pushbutton3"), false, false},
                                  {"Escape", S::key("escape"), false, false},
                                  {"close box", S::closeBox(), false, false},
                                  {"Return", S::key("return"), true, true}};
    // The last entry is no control tag: it stands for closing the main window itself and is sent
    // as a window event below.
    const char* commands[] = {"pushbutton_New", "Menu_New",        "pushbutton_Open", "Menu_Open",
                              "Menu_Close",     "Menu_Exit_TOVRA", "exit_tovra",      "close box"};
    // State 0 needs one run per command and the other two need six each, so 8 x (1 + 6 + 6) = 104
    // runs.
    for (double state : {0.0, -1.0, 1.0}) {
        for (const char* command : commands) {
            for (const auto& a : answers) {
                if (state == 0 && &a != &answers[0]) continue; // no question: one run is enough
                // An exit in the previous run may have closed the main window, so each run starts
                // the program afresh. The doubles from SetUp are not added again and go on
                // counting.
                g::resetAll();
                written.clear();
                opened = 0;
                // Destroys the old front end before the new one is built; the assignment alone
                // would construct the new one first.
                frontend.reset();
                frontend = std::make_unique<S>();
                startProject();
                defineGeometry(1, 2);
                modified(state);
                frontend->waits.clear();
                const bool asks = state != 0;
                const bool proceeds = !asks || a.proceeds;
                const std::string cmd = command;
                const bool exits = cmd == "Menu_Exit_TOVRA" || cmd == "exit_tovra" || cmd == "close box";
                if (asks) frontend->answerWait(a.answer);
                // Queued second because the exit confirmation follows the save question. It is
                // left out when the save question stops the command, or it would remain unused and
                // fail the check on pending answers.
                if (exits && proceeds) frontend->answerWait(S::press("Yes_exit"));
                if (cmd == "close box") g::events::closeBox(main);
                else press(command);
                const std::string label = std::string(command) + " " + std::to_string(state) + " " + a.what;

                Strings expected;
                if (asks) expected.push_back("figure1");
                if (exits && proceeds) expected.push_back("exit");
                EXPECT_EQ(questions(), expected) << label;
                // A write is due for Yes and Return in states -1 and 1. The project has a file
                // name, so no file dialog comes in between.
                EXPECT_EQ(written.size(), asks && a.saves ? 1u : 0u) << label;
                EXPECT_EQ(frontend->pendingWaitAnswers(), 0u) << label;
                // Ends the run here, since the checks further down assume that the command was
                // carried out.
                if (!proceeds) {
                    // Cancelled: the project, its state and the window stay.
                    EXPECT_NE(app::mainWindow(), 0) << label;
                    EXPECT_EQ(global("Save_project"), Value(state)) << label;
                    EXPECT_EQ(global("New_project"), Value(1.0)) << label;
                    EXPECT_EQ(editSurface().cell(2), Value(1.0)) << label;
                    EXPECT_EQ(opened, 0) << label;
                    continue;
                }
                // New empties the geometry but leaves a project open, hence New_project 1; Close
                // below sets it to 0 and keeps the records.
                if (cmd.find("New") != std::string::npos) {
                    EXPECT_EQ(get("surfacedata", "UserData"), Value::cellArray(0, 0)) << label;
                    EXPECT_EQ(global("New_project"), Value(1.0)) << label;
                    EXPECT_EQ(global("Save_project"), Value(0.0)) << label;
                } else if (cmd.find("Open") != std::string::npos) {
                    EXPECT_EQ(opened, 1) << label;
                } else if (cmd == "Menu_Close") {
                    EXPECT_EQ(global("New_project"), Value(0.0)) << label;
                    EXPECT_EQ(global("Save_project"), Value(0.0)) << label;
                    EXPECT_EQ(editSurface().cell(2), Value(1.0)) << label; // records stay
                } else {
                    EXPECT_EQ(app::mainWindow(), 0) << label;
                    EXPECT_EQ(global("New_project"), Value(0.0)) << label;
                }
            }
        }
    }
}

TEST_F(ProjectCommandsTest, RefusingTheExitKeepsAnUnsavedProjectModified) {
    modified(1);
    frontend->answerWait(S::press("pushbutton2"));  // don't save
    // Button 2 of the exit window refuses. Answering No to the save question must therefore not
    // clear the state early, because the program stays open with its changes unsaved.
    frontend->answerWait(S::press("pushbutton2"));  // don't exit either
    press("exit_tovra");
    EXPECT_NE(app::mainWindow(), 0);
    EXPECT_EQ(global("Save_project"), Value(1.0));
    EXPECT_EQ(global("New_project"), Value(1.0));
    EXPECT_EQ(title(), std::string(app::kProgramName) + "*");
    // So the next exit asks again.
    frontend->waits.clear();
    frontend->answerWait(S::press("pushbutton3"));
    press("Menu_Exit_TOVRA");
    // Cancel at the save question ends the command, so no "exit" follows it.
    EXPECT_EQ(questions(), Strings{"figure1"});
}

TEST_F(ProjectCommandsTest, CloseEndsTheQuestionsUntilTheNextChange) {
    modified(-1);
    frontend->answerWait(S::press("pushbutton2"));
    press("Menu_Close");
    EXPECT_EQ(global("New_project"), Value(0.0));
    frontend->waits.clear();
    press("pushbutton_New");
    // Close has set the state to 0, so New has nothing to ask about, and the exit after it asks
    // for its own confirmation alone.
    EXPECT_TRUE(questions().empty());
    frontend->answerWait(S::press("Yes_exit"));
    press("exit_tovra");
    EXPECT_EQ(questions(), Strings{"exit"});
    EXPECT_EQ(app::mainWindow(), 0);
}

TEST_F(ProjectCommandsTest, SaveWritesOnlyAModifiedProjectAndTakesTheMarkOff) {
    struct Case {
        double state;
        const char* titleBefore;
        bool writes;
        const char* titleAfter;
    };
    // The last row has state 1 without a star: the project is written and the title must stay "T",
    // so Save may take off a star but not simply the last character.
    const Case cases[] = {{0, "T", false, "T"}, {-1, "T", true, "T"}, {1, "T*", true, "T"}, {1, "T", true, "T"}};
    for (const auto& c : cases) {
        written.clear();
        global("project_name") = Value("/projects/dish.mat");
        global("Save_project") = Value(c.state);
        g::set(main, "Name", Value(c.titleBefore));
        press("Menu_Save");
        EXPECT_EQ(written, c.writes ? Strings{"/projects/dish.mat"} : Strings{}) << c.state;
        EXPECT_EQ(title(), c.titleAfter) << c.state;
        EXPECT_EQ(global("Save_project"), Value(0.0));
    }
}

// No file name has been given since New, so Menu_Save has to go through the file dialog. The
// chosen path is then kept whole in project_name and split into P_Path, with its trailing slash,
// and P_Name.
TEST_F(ProjectCommandsTest, SaveOfAProjectWithoutFileIsSaveAs) {
    global("Save_project") = Value(1.0);
    g::set(main, "Name", Value(std::string(app::kProgramName) + "*"));
    const auto file = std::filesystem::path("/projects") / "dish.mat";
    frontend->answerFile(file);
    press("Menu_Save");
    ASSERT_EQ(frontend->fileRequests.size(), 1u);
    const auto& request = frontend->fileRequests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Pick a file");
    ASSERT_EQ(request.filters.size(), 2u);
    EXPECT_EQ(request.filters[0].pattern, "*.mat");
    EXPECT_EQ(request.filters[0].description, "TOVRA FILES");
    EXPECT_EQ(request.filters[1].pattern, "*.*");
    EXPECT_EQ(request.filters[1].description, "ALL FILES");
    EXPECT_EQ(written, Strings{"/projects/dish.mat"});
    // The star is gone and the file name is added after the program name.
    EXPECT_EQ(title(), std::string(app::kProgramName) + " : dish.mat");
    EXPECT_EQ(global("project_name"), Value("/projects/dish.mat"));
    EXPECT_EQ(global("P_Path"), Value("/projects/"));
    EXPECT_EQ(global("P_Name"), Value("dish.mat"));
    EXPECT_EQ(global("Save_project"), Value(0.0));
    // Saved at once: a Save right after writes nothing.
    press("Menu_Save");
    EXPECT_EQ(written.size(), 1u);
}

TEST_F(ProjectCommandsTest, ACancelledOrFailedSaveLeavesTheProjectModified) {
    for (bool fail : {false, true}) {
        written.clear();
        failWrite = fail;
        // A single blank means that the project has no file, which also sends the Yes answer
        // further down to the file dialog.
        global("project_name") = Value(" ");
        global("P_Path") = Value("/old/");
        global("P_Name") = Value("old.mat");
        global("Save_project") = Value(1.0);
        g::set(main, "Name", Value("T*"));
        if (fail) frontend->answerFile(std::filesystem::path("/projects/new.mat"));
        else frontend->answerFile(std::nullopt);
        press("Menu_Save_as");
        EXPECT_TRUE(written.empty());
        EXPECT_EQ(global("Save_project"), Value(1.0)) << fail;
        EXPECT_EQ(title(), "T*") << fail;
        // The chosen name must not take effect before the write has succeeded; otherwise a later
        // Save would go to a file that was not written.
        EXPECT_EQ(global("project_name"), Value(" ")) << fail;
        EXPECT_EQ(global("P_Path"), Value("/old/")) << fail;
        EXPECT_EQ(global("P_Name"), Value("old.mat")) << fail;
        // New with Yes and the same outcome does not reset the project.
        if (fail) frontend->answerFile(std::filesystem::path("/projects/new.mat"));
        else frontend->answerFile(std::nullopt);
        // Yes leads to a save that does not complete, and New must stop there as if cancelled, or
        // the unsaved work would be lost.
        frontend->answerWait(S::press("pushbutton1"));
        press("pushbutton_New");
        EXPECT_EQ(editSurface().cell(2), Value(1.0)) << fail;
        EXPECT_EQ(global("Save_project"), Value(1.0)) << fail;
    }
    // The failed writes were reported in error dialogs.
    EXPECT_EQ(errors(), (Strings{"The file could not be written.", "The file could not be written."}));
}

TEST_F(ProjectCommandsTest, HelpOpensTheLocalPageAndAboutTheAboutWindow) {
    Strings urls;
    // Records the address and returns true, as if a browser had opened. The previous opener is
    // kept so that it can be put back.
    const auto previous = gui::setUrlOpener([&](const std::string& url) {
        urls.push_back(url);
        return true;
    });
    const Value before = g::get(main, "Name");
    for (const char* c : {"pushbutton_Help", "Menu_help", "openweb"}) press(c);
    // The recorder refers to the local urls, so it must not stay installed after the test ends.
    gui::setUrlOpener(previous);
    ASSERT_EQ(urls.size(), 3u);
    const std::string page = gui::fileUrl(std::filesystem::path(TOVRA_SOURCE_DIR) / "resources" / "help.html");
    for (const auto& u : urls) EXPECT_EQ(u, page);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(TOVRA_SOURCE_DIR) / "resources" / "help.html"));
    EXPECT_EQ(g::get(main, "Name"), before);
    // Without a browser a message names the page.
    press("pushbutton_Help");
    const auto messages = frontend->dialogs(gui::DialogInfo::Kind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].info.title, "Help");
    const std::string path = (std::filesystem::path(TOVRA_SOURCE_DIR) / "resources" / "help.html").string();
    EXPECT_NE(messages[0].info.message.find(path), std::string::npos) << messages[0].info.message;
    press("push_about_tovra");
    press("Menu_about_tovra");
    // One object with this tag for each of the two commands: the second press opens another window
    // and does not reuse the first.
    EXPECT_EQ(g::findobj("Tag", Value("logo_principal")).numel(), 2u);
    EXPECT_TRUE(errors().empty());
}

TEST(FileUrl, EncodesWhatAUrlCannotCarry) {
    // The slashes stay as separators, while the space becomes %20 and the # becomes %23, since a
    // bare # would start the fragment of the URL.
    EXPECT_EQ(gui::fileUrl("/a b/c#d.html"), "file:///a%20b/c%23d.html");
    // The two UTF-8 bytes of one accented letter are escaped separately, as %C3 and %A9.
    EXPECT_EQ(gui::fileUrl("/x/\xc3\xa9.html"), "file:///x/%C3%A9.html");
}

TEST_F(ProjectCommandsTest, NewClosesTheEditorsAndTheGraphicsWindowOnceItGoesAhead) {
    graphics::registerGraphicsFunctions();
    struct Case {
        const char* what;
        S::Answer answer;
        bool proceeds;
    };
    const Case cases[] = {{"Cancel", S::press("pushbutton3"), false}, {"No", S::press("pushbutton2"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed in each round: New resets the state when it goes ahead, and without a modified
        // project it would not ask.
        modified(1);
        std::vector<Handle> editors;
        for (const char* tag : {"parabolic", "array", "analysis_near"})
            editors.push_back(g::figure({Value("Tag"), Value(tag)}));
        const Handle graphicsWindow = gui::openfig("plot_all");
        frontend->answerWait(c.answer);
        press("pushbutton_New");
        // The editors outlive a cancelled New and are gone after one that proceeds, so the closing
        // has to wait for the answer.
        for (const Handle e : editors) EXPECT_EQ(g::isHandle(e), !c.proceeds);
        EXPECT_EQ(g::isHandle(graphicsWindow), !c.proceeds);
        EXPECT_EQ(gui::openWindow("plot_all") != 0, !c.proceeds);
        EXPECT_NE(app::mainWindow(), 0);
        for (const Handle e : editors)
            if (g::isHandle(e)) g::deleteObject(e);
        // After Cancel the windows are still there and would carry over into the next round; after
        // No their handles are already dead, hence the test before deleting.
        if (g::isHandle(graphicsWindow)) g::deleteObject(graphicsWindow);
    }
}

TEST_F(ProjectCommandsTest, LeavingTheProgramClosesEveryWindow) {
    graphics::registerGraphicsFunctions();
    gui::openfig("plot_all");
    g::figure({Value("Tag"), Value("array")});
    // The main window, the graphics window and the array figure make three, so the empty list at
    // the end means that more than the main window was closed.
    ASSERT_GT(g::figures().size(), 2u);
    // The project is unmodified after New, so the exit confirmation is the one question to answer.
    frontend->answerWait(S::press("Yes_exit"));
    press("exit_tovra");
    EXPECT_TRUE(g::figures().empty());
}
