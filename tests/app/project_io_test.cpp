// Saving and opening whole projects through the main window.
#include "main_window_fixture.hpp"
#include "tovra_paths.hpp"
#include "sample_project.hpp"

#include "../support/file_text.hpp"
#include "../support/in_child.hpp"
#include "../support/test_folder.hpp"
#include "app/project_file.hpp"
#include "app/project_io.hpp"
#include "platform/matfile.hpp"
#include "platform/program.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

using namespace apptest;
namespace fs = std::filesystem;
using S = gui::ScriptedFrontend;

namespace {

// The holders a project file carries, and where they live.
const std::pair<const char*, const char*> kSaved[] = {
    {"surfacedata", "UserData"},   {"g_configure", "UserData"}, {"g_configure", "Value"},
    {"tag_text_feed", "Value"},    {"tag_dfeed", "UserData"},   {"feeddata", "UserData"},
    {"text_feed_g", "UserData"},   {"hold_plot_data", "UserData"}, {"pushanalysis", "UserData"},
    {"pushtolerance", "UserData"}, {"text_properties", "UserData"}, {"frame_feeds", "UserData"},
    {"edit_feed", "UserData"},     {"edit_surface", "UserData"}, {"edit_options", "UserData"}};

} // namespace

// Runs Save, Save As, Open and New by pressing the controls of the main window, with the answers
// to dialogs scripted beforehand. Results are read back from the window's holders, the global
// variables, the title and the files in the test folder.
class ProjectIoTest : public MainWindowTest {
protected:
    fs::path dir = testsupport::folderForThisTest("tovra_io");
    // The base fixture is set up first and taken down last, so the steps of this class run while
    // everything it provides is still there.
    void SetUp() override {
        MainWindowTest::SetUp();
        fs::create_directories(dir);
        startProject();
    }
    void TearDown() override {
        fs::remove_all(dir);
        MainWindowTest::TearDown();
    }
    // Values come in the order of kSaved, so a position in the result leads back to the tag and
    // property it was read from.
    std::vector<Value> holders() const {
        std::vector<Value> out;
        for (const auto& [tag, property] : kSaved) out.push_back(get(tag, property));
        return out;
    }
    // Everything opening could touch, for checking that nothing changed.
    std::vector<Value> wholeState() {
        // The project's holders come first, then the globals, the title and the controls that
        // opening updates. Two snapshots are compared as a whole, so a refused or cancelled open
        // that changed just one of these is noticed.
        std::vector<Value> out = holders();
        for (const char* gname : {"P_Path", "P_Name", "project_name", "New_project", "Save_project"})
            out.push_back(global(gname));
        out.push_back(Value(title()));
        for (const char* t : {"checkboxPO", "checkboxPTD", "tag_plot", "tag_text_analysis", "auto_display",
                              "get_analysis", "reflectordata"})
            out.push_back(get(t, "Value"));
        out.push_back(get("get_analysis", "String"));
        out.push_back(get("tag_text_geometry", "String"));
        return out;
    }
    // The answer has to be queued before the press, because the file is asked for while the press
    // is being handled.
    void saveAs(const fs::path& file) {
        frontend->answerFile(file);
        press("Menu_Save_as");
    }
    void open(const fs::path& file) {
        frontend->answerFile(file);
        press("pushbutton_Open");
    }
    // Counts the open windows with this tag; the refusal tests want none, since their errors
    // belong in a message box.
    std::size_t fileErrorWindows() const { return g::findobj("Tag", Value("error_file")).numel(); }
    // What `step` left, returned from a forked child that runs under a
    // file-size limit of `bytes` as a shell's `ulimit -f` leaves a program
    // (SIGXFSZ at its default action), after what the program settles at
    // its start. A child a signal ended says so.
    std::string underFileSizeLimit(rlim_t bytes, const std::function<std::string()>& step) {
        // What the step changes in memory stays in the child, so the step has to return as text
        // whatever the caller wants to check. Files it writes are seen by both processes. The
        // limit is set before the start-up settings, the order a program started from a limited
        // shell goes through.
        return testsupport::inChild([&] {
            testsupport::limitFileSize(bytes);
            platform::setStartDispositions();
            testing::internal::CaptureStderr();
            std::string left = step();
            (void)testing::internal::GetCapturedStderr();
            return left;
        });
    }
    // Always gives some text, so a step that raised no error can be told from one that returned
    // nothing.
    std::string lastErrorOrNone() const { return errors().empty() ? "(no error)" : errors().back(); }
};

TEST_F(ProjectIoTest, RoundTripOfAFullProject) {
    fillDualProject();
    // Setting -1 and then calling an update function is how these tests mark the project as
    // changed; a later Save then has something to write.
    global("Save_project") = Value(-1.0);
    app::gconfupdate();
    // Taken after the update and before the save, so it shows the state that goes into the file.
    const std::vector<Value> saved = holders();
    saveAs(dir / "dual.mat");
    EXPECT_EQ(title(), std::string(app::kProgramName) + " : dual.mat");
    EXPECT_EQ(global("Save_project"), Value(0.0));

    press("pushbutton_New");
    // New has to have replaced the holders, or an open that did nothing would pass the comparison
    // below.
    ASSERT_NE(holders(), saved);
    set("checkboxPO", "Value", Value(1.0));
    set("checkboxPTD", "Value", Value(0.0));
    set("get_analysis", "Value", Value(7.0));
    // The three controls set just above hold values that differ from those expected after opening,
    // so opening itself must set them.
    open(dir / "dual.mat");

    const std::vector<Value> reopened = holders();
    // The loop indexes both lists, so their lengths have to agree first.
    ASSERT_EQ(reopened.size(), saved.size());
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(reopened[i], saved[i]) << kSaved[i].first << " " << kSaved[i].second;
    EXPECT_EQ(title(), "TOVRA:Induced Current Analysis Reflector Antenas : dual.mat");
    EXPECT_EQ(global("project_name"), Value((dir / "dual.mat").string()));
    EXPECT_EQ(global("P_Name"), Value("dual.mat"));
    // Joining an empty name adds a trailing separator: /a/b becomes /a/b/, the form in which the
    // path is kept.
    EXPECT_EQ(global("P_Path"), Value((dir / "").string()));
    EXPECT_EQ(global("New_project"), Value(1.0));
    // Opening leaves the project unmodified, which is why the Save further down has nothing to
    // write.
    EXPECT_EQ(global("Save_project"), Value(0.0));
    // The stored method ticks its box without the recomputation warning.
    EXPECT_EQ(get("checkboxPO", "Value"), Value(0.0));
    EXPECT_EQ(get("checkboxPTD", "Value"), Value(1.0));
    EXPECT_EQ(get("reflectordata", "Value"), Value(0.0));
    EXPECT_TRUE(frontend->dialogs(gui::DialogInfo::Kind::Message).empty());
    EXPECT_EQ(get("auto_display", "Value"), Value(0.0));
    // The panels and the recorded-data list describe the opened project.
    EXPECT_EQ(text("tag_text_geometry"), "Dual Cassegrain");
    EXPECT_EQ(text("text_n_surfaces"), "2");
    EXPECT_EQ(text("n_patch"), "5");
    EXPECT_EQ(text("tag_text_feed"), "Cos-Q Array");
    EXPECT_EQ(text("af_nsources"), "2");
    EXPECT_EQ(get("get_analysis", "String"),
              Value::cellColumn({Value("Select Recorded Data"), Value("far cut"), Value("near plane")}));
    // The list goes back to its heading, entry 1, from the 7 set before opening.
    EXPECT_EQ(get("get_analysis", "Value"), Value(1.0));
    EXPECT_EQ(enable("get_analysis"), "on");
    Value flags = Value::zeros(1, 14);
    // Positions count from 1. Position 13 goes with a store that has records, here the two named
    // in the list.
    for (std::size_t k : {1, 2, 13}) flags.set(1, k, 1.0);
    EXPECT_EQ(get("tag_text_analysis", "Value"), flags);
    EXPECT_EQ(get("tag_plot", "Value"), Value(2.0));
    EXPECT_EQ(get("frame88", "Visible").str(), "on");
    EXPECT_EQ(get("frame88", "Position"), Value::row({38.5, 450, 100, 90}));
    // Save right after opening writes nothing; after a change it writes back
    // into the opened file without a dialog.
    const auto stamp = fs::last_write_time(dir / "dual.mat");
    press("Menu_Save");
    // The unchanged write time shows that the file was left alone.
    EXPECT_EQ(fs::last_write_time(dir / "dual.mat"), stamp);
    global("Save_project") = Value(-1.0);
    app::feedconfupdate();
    // With the file removed, finding it again after Save proves that it was written, whatever the
    // resolution of file times.
    fs::remove(dir / "dual.mat");
    press("Menu_Save");
    EXPECT_TRUE(fs::exists(dir / "dual.mat"));
    EXPECT_EQ(title(), "TOVRA:Induced Current Analysis Reflector Antenas : dual.mat");
    // One request came from Save As and one from Open, so neither Save brought up a dialog.
    EXPECT_EQ(frontend->fileRequests.size(), 2u);
}

TEST_F(ProjectIoTest, TheFileIsOneVariableThatOtherReadersLoad) {
    fillDualProject();
    saveAs(dir / "one.mat");
    const auto vars = platform::loadMat(dir / "one.mat");
    // Exactly one variable: the whole project is nested inside it, and nothing is stored next to
    // it.
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].first, "project_data");
    const Value& p = vars[0].second;
    EXPECT_EQ(p.dims(), (platform::Dims{1, 11}));
    EXPECT_EQ(p.cell(11).dims(), (platform::Dims{1, 5}));
    // Nothing has changed in the window since the save, so gathering the project again must give
    // what the file holds.
    EXPECT_EQ(p, app::gatherProject());
}

TEST_F(ProjectIoTest, SaveAsGivesANameWithoutExtensionTheProjectOne) {
    saveAs(dir / "dish");
    EXPECT_TRUE(fs::exists(dir / "dish.mat"));
    EXPECT_FALSE(fs::exists(dir / "dish"));
    // The stored name carries the extension too, so a later Save goes to the file that was really
    // written.
    EXPECT_EQ(global("project_name"), Value((dir / "dish.mat").string()));
    EXPECT_EQ(title(), std::string(app::kProgramName) + " : dish.mat");
    ASSERT_FALSE(frontend->fileRequests.empty());
    // The suffix is handed to the dialog without a dot.
    EXPECT_EQ(frontend->fileRequests.back().defaultSuffix, "mat");
}

TEST_F(ProjectIoTest, SaveAsRightAfterNewWritesTheEmptyRecords) {
    saveAs(dir / "empty.mat");
    const Value p = app::readProjectFile(dir / "empty.mat");
    // These records stay 0 x 0 cell arrays through the file, rather than turning into some other
    // kind of empty value.
    for (std::size_t k : {app::project::kSurfacedata, app::project::kFeeddata, app::project::kHoldPlotData})
        EXPECT_EQ(p.cell(k), Value::cellArray(0, 0)) << k;
    // The report of a project nobody has filled in: of the four cells in its third part, only the
    // third holds a number, 0.
    EXPECT_EQ(p.cell(11).cell(3), Value::cellRow({Value(), Value(), Value(0.0), Value()}));
    // Opening it gives an empty project with only the heading in the list.
    fillDualProject();
    // The window is filled with the dual project just before, so the empty results below show that
    // opening clears old contents.
    open(dir / "empty.mat");
    EXPECT_EQ(get("get_analysis", "String"), Value::cellColumn({Value("Select Recorded Data")}));
    EXPECT_EQ(get("tag_text_analysis", "Value"), Value::zeros(1, 14));
    EXPECT_EQ(text("tag_text_feed"), "No Defined");
}

TEST_F(ProjectIoTest, BadFilesLeaveTheOpenProjectUntouched) {
    fillDualProject();
    global("Save_project") = Value(-1.0);
    // The first save needs a modified project as well; once it is done Save_project is back at 0,
    // so the marking is repeated after it.
    app::gconfupdate();
    saveAs(dir / "good.mat");
    // A modified project with its own title.
    global("Save_project") = Value(-1.0);
    app::gconfupdate();
    // The spoiled projects below are made from this copy, so each differs from a project that is
    // known to open.
    const auto good = app::readProjectFile(dir / "good.mat");

    // Each refusal is the loader's own message, naming the file and what is
    // wrong with it, in an error box over the main window.
    struct Bad {
        // The text in says is only a part of the message. Where it ends in a colon and a space,
        // the detail that follows is left open.
        std::string what;
        fs::path file;
        std::string says;
    };
    std::vector<Bad> bad;
    // Records the case and returns its path, so the call that creates the file and the expected
    // message share one file name.
    auto add = [&](const std::string& what, const std::string& file, const std::string& says) {
        bad.push_back({what, dir / file, says});
        return dir / file;
    };
    const std::string folder = dir.string() + "/";
    std::ofstream(add("not a MAT-file", "text.mat", "'" + folder + "text.mat' is not a MAT-file."))
        << "MATLAB 5.0 MAT-file? no, just text\n";
    {
        std::ifstream in(dir / "good.mat", std::ios::binary);
        // The raw bytes of a good file serve twice: the first half of them is the truncated file,
        // and the first 128 are the header of the next one.
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(add("truncated", "cut.mat", "The MAT-file '" + folder + "cut.mat' is damaged: "),
                      std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
        // The header of an HDF5-based file: version 0x0200, little-endian.
        std::string header = bytes.substr(0, 128);
        // Low byte first, 0 and 2 make 0 + 2 * 256 = 512, which is 0x0200. The rest of the header
        // stays as it was in the good file.
        header[124] = 0;
        header[125] = 2;
        std::ofstream(add("v7.3", "v73.mat",
                          "'" + folder + "v73.mat' is an HDF5-based (v7.3) MAT-file, which this program does not read"),
                      std::ios::binary)
            << header << std::string(512, '\0');
    }
    // The project is sound here and only the variable's name is wrong, so the message speaks of
    // the missing variable and not of the contents.
    platform::saveMat(add("wrong variable", "other.mat", "'" + folder + "other.mat' has no variable 'project_data'."),
                      {{"project", good}});
    Value shortCell = Value::cellArray(1, 10);
    // The first ten cells are copied unchanged; the only thing missing is the report in cell 11.
    for (std::size_t i = 1; i <= 10; ++i) shortCell.setCell(i, good.cell(i));
    platform::saveMat(add("short cell", "short.mat", "'short.mat' is not a project file: "),
                      {{"project_data", shortCell}});
    Value shortReport = good;
    // The four cells are empty as well, but the missing fifth already makes the report too short.
    shortReport.setCell(11, Value::cellRow({Value(), Value(), Value(), Value()}));
    platform::saveMat(add("short report", "report.mat", "'report.mat' is not a project file: "),
                      {{"project_data", shortReport}});
    Value textCode = good;
    textCode.setCell(3, Value("2"));
    platform::saveMat(add("text code", "code.mat", "'code.mat' is not a project file: "), {{"project_data", textCode}});
    Value noFlag = good;
    // An empty cell array in place of the flag counts as no flag, just as an empty value does.
    noFlag.cellMut(11).setCell(5, Value::cellArray(0, 0));
    platform::saveMat(add("no PO flag", "flag.mat", "'flag.mat' is not a project file: "), {{"project_data", noFlag}});
    platform::saveMat(add("not a cell", "number.mat", "'number.mat' is not a project file: "),
                      {{"project_data", Value(3.0)}});
    // No file is created for this case, so the message has to give the system's reason.
    add("missing", "missing.mat", "'" + folder + "missing.mat' cannot be read: No such file or directory.");
    // An ordinary open for reading would wait on a pipe that nobody writes to, so the file's type
    // has to be found out first or the test would hang.
    ASSERT_EQ(::mkfifo(add("a FIFO", "pipe.mat",
                           "'" + folder + "pipe.mat' cannot be read: it is a named pipe (FIFO), which is not a regular file.")
                           .c_str(),
                       0600),
              0);

    // Boxes pile up over the loop, so each case has to add exactly one to this count.
    std::size_t shown = 0;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // Taken anew for each file. It includes Save_project, so the project is still modified
        // when the next case begins and the question about saving comes again.
        const std::vector<Value> before = wholeState();
        // Queued before the open, because the question about the modified project comes ahead of
        // the file being read.
        frontend->answerWait(S::press("pushbutton2")); // don't save first
        open(b.file);
        EXPECT_EQ(wholeState(), before);
        EXPECT_EQ(fileErrorWindows(), 0u) << "the file-feed window's general text names nothing";
        const auto boxes = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
        ASSERT_EQ(boxes.size(), ++shown);
        // The latest box is the one this case added.
        EXPECT_NE(boxes.back().info.message.find(b.says), std::string::npos) << boxes.back().info.message;
        EXPECT_EQ(boxes.back().info.parent, main) << "the box belongs over the main window";
    }
}

TEST_F(ProjectIoTest, ACancelledOpenChangesNothing) {
    fillDualProject();
    global("Save_project") = Value(-1.0);
    app::gconfupdate();
    const std::vector<Value> before = wholeState();
    frontend->answerWait(S::press("pushbutton2"));
    // No path at all stands for a dialog that was cancelled.
    frontend->answerFile(std::nullopt);
    press("Menu_Open");
    EXPECT_EQ(wholeState(), before);
    // Exactly one request must exist before its fields are looked at below.
    ASSERT_EQ(frontend->fileRequests.size(), 1u);
    // A save request here would mean that the wrong dialog was shown.
    EXPECT_FALSE(frontend->fileRequests[0].save);
    EXPECT_EQ(frontend->fileRequests[0].title, "Pick a file");
    EXPECT_EQ(frontend->fileRequests[0].filters[0].description, "TOVRA FILES");
}

TEST_F(ProjectIoTest, AFailedWriteKeepsTheProjectModified) {
    fillDualProject();
    // A folder that does not exist cannot take the file.
    global("project_name") = Value((dir / "gone" / "kept.mat").string());
    // Modified state and title are set by hand, so a Save that wrongly counted as done would show
    // in both.
    global("Save_project") = Value(1.0);
    g::set(main, "Name", Value("T*"));
    // The capture starts before the press so that it catches the report printed while the write
    // fails.
    testing::internal::CaptureStderr();
    press("Menu_Save");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Exception!  File: "), std::string::npos);
    // Save does not create the missing folder to make the write succeed.
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(global("Save_project"), Value(1.0));
    // The name is kept too, so the project still points to the place it was meant for.
    EXPECT_EQ(global("project_name"), Value((dir / "gone" / "kept.mat").string()));
    EXPECT_EQ(title(), "T*");
    EXPECT_EQ(errors().size(), 1u);

    // Save As onto a pipe: refused by what it is, the pipe left a pipe.
    const fs::path pipe = dir / "pipe.mat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    saveAs(pipe);
    (void)testing::internal::GetCapturedStderr();
    ASSERT_EQ(errors().size(), 2u);
    // The quoted path is part of the text looked for, so the message has to name this pipe and not
    // just its kind.
    EXPECT_NE(errors()[1].find('\'' + pipe.string() + "' cannot be written: it is a named pipe (FIFO)"), std::string::npos)
        << errors()[1];
    // Writing a temporary file and renaming it over the target would have left a regular file
    // here.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(global("Save_project"), Value(1.0));
}

TEST_F(ProjectIoTest, RecordedDataListFollowsTheStore) {
    struct Case {
        const char* what;
        Value store;
        Value entries;
        bool flag13;
    };
    // The names are out of order and one comes twice: the list has to show b, a, a in store order,
    // neither sorted nor with duplicates dropped. The other two columns stay empty, as only the
    // names matter here.
    Value three = Value::cellArray(3, 3);
    three.setCell(1, 1, Value("b"));
    three.setCell(2, 1, Value("a"));
    three.setCell(3, 1, Value("a"));
    const Case cases[] = {
        {"empty cell", Value::cellArray(0, 0), Value::cellColumn({Value("Select Recorded Data")}), false},
        {"empty value", Value(), Value::cellColumn({Value("Select Recorded Data")}), false},
        {"three", three,
         Value::cellColumn({Value("Select Recorded Data"), Value("b"), Value("a"), Value("a")}), true},
    };
    // The three controls are reset for each case, because lobeupdate changes them and a result
    // could otherwise be left over from the case before.
    for (const auto& c : cases) {
        set("tag_text_analysis", "Value", Value::row({0, 1}));
        set("get_analysis", "Value", Value(2.0));
        set("get_analysis", "Enable", Value("off"));
        set("hold_plot_data", "UserData", c.store);
        app::lobeupdate();
        EXPECT_EQ(get("get_analysis", "String"), c.entries) << c.what;
        // It was set to off above, so lobeupdate turns the list on again even when the store is
        // empty.
        EXPECT_EQ(enable("get_analysis"), "on");
        EXPECT_EQ(get("get_analysis", "Value"), Value(2.0));
        Value flags = Value::row({0, 1});
        // Starting from {0, 1}, setting position 13 lengthens the expected row from 2 to 13
        // elements. Without records it stays two long, so the flag must not be touched at all.
        if (c.flag13) flags.set(1, 13, 1.0);
        EXPECT_EQ(get("tag_text_analysis", "Value"), flags) << c.what;
    }
}

TEST_F(ProjectIoTest, CommittedFixtureProjectIsRead) {
    const fs::path fixture = fs::path(TOVRA_FIXTURES_DIR) / "project_dual.mat";
    // The kind popup as a Gregorian design of this session left it.
    set("popreflector", "String",
        Value::cellColumn({Value("Select Geometry"), Value("Parabolic: Single"), Value("Parabolic: Cassegrain"),
                           Value("Parabolic: Gregorian"), Value("File Defined")}));
    set("popreflector", "Value", Value(4.0));
    // The popup stands at its fourth entry, Gregorian, while the project in the file is a
    // Cassegrain, so opening has to move the selection.
    open(fixture);
    ASSERT_EQ(app::element(editSurface(), 1), Value(3.0));
    const Value kinds = get("popreflector", "String");
    // The text of the selected entry is compared, not its number, so the check holds even if
    // opening rebuilds the list.
    EXPECT_EQ(kinds.cell(static_cast<std::size_t>(get("popreflector", "Value").scalar())), Value("Parabolic: Cassegrain"));
    EXPECT_EQ(title(), "TOVRA:Induced Current Analysis Reflector Antenas : project_dual.mat");
    EXPECT_EQ(text("tag_text_geometry"), "Dual Cassegrain");
    EXPECT_EQ(text("text_n_surfaces"), "2");
    EXPECT_EQ(text("n_patch"), "5");
    EXPECT_EQ(text("tag_text_feed"), "Cos-Q Array");
    EXPECT_EQ(text("af_wave"), "0.030");
    EXPECT_EQ(get("get_analysis", "String"),
              Value::cellColumn({Value("Select Recorded Data"), Value("far cut"), Value("near plane")}));
    EXPECT_EQ(get("checkboxPTD", "Value"), Value(1.0));
    const Value incident = app::element(get("surfacedata", "UserData"), 3);
    // The three-dimensional shape has to come back from the file, and one cell is then picked out
    // by its three subscripts.
    EXPECT_EQ(incident.dims(), (platform::Dims{3, 2, 2}));
    EXPECT_EQ(incident.cell(platform::Dims{2, 1, 1}), complexMatrix(3, 3, 3));
    EXPECT_EQ(app::element(get("feeddata", "UserData"), 13), complexMatrix(2, 2, 6.3));
    EXPECT_EQ(app::element(editFeed(), 3), Value(1.0));
    EXPECT_EQ(fileErrorWindows(), 0u);
}

// A Save As past the file-size limit is a failure with its reason: the
// previous file stays as it was, no temporary is left beside it, and the
// project is still the open, modified one.
TEST_F(ProjectIoTest, ASaveAsPastTheFileSizeLimitKeepsThePreviousFile) {
    const fs::path file = dir / "p.mat";
    saveAs(file); // the empty project, well below the limit
    // Kept as raw bytes, so even a rewrite with equal contents but different bytes would be
    // noticed.
    const std::string previous = testsupport::readAll(file);
    constexpr rlim_t kLimit = 8 * 1024;
    // If the first file were already above the limit, the failure below would say nothing about
    // the larger project.
    ASSERT_LT(previous.size(), kLimit);
    fillDualProject(); // about 15 KB saved
    global("Save_project") = Value(1.0);
    // Read after the project is filled, so it is the title the child begins with.
    const std::string titled = title();
    // Error, modified flag and title come back as three lines of one text, because the child's
    // window and globals cannot be seen from here.
    const std::string left = underFileSizeLimit(kLimit, [&] {
        saveAs(file);
        return lastErrorOrNone() + "\n" + std::to_string(global("Save_project").scalar()) + "\n" + title();
    });
    // The 8192 in the message is the 8 * 1024 of kLimit. Both sides print the flag with
    // std::to_string, which gives 1.000000.
    EXPECT_EQ(left, "The file '" + file.string() + "' could not be written completely: it would take more than the file-size limit of 8192 bytes "
                        "(ulimit -f) lets a file take.\n" +
                        std::to_string(1.0) + "\n" + titled);
    // The child worked on the same folder, so the parent can judge the files after it has ended.
    EXPECT_EQ(testsupport::readAll(file), previous);
    std::vector<std::string> entries;
    // Every entry is collected, whatever its name, so a leftover temporary fails the comparison
    // without the test knowing what it would be called.
    for (const auto& e : fs::directory_iterator(dir)) entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"p.mat"}) << "a temporary was left";
}

// An Open whose checked copy passes the file-size limit (the 15.6 KB
// fixture under 8 KB) does not end the program: the project opens, or the
// refusal names the file and the limit.
TEST_F(ProjectIoTest, AnOpenPastTheFileSizeLimitOpensOrNamesTheLimit) {
    const fs::path fixture = fs::path(TOVRA_FIXTURES_DIR) / "project_dual.mat";
    const std::string left = underFileSizeLimit(8 * 1024, [&] {
        open(fixture);
        // Both the geometry text and the title must match, so a half-finished open does not count
        // as opened.
        if (text("tag_text_geometry") == "Dual Cassegrain" &&
            title() == "TOVRA:Induced Current Analysis Reflector Antenas : project_dual.mat")
            return std::string("opened");
        return lastErrorOrNone();
    });
    // Checked before the two accepted outcomes: a child ended by a signal must fail here, with its
    // report shown.
    ASSERT_EQ(left.find("(the child ended abnormally"), std::string::npos) << left;
    if (left == "opened") return;
    EXPECT_NE(left.find('\'' + fixture.string() + '\''), std::string::npos) << left;
    // The dot stands for any single character, so file-size limit and file size limit both match,
    // in upper or lower case.
    EXPECT_TRUE(std::regex_search(left, std::regex("file.size limit", std::regex::icase))) << left;
}
