// The checked copy libmatio reads is a file of its own (in memory where the
// system allows): its writes count against a file-size limit, and where no
// in-memory file may be made the copy is an unnamed private file instead.
// Limits are set in a forked child, whose SIGXFSZ is then caught as the
// program catches it from its start, so a write past the limit fails with
// EFBIG.
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/matfile.hpp"
#include "platform/own_folder.hpp"
#include "platform/program.hpp"
#include "platform/value.hpp"
#include "tovra_paths.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../support/in_child.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kProject = fs::path(TOVRA_FIXTURES_DIR) / "project_dual.mat";

// The message of loading the 15.6 KB fixture under a file-size limit of
// `bytes`, "(no error)" where it loads.
std::string loadUnder(rlim_t bytes) {
    return testsupport::inChild([bytes] {
        testsupport::limitFileSize(bytes);
        platform::setStartDispositions();
        return testsupport::errorOf([] { (void)platform::loadMat(kProject); });
    });
}

} // namespace

// Under a limit below what the copy needs the file is refused naming the
// limit and the size, not memory; above it the file opens.
TEST(MatCopy, AFileSizeLimitBelowTheCopyIsNamed) {
    const std::string below = loadUnder(8192);
    EXPECT_NE(below.find("The MAT-file '" + kProject.string() + "' cannot be read: its checked copy needs "),
              std::string::npos)
        << below;
    EXPECT_NE(below.find("more than the file-size limit of 8192 bytes"), std::string::npos) << below;
    EXPECT_EQ(below.find("memory"), std::string::npos) << below;
    EXPECT_EQ(loadUnder(1 << 20), "(no error)");
}

// Where memfd_create is refused (some sandboxes filter it) the copy is an
// unnamed private file in a folder of the process's own under the folder
// for temporary files: MAT-files still open, the file-size limit is named,
// and nothing is left behind, not even the copy's folder, which goes once
// the copy has no name (a child that ends by _exit runs no exit handler).
TEST(MatCopy, WithoutAnInMemoryFileTheCopyIsAPrivateFile) {
    struct Case {
        const char* what;
        rlim_t limit; // 0: none
        const char* expected;
    };
    const Case cases[] = {
        {"a load", 0, "copied"},
        {"a load under a file-size limit", 8192, "named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = testsupport::inChild([&c] {
            platform::mat_hooks::setCopyInMemory(false);
            // A folder for temporary files of its own: other tests make and
            // remove files in the shared one meanwhile.
            std::string folder = (fs::temp_directory_path() / "tovra-copy-XXXXXX").string();
            if (!::mkdtemp(folder.data())) return std::string("(no folder)");
            ::setenv("TMPDIR", folder.c_str(), 1);
            ::unsetenv("XDG_RUNTIME_DIR");
            if (c.limit) {
                testsupport::limitFileSize(c.limit);
                platform::setStartDispositions();
            }
            platform::NamedValues values;
            const std::string error = testsupport::errorOf([&values] { values = platform::loadMat(kProject); });
            std::string left;
            for (const auto& e : fs::recursive_directory_iterator(folder)) left += " (" + e.path().string() + " left)";
            fs::remove_all(folder);
            std::string out;
            if (c.limit) out = error.find("file-size limit") != std::string::npos ? "named" : error;
            else if (error != "(no error)") out = error;
            else if (values.empty() || values[0].first != "project_data") out = "(wrong values)";
            else out = platform::copiedByLastLoad() > 0 ? "copied" : "(no copy)";
            return out + left;
        });
        EXPECT_EQ(out, c.expected);
    }
}

namespace {

// The descriptor the next open takes.
int lowestFreeDescriptor() {
    const int fd = ::dup(0);
    ::close(fd);
    return fd;
}

// Whether the tests run under the sanitizers, whose checks of a dynamic
// type (UBSan's vptr) open a pipe of their own and misreport every object
// once no descriptor is left: a test that leaves none runs only in the
// plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// In a child: no more descriptors than `count`.
void limitDescriptors(rlim_t count) {
    const rlimit lim{count, count};
    if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::_exit(2);
}

// A folder of its own for each test, to stand for the folder for temporary
// files (TMPDIR), removed after it; where another user can reach it, for
// the test that becomes one.
class MatCopyFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string t = (testsupport::tempFolderAnotherUserReaches() / "tovra-copy-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        tmp = t;
    }
    void TearDown() override { fs::remove_all(tmp); }

    // Every file (not folder) under `folder`.
    static std::vector<fs::path> filesUnder(const fs::path& folder) {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_directory()) out.push_back(it->path());
        return out;
    }

    fs::path tmp;
};

// Whether `folder` is a folder of this process's user alone, judged here
// from its status.
bool privateToThisUser(const fs::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace

// With descriptors short (one for the file, one for the copy, none for
// libmatio) libmatio cannot open the copy: said as that, with the
// system's reason, not as a file that is no MAT-file.
TEST(MatCopy, ACopyLibmatioCannotOpenIsSaidToBeThat) {
    if (kSanitized) GTEST_SKIP() << "no descriptor may be left short under the sanitizers";
    const std::string error = testsupport::inChild([] {
        limitDescriptors(static_cast<rlim_t>(lowestFreeDescriptor()) + 1);
        return testsupport::errorOf([] { (void)platform::loadMat(kProject); });
    });
    EXPECT_EQ(error, "The MAT-file '" + kProject.string() + "' cannot be read: libmatio cannot open its checked copy: " +
                         std::strerror(EMFILE) + ".");
}

// Without an in-memory file and without an unnamed one the copy is made
// under a fresh name and removed at once, only in a folder of the
// process's own (mode 0700, made by it) under the folder for temporary
// files, and under /tmp where that folder is one another user can rename
// in: another user's, or one anyone may write without the sticky bit.
// Nothing of the copy is left anywhere after the open.
TEST_F(MatCopyFolder, ACopyWithANameIsMadeOnlyInAFolderOfTheProcesssOwn) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        fs::path base;  // where the copy's folder is made; "" for the test's TMPDIR
        bool needsRoot; // to give the folder to another user
    };
    const Case cases[] = {
        {"TMPDIR this user's alone", [](const fs::path&) {}, "", false},
        {"TMPDIR another user's", [](const fs::path& t) { ASSERT_EQ(::chown(t.c_str(), 65534, 65534), 0); }, "/tmp",
         true},
        {"TMPDIR open to all, not sticky", [](const fs::path& t) { ASSERT_EQ(::chmod(t.c_str(), 0777), 0); }, "/tmp",
         false},
    };
    const uid_t me = ::geteuid();
    const gid_t group = ::getegid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsRoot && me != 0) {
            std::cout << "[ skipped  ] " << c.what << ": only root can give a folder to another user\n";
            continue;
        }
        c.prepare(tmp);
        const fs::path base = c.base.empty() ? tmp : c.base;
        const std::string out = testsupport::inChild([&] {
            platform::mat_hooks::setCopyInMemory(false);
            platform::mat_hooks::setCopyUnnamed(false);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::unsetenv("XDG_RUNTIME_DIR");
            fs::path named;
            std::string where;
            platform::mat_hooks::setBeforeCopyUnlinked([&](const fs::path& copy) {
                named = copy;
                where = copy.parent_path().parent_path() == base && privateToThisUser(copy.parent_path())
                            ? "in a folder of its own"
                            : "in " + copy.parent_path().string();
            });
            const std::string error = testsupport::errorOf([] { (void)platform::loadMat(kProject); });
            if (error != "(no error)") return error;
            if (named.empty()) return std::string("(no named copy)");
            std::string out = "copied " + where;
            if (fs::exists(named)) out += " (the copy left behind)";
            for (const fs::path& f : filesUnder(tmp)) out += " (" + f.string() + " left)";
            // The copy's folder goes once the copy has no name, not with the
            // program, which this child does not end.
            if (named.parent_path() != tmp && fs::exists(named.parent_path())) out += " (its folder left)";
            return out;
        });
        EXPECT_EQ(out, "copied in a folder of its own");
        fs::permissions(tmp, fs::perms::owner_all);
        ASSERT_EQ(::chown(tmp.c_str(), me, group), 0);
    }
}

// A named copy that keeps a name after its removal (another name linked to
// it between its creation and its removal) is refused, with what happened,
// and its folder goes with that name at once.
TEST_F(MatCopyFolder, ACopyThatKeepsANameAfterItsRemovalIsRefused) {
    const std::string out = testsupport::inChild([&] {
        platform::mat_hooks::setCopyInMemory(false);
        platform::mat_hooks::setCopyUnnamed(false);
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        platform::mat_hooks::setBeforeCopyUnlinked(
            [](const fs::path& copy) { (void)::link(copy.c_str(), (copy.string() + "-kept").c_str()); });
        std::string out = testsupport::errorOf([] { (void)platform::loadMat(kProject); });
        for (const auto& e : fs::recursive_directory_iterator(tmp)) out += " (" + e.path().string() + " left)";
        return out;
    });
    EXPECT_EQ(out.find(" left)"), std::string::npos) << out;
    EXPECT_NE(out.find("The MAT-file '" + kProject.string() + "' cannot be read: its checked copy in " + tmp.string() +
                       "/tovra-"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("still has a name after it was removed"), std::string::npos) << out;
}

// Without an in-memory file, a folder for temporary files this user may
// not write in is passed over for /tmp, as the resource copies do: the
// project opens and saves (its proof reads it back through a copy). Root,
// whom no mode bit stops, becomes another user for it.
TEST_F(MatCopyFolder, AFolderForTemporaryFilesThatCannotBeWrittenIsPassedOverForTmp) {
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(tmp.c_str(), 0755), 0);
    ASSERT_TRUE(testsupport::anotherUserReaches(tmp));
    const fs::path mine = tmp / "mine";
    fs::create_directory(mine);
    if (root) {
        ASSERT_EQ(::chown(mine.c_str(), 65534, 65534), 0);
    }
    fs::copy_file(kProject, mine / "p.mat");
    ASSERT_EQ(::chmod((mine / "p.mat").c_str(), 0644), 0);
    const fs::path unwritable = tmp / "closed";
    fs::create_directory(unwritable);
    ASSERT_EQ(::chmod(unwritable.c_str(), 0555), 0);
    const std::string out = testsupport::inChild([&] {
        testsupport::becomeAnotherUser();
        platform::mat_hooks::setCopyInMemory(false);
        ::setenv("TMPDIR", unwritable.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        std::string out = testsupport::errorOf([&] { (void)platform::loadMat(mine / "p.mat"); }) + "; " +
                          testsupport::errorOf([&] { platform::saveMat(mine / "q.mat", {{"v", platform::Value(2.5)}}); });
        platform::gui::removeResourceCopiesAtOnce();
        return out;
    });
    EXPECT_EQ(out, "(no error); (no error)");
    EXPECT_TRUE(fs::is_regular_file(mine / "q.mat"));
}

// Linux refuses to seal the in-memory copy against writes (EBUSY) while a
// page of it is still pinned beyond its mappings, which a loaded machine
// can meet with a copy no one else holds. The copy is the process's own: a
// seal refused once is tried again, one refused every time leaves the copy
// read as it is, and a sound project opens and saves (its proof reads it
// back through a copy) either way.
TEST_F(MatCopyFolder, ACopyTheSystemWillNotSealRefusesNoFile) {
    for (const unsigned refusals : {1u, 1000u}) {
        SCOPED_TRACE(refusals);
        platform::mat_hooks::setSealsRefused(refusals);
        platform::NamedValues values;
        const std::string opened = testsupport::errorOf([&values] { values = platform::loadMat(kProject); });
        platform::mat_hooks::setSealsRefused(refusals);
        const std::string saved =
            testsupport::errorOf([&] { platform::saveMat(tmp / "q.mat", {{"v", platform::Value(2.5)}}); });
        platform::mat_hooks::setSealsRefused(0);
        EXPECT_EQ(opened, "(no error)");
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values[0].first, "project_data");
        EXPECT_EQ(saved, "(no error)");
        const platform::NamedValues back = platform::loadMat(tmp / "q.mat");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].second, platform::Value(2.5));
    }
}

// A save whose proof cannot read the file back, because its checked copy
// cannot be made or opened, says so, not that the disk may be full, and
// keeps the previous file.
TEST_F(MatCopyFolder, ASaveWhoseCopyCannotBeMadeSaysSoAndKeepsThePreviousFile) {
    if (kSanitized) GTEST_SKIP() << "no descriptor may be left short under the sanitizers";
    const fs::path file = tmp / "p.mat";
    platform::saveMat(file, {{"v", platform::Value(1.0)}});
    struct Case {
        const char* what;
        bool inMemory;
        const char* why;
    };
    const Case cases[] = {
        {"libmatio's open of the copy", true, "libmatio cannot open its checked copy: "},
        {"the copy's folder", false, "its checked copy cannot be made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = testsupport::inChild([&] {
            platform::mat_hooks::setCopyInMemory(c.inMemory);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            ::unsetenv("XDG_RUNTIME_DIR");
            // Descriptors enough for the write (the target's folder, the
            // fresh file, libmatio's), none to spare for the proof's copy
            // and libmatio's open of it.
            limitDescriptors(static_cast<rlim_t>(lowestFreeDescriptor()) + 4);
            return testsupport::errorOf([&] { platform::saveMat(file, {{"v", platform::Value(2.0)}}); });
        });
        EXPECT_NE(error.find("The file '" + file.string() + "' is not written: it cannot be read back to prove it: "),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(EMFILE)), std::string::npos) << error;
        EXPECT_EQ(error.find("disk"), std::string::npos) << error;
        const platform::NamedValues back = platform::loadMat(file);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].second, platform::Value(1.0));
    }
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(tmp)) left.push_back(e.path());
    EXPECT_EQ(left, std::vector<fs::path>{file}) << "a temporary was left";
}

// Without an in-memory file, a folder for temporary files that is full is
// passed over for /tmp: the copy takes its room before anything is written.
// The full folder is a tmpfs of 8 KB mounted in a mount namespace of the
// child's own, where the system lets the tests make one (root's here).
TEST_F(MatCopyFolder, AFullFolderForTemporaryFilesIsPassedOverForTmp) {
    const fs::path full = tmp / "full";
    fs::create_directory(full);
    const std::string out = testsupport::inChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0)
            return std::string("(no mount)");
        platform::mat_hooks::setCopyInMemory(false);
        ::setenv("TMPDIR", full.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        std::string out = testsupport::errorOf([] { (void)platform::loadMat(kProject); }) + "; " +
                          testsupport::errorOf([&] { platform::saveMat(tmp / "q.mat", {{"v", platform::Value(2.5)}}); });
        if (!filesUnder(full).empty()) out += " (a file left in the full folder)";
        platform::gui::removeResourceCopiesAtOnce();
        return out;
    });
    if (out == "(no mount)") GTEST_SKIP() << "no mount namespace may be made here";
    EXPECT_EQ(out, "(no error); (no error)");
}

// The folder for temporary files named with a closing slash is /tmp
// itself: the copy's folders are sought in it once, not in /tmp twice (the
// second time naming a second failure of the same folder).
TEST(MatCopyFolders, TmpNamedWithAClosingSlashIsSoughtOnce) {
    const std::string bases = testsupport::inChild([] {
        ::setenv("TMPDIR", "/tmp/", 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        std::string listed;
        for (const auto& b : platform::ownFolderBases()) listed += b.string() + ";";
        return listed;
    });
    EXPECT_EQ(bases, "/tmp/;");
}
