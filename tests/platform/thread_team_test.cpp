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
#include <map>
#include <set>
#include <sstream>
#include <string>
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
        // No time figure yet: the runnable threads are the whole machine's,
        // most of them perhaps on CPUs this process may not use.
        {"the first reading", none, {4}, 0},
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

// Readings of 8 CPUs every 100 ms at 100 ticks a second (80 ticks a
// reading), the others keeping `others` processors busy on average and
// `running` threads of the machine runnable besides the reading one. The
// count moves to a value that differs by one from the one it holds only
// once two readings in a row give it: each change of the team makes the run
// time end or start pool threads (milliseconds each).
TEST(ThreadTeam, TheCountOfOthersStaysUntilANewCountHoldsOrJumps) {
    struct Reading {
        double others;
        int running;
        int expected;
    };
    struct Case {
        const char* what;
        std::vector<Reading> readings;
    };
    const Case cases[] = {
        {"the first reading has no time figure: the OpenMP team stands, however many run elsewhere",
         {{0.0, 9, 0}, {3.0, 9, 3}}},
        {"a count one away must hold for two readings",
         {{0.0, 9, 0}, {3.0, 9, 3}, {3.5, 9, 3}, {3.0, 9, 3}, {3.5, 9, 3}, {3.5, 9, 4}, {3.0, 9, 4}, {3.0, 9, 3}}},
        {"a count more than one away is taken at once", {{0.0, 9, 0}, {3.0, 9, 3}, {1.0, 9, 1}, {4.0, 9, 4}}},
        {"a load that ended since the last reading: none of it runnable",
         {{0.0, 9, 0}, {4.0, 9, 4}, {4.0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::detail::OthersCount count;
        ProcessorTicks ticks;
        ticks.cpus = 8;
        double t = 50.0;
        for (std::size_t i = 0; i < c.readings.size(); ++i) {
            const Reading& r = c.readings[i];
            ticks.total += 80;
            ticks.busy += r.others * 10;
            // This thread is runnable at its own reading.
            ticks.running = r.running + 1;
            t += 0.1;
            EXPECT_EQ(count.read(ticks, 0.0, t, 100), r.expected) << "reading " << i;
        }
    }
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
// asks for a team of two: it gets the two at the first reading (no time
// figure yet) and one after 150 ms (the time the others took). The child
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
    EXPECT_EQ(code / 10, 2) << "first reading";
    EXPECT_EQ(code % 10, 1) << "after 150 ms";
}

// The user's OpenMP settings for one start of the probe program, and the
// number of CPUs the user allows it (0: those of this test).
struct UserStart {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    int cpus;
    bool bound;
};

// Starts the probe program (which starts as the application does) in a
// child with `start`'s settings and gives its report, key by key.
std::map<std::string, std::string> probeStarted(const UserStart& start, const cpu_set_t& allowed) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* v : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT", "OMP_PROC_BIND", "OMP_PLACES", "GOMP_CPU_AFFINITY",
                              "OMP_NUM_THREADS"})
            unsetenv(v);
        for (const auto& [k, v] : start.env) setenv(k, v, 1);
        if (start.cpus > 0) {
            cpu_set_t fewer;
            CPU_ZERO(&fewer);
            for (int c = 0, n = 0; c < CPU_SETSIZE && n < start.cpus; ++c)
                if (CPU_ISSET(c, &allowed)) CPU_SET(c, &fewer), ++n;
            if (sched_setaffinity(0, sizeof fewer, &fewer) != 0) _exit(3);
        }
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        char name[] = "probe-argv0";
        char* argv[] = {name, nullptr};
        execv(TOVRA_THREADS_PROBE, argv);
        _exit(4);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << start.name << ": status " << status;
    std::map<std::string, std::string> report;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            report[line.substr(0, eq)] = line.substr(eq + 1);
    return report;
}

// A user's binding works as the OpenMP runtime documents it, the program
// keeps its name and the runtime's default waits, and the team's rule counts
// the CPUs the user gave: the runtime binds the first thread to one CPU of
// them before main, so that the thread's own mask says one.
TEST(ThreadTeam, TheProgramKeepsTheUsersCpusBindingNameAndWaitsAndCountsTheCpusGiven) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cpus = CPU_COUNT(&allowed);
    if (cpus < 4) GTEST_SKIP() << "needs 4 CPUs, has " << cpus;
    const std::string probe = TOVRA_THREADS_PROBE;
    // The kernel names a process after the file it executed, cut to 15 bytes.
    const std::string name = probe.substr(probe.rfind('/') + 1).substr(0, 15);
    const UserStart starts[] = {
        {"no settings", {{"OMP_NUM_THREADS", "2"}}, 0, false},
        {"bound", {{"OMP_PROC_BIND", "true"}, {"OMP_NUM_THREADS", "2"}}, 0, true},
        {"close on cores", {{"OMP_PROC_BIND", "close"}, {"OMP_PLACES", "cores"}, {"OMP_NUM_THREADS", "2"}}, 0, true},
        {"spread, three CPUs given", {{"OMP_PROC_BIND", "spread"}, {"OMP_NUM_THREADS", "2"}}, 3, true},
        {"places alone", {{"OMP_PLACES", "threads"}, {"OMP_NUM_THREADS", "2"}}, 0, true},
        {"close on cores, two CPUs given",
         {{"OMP_PROC_BIND", "close"}, {"OMP_PLACES", "cores"}, {"OMP_NUM_THREADS", "2"}}, 2, true},
        {"two CPUs given", {{"OMP_NUM_THREADS", "2"}}, 2, false},
    };
    for (const UserStart& s : starts) {
        SCOPED_TRACE(s.name);
        const auto report = probeStarted(s, allowed);
        EXPECT_EQ(report.at("policy"), "unset");
        EXPECT_EQ(report.at("comm"), name);
        EXPECT_EQ(report.at("argv0"), "probe-argv0");
        const std::string given = std::to_string(s.cpus > 0 ? s.cpus : cpus);
        EXPECT_EQ(report.at("threads"), "2");
        EXPECT_EQ(report.at("team_cpus"), given) << report.at("status_cpus");
        if (s.bound) {
            // The runtime binds the first thread to the first place; the
            // places cover the CPUs given, one thread on each of two.
            EXPECT_EQ(report.at("place_cpus"), given);
            EXPECT_EQ(report.at("distinct_thread_masks"), "2");
        } else {
            EXPECT_EQ(report.at("places"), "0");
            EXPECT_EQ(report.at("allowed"), given) << report.at("status_cpus");
        }
    }
}

} // namespace
