// Reading a file the user picked: its bytes, or the system's reason. The
// refusals of another user's files are made in a forked child that becomes
// that user, since the tests run as root, whom no mode bit stops.
#include "../support/in_child.hpp"
#include "../support/sparse_file.hpp"
#include "../support/text_pieces.hpp"
#include "platform/gui/layout.hpp"
#include "platform/matfile.hpp"
#include "platform/read_file.hpp"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr platform::SizeBound kAnyFile{platform::kMiB, "a test file"};

std::string reasonOf(const fs::path& p, platform::SizeBound bound = kAnyFile) {
    std::string why;
    const auto bytes = platform::readRegularFile(p, why, bound);
    return bytes ? "read: " + *bytes : why;
}

// The same in a child that is another user.
std::string reasonAsAnotherUser(const fs::path& p) {
    return testsupport::inChild([&] {
        testsupport::becomeAnotherUser();
        return reasonOf(p);
    });
}

// A socket bound at `p`, which stays while the descriptor is open.
int bindSocket(const fs::path& p) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, p.c_str(), sizeof addr.sun_path - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ReadRegularFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Some cases are read as another user, who must reach the folder.
        dir = testsupport::tempFolderAnotherUserReaches() / ("tovra_read_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        ::chmod(dir.c_str(), 0755);
    }
    void TearDown() override {
        ::chmod((dir / "shut").c_str(), 0700);
        fs::remove_all(dir);
    }
    fs::path dir;
};

} // namespace

TEST_F(ReadRegularFile, GivesTheBytesOrTheSystemsReason) {
    std::ofstream(dir / "plain.txt", std::ios::binary) << std::string("a\0b\n", 4);
    std::ofstream(dir / "empty.txt");
    std::ofstream(dir / "locked.txt") << "secret";
    ::chmod((dir / "locked.txt").c_str(), 0);
    fs::create_directory(dir / "shut");
    std::ofstream(dir / "shut" / "inside.txt") << "x";
    ::chmod((dir / "shut").c_str(), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_symlink(dir / "plain.txt", dir / "link");
    const int socket = bindSocket(dir / "socket");
    ASSERT_GE(socket, 0) << std::strerror(errno);
    // Else another user is refused on the way, whatever the file's mode.
    ASSERT_TRUE(testsupport::anotherUserReaches(dir));

    struct Case {
        const char* what;
        fs::path path;
        std::string expected;
        bool asAnotherUser = false;
    };
    const Case cases[] = {
        {"a file", dir / "plain.txt", std::string("read: a\0b\n", 10)},
        {"an empty file", dir / "empty.txt", "read: "},
        {"a link to a file", dir / "link", std::string("read: a\0b\n", 10)},
        {"a missing file", dir / "missing.txt", "No such file or directory"},
        {"a folder", dir, "Is a directory"},
        // Opened for reading, a pipe would wait for a writer; a device could
        // give bytes without end; a socket cannot be opened at all.
        {"a FIFO", dir / "pipe", "it is a named pipe (FIFO), which is not a regular file"},
        {"a device", "/dev/zero", "it is a character device, which is not a regular file"},
        {"a socket", dir / "socket", "it is a socket, which is not a regular file"},
        {"a file of mode 000", dir / "locked.txt", "Permission denied", true},
        {"a file in a folder the user may not enter", dir / "shut" / "inside.txt", "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.asAnotherUser ? reasonAsAnotherUser(c.path) : reasonOf(c.path), c.expected);
    }
    ::close(socket);
}

// Opening a device can act on it (a tape rewinds), and opening a pipe is
// seen by its writer: neither is opened to learn that it is no file.
TEST_F(ReadRegularFile, ASpecialFileIsRefusedWithoutBeingOpened) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    std::vector<fs::path> special{dir / "pipe"};
    // The null device, made here so that no other program's opens are seen.
    if (::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) special.push_back(dir / "null");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    for (const fs::path& p : special) {
        SCOPED_TRACE(p.string());
        ASSERT_GE(::inotify_add_watch(watch, p.c_str(), IN_OPEN), 0);
        EXPECT_NE(reasonOf(p).find("which is not a regular file"), std::string::npos);
    }
    alignas(inotify_event) char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "a special file was opened";
    ::close(watch);
}

TEST_F(ReadRegularFile, AFileLargerThanItsBoundIsRefusedBeforeItIsRead) {
    std::ofstream(dir / "four.txt", std::ios::binary) << "abcd";
    EXPECT_EQ(reasonOf(dir / "four.txt", {4, "a test file"}), "read: abcd");
    EXPECT_EQ(reasonOf(dir / "four.txt", {3, "a test file"}),
              "it holds 4 bytes, more than the 3 bytes a test file may hold");
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "huge.txt", testsupport::kTwoGiB));
    const std::uint64_t before = testsupport::bytesReadSoFar();
    EXPECT_EQ(reasonOf(dir / "huge.txt", {1024 * platform::kMiB, "a test file"}),
              "it holds 2048 MB (2147483648 bytes), more than the 1024 MB (1073741824 bytes) a test file may hold");
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
}

// A reader that can tell its files without reading them whole refuses a
// large file of another kind having read only what it looked at; one it
// takes is then read whole, from its start.
TEST_F(ReadRegularFile, AFileItsJudgeRefusesIsNotRead) {
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "huge.bin", testsupport::kTwoGiB));
    std::uint64_t sizeSeen = 0;
    auto notZeros = [&sizeSeen](int fd, std::uint64_t size) {
        sizeSeen = size;
        char head[4] = {1, 1, 1, 1};
        const ssize_t got = ::pread(fd, head, sizeof head, 0);
        return got == 4 && std::string_view(head, 4) == std::string_view("\0\0\0\0", 4) ? "it starts with zeros" : "";
    };
    const std::uint64_t before = testsupport::bytesReadSoFar();
    std::string why;
    EXPECT_FALSE(platform::readRegularFile(dir / "huge.bin", why, {4096 * platform::kMiB, "a test file"}, notZeros));
    EXPECT_EQ(why, "it starts with zeros");
    EXPECT_EQ(sizeSeen, testsupport::kTwoGiB);
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    std::ofstream(dir / "long.txt", std::ios::binary) << "abcd" << std::string(70000, 'x') << "end";
    const auto bytes = platform::readRegularFile(dir / "long.txt", why, kAnyFile, notZeros);
    ASSERT_TRUE(bytes) << why;
    EXPECT_EQ(sizeSeen, 70007u);
    EXPECT_EQ(bytes->size(), 70007u);
    EXPECT_TRUE(bytes->starts_with("abcdx") && bytes->ends_with("xend"));
}

namespace {

// The lines a walk gives, each with its number.
std::vector<std::string> linesOf(platform::TextLines lines) {
    std::vector<std::string> out;
    while (auto line = lines.next()) out.push_back(std::to_string(lines.number()) + ":" + std::string(*line));
    return out;
}

} // namespace

// A text file is walked in pieces read from the open file: its lines are
// those of its text, a line longer than a piece whole, each walk on its
// own (two at once give the same lines, and a walk goes on once the file
// object is gone); the judge sees its first kTextHeadBytes, or all of a
// shorter file, before the rest is read.
TEST_F(ReadRegularFile, ATextFileIsWalkedInPiecesOfWholeLines) {
    const testsupport::SmallTextPieces small(4096);
    std::string text;
    for (int i = 0; text.size() < 3 * platform::kTextHeadBytes; ++i) text += "row " + std::to_string(i) + "\n";
    text += std::string(5 * 4096 + 1000, 'x') + "\r\n" + "\n\nlast line, no line end";
    std::ofstream(dir / "long.txt", std::ios::binary) << text;
    std::ofstream(dir / "short.txt", std::ios::binary) << "a\nb";
    const platform::SizeBound bound{4 * platform::kMiB, "a test file"};
    std::string seen;
    bool wholeSeen = false;
    auto judge = [&](std::string_view head, bool whole) {
        seen = head;
        wholeSeen = whole;
        return std::string();
    };
    std::string why;
    auto file = platform::openTextFile(dir / "long.txt", why, bound, judge);
    ASSERT_TRUE(file) << why;
    EXPECT_EQ(seen, text.substr(0, platform::kTextHeadBytes));
    EXPECT_FALSE(wholeSeen);
    EXPECT_EQ(file->size(), text.size());
    const std::vector<std::string> expected = linesOf(platform::TextLines(text));
    EXPECT_EQ(linesOf(file->lines()), expected);
    platform::TextLines first = file->lines(), second = file->lines();
    file.reset();
    for (const std::string& line : expected) {
        const auto a = first.next(), b = second.next();
        ASSERT_TRUE(a && b);
        EXPECT_EQ(std::to_string(first.number()) + ":" + std::string(*a), line);
        EXPECT_EQ(*a, *b);
    }
    EXPECT_FALSE(first.next());
    const auto shortFile = platform::openTextFile(dir / "short.txt", why, bound, judge);
    ASSERT_TRUE(shortFile) << why;
    EXPECT_EQ(linesOf(shortFile->lines()), (std::vector<std::string>{"1:a", "2:b"}));
    EXPECT_EQ(seen, "a\nb");
    EXPECT_TRUE(wholeSeen);
}

// A text file is changed when what its descriptor reads is no longer what
// was opened: a write, a growth or a cut, whatever the size it leaves. What
// leaves the open file's text as it was (a walk, new permissions, a rename,
// a second name, a new version renamed over the name) is no change. The
// file is dated back first, as one written before it is picked, so that a
// write shows in its time however coarse the clock's tick.
TEST_F(ReadRegularFile, ATextFileIsChangedByAWriteAndByNothingElse) {
    const fs::path p = dir / "text.txt";
    auto writeOver = [&](const char* bytes) {
        std::fstream(p, std::ios::in | std::ios::out | std::ios::binary) << bytes;
    };
    const struct {
        const char* name;
        std::function<void()> act;
        bool changed;
    } cases[] = {
        {"walked", [] {}, false},
        {"given new permissions", [&] { fs::permissions(p, fs::perms::owner_read); }, false},
        {"renamed", [&] { fs::rename(p, dir / "renamed.txt"); }, false},
        {"linked under a second name", [&] { fs::create_hard_link(p, dir / "second.txt"); }, false},
        {"a new version renamed over its name",
         [&] {
             std::ofstream(dir / "new.txt", std::ios::binary) << "a\nc\n";
             fs::rename(dir / "new.txt", p);
         },
         false},
        {"written over, its size kept", [&] { writeOver("a\nc\n"); }, true},
        {"written over with what it held", [&] { writeOver("a\nb\n"); }, true},
        {"grown", [&] { std::ofstream(p, std::ios::binary | std::ios::app) << "c\n"; }, true},
        {"cut", [&] { fs::resize_file(p, 2); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"renamed.txt", "second.txt"}) fs::remove(dir / name);
        fs::remove(p);
        std::ofstream(p, std::ios::binary) << "a\nb\n";
        fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(10));
        std::string why;
        const auto file = platform::openTextFile(p, why, kAnyFile, {});
        ASSERT_TRUE(file) << why;
        EXPECT_FALSE(file->changed());
        c.act();
        linesOf(file->lines());
        EXPECT_EQ(file->changed(), c.changed);
    }
}

// A file that grows past its bound between its opening and a walk is held
// to the bound: the walk ends with the reason, not with more text.
TEST_F(ReadRegularFile, AWalkOfATextFileThatGrewPastItsBoundEnds) {
    std::ofstream(dir / "growing.txt", std::ios::binary) << "a\nb\n";
    std::string why;
    const auto file = platform::openTextFile(dir / "growing.txt", why, {1000, "a test file"}, {});
    ASSERT_TRUE(file) << why;
    std::ofstream(dir / "growing.txt", std::ios::binary | std::ios::app) << std::string(2000, 'c');
    try {
        linesOf(file->lines());
        ADD_FAILURE() << "a file past its bound was walked";
    } catch (const platform::TextFileError& e) {
        EXPECT_EQ(std::string(e.what()), "it grew while it was read to more than the 1000 bytes a test file may hold");
    }
}

// A file the judge refuses by its head is not read further: a sparse file
// within its bound costs the head, and the judge's reason (or what it
// throws) is the refusal; the checks of every read come first.
TEST_F(ReadRegularFile, ATextFileItsHeadRefusesIsNotRead) {
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "holes.txt", 512 * platform::kMiB));
    const platform::SizeBound bound{1024 * platform::kMiB, "a test file"};
    std::size_t headSize = 0;
    auto judge = [&](std::string_view head, bool whole) {
        headSize = head.size();
        return whole || head.find('\n') != std::string_view::npos ? std::string() : std::string("no line end");
    };
    const std::uint64_t before = testsupport::bytesReadSoFar();
    std::string why;
    EXPECT_FALSE(platform::openTextFile(dir / "holes.txt", why, bound, judge));
    EXPECT_EQ(why, "no line end");
    EXPECT_EQ(headSize, platform::kTextHeadBytes);
    EXPECT_THROW(platform::openTextFile(dir / "holes.txt", why, bound,
                                        [](std::string_view, bool) -> std::string { throw std::runtime_error("x"); }),
                 std::runtime_error);
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
    EXPECT_FALSE(platform::openTextFile(dir / "missing.txt", why, bound, judge));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_FALSE(platform::openTextFile(dir / "holes.txt", why, {platform::kMiB, "a test file"}, judge));
    EXPECT_EQ(why, "it holds 512 MB (536870912 bytes), more than the 1 MB (1048576 bytes) a test file may hold");
}

// The readers platform holds: a MAT-file (a project, the dialog icons) and a
// layout, each refused at once: by its header, or by its bound.
TEST_F(ReadRegularFile, PlatformsReadersRefuseAHugeFileAtOnce) {
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "huge.mat", testsupport::kTwoGiB));
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "larger.mat", platform::kMatFileBound.bytes + 1));
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "huge.json", testsupport::kTwoGiB));
    const std::uint64_t before = testsupport::bytesReadSoFar();
    for (auto load : {platform::loadMat, +[](const fs::path& p) {
                          return platform::NamedValues{{"project_data", platform::loadMatVariable(p, "project_data")}};
                      }}) {
        EXPECT_EQ(testsupport::errorOf([&] { load(dir / "huge.mat"); }),
                  "The file '" + (dir / "huge.mat").string() + "' is not a MAT-file.");
        EXPECT_EQ(testsupport::errorOf([&] { load(dir / "larger.mat"); }),
                  "The file '" + (dir / "larger.mat").string() +
                      "' cannot be read: it holds 16384 MB (17179869185 bytes), more than the 16384 MB "
                      "(17179869184 bytes) a MAT-file may hold.");
    }
    const fs::path layouts = platform::gui::layoutDirectory();
    platform::gui::setLayoutDirectory(dir);
    EXPECT_EQ(testsupport::errorOf([] { platform::gui::openfig("huge"); }),
              "Layout huge: cannot read " + (dir / "huge.json").string() + ".");
    platform::gui::setLayoutDirectory(layouts);
    EXPECT_LT(testsupport::bytesReadSoFar() - before, testsupport::kReadBeforeRefusal);
}

// A file within its bound whose bytes the process cannot hold (here under an
// address-space limit) is refused as such, not with std::bad_alloc. The
// sanitizers reserve terabytes of address space, so only the plain build
// can set such a limit.
TEST_F(ReadRegularFile, AFileThatDoesNotFitInMemoryIsSaidToBeOne) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    ASSERT_TRUE(testsupport::makeSparseFile(dir / "large.txt", 768 * platform::kMiB));
    const std::string why = testsupport::inChild([&] {
        if (!testsupport::limitAddressSpace(512 * platform::kMiB)) return std::string("(no limit)");
        return reasonOf(dir / "large.txt", {1024 * platform::kMiB, "a test file"});
    });
    EXPECT_EQ(why, "there is not enough memory to read its 768 MB (805306368 bytes)");
#endif
}
