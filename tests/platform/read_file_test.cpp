// Reading a file the user picked: its bytes, or the system's reason. The
// refusals of another user's files are made in a forked child that becomes
// that user, since the tests run as root, whom no mode bit stops.
#include "../support/in_child.hpp"
#include "platform/read_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string reasonOf(const fs::path& p) {
    std::string why;
    const auto bytes = platform::readRegularFile(p, why);
    return bytes ? "read: " + *bytes : why;
}

// The same in a child that is another user.
std::string reasonAsAnotherUser(const fs::path& p) {
    return testsupport::inChild([&] {
        testsupport::becomeAnotherUser();
        return reasonOf(p);
    });
}

} // namespace

TEST(ReadRegularFile, GivesTheBytesOrTheSystemsReason) {
    const fs::path dir = fs::temp_directory_path() / ("tovra_read_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    std::ofstream(dir / "plain.txt", std::ios::binary) << std::string("a\0b\n", 4);
    std::ofstream(dir / "empty.txt");
    std::ofstream(dir / "locked.txt") << "secret";
    ::chmod((dir / "locked.txt").c_str(), 0);
    fs::create_directory(dir / "shut");
    std::ofstream(dir / "shut" / "inside.txt") << "x";
    ::chmod((dir / "shut").c_str(), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    fs::create_symlink(dir / "plain.txt", dir / "link");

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
        // give bytes without end.
        {"a FIFO", dir / "pipe", "it is a named pipe (FIFO), which is not a regular file"},
        {"a device", "/dev/zero", "it is a character device, which is not a regular file"},
        {"a file of mode 000", dir / "locked.txt", "Permission denied", true},
        {"a file in a folder the user may not enter", dir / "shut" / "inside.txt", "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.asAnotherUser ? reasonAsAnotherUser(c.path) : reasonOf(c.path), c.expected);
    }
    ::chmod((dir / "shut").c_str(), 0700);
    fs::remove_all(dir);
}
