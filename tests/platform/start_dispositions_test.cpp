// What the program settles at its start: SIGXFSZ no longer ends it (a write
// past the file-size limit fails with its reason, which the writers' tests
// check), and a program it starts in turn (the desktop's browser for the
// help page) begins with the signal's default action, as it would have been
// started from a shell.
#include "../support/in_child.hpp"
#include "platform/program.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The SigIgn and SigCgt masks of /proc/self/status as `cat` shows them for
// itself, started (fork and exec) after the start-up dispositions.
std::string masksOfAProgramStartedAfterTheStart() {
    int status = 0;
    const std::string shown = testsupport::outputOfProgram({"/bin/cat", "/proc/self/status"}, [] {
        ::signal(SIGXFSZ, SIG_DFL);
        platform::setStartDispositions();
    }, status);
    std::istringstream lines(shown);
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
