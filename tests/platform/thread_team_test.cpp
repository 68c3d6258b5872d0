// The team a parallel loop takes: the OpenMP team, cut to the processors
// other processes leave free.
#include "platform/thread_team.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>
#include <set>
#include <vector>

namespace {

using platform::detail::ProcessorTicks;

// A machine of four CPUs as /proc/stat gives it, with the lines around the
// CPU lines that the reading must pass over.
const char* const kStat = "cpu  400 40 200 1000 10 1 2 3 7 0\n"
                          "cpu0 100 10 50 250 5 1 2 3 0 0\n"
                          "cpu1 100 10 50 250 5 0 0 0 0 0\n"
                          "cpu2 100 10 50 250 0 0 0 0 7 0\n"
                          "cpu3 100 10 50 250 0 0 0 0 0 0\n"
                          "intr 12345 1 2 3 0 0 0\n"
                          "ctxt 999\n"
                          "btime 1700000000\n"
                          "processes 4242\n"
                          "procs_running 3\n"
                          "procs_blocked 1\n"
                          "softirq 10 1 2 3\n";

TEST(ThreadTeam, ReadsTheTicksOfTheCpusThisProcessMayUse) {
    const std::set<int> mine{0, 2};
    const auto allowed = [&](int cpu) { return mine.count(cpu) > 0; };
    // By hand. cpu0: user 100, nice 10, system 50, idle 250, iowait 5, irq
    // 1, softirq 2, steal 3: 421 in all, 156 busy (166 with nice). cpu2:
    // guest 7 is part of user already: 410 in all, 150 busy (160).
    const ProcessorTicks t = platform::detail::readProcessorTicks(kStat, allowed, false);
    EXPECT_EQ(t.cpus, 2);
    EXPECT_DOUBLE_EQ(t.total, 831);
    EXPECT_DOUBLE_EQ(t.busy, 306);
    EXPECT_EQ(t.running, 3);
    EXPECT_DOUBLE_EQ(platform::detail::readProcessorTicks(kStat, allowed, true).busy, 326);

    const auto all = [](int) { return true; };
    EXPECT_EQ(platform::detail::readProcessorTicks(kStat, all, false).cpus, 4);
    // Kernels before 2.6.11 gave four fields (user nice system idle).
    const ProcessorTicks old = platform::detail::readProcessorTicks("cpu0 1 2 3 4\n", all, false);
    EXPECT_EQ(old.cpus, 1);
    EXPECT_DOUBLE_EQ(old.total, 10);
    EXPECT_DOUBLE_EQ(old.busy, 4);
    EXPECT_EQ(old.running, -1);
    // Lines it cannot read count for nothing.
    for (const char* text : {"", "cpu0\n", "cpu0 x 1 2 3\n", "cpuA 1 2 3 4\n", "cpu0 1 2\n", "procs_running\n"}) {
        const ProcessorTicks none = platform::detail::readProcessorTicks(text, all, false);
        EXPECT_EQ(none.cpus, 0) << text;
        EXPECT_EQ(none.running, -1) << text;
    }
}

TEST(ThreadTeam, OthersAreTheBusyShareLessThisProcesssOwnTime) {
    const double kNotKnown = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double busyTicks, totalTicks;
        int cpus, cpusAfter;
        double ownSeconds, expected;
    };
    // Two CPUs over one second at 100 ticks a second: 200 ticks in all.
    const Case cases[] = {
        {"one and a half processors busy", 150, 200, 2, 2, 0.0, 1.5},
        {"half a second of it this process's", 150, 200, 2, 2, 0.5, 1.0},
        {"all of it this process's", 150, 200, 2, 2, 1.5, 0.0},
        {"more own time than was counted busy", 150, 200, 2, 2, 2.0, 0.0},
        {"no tick passed: not known", 0, 0, 2, 2, 0.0, kNotKnown},
        {"the CPU set changed: not known", 150, 200, 2, 3, 0.0, kNotKnown},
    };
    for (const Case& c : cases) {
        ProcessorTicks before, after;
        before.cpus = c.cpus;
        before.busy = 1000;
        before.total = 5000;
        after.cpus = c.cpusAfter;
        after.busy = before.busy + c.busyTicks;
        after.total = before.total + c.totalTicks;
        // Exact in binary: 150 / 200 * 2, (150 - 50) / 200 * 2.
        EXPECT_EQ(platform::detail::othersBusy(before, after, c.ownSeconds, 100), c.expected) << c.what;
    }
}

TEST(ThreadTeam, OthersTakeTheFewerOfTheirRunnableThreadsAndTheirTimeRoundedUp) {
    const double none = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double spent;
        std::vector<int> running;
        int expected;
    };
    const Case cases[] = {
        {"nothing known", none, {}, 0},
        {"the first reading", none, {4}, 4},
        {"four busy processes beside this one's threads, which squeeze them", 3.56, {4, 4, 4}, 4},
        {"the fewest runnable of the last second", 4.0, {5, 4, 6}, 4},
        {"runnable at a reading but hardly ever running", 0.2, {3}, 0},
        {"a third of a processor, runnable at every reading", 0.3, {1, 1, 1}, 1},
        {"a load that ended since the last reading", 6.0, {0, 2}, 0},
        {"no runnable count in the system's figures", 2.0, {}, 2},
        {"busy processes elsewhere, this process's CPUs idle", 0.0, {7, 7}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::detail::othersTaken(c.spent, c.running), c.expected) << c.what;
}

TEST(ThreadTeam, TheTeamIsTheOpenMpTeamCutToTheFreeProcessors) {
    struct Case {
        int asked, cpus, taken, expected;
    };
    const Case cases[] = {
        {8, 8, 0, 8}, {8, 8, 1, 7}, {8, 8, 4, 4}, {8, 15, 4, 8}, {4, 8, 4, 4}, {2, 8, 4, 2},
        {8, 8, 12, 1}, {1, 8, 4, 1}, {0, 8, 0, 1}, {8, 0, 4, 8},
        // A user's oversubscription stands on a machine the others leave alone.
        {16, 8, 0, 16}, {16, 8, 2, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::detail::teamFor(c.asked, c.cpus, c.taken), c.expected)
            << c.asked << " asked, " << c.cpus << " CPUs, " << c.taken << " taken";
}

// The first two CPUs this process may use, or fewer.
std::vector<int> firstTwoCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> out;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
    for (int c = 0; c < CPU_SETSIZE && out.size() < 2; ++c)
        if (CPU_ISSET(c, &set)) out.push_back(c);
    return out;
}

// A child kept on two CPUs, both held by two busy processes of its own,
// asks for a team of two: it gets one, at the first reading (the threads
// runnable now) and after 150 ms (the time the others took). The child
// leaves this process's CPU set and the team's memory alone.
TEST(ThreadTeam, LeavesTheProcessorsOthersKeepBusy) {
    const std::vector<int> cpus = firstTwoCpus();
    if (cpus.size() < 2) GTEST_SKIP() << "needs 2 CPUs, has " << cpus.size();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int c : cpus) CPU_SET(c, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(100);
        pid_t busy[2] = {-1, -1};
        for (pid_t& b : busy) {
            b = fork();
            if (b == 0) {
                volatile double x = 1.0;
                for (;;) x = x * 1.0000001 + 1e-9;
            }
        }
        usleep(50000);
        omp_set_num_threads(2);
        const int first = platform::threadTeam();
        usleep(150000);
        const int later = platform::threadTeam();
        for (const pid_t b : busy)
            if (b > 0) kill(b, SIGKILL);
        for (const pid_t b : busy)
            if (b > 0) waitpid(b, nullptr, 0);
        _exit(first * 10 + later);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int code = WEXITSTATUS(status);
    ASSERT_NE(code, 100) << "the child could not be kept on two CPUs";
    EXPECT_EQ(code / 10, 1) << "first reading";
    EXPECT_EQ(code % 10, 1) << "after 150 ms";
}

} // namespace
