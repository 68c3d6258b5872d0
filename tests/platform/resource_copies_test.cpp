// Copies of compiled-in resources (the help page the browser is handed, the
// icons read back as a MAT-file) go into a folder of the process's own,
// which no other user can have made first, and which goes with the program.
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;
namespace gui = platform::gui;

namespace {

// Sets an environment variable (or removes it, given nullptr) for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class ResourceCopies : public ::testing::Test {
protected:
    fs::path scratch;
    fs::path resources_;
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "tovra-copies-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        scratch = t;
        resources_ = gui::resourceDirectory();
        gui::setResourceDirectory(":/resources");
        gui::setFileReader([](const fs::path& p) -> std::optional<std::string> { return "bytes of " + p.string(); });
    }
    void TearDown() override {
        gui::setFileReader(nullptr);
        gui::setResourceDirectory(resources_);
        fs::remove_all(scratch);
    }
};

} // namespace

// Another local user who made the folder name first (here a link to a
// folder of theirs, at the name a process of this id would have used)
// receives nothing: the copy is in a fresh folder of mode 0700 of this
// user's own.
TEST_F(ResourceCopies, GoIntoAFolderOfTheirOwnThatNoOneMadeFirst) {
    ScopedEnv tmp("TMPDIR", scratch.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const fs::path theirs = scratch / "theirs";
    fs::create_directory(theirs);
    fs::create_directory_symlink(theirs, scratch / ("tovra-" + std::to_string(::getpid())));
    const fs::path copy = gui::resourceOnDisk("first.html");
    EXPECT_TRUE(fs::is_empty(theirs)) << "a copy went into another user's folder";
    std::ifstream in(copy);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(bytes, "bytes of :/resources/first.html");
    struct stat st {};
    ASSERT_EQ(::lstat(copy.parent_path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(copy.parent_path().parent_path(), scratch);
    // The same copy when asked again.
    EXPECT_EQ(gui::resourceOnDisk("first.html"), copy);
}

// Where the session has a runtime folder of the user's alone, the copies go
// under it; one anyone may enter is passed over.
TEST_F(ResourceCopies, PreferTheUsersRuntimeFolder) {
    const fs::path mine = scratch / "run-mine";
    const fs::path open = scratch / "run-open";
    const fs::path temp = scratch / "tmp";
    for (const fs::path& p : {mine, open, temp}) fs::create_directory(p);
    ::chmod(mine.c_str(), 0700);
    ::chmod(open.c_str(), 0777);
    ScopedEnv tmp("TMPDIR", temp.c_str());
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", mine.c_str());
        EXPECT_EQ(gui::resourceOnDisk("second.html").parent_path().parent_path(), mine);
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", open.c_str());
    EXPECT_EQ(gui::resourceOnDisk("third.html").parent_path().parent_path(), temp);
    EXPECT_TRUE(fs::is_empty(open));
}

// A copy that cannot be made says which resource and why.
TEST_F(ResourceCopies, ACopyThatCannotBeMadeSaysWhy) {
    std::ofstream(scratch / "plain") << "not a folder";
    ScopedEnv tmp("TMPDIR", (scratch / "plain").c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    std::string message;
    try {
        gui::resourceOnDisk("fourth.html");
    } catch (const platform::RuntimeError& e) {
        message = e.what();
    }
    EXPECT_NE(message.find("The resource fourth.html cannot be copied out"), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
}

// A program that ends normally leaves no copy and no folder behind.
TEST_F(ResourceCopies, GoWhenTheProgramEnds) {
    const std::string command = std::string("env -u XDG_RUNTIME_DIR TMPDIR='") + scratch.string() + "' '" +
                                TOVRA_RESOURCE_COPY_PROBE + "'";
    FILE* probe = ::popen(command.c_str(), "r");
    ASSERT_NE(probe, nullptr);
    char line[4096] = {};
    const bool read = std::fgets(line, sizeof line, probe) != nullptr;
    ASSERT_EQ(::pclose(probe), 0);
    ASSERT_TRUE(read);
    const std::string said(line);
    ASSERT_EQ(said.substr(0, 2), "1 ") << "the probe had its copy: " << said;
    const fs::path copy = said.substr(2, said.find('\n') - 2);
    EXPECT_EQ(copy.parent_path().parent_path(), scratch);
    EXPECT_FALSE(fs::exists(copy.parent_path()));
    EXPECT_TRUE(fs::is_empty(scratch)) << "left in the folder for temporary files";
}
