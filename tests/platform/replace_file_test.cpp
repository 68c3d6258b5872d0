// Files replaced through a fresh file beside them: what a failed write says,
// the mode a replacement keeps, and targets whose names are as long as a
// folder allows. Each failure is made the way it happens to a user, in a
// forked child where it needs a limit or another user (the tests run as
// root, whom no mode bit stops).
#include "../support/in_child.hpp"
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "platform/replace_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::Value;

namespace {

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using testsupport::errorOf;
using testsupport::fillTheDisk;

// The error `write` raises in a child process after `prepare` has run there.
std::string errorInChild(const std::function<void()>& prepare, const std::function<void()>& write) {
    return testsupport::inChild([&] {
        prepare();
        return errorOf(write);
    });
}

class ReplaceFile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tovra_replace_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        platform::replace_hooks::setBeforeWrite({});
        fs::remove_all(dir);
    }
    std::size_t entries(const fs::path& folder) const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }
};

// The two writers every save goes through: a text and a MAT-file.
struct Writer {
    const char* what;
    std::function<void(const fs::path&)> write;
};
const Writer kWriters[] = {
    {"text", [](const fs::path& p) { platform::replaceWithText(p, std::string(20000, 'x')); }},
    {"MAT-file", [](const fs::path& p) { platform::saveMat(p, {{"v", Value::zeros(100, 100)}}); }},
};

} // namespace

// Every failure names the file and the system's reason; the previous file
// (where there is one) stays and no temporary is left.
TEST_F(ReplaceFile, AFailedWriteNamesItsReason) {
    struct Case {
        const char* what;
        const char* reason;
        std::function<fs::path(const fs::path& folder)> target; // made ready in `folder`
        std::function<void(const fs::path& target)> inChild;   // none: run here
        bool textOnly = false;
    };
    const Case cases[] = {
        {"a folder at the name", "Is a directory",
         [](const fs::path& f) {
             fs::create_directory(f / "sub");
             return f / "sub";
         },
         {}},
        {"a missing folder", "No such file or directory", [](const fs::path& f) { return f / "missing" / "x"; }, {}},
        // The text writer writes through the descriptor it is handed. The
        // MAT-file writer meets a full disk as it meets the size limit below
        // (libmatio drops the error, the read-back finds the file short);
        // a device swapped in under it is refused for that.
        {"a full disk", "No space left on device",
         [](const fs::path& f) {
             platform::replace_hooks::setBeforeWrite(fillTheDisk);
             return f / "out";
         },
         {}, true},
        {"a file size limit", "File too large", [](const fs::path& f) { return f / "out"; },
         [](const fs::path&) {
             testsupport::limitFileSize(1000);
         }},
        // Another user's read-only file in a folder anyone may write.
        {"a read-only file", "Permission denied",
         [](const fs::path& f) {
             std::ofstream(f / "out") << "old";
             ::chown((f / "out").c_str(), 65534, 65534);
             ::chmod((f / "out").c_str(), 0444);
             ::chmod(f.c_str(), 0777);
             return f / "out";
         },
         [](const fs::path&) {
             // Root becomes that other user; anyone else is stopped already.
             testsupport::becomeAnotherUser();
         }},
    };
    for (const Writer& w : kWriters)
        for (const Case& c : cases) {
            if (c.textOnly && std::string(w.what) != "text") continue;
            SCOPED_TRACE(std::string(w.what) + ", " + c.what);
            const fs::path folder = dir / "f";
            fs::create_directories(folder);
            const fs::path target = c.target(folder);
            const bool existed = fs::is_regular_file(target);
            const std::string before = existed ? contents(target) : "";
            const std::string error = c.inChild ? errorInChild([&] { c.inChild(target); }, [&] { w.write(target); })
                                                : errorOf([&] { w.write(target); });
            platform::replace_hooks::setBeforeWrite({});
            EXPECT_NE(error.find("'" + target.string() + "'"), std::string::npos) << error;
            EXPECT_NE(error.find(std::string(": ") + c.reason), std::string::npos) << error;
            if (existed) {
                EXPECT_EQ(contents(target), before);
            }
            EXPECT_EQ(entries(folder), existed || fs::is_directory(target) ? 1u : 0u) << "a temporary was left";
            fs::remove_all(folder);
        }
}

// A replacement keeps the permission bits of the file it replaces, never
// its set-user-ID, set-group-ID or sticky bits.
TEST_F(ReplaceFile, AReplacementKeepsOnlyThePermissionBits) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        const fs::path target = dir / "out";
        std::ofstream(target) << "old";
        ASSERT_EQ(::chmod(target.c_str(), 07751), 0);
        w.write(target);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0751u);
        fs::remove(target);
    }
}

// A name as long as the folder allows is written like any other; the
// temporary beside it starts with as much of the name as fits, cut at a
// character, and stays within the limit.
TEST_F(ReplaceFile, NamesAsLongAsTheFolderAllowsAreWritten) {
    std::string accented;
    while (accented.size() + 2 <= NAME_MAX) accented += "\xc3\xa9"; // e acute, two bytes
    accented.resize(NAME_MAX, 'x');
    const std::string plain(NAME_MAX, 'n');
    std::vector<std::string> fresh;
    platform::replace_hooks::setBeforeWrite([&](const fs::path& p) { fresh.push_back(p.filename().string()); });
    for (const Writer& w : kWriters)
        for (const std::string& name : {plain, accented}) {
            SCOPED_TRACE(w.what);
            ASSERT_EQ(name.size(), std::size_t{NAME_MAX});
            const fs::path target = dir / name;
            fresh.clear();
            EXPECT_NO_THROW(w.write(target));
            EXPECT_TRUE(fs::is_regular_file(target));
            EXPECT_EQ(entries(dir), 1u);
            ASSERT_EQ(fresh.size(), 1u);
            const std::string& t = fresh[0];
            EXPECT_LE(t.size(), std::size_t{NAME_MAX});
            EXPECT_EQ(t[0], '.');
            // The random part: a dot and six characters.
            const std::string prefix = t.substr(1, t.size() - 8);
            EXPECT_EQ(t[t.size() - 7], '.');
            EXPECT_GT(prefix.size(), 200u);
            EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << t;
            // The byte after the cut begins a character.
            if (prefix.size() < name.size()) {
                EXPECT_NE(static_cast<unsigned char>(name[prefix.size()]) & 0xc0, 0x80) << "cut inside a character";
            }
            fs::remove(target);
        }
    // A short name keeps its whole name in the temporary's.
    fresh.clear();
    platform::replaceWithText(dir / "p.txt", "x");
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0].substr(0, 7), ".p.txt.");
    EXPECT_EQ(fresh[0].size(), 13u);
}

// A pipe or a device at the name is refused before anything is written and
// stays what it was: a rename would have put a regular file in its place
// and reported success. A link to one is refused alike.
TEST_F(ReplaceFile, ASpecialFileAtTheNameIsRefusedAndStays) {
    struct Special {
        const char* what;
        const char* kind;
        mode_t type; // of the name itself, as lstat sees it
        std::function<bool(const fs::path& at)> make;
    };
    const Special specials[] = {
        {"a FIFO", "a named pipe (FIFO)", S_IFIFO, [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }},
        // The disk-full device, made in the test's own folder; only a user
        // who may make devices (root, outside some containers) gets one.
        {"a character device", "a character device", S_IFCHR,
         [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 7)) == 0; }},
        {"a link to a FIFO", "a named pipe (FIFO)", S_IFLNK,
         [](const fs::path& p) {
             const fs::path pipe = p.parent_path() / "pipe";
             return ::mkfifo(pipe.c_str(), 0600) == 0 && ::symlink(pipe.c_str(), p.c_str()) == 0;
         }},
    };
    for (const Writer& w : kWriters)
        for (const Special& s : specials) {
            SCOPED_TRACE(std::string(w.what) + " onto " + s.what);
            const fs::path folder = dir / "f";
            fs::create_directories(folder);
            const fs::path target = folder / "out";
            if (!s.make(target)) {
                ASSERT_EQ(s.type, S_IFCHR) << std::strerror(errno);
                std::cout << "[ skipped  ] " << s.what << ": " << std::strerror(errno) << "\n";
                fs::remove_all(folder);
                continue;
            }
            const std::size_t before = entries(folder);
            const std::string error = errorOf([&] { w.write(target); });
            EXPECT_NE(error.find("'" + target.string() + "'"), std::string::npos) << error;
            EXPECT_NE(error.find(std::string("it is ") + s.kind + ", which is not a regular file."), std::string::npos)
                << error;
            struct stat st {};
            ASSERT_EQ(::lstat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, s.type) << "the special file was replaced";
            EXPECT_EQ(entries(folder), before) << "a temporary was left";
            fs::remove_all(folder);
        }
}

// A link to a regular file is written like the file: it is what a user
// picks through a linked folder or name.
TEST_F(ReplaceFile, ALinkToARegularFileIsWritten) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        std::ofstream(dir / "real") << "old";
        fs::create_symlink(dir / "real", dir / "link");
        EXPECT_NO_THROW(w.write(dir / "link"));
        EXPECT_TRUE(fs::is_regular_file(dir / "link"));
        fs::remove(dir / "link");
        fs::remove(dir / "real");
    }
}
