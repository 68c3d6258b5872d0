// The program ended by the signals a session's end, a closed terminal or
// Ctrl-C sends: it ends as its Exit does, asking nothing (here while the
// disclaimer's question waits for an answer), and leaves no folder of
// resource copies behind. Its exit status says which signal ended it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The folder of copies the program made in `scratch`, once the dialog icons
// have been copied into it (the disclaimer shows one), or empty.
fs::path copiesIn(const fs::path& scratch) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch, ec))
        if (fs::exists(e.path() / "dialogicons.mat", ec)) return e.path();
    return {};
}

class EndingOnASignal : public ::testing::TestWithParam<int> {
protected:
    fs::path scratch;
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "tovra-signal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        scratch = t;
    }
    void TearDown() override { fs::remove_all(scratch); }
};

TEST_P(EndingOnASignal, EndsAsExitDoesAndRemovesTheCopies) {
    const int signal = GetParam();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("TMPDIR", scratch.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(TOVRA_PROGRAM, TOVRA_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Started when its question is up; a start that takes longer than a
    // minute has failed.
    fs::path copies;
    for (int waited = 0; waited < 1200 && (copies = copiesIn(scratch)).empty(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (copies.empty()) ::kill(child, SIGKILL);
    ASSERT_FALSE(copies.empty()) << "the program did not come up";
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << " without its end";
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    }
    EXPECT_FALSE(fs::exists(copies)) << "the folder of copies was left behind";
    // Qt makes a runtime folder of its own there without XDG_RUNTIME_DIR.
    for (const auto& e : fs::directory_iterator(scratch))
        EXPECT_NE(e.path().filename().string().rfind("tovra-", 0), 0u) << e.path() << " was left behind";
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndingOnASignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

} // namespace
