#include "../support/in_child.hpp"
#include "../support/test_folder.hpp"
#include "platform/error.hpp"
#include "tovra_paths.hpp"
#include "platform/matfile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using platform::Dims;
using platform::Value;

namespace {

// The shape of a project file: nested and 3-D cells, complex, texts with
// non-ASCII units, logicals, a struct and empties.
Value sampleRecord() {
    Value incident;
    incident.setCell(Dims{2, 1, 2}, Value::fromColumnMajor(2, 3, {1, 4, 0.1, 5, 0, -6}, {-2.5, 0, 0, 0, 1, 7}));
    incident.setCell(Dims{1, 1, 1}, Value::matrix({{0.1, 0.2, 0.3}}));
    Value rdata;
    rdata.setField("name", Value("cut 30\u00ba"));
    rdata.setField("values", Value::row({1, 2, 3}));
    Value report = Value::cellRow({Value(), Value("x"), Value(3.0), Value::cellArray(0, 0), Value::logical(true)});
    return Value::cellRow({
        Value::cellRow({incident, Value(2.0), Value()}),
        rdata,
        Value(1.0),
        Value(0.0),
        Value::logicalArray({1, 3}, {1, 0, 1}),
        Value("ERROR: \u00a1no surfaces configurated!"),
        Value::matrix({{1.0 / 3.0, 1e-300}, {-0.0, 6.02214076e23}}),
        Value::zeros(0, 3),
        Value::emptyText(),
        Value::cellArray(Dims{1, 0}),
        report,
    });
}

class MatFileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // A test becomes another user, who must reach the folder.
        dir = testsupport::folderForThisTest("tovra_mat", testsupport::tempFolderAnotherUserReaches());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

} // namespace

TEST_F(MatFileTest, RoundTripKeepsEveryKindExactly) {
    const Value record = sampleRecord();
    platform::saveMat(dir / "p.mat", {{"project_data", record}, {"other", Value(5.0)}});
    const auto vars = platform::loadMat(dir / "p.mat");
    ASSERT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars[0].first, "project_data");
    EXPECT_EQ(vars[0].second, record) << platform::describe(vars[0].second);
    EXPECT_EQ(platform::loadMatVariable(dir / "p.mat", "other"), Value(5.0));
}

TEST_F(MatFileTest, ReadsTheCommittedFixtureBytes) {
    // Written once by saveMat; reading it checks the reader against fixed bytes.
    const Value v = platform::loadMatVariable(fs::path(TOVRA_FIXTURES_DIR) / "record.mat", "project_data");
    EXPECT_EQ(v, sampleRecord()) << platform::describe(v);
}

TEST_F(MatFileTest, SaveReplacesTheFileAndLeavesNoTemporary) {
    platform::saveMat(dir / "p.mat", {{"a", Value(1.0)}});
    platform::saveMat(dir / "p.mat", {{"b", Value(2.0)}});
    const auto vars = platform::loadMat(dir / "p.mat");
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].first, "b");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(MatFileTest, FailedSaveKeepsThePreviousFile) {
    platform::saveMat(dir / "p.mat", {{"a", Value(1.0)}});
    // A name the format refuses makes the write fail half way.
    EXPECT_THROW(platform::saveMat(dir / "p.mat", {{"ok", Value(1.0)}, {"bad name!", Value(2.0)}}),
                 platform::RuntimeError);
    EXPECT_EQ(platform::loadMatVariable(dir / "p.mat", "a"), Value(1.0));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(MatFileTest, BadFilesGiveClearErrors) {
    platform::saveMat(dir / "good.mat", {{"project_data", sampleRecord()}});
    const auto size = fs::file_size(dir / "good.mat");
    {
        std::ofstream(dir / "text.mat") << "this is not a MAT-file at all, just text\n";
        std::ofstream out(dir / "truncated.mat", std::ios::binary);
        std::ifstream in(dir / "good.mat", std::ios::binary);
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        out.write(bytes.data(), static_cast<std::streamsize>(size / 2));
        std::ofstream(dir / "empty.mat", std::ios::binary);
    }
    for (const char* name : {"missing.mat", "text.mat", "truncated.mat", "empty.mat"}) {
        EXPECT_THROW((void)platform::loadMatVariable(dir / name, "project_data"), platform::RuntimeError) << name;
    }
    EXPECT_THROW((void)platform::loadMatVariable(dir / "good.mat", "nothere"), platform::RuntimeError);
    EXPECT_THROW((void)platform::loadMatVariable(dir, "project_data"), platform::RuntimeError);
}

// A file that cannot be read says why in the system's words, like every
// other reader; another user's locked file is tried in a child that becomes
// that user (the tests run as root, whom no mode bit stops).
TEST_F(MatFileTest, AFileThatCannotBeReadSaysWhy) {
    platform::saveMat(dir / "locked.mat", {{"v", Value(1.0)}});
    ::chmod((dir / "locked.mat").c_str(), 0);
    ::chmod(dir.c_str(), 0755);
    // Else another user is refused on the way, whatever the file's mode.
    ASSERT_TRUE(testsupport::anotherUserReaches(dir));
    ASSERT_EQ(::mkfifo((dir / "pipe.mat").c_str(), 0600), 0);
    auto messageOf = [](const fs::path& p) -> std::string {
        try {
            (void)platform::loadMat(p);
        } catch (const platform::RuntimeError& e) {
            return e.what();
        }
        return "(read)";
    };
    auto asAnotherUser = [&](const fs::path& p) {
        return testsupport::inChild([&] {
            testsupport::becomeAnotherUser();
            return messageOf(p);
        });
    };
    const auto says = [](const fs::path& p, const char* why) {
        return "The file '" + p.string() + "' cannot be read: " + why + ".";
    };
    EXPECT_EQ(messageOf(dir / "missing.mat"), says(dir / "missing.mat", "No such file or directory"));
    EXPECT_EQ(messageOf(dir), says(dir, "Is a directory"));
    EXPECT_EQ(messageOf(dir / "pipe.mat"),
              says(dir / "pipe.mat", "it is a named pipe (FIFO), which is not a regular file"));
    EXPECT_EQ(asAnotherUser(dir / "locked.mat"), says(dir / "locked.mat", "Permission denied"));
    // A file in a folder the user may not enter exists: it is not "missing".
    ::chmod((dir / "locked.mat").c_str(), 0644);
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(asAnotherUser(dir / "locked.mat"), says(dir / "locked.mat", "Permission denied"));
    ::chmod(dir.c_str(), 0755);
}
