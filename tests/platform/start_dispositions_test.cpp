// What the program settles at its start: SIGXFSZ no longer ends it (a write
// past the file-size limit fails with its reason, which the writers' tests
// check), and a program it starts in turn (the desktop's browser for the
// help page) begins with the signal's default action, as it would have been
// started from a shell.
#include "platform/program.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The SigIgn and SigCgt masks of /proc/self/status as `cat` shows them for
// itself, started (fork and exec) after the start-up dispositions.
std::string masksOfAProgramStartedAfterTheStart() {
    int out[2];
    if (::pipe(out) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0) return "(no fork)";
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        platform::setStartDispositions();
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/bin/cat", "cat", "/proc/self/status", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string status;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) status.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int code = 0;
    ::waitpid(child, &code, 0);
    std::istringstream lines(status);
    std::string masks;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("SigIgn:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) masks += line + "\n";
    return masks;
}

bool hasSignal(const std::string& masks, const std::string& key, int signal) {
    const auto at = masks.find(key);
    if (at == std::string::npos) return false;
    const std::uint64_t mask = std::stoull(masks.substr(at + key.size()), nullptr, 16);
    return (mask >> (signal - 1)) & 1u;
}

} // namespace

TEST(StartDispositions, AProgramStartedAfterwardsHasTheDefaultActionOfSIGXFSZ) {
    const std::string masks = masksOfAProgramStartedAfterTheStart();
    ASSERT_NE(masks.find("SigIgn:"), std::string::npos) << masks;
    EXPECT_FALSE(hasSignal(masks, "SigIgn:", SIGXFSZ)) << "the started program ignores SIGXFSZ:\n" << masks;
    EXPECT_FALSE(hasSignal(masks, "SigCgt:", SIGXFSZ)) << masks;
}
