// Files replaced through a fresh file beside them: what a failed write says,
// the mode a replacement keeps, and targets whose names are as long as a
// folder allows. Each failure is made the way it happens to a user, in a
// forked child where it needs a limit or another user (the tests run as
// root, whom no mode bit stops).
#include "../support/in_child.hpp"
#include "../support/test_folder.hpp"
#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "platform/program.hpp"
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
        // Some cases become another user, who must reach the folder.
        dir = testsupport::folderForThisTest("tovra_replace", testsupport::tempFolderAnotherUserReaches());
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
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
    // Else another user is refused on the way, whatever the file's mode.
    ASSERT_TRUE(testsupport::anotherUserReaches(dir));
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
        {"a file size limit", "it would take more than the file-size limit of 1000 bytes (ulimit -f) lets a file take.", [](const fs::path& f) { return f / "out"; },
         [](const fs::path&) {
             testsupport::limitFileSize(1000);
             platform::setStartDispositions();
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

// Whether `p` holds what the writer wrote: its text, or its variable.
bool holdsWhatWasWritten(const Writer& w, const fs::path& p) {
    if (std::string(w.what) == "text") return contents(p) == std::string(20000, 'x');
    const platform::NamedValues back = platform::loadMat(p);
    return back.size() == 1 && back[0].first == "v" && back[0].second.rows() == 100 && back[0].second.cols() == 100;
}

// A save through a link writes the file the link names and leaves the link
// a link: a user who keeps a link to a project elsewhere opens what was
// saved. The linked file keeps its permission bits (never a set-user-ID
// bit), and no temporary is left beside the link or the file.
TEST_F(ReplaceFile, ALinkToARegularFileIsWritten) {
    struct Link {
        const char* what;
        std::function<fs::path(const fs::path& links, const fs::path& real)> make; // returns the name saved to
    };
    const Link links[] = {
        {"an absolute link",
         [](const fs::path& l, const fs::path& real) {
             fs::create_symlink(real, l / "link");
             return l / "link";
         }},
        {"a relative link",
         [](const fs::path& l, const fs::path& real) {
             fs::create_symlink("../files/" + real.filename().string(), l / "link");
             return l / "link";
         }},
        {"a chain of links",
         [](const fs::path& l, const fs::path& real) {
             fs::create_symlink(real, l / "last");
             fs::create_symlink("middle", l / "first");
             fs::create_symlink(l / "last", l / "middle");
             return l / "first";
         }},
    };
    for (const Writer& w : kWriters)
        for (const Link& k : links) {
            SCOPED_TRACE(std::string(w.what) + " through " + k.what);
            const fs::path linkDir = dir / "links";
            const fs::path fileDir = dir / "files";
            fs::create_directories(linkDir);
            fs::create_directories(fileDir);
            const fs::path real = fileDir / "real";
            std::ofstream(real) << "old";
            ASSERT_EQ(::chmod(real.c_str(), 04640), 0);
            const fs::path link = k.make(linkDir, real);
            std::vector<std::pair<fs::path, fs::path>> chain; // each link and its text
            for (const auto& e : fs::directory_iterator(linkDir)) chain.emplace_back(e.path(), fs::read_symlink(e.path()));
            EXPECT_NO_THROW(w.write(link));
            for (const auto& [at, text] : chain) {
                EXPECT_TRUE(fs::is_symlink(at)) << at << " was replaced";
                if (fs::is_symlink(at)) {
                    EXPECT_EQ(fs::read_symlink(at), text);
                }
            }
            EXPECT_TRUE(holdsWhatWasWritten(w, real)) << "the linked file was not written";
            struct stat st {};
            ASSERT_EQ(::lstat(real.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(entries(fileDir), 1u) << "a temporary was left beside the linked file";
            EXPECT_EQ(entries(linkDir), chain.size()) << "a temporary was left beside the link";
            fs::remove_all(linkDir);
            fs::remove_all(fileDir);
        }
}

// A link the save cannot write through is refused with its reason and
// nothing changes: a link to nothing (the file it named has moved or its
// disk is not mounted; a file made at the named place would be lost to the
// user, a file in the link's place would break the link), a loop of links,
// and a link into a folder that takes no new file, though the linked file
// itself may be written (the temporary goes beside the file it replaces).
TEST_F(ReplaceFile, ALinkThatCannotBeWrittenThroughIsRefusedAndStays) {
    // Else another user is refused on the way to the link, not at its folder.
    ASSERT_TRUE(testsupport::anotherUserReaches(dir));
    struct Case {
        const char* what;
        const char* reason;
        std::function<void(const fs::path& links, const fs::path& files)> make; // makes links/link
        std::function<void()> inChild;                                       // none: run here
        bool needsRoot = false;   // to make a link another user's
        bool namesFolder = false; // the linked file's, where the temporary was refused
    };
    const Case cases[] = {
        {"a dangling link", "it is a link to a file that does not exist",
         [](const fs::path& l, const fs::path& f) { fs::create_symlink(f / "gone", l / "link"); }, {}},
        {"a loop of links", std::strerror(ELOOP),
         [](const fs::path& l, const fs::path&) {
             fs::create_symlink("other", l / "link");
             fs::create_symlink("link", l / "other");
         },
         {}},
        // The link is another user's, in a folder of this user's that
        // anyone may write in (or one like /tmp): planted there to make a
        // save overwrite the file it leads to. The system's own rule for
        // sticky folders (fs.protected_symlinks), for every folder.
        {"a link another user put in a folder not theirs", "it is a link of another user's",
         [](const fs::path& l, const fs::path& f) {
             std::ofstream(f / "real") << "old";
             fs::create_symlink(f / "real", l / "link");
             ::lchown((l / "link").c_str(), 65534, 65534);
             ::chmod(l.c_str(), 01777);
         },
         {}, true},
        {"a link into a read-only folder", std::strerror(EACCES),
         [](const fs::path& l, const fs::path& f) {
             std::ofstream(f / "real") << "old";
             fs::create_symlink(f / "real", l / "link");
             // The file is the other user's and theirs to write; its folder
             // is not, while the link's folder is anyone's.
             ::chown((f / "real").c_str(), 65534, 65534);
             ::chmod((f / "real").c_str(), 0644);
             ::chmod(f.c_str(), 0555);
             ::chmod(l.c_str(), 0777);
         },
         [] { testsupport::becomeAnotherUser(); }, false, true},
    };
    for (const Writer& w : kWriters)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.what) + " through " + c.what);
            if (c.needsRoot && ::geteuid() != 0) {
                std::cout << "[ skipped  ] " << c.what << ": only root can give a link to another user\n";
                continue;
            }
            const fs::path linkDir = dir / "links";
            const fs::path fileDir = dir / "files";
            fs::create_directories(linkDir);
            fs::create_directories(fileDir);
            c.make(linkDir, fileDir);
            const fs::path link = linkDir / "link";
            const fs::path text = fs::read_symlink(link);
            const std::size_t linksBefore = entries(linkDir);
            const std::size_t filesBefore = entries(fileDir);
            const bool real = fs::exists(fileDir / "real");
            const std::string error = c.inChild ? errorInChild(c.inChild, [&] { w.write(link); })
                                                : errorOf([&] { w.write(link); });
            EXPECT_NE(error.find("'" + link.string() + "'"), std::string::npos) << error;
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
            std::error_code ec;
            EXPECT_EQ(fs::read_symlink(link, ec), text) << "the link was replaced";
            EXPECT_EQ(entries(linkDir), linksBefore) << "something was left beside the link";
            EXPECT_EQ(entries(fileDir), filesBefore) << "something was left beside the linked file";
            if (real) {
                EXPECT_EQ(contents(fileDir / "real"), "old");
            }
            // The folder that refused is the linked file's, not the link's.
            if (c.namesFolder) {
                EXPECT_NE(error.find("'" + (fileDir / "real").string() + "'"), std::string::npos) << error;
            }
            ::chmod(fileDir.c_str(), 0755);
            fs::remove_all(linkDir);
            fs::remove_all(fileDir);
        }
}

// No descriptor a save holds open passes to a program started meanwhile
// (the help page's browser, from another thread): each is closed on exec.
TEST_F(ReplaceFile, ItsDescriptorsAreClosedOnExec) {
    std::vector<std::string> open; // what each descriptor on the save's folder or file names
    std::vector<std::string> inherited;
    platform::replace_hooks::setBeforeWrite([&](const fs::path& fresh) {
        for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
            std::error_code ec;
            const fs::path named = fs::read_symlink(e.path(), ec);
            if (ec || (named != fresh && named != dir)) continue;
            open.push_back(named.string());
            const int fd = std::stoi(e.path().filename().string());
            if (!(::fcntl(fd, F_GETFD) & FD_CLOEXEC)) inherited.push_back(named.string());
        }
    });
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.what);
        open.clear();
        inherited.clear();
        std::ofstream(dir / "out") << "old";
        w.write(dir / "out");
        EXPECT_FALSE(open.empty()) << "the save holds nothing open on its folder or file";
        EXPECT_TRUE(inherited.empty()) << inherited.front() << " would pass to a program started now";
        fs::remove(dir / "out");
    }
}
