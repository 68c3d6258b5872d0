// The program ended by the signals a session's end, a closed terminal or
// Ctrl-C sends: it ends as its Exit does, asking nothing (here while the
// disclaimer's question waits for an answer), and leaves no folder of
// resource copies behind. Its exit status says which signal ended it. A
// signal it was started with ignored (nohup, a shell's background job)
// stays ignored; a second signal, whenever it comes, ends it at once and
// still leaves no folder.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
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

// The status a shell reports: the exit status, or 128 + the signal that
// killed the program (a signal before its handlers are in place, when it
// has made no copies yet).
int shellStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

class ProgramInAChild : public ::testing::Test {
protected:
    fs::path scratch;
    pid_t child = -1;

    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "tovra-signal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(t.data()), nullptr);
        scratch = t;
    }
    void TearDown() override {
        if (child > 0 && ::waitpid(child, nullptr, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        fs::remove_all(scratch);
    }

    // Starts the program with `ignored` set to be ignored (0: none), on one
    // CPU where `oneCpu` (the races of its end show there).
    void start(int ignored = 0, bool oneCpu = false) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("TMPDIR", scratch.c_str(), 1);
            ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            if (ignored) ::signal(ignored, SIG_IGN);
            if (oneCpu) {
                cpu_set_t cpus;
                CPU_ZERO(&cpus);
                if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0)
                    for (int c = 0; c < CPU_SETSIZE; ++c)
                        if (CPU_ISSET(c, &cpus)) {
                            CPU_ZERO(&cpus);
                            CPU_SET(c, &cpus);
                            ::sched_setaffinity(0, sizeof cpus, &cpus);
                            break;
                        }
            }
            ::execl(TOVRA_PROGRAM, TOVRA_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    // Waits until the program is up (its question shown); a start that
    // takes longer than a minute has failed.
    fs::path waitUntilUp() {
        fs::path copies;
        for (int waited = 0; waited < 1200 && (copies = copiesIn(scratch)).empty(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return copies;
    }

    int waitForEnd() {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        child = -1;
        return status;
    }

    // Nothing of the program's is left in the scratch folder (Qt makes a
    // runtime folder of its own there without XDG_RUNTIME_DIR).
    void expectNothingLeft(const std::string& what) {
        for (const auto& e : fs::directory_iterator(scratch))
            EXPECT_NE(e.path().filename().string().rfind("tovra-", 0), 0u) << what << ": " << e.path() << " was left behind";
    }
};

class EndingOnASignal : public ProgramInAChild, public ::testing::WithParamInterface<int> {};

TEST_P(EndingOnASignal, EndsAsExitDoesAndRemovesTheCopies) {
    const int signal = GetParam();
    ASSERT_NO_FATAL_FAILURE(start());
    const fs::path copies = waitUntilUp();
    ASSERT_FALSE(copies.empty()) << "the program did not come up";
    ASSERT_EQ(::kill(child, signal), 0);
    const int status = waitForEnd();
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << " without its end";
    if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    }
    EXPECT_FALSE(fs::exists(copies)) << "the folder of copies was left behind";
    expectNothingLeft(sigabbrev_np(signal));
}

// Started with the signal ignored, the program keeps running when it comes
// (it came 1 s after the start; the handler took it over in 30 ms), and
// another signal still ends it as usual.
TEST_P(EndingOnASignal, ASignalIgnoredAtTheStartStaysIgnored) {
    const int ignored = GetParam();
    const int other = ignored == SIGTERM ? SIGINT : SIGTERM;
    ASSERT_NO_FATAL_FAILURE(start(ignored));
    const fs::path copies = waitUntilUp();
    ASSERT_FALSE(copies.empty()) << "the program did not come up";
    ASSERT_EQ(::kill(child, ignored), 0);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0)
        << "the ignored " << sigabbrev_np(ignored) << " ended it with status " << shellStatus(status);
    ASSERT_EQ(::kill(child, other), 0);
    status = waitForEnd();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(shellStatus(status), 128 + other);
    EXPECT_FALSE(fs::exists(copies)) << "the folder of copies was left behind";
    expectNothingLeft(sigabbrev_np(ignored));
}

INSTANTIATE_TEST_SUITE_P(EachSignal, EndingOnASignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// Two signals in a row (what timeout, a kill of the process group and many
// desktop logouts send), at moments spread over the program's start, its
// idle wait and its end, on one CPU: the second came after the handlers
// had been taken back and before the folder of copies was removed in 2 to
// 4 of 30 to 40 starts, and killed the program with the folder left. The
// moments are parts of the time this build takes to start (until its
// copies are made) and to end (from a signal), measured first, so that
// they fall where they are meant to in a sanitizer build as in a fast one.
struct TwoSignals {
    const char* what;
    int signal;
    double first; // from the start, in start times
    double gap;   // from the first to the second, in end times
};

void PrintTo(const TwoSignals& c, std::ostream* out) {
    *out << c.what << " (" << sigabbrev_np(c.signal) << " at " << c.first << " start times, the second "
         << c.gap << " end times later)";
}

class TwoEndingSignals : public ProgramInAChild, public ::testing::WithParamInterface<TwoSignals> {
protected:
    using Clock = std::chrono::steady_clock;
    // How long the program takes to start and to end, on one CPU.
    void measure(Clock::duration& up, Clock::duration& end) {
        ASSERT_NO_FATAL_FAILURE(start(0, true));
        const auto started = Clock::now();
        while (copiesIn(scratch).empty() && Clock::now() - started < std::chrono::minutes(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        up = Clock::now() - started;
        ASSERT_FALSE(copiesIn(scratch).empty()) << "the program did not come up";
        const auto signalled = Clock::now();
        ASSERT_EQ(::kill(child, SIGTERM), 0);
        waitForEnd();
        end = Clock::now() - signalled;
        for (const auto& e : fs::directory_iterator(scratch)) fs::remove_all(e.path());
    }
};

TEST_P(TwoEndingSignals, LeaveNoFolderOfCopies) {
    const TwoSignals& c = GetParam();
    Clock::duration up{}, end{};
    ASSERT_NO_FATAL_FAILURE(measure(up, end));
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_NO_FATAL_FAILURE(start(0, true));
        // Spread about the case's moment, so that the runs do not all hit
        // the same instant of the start or of the end.
        std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(up * (c.first + 0.03 * run)));
        ASSERT_EQ(::kill(child, c.signal), 0);
        std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(end * (c.gap + 0.08 * run)));
        ::kill(child, c.signal); // the program may be gone already
        const int status = waitForEnd();
        EXPECT_EQ(shellStatus(status), 128 + c.signal);
        expectNothingLeft(c.what);
        // Each run is judged on what it left.
        for (const auto& e : fs::directory_iterator(scratch)) fs::remove_all(e.path());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Moments, TwoEndingSignals,
    ::testing::Values(TwoSignals{"in a row, early in the start", SIGTERM, 0.3, 0},
                      TwoSignals{"in a row, in the start", SIGTERM, 0.6, 0},
                      TwoSignals{"in a row, as the start ends", SIGTERM, 0.9, 0},
                      TwoSignals{"in a row, while it waits", SIGINT, 2, 0},
                      TwoSignals{"the second early in the end", SIGTERM, 2, 0.1},
                      TwoSignals{"the second during the end", SIGHUP, 2, 0.35},
                      TwoSignals{"the second late in the end", SIGTERM, 2, 0.6},
                      TwoSignals{"the second in the end of a start", SIGTERM, 0.8, 0.35}),
    [](const ::testing::TestParamInfo<TwoSignals>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

} // namespace
