// The field export dialog and the field text file.
#include "fixture.hpp"
#include "../support/file_text.hpp"
#include "../support/in_child.hpp"

#include "graphics/records.hpp"

#include "platform/error.hpp"
#include "platform/program.hpp"
#include "platform/graphics/events.hpp"
#include "platform/gui/scripted.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace graphicstest;
namespace ev = platform::graphics::events;
namespace fs = std::filesystem;

namespace {

using testsupport::readAll;

// Checks how a field table becomes a text file, first by direct calls, then through the
// Save_Electric_Field dialog. The record sits in the UserData of pushanalysis in the main window;
// a press of the file button reads it, asks the scripted front end for a file, writes the text and
// shows the name in the box. The front end's answer has to be given before the press, because the
// callback asks for it while it runs. Dialog tests start from an emptied folder, which filesIn
// lists sorted, since directory iteration has no fixed order.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FieldFile, TextOfTablesOfNoneOneAndSeveralRows) {
    struct Case {
        Value table;
        const char* text;
    };
    // Numbers come out with up to ten significant digits: 1/3 as 0.3333333333, pi as 3.141592654.
    // No line break follows the closing endEfar; and a table of no rows gives the same text with 0
    // or 4 columns.
    const std::vector<Case> cases{
        {Value::zeros(0, 0), "Efar=\nendEfar;"},
        {Value::zeros(0, 4), "Efar=\nendEfar;"},
        // Each value at the default precision of the number-to-text rule.
        {Value::matrix({{1, -2.5, 1.0 / 3.0, 0.125}}), "Efar=\n1 -2.5 0.3333333333 0.125\nendEfar;"},
        {Value::matrix({{30.25, 0, -10, 3.14159265358979}, {-1e-7, 2, 1e6, -0}}),
         "Efar=\n30.25 0 -10 3.141592654\n-1e-07 2 1000000 0\nendEfar;"},
    };
    for (const auto& c : cases) EXPECT_EQ(graphics::fieldFileText(c.table), c.text) << platform::describe(c.table);
    // A table of three columns is refused, not padded.
    EXPECT_THROW(graphics::fieldFileText(Value::matrix({{1, 2, 3}})), platform::RuntimeError);
}

// A field text past the file-size limit (`ulimit -f`) is refused naming
// the limit, which is the cause; the previous file stays.
TEST(FieldFile, AFileSizeLimitThatStopsTheWriteIsNamed) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("field_limit_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "field.txt";
    std::ofstream(file) << "previous";
    // Each zero row is the text '0 0 0 0' and a line break, 8 bytes, so 200 rows make 1600 bytes,
    // well over the limit of 1000.
    Value table = Value::zeros(200, 4);
    // The limit holds for a whole process, so it is set in a child; the test run itself can go on
    // writing files.
    const std::string message = testsupport::inChild([&] {
        testsupport::limitFileSize(1000);
        // Writing past the limit raises SIGXFSZ, which by default ends the process; it must not do
        // so here, or there would be no error text to return.
        platform::setStartDispositions();
        return testsupport::errorOf([&] { graphics::writeFieldFile(file.string(), table); });
    });
    EXPECT_EQ(message, "The file '" + file.string() +
                           "' could not be written completely: it would take more than the file-size limit of 1000 "
                           "bytes (ulimit -f) lets a file take.");
    EXPECT_EQ(readAll(file), "previous");
    fs::remove_all(dir);
}

class SaveEfieldTest : public GraphicsTest {
public:
    void SetUp() override {
        GraphicsTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("save_efield_" + std::to_string(::getpid()));
        // A folder left by an earlier run with the same process id would spoil the file lists.
        fs::remove_all(dir);
        fs::create_directories(dir);
        const Value table = Value::matrix({{30, 0.5, -1.25, 2}, {29, -0.5, -3, 1}});
        // The counts 1 and 2 in the header match the table's two rows, whose text is kTwoRows.
        setMain("pushanalysis", "UserData", farRecord(1, {0, 0, 1, 0, 10, 2}, table));
    }
    void TearDown() override {
        fs::remove_all(dir);
        GraphicsTest::TearDown();
    }

    Handle openDialog() { return platform::functions().call("save_efield", 1, {}).at(0).scalar(); }
    // Searches below the dialog's own handle, so a control elsewhere with the same tag is not
    // taken. The dialog must be open for this.
    Handle control(const char* tag) {
        return g::findobj({Value(g::findobj("Tag", Value("Save_Electric_Field"))), Value("Tag"), Value(tag)})(1);
    }
    std::string box() { return g::get(control("e_save_electric_field"), "String").str(); }
    bool dialogOpen() { return g::findobj("Tag", Value("Save_Electric_Field")).numel() > 0; }

    fs::path dir;
};

const char* const kTwoRows = "Efar=\n30 0.5 -1.25 2\n29 -0.5 -3 1\nendEfar;";

TEST_F(SaveEfieldTest, TheFileButtonWritesTheCurrentFieldTable) {
    openDialog();
    frontend->answerFile(dir / "cut.txt");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    EXPECT_EQ(readAll(dir / "cut.txt"), kTwoRows);
    EXPECT_EQ(box(), "cut.txt");
    ASSERT_EQ(frontend->fileRequests.size(), 1u);
    const auto& request = frontend->fileRequests[0];
    EXPECT_TRUE(request.save);
    EXPECT_EQ(request.title, "Pick a file");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].pattern, "*.txt");
    EXPECT_EQ(request.filters[0].description, "Text files");
    EXPECT_TRUE(dialogOpen());

    // Each use reads the record anew.
    setMain("pushanalysis", "UserData", farRecord(1, {0, 0, 1, 0, 10, 0}, Value::zeros(0, 4)));
    frontend->answerFile(dir / "empty.txt");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    EXPECT_EQ(readAll(dir / "empty.txt"), "Efar=\nendEfar;");
    EXPECT_EQ(box(), "empty.txt");
}

// A name typed without extension gets the text filter's, so that the open
// dialog's "*.txt" lists the file; a name with one keeps it.
TEST_F(SaveEfieldTest, ATypedNameGetsTheFiltersExtension) {
    openDialog();
    frontend->answerFile(dir / "efield1");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    EXPECT_EQ(readAll(dir / "efield1.txt"), kTwoRows);
    EXPECT_FALSE(fs::exists(dir / "efield1"));
    EXPECT_EQ(box(), "efield1.txt");
    frontend->answerFile(dir / "cut.dat");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    EXPECT_EQ(readAll(dir / "cut.dat"), kTwoRows);
    EXPECT_EQ(box(), "cut.dat");
}

TEST_F(SaveEfieldTest, AnExistingFileIsReplacedWhole) {
    {
        // The old text is far longer than the new, so writing over it without cutting it off would
        // leave x's at the end. The block closes the stream before the dialog runs.
        std::ofstream old(dir / "cut.txt");
        old << std::string(5000, 'x') << "\n";
    }
    openDialog();
    frontend->answerFile(dir / "cut.txt");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    EXPECT_EQ(readAll(dir / "cut.txt"), kTwoRows);
    // No temporary file stays behind.
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"cut.txt"}));
}

TEST_F(SaveEfieldTest, ReplacingKeepsTheModeAndWritesThroughNoPlantedLink) {
    {
        std::ofstream old(dir / "f.txt");
        old << "old\n";
        std::ofstream victim(dir / "victim");
        victim << "keep me";
    }
    ASSERT_EQ(::chmod((dir / "f.txt").c_str(), 0600), 0);
    // The link has the form of a temporary name beside f.txt with this process's id. A writer that
    // opened such a name and followed the link would overwrite victim.
    fs::create_symlink(dir / "victim", dir / (".f.txt.tmp" + std::to_string(::getpid())));
    graphics::writeFieldFile((dir / "f.txt").string(), Value::matrix({{1, 2, 3, 4}}));
    EXPECT_EQ(readAll(dir / "f.txt"), "Efar=\n1 2 3 4\nendEfar;");
    EXPECT_EQ(readAll(dir / "victim"), "keep me");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "f.txt").c_str(), &st), 0);
    // st_mode also holds the file type: a regular file gives 0100600, and the mask 07777 leaves
    // 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(SaveEfieldTest, CancelledFileDialogWritesNothing) {
    openDialog();
    frontend->answerFile(dir / "first.txt");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    frontend->answerFile(std::nullopt);
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    // A cancel keeps the name of the last file written; a failed write clears it, as the next test
    // shows.
    EXPECT_EQ(box(), "first.txt");
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"first.txt"}));
}

TEST_F(SaveEfieldTest, FailuresAreShownAndLeaveNoStaleName) {
    openDialog();
    frontend->answerFile(dir / "first.txt");
    ASSERT_TRUE(ev::press(control("b_save_electric_field")));
    ASSERT_EQ(box(), "first.txt");

    // A folder that does not exist: the dialog names the file and the cause.
    setMain("pushanalysis", "UserData", farRecord(1, {0, 0, 1, 0, 10, 1}, Value::matrix({{1, 2, 3, 4}})));
    const fs::path target = dir / "missing" / "never.txt";
    frontend->answerFile(target);
    ev::press(control("b_save_electric_field"));
    // The front end keeps the dialogs it has shown, so the list grows by one with each failure and
    // the newest is the last.
    auto errors = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].info.message.find(target.string()), std::string::npos) << errors[0].info.message;
    EXPECT_NE(errors[0].info.message.find("No such file or directory"), std::string::npos) << errors[0].info.message;
    EXPECT_EQ(box(), "");
    EXPECT_TRUE(dialogOpen());

    // A pipe at the name is refused by what it is, and stays a pipe.
    const fs::path pipe = dir / "pipe.txt";
    // Opening a pipe for writing can block until a reader comes, so the kind of file at the name
    // has to be found out before.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    frontend->answerFile(pipe);
    ev::press(control("b_save_electric_field"));
    errors = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[1].info.message.find('\'' + pipe.string() + "' cannot be written: it is a named pipe (FIFO)"),
              std::string::npos)
        << errors[1].info.message;
    EXPECT_TRUE(fs::is_fifo(pipe));
    // Removed so that the file list at the end holds first.txt alone.
    fs::remove(pipe);
    EXPECT_EQ(box(), "");

    // A record without a field table is refused before any file is asked for.
    const std::size_t asked = frontend->fileRequests.size();
    // Four empty cells: a record in shape, but with no table in it.
    setMain("pushanalysis", "UserData", Value::cellArray(1, 4));
    ev::press(control("b_save_electric_field"));
    errors = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[2].info.message, "The current result holds no field table to save.");
    EXPECT_EQ(frontend->fileRequests.size(), asked);
    EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"first.txt"}));
    // The name box only shows the chosen file: it takes no typing.
    EXPECT_FALSE(ev::type(control("e_save_electric_field"), "typed.txt"));
}

TEST_F(SaveEfieldTest, OneDialogAtMostAndOkOrCancelCloseIt) {
    for (const char* button : {"b_save_electric_ok", "b_save_electric_cancel"}) {
        const Handle first = openDialog();
        // A second call hands back the open dialog's handle and makes no other window.
        EXPECT_EQ(openDialog(), first);
        EXPECT_EQ(g::findobj("Tag", Value("Save_Electric_Field")).numel(), 1u);
        ASSERT_TRUE(ev::press(control(button)));
        EXPECT_FALSE(dialogOpen()) << button;
    }
    EXPECT_TRUE(filesIn(dir).empty());
    EXPECT_TRUE(frontend->fileRequests.empty());
}

TEST_F(SaveEfieldTest, OtherCallsOfTheWindowFunction) {
    // Not a local function name: nothing happens.
    EXPECT_TRUE(platform::functions().call("save_efield", 0, {Value(3.0)}).empty());
    EXPECT_FALSE(dialogOpen());
    // An unknown local function is reported, not raised.
    ::testing::internal::CaptureStderr();
    // The capture is already on, as the report goes to stderr while the call runs.
    EXPECT_NO_THROW(platform::functions().call("save_efield", 0, {Value("no_such_Callback")}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("no_such_Callback"), std::string::npos);
}

} // namespace
