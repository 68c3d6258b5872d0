// Copies of compiled-in resources (the help page the browser is handed, the
// icons read back as a MAT-file) go into a folder of the process's own,
// which no other user can have made first, and which goes with the program.
#include "../support/in_child.hpp"
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/program.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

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

// A folder for temporary files is used only where no other user can rename
// anything in it or along its path: else one could move the program's
// folder away and put a link to a folder of theirs at its name, to receive
// the copies and hand back files of their own. Such a TMPDIR is passed
// over for the system's /tmp, which is root's and sticky.
TEST_F(ResourceCopies, GoOnlyWhereNoOtherUserCanRename) {
    const bool root = ::geteuid() == 0;
    struct Base {
        const char* what;
        mode_t mode;
        uid_t owner; // this user where 0 and not root
        bool underAnOpenFolder;
        bool used;
        bool needsRoot; // to give the folder to another user
    };
    const uid_t nobody = 65534;
    const Base bases[] = {
        {"this user's own, closed to others", 0700, ::geteuid(), false, true, false},
        {"this user's own, anyone may write in it", 0777, ::geteuid(), false, false, false},
        {"this user's own, the group may write in it", 0770, ::geteuid(), false, false, false},
        {"this user's own, sticky", 01777, ::geteuid(), false, true, false},
        {"this user's own, inside a folder anyone may write in", 0700, ::geteuid(), true, false, false},
        {"another user's", 0755, nobody, false, false, true},
        {"another user's, sticky", 01777, nobody, false, false, true},
        {"root's, sticky", 01777, 0, false, true, true},
        {"root's, anyone may write in it", 0777, 0, false, false, true},
    };
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    int k = 0;
    for (const Base& b : bases) {
        SCOPED_TRACE(b.what);
        ++k;
        if (b.needsRoot && !root) {
            std::cout << "[ skipped  ] " << b.what << ": only root can give a folder to another user\n";
            continue;
        }
        fs::path parent = scratch / ("case" + std::to_string(k));
        fs::create_directory(parent);
        ::chmod(parent.c_str(), b.underAnOpenFolder ? 0777 : 0700);
        const fs::path base = parent / "tmp";
        fs::create_directory(base);
        ASSERT_EQ(::chown(base.c_str(), b.owner, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(base.c_str(), b.mode), 0);
        ScopedEnv tmp("TMPDIR", base.c_str());
        const fs::path copy = gui::resourceOnDisk("rule" + std::to_string(k) + ".html");
        if (b.used) {
            EXPECT_EQ(copy.parent_path().parent_path(), base);
        } else {
            EXPECT_EQ(copy.parent_path().parent_path(), fs::path("/tmp"));
            EXPECT_TRUE(fs::is_empty(base)) << "a folder of copies was made where another user can rename it";
        }
        std::ifstream in(copy);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "bytes of :/resources/rule" + std::to_string(k) + ".html");
    }
}

// The copies are made and found through the folder's descriptor, not its
// name: with the folder moved away and a link to a folder of someone
// else's put at its name, no copy goes there and none of theirs is handed
// back for one of ours.
TEST_F(ResourceCopies, AreMadeAndFoundThroughTheFolderNotItsName) {
    ScopedEnv tmp("TMPDIR", scratch.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const fs::path first = gui::resourceOnDisk("moved.html");
    const fs::path folder = first.parent_path();
    const fs::path theirs = scratch / "theirs";
    fs::create_directory(theirs);
    std::ofstream(theirs / "moved.html") << "planted";
    fs::rename(folder, scratch / "away");
    fs::create_directory_symlink(theirs, folder);

    for (const char* name : {"moved.html", "after.html"}) {
        SCOPED_TRACE(name);
        const fs::path copy = gui::resourceOnDisk(name);
        std::ifstream in(copy);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), std::string("bytes of :/resources/") + name);
        struct stat st {};
        ASSERT_EQ(::lstat(copy.parent_path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << "the copy is reached through a link";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 1)
        << "a copy went into the folder at the name";
    std::ifstream planted(theirs / "moved.html");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(planted)), {}), "planted");
    fs::remove(folder);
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

// A copy the file-size limit stops is a failure with the system's reason,
// and nothing of it is left in the folder of copies (the child ends
// without its end, so the folder stays to be looked into).
TEST_F(ResourceCopies, ACopyPastTheFileSizeLimitSaysWhyAndLeavesNothing) {
    ScopedEnv tmp("TMPDIR", scratch.c_str());
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::string left = testsupport::inChild([] {
        gui::setFileReader([](const fs::path&) -> std::optional<std::string> { return std::string(20000, 'x'); });
        testsupport::limitFileSize(1000);
        platform::setStartDispositions();
        return testsupport::errorOf([] { gui::resourceOnDisk("large.html"); });
    });
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(scratch)) folders.push_back(e.path());
    ASSERT_EQ(folders.size(), 1u) << left;
    EXPECT_EQ(left, "The file '" + (folders[0] / "large.html").string() +
                        "' could not be written completely: it would take more than the file-size limit of 1000 bytes (ulimit -f) "
                        "lets a file take.");
    EXPECT_TRUE(fs::is_empty(folders[0])) << "a part of the copy was left";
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
