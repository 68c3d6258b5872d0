#include "platform/thread_waits.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs the restart in a child process whose environment holds `policy` (or
// no policy at all), with a shell standing in for the program: it writes the
// wait policy it was started with. If the restart returns instead, the child
// writes "returned". Gives what the file holds.
std::string childSees(const char* policy, const char* spinCount = nullptr) {
    char path[] = "/tmp/tovra-thread-waits-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    const std::string script = "printf 'policy=%s' \"$OMP_WAIT_POLICY\" > " + std::string(path);
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("OMP_WAIT_POLICY");
        unsetenv("GOMP_SPINCOUNT");
        if (policy) setenv("OMP_WAIT_POLICY", policy, 1);
        if (spinCount) setenv("GOMP_SPINCOUNT", spinCount, 1);
        char sh[] = "/bin/sh", c[] = "-c";
        std::string s = script;
        char* argv[] = {sh, c, s.data(), nullptr};
        platform::restartWithPassiveThreadWaits(argv, "/bin/sh");
        const char* left = std::getenv("OMP_WAIT_POLICY");
        std::FILE* f = std::fopen(path, "w");
        if (f) {
            std::fprintf(f, "returned, policy %s", left ? left : "unset");
            std::fclose(f);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    return text.str();
}

TEST(ThreadWaits, StartsAgainWithPassiveWaitsUnlessTheUserChose) {
    EXPECT_EQ(childSees(nullptr), "policy=passive");
    EXPECT_EQ(childSees("active"), "returned, policy active");
    EXPECT_EQ(childSees(nullptr, "1000"), "returned, policy unset");
}

TEST(ThreadWaits, AProgramThatCannotStartKeepsTheDefault) {
    char prog[] = "/nonexistent/program";
    char* argv[] = {prog, nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("OMP_WAIT_POLICY");
        unsetenv("GOMP_SPINCOUNT");
        platform::restartWithPassiveThreadWaits(argv, "/nonexistent/program");
        _exit(std::getenv("OMP_WAIT_POLICY") ? 2 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
