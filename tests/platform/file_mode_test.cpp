// The mode of a new file comes from the umask, which must be read without
// being changed: while it is set to 0 to learn it, a file that any other
// thread creates gets no umask at all (mode 0666 where the user asked for
// 0640). This executable stands in for the C library's umask to see every
// change made to it.
#include "platform/replace_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace {
std::atomic<int> umaskChanges{0};
}

extern "C" mode_t umask(mode_t mask) noexcept {
    const auto old = static_cast<mode_t>(::syscall(SYS_umask, mask));
    if (old != mask) ++umaskChanges;
    return old;
}

TEST(NewFileMode, ComesFromTheUmaskWithoutChangingIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tovra_umask_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const mode_t saved = ::umask(027);
    umaskChanges = 0;
    platform::replaceWithText(dir / "new.txt", "x");
    const int changes = umaskChanges;
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "new.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(changes, 0) << "the umask was changed to be read";
    fs::remove_all(dir);
}
