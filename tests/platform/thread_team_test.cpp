// The team a parallel loop takes: the OpenMP team, cut to the processors
// other processes leave free.
#include "platform/thread_team.hpp"

#include <gtest/gtest.h>
#include <omp.h>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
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

TEST(ThreadTeam, TheTeamIsTheOpenMpTeamCutToTheFreeProcessorsAndTheQuota) {
    struct Case {
        int asked, cpus, taken, quota, expected;
    };
    const Case cases[] = {
        {8, 8, 0, 0, 8}, {8, 8, 1, 0, 7}, {8, 8, 4, 0, 4}, {8, 15, 4, 0, 8}, {4, 8, 4, 0, 4}, {2, 8, 4, 0, 2},
        {8, 8, 12, 0, 1}, {1, 8, 4, 0, 1}, {0, 8, 0, 0, 1}, {8, 0, 4, 0, 8},
        // A user's oversubscription stands on a machine the others leave alone.
        {16, 8, 0, 0, 16}, {16, 8, 2, 0, 6},
        // A quota of 2 processors on 16 CPUs: the kernel runs the process
        // for 2 processors' time a period, whatever the mask says.
        {16, 16, 0, 2, 2}, {2, 16, 0, 1, 1}, {8, 16, 4, 2, 2}, {8, 16, 15, 2, 1}, {1, 16, 0, 2, 1},
        {0, 16, 0, 2, 1}, {4, 16, 0, 8, 4},
        // Others count against the CPUs of the mask, not against the quota.
        {8, 8, 4, 6, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::detail::teamFor(c.asked, c.cpus, c.taken, c.quota), c.expected)
            << c.asked << " asked, " << c.cpus << " CPUs, " << c.taken << " taken, a quota of " << c.quota;
}

// The mounts of a machine with cgroup v2 alone, with a line of another file
// system before it.
const char* const kMountsV2 = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                              "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 "
                              "rw,nsdelegate,memory_recursiveprot\n";
// The v1 mounts of a host: the cpu controller beside cpuacct, cpuset on a
// hierarchy of its own.
const char* const kMountsV1 =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "32 23 0:29 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid,nodev,noexec,relatime shared:10 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 32 0:32 / /sys/fs/cgroup/cpuset rw,nosuid,nodev,noexec,relatime shared:12 - cgroup cgroup rw,cpuset\n";
// The same hierarchy as a container sees it: the container's own cgroup
// mounted as the controller's root.
const char* const kMountsV1Container =
    "1210 1205 0:30 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro,nosuid,nodev,noexec,relatime master:10 - cgroup cgroup "
    "rw,cpu,cpuacct\n";
// Both: systemd's hybrid layout, where the cpu controller is on v1 and the
// v2 hierarchy has none.
const char* const kMountsHybrid =
    "32 23 0:29 / /sys/fs/cgroup ro,nosuid,nodev,noexec shared:9 - tmpfs tmpfs ro,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";

// A file tree as a process sees its cgroups: /proc/self/cgroup,
// /proc/self/mountinfo and the files of the mounted hierarchies, each path
// relative to the tree's root.
struct CgroupTree {
    const char* what;
    const char* cgroup;
    const char* mounts;
    std::vector<std::pair<std::string, std::string>> files;
    int expected;
};

// Writes `tree` under `root` (made afresh) and reads its quota.
int quotaOfTree(const std::filesystem::path& root, const CgroupTree& tree) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "proc/self");
    std::vector<std::pair<std::string, std::string>> files = tree.files;
    if (tree.cgroup) files.emplace_back("proc/self/cgroup", tree.cgroup);
    if (tree.mounts) files.emplace_back("proc/self/mountinfo", tree.mounts);
    for (const auto& [path, text] : files) {
        std::filesystem::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    }
    return platform::detail::quotaCpus(root.string());
}

class ThreadTeamQuota : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("tovra-cgroups-" + std::to_string(::getpid()));
};

// The processors are ceil(quota / period), the tightest quota on the path
// from the process's cgroup up to the root of its mount counting: the
// kernel takes a cgroup's time out of its parent's.
TEST_F(ThreadTeamQuota, CountsTheTightestQuotaOnTheCgroupsPath) {
    const std::string v2 = "sys/fs/cgroup/";
    const std::string v1 = "sys/fs/cgroup/cpu,cpuacct/";
    const char* const job = "0::/app.slice/job.scope\n";
    const char* const batch = "12:pids:/batch/job\n4:cpu,cpuacct:/batch/job\n3:cpuset:/\n0::/batch/job\n";
    const CgroupTree cases[] = {
        {"v2, no cpu controller: no cpu.max anywhere", job, kMountsV2, {}, 0},
        {"v2, \"max\" at every level",
         job,
         kMountsV2,
         {{v2 + "app.slice/job.scope/cpu.max", "max 100000\n"}, {v2 + "app.slice/cpu.max", "max 100000\n"}},
         0},
        {"v2, two processors", job, kMountsV2, {{v2 + "app.slice/job.scope/cpu.max", "200000 100000\n"}}, 2},
        {"v2, two and a half processors: three",
         job,
         kMountsV2,
         {{v2 + "app.slice/job.scope/cpu.max", "250000 100000\n"}},
         3},
        {"v2, a fifth of a processor: one", job, kMountsV2, {{v2 + "app.slice/job.scope/cpu.max", "20000 100000\n"}},
         1},
        {"v2, the period is not always 100 ms",
         job,
         kMountsV2,
         {{v2 + "app.slice/job.scope/cpu.max", "1500000 500000\n"}},
         3},
        {"v2, the parent's quota tighter",
         job,
         kMountsV2,
         {{v2 + "app.slice/job.scope/cpu.max", "800000 100000\n"}, {v2 + "app.slice/cpu.max", "150000 100000\n"}},
         2},
        {"v2, the parent's quota looser",
         job,
         kMountsV2,
         {{v2 + "app.slice/job.scope/cpu.max", "100000 100000\n"}, {v2 + "app.slice/cpu.max", "400000 100000\n"}},
         1},
        {"v2, only the parent's", job, kMountsV2, {{v2 + "app.slice/cpu.max", "300000 100000\n"}}, 3},
        {"v2, a container's own limit at the root of its namespace",
         "0::/\n",
         kMountsV2,
         {{v2 + "cpu.max", "300000 100000\n"}},
         3},
        {"v2, more processors than an int counts",
         job,
         kMountsV2,
         {{v2 + "app.slice/job.scope/cpu.max", "18446744073709551615 1000\n"}},
         std::numeric_limits<int>::max()},
        {"v1 on a host, the parent's quota", batch, kMountsV1,
         {{v1 + "batch/job/cpu.cfs_quota_us", "-1\n"},
          {v1 + "batch/job/cpu.cfs_period_us", "100000\n"},
          {v1 + "batch/cpu.cfs_quota_us", "150000\n"},
          {v1 + "batch/cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1, -1 at every level",
         batch,
         kMountsV1,
         {{v1 + "batch/job/cpu.cfs_quota_us", "-1\n"},
          {v1 + "batch/job/cpu.cfs_period_us", "100000\n"},
          {v1 + "batch/cpu.cfs_quota_us", "-1\n"},
          {v1 + "batch/cpu.cfs_period_us", "100000\n"},
          {v1 + "cpu.cfs_quota_us", "-1\n"},
          {v1 + "cpu.cfs_period_us", "100000\n"}},
         0},
        {"v1, a quota without a period", batch, kMountsV1, {{v1 + "batch/job/cpu.cfs_quota_us", "100000\n"}}, 0},
        {"v1, only the cpuset hierarchy has files of the name",
         "3:cpuset:/batch\n",
         kMountsV1,
         {{"sys/fs/cgroup/cpuset/batch/cpu.cfs_quota_us", "100000\n"},
          {"sys/fs/cgroup/cpuset/batch/cpu.cfs_period_us", "100000\n"}},
         0},
        {"v1 in a container: the mount's root is the container's cgroup",
         "4:cpu,cpuacct:/docker/abc\n",
         kMountsV1Container,
         {{v1 + "cpu.cfs_quota_us", "200000\n"}, {v1 + "cpu.cfs_period_us", "100000\n"}},
         2},
        {"v1 in a container: nothing above the mount is read",
         "4:cpu,cpuacct:/docker/abc\n",
         kMountsV1Container,
         {{v1 + "cpu.cfs_quota_us", "-1\n"},
          {v1 + "cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/cpu.cfs_quota_us", "100000\n"},
          {"sys/fs/cgroup/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cpu.cfs_quota_us", "100000\n"},
          {"sys/fs/cpu.cfs_period_us", "100000\n"}},
         0},
        {"v1, a cgroup outside the mount's root",
         "4:cpu,cpuacct:/docker/abcdef\n",
         kMountsV1Container,
         {{v1 + "cpu.cfs_quota_us", "200000\n"}, {v1 + "cpu.cfs_period_us", "100000\n"}},
         0},
        {"hybrid: the quota is on the v1 hierarchy",
         "1:cpu:/user.slice\n0::/user.slice\n",
         kMountsHybrid,
         {{"sys/fs/cgroup/cpu/user.slice/cpu.cfs_quota_us", "100000\n"},
          {"sys/fs/cgroup/cpu/user.slice/cpu.cfs_period_us", "100000\n"}},
         1},
        {"a mount point with a blank, written \\040",
         "4:cpu:/job\n",
         "33 32 0:30 / /srv/my\\040cgroups rw,relatime - cgroup cgroup rw,cpu\n",
         {{"srv/my cgroups/job/cpu.cfs_quota_us", "400000\n"}, {"srv/my cgroups/job/cpu.cfs_period_us", "100000\n"}},
         4},
        {"no mounts", job, "", {{v2 + "app.slice/job.scope/cpu.max", "200000 100000\n"}}, 0},
        {"no /proc/self/cgroup", nullptr, kMountsV2, {{v2 + "app.slice/job.scope/cpu.max", "200000 100000\n"}}, 0},
        {"no /proc/self/mountinfo", job, nullptr, {{v2 + "app.slice/job.scope/cpu.max", "200000 100000\n"}}, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(quotaOfTree(dir / std::to_string(i), cases[i]), cases[i].expected) << cases[i].what;
}

// A file that does not say a quota sets none: the parent's counts, and with
// no parent there is none.
TEST_F(ThreadTeamQuota, AFileThatSaysNoQuotaSetsNone) {
    const char* const v2Texts[] = {"",           "\n",           "max",           "abc 100000\n",
                                   "100000\n",   "100000 0\n",   "0 100000\n",    "-100000 100000\n",
                                   "100000 x\n", "1e5 100000\n", "100000 100000 7\n", "100000 -100000\n",
                                   "max max\n",  "100000 max\n", " \n"};
    for (const char* text : v2Texts) {
        for (const bool parent : {false, true}) {
            CgroupTree tree{"", "0::/app.slice/job.scope\n", kMountsV2,
                            {{"sys/fs/cgroup/app.slice/job.scope/cpu.max", text}}, parent ? 3 : 0};
            if (parent) tree.files.emplace_back("sys/fs/cgroup/app.slice/cpu.max", "300000 100000\n");
            EXPECT_EQ(quotaOfTree(dir / "v2", tree), tree.expected) << "cpu.max \"" << text << "\", parent " << parent;
        }
    }
    const std::pair<const char*, const char*> v1Texts[] = {
        {"", "100000\n"},     {"abc\n", "100000\n"},   {"0\n", "100000\n"},     {"-2\n", "100000\n"},
        {"100000\n", ""},     {"100000\n", "0\n"},     {"100000\n", "-1\n"},    {"100000\n", "abc\n"},
        {"1e5\n", "100000\n"}, {"100000 1\n", "100000\n"},
    };
    for (const auto& [quota, period] : v1Texts) {
        for (const bool parent : {false, true}) {
            CgroupTree tree{"", "4:cpu,cpuacct:/batch/job\n", kMountsV1,
                            {{"sys/fs/cgroup/cpu,cpuacct/batch/job/cpu.cfs_quota_us", quota},
                             {"sys/fs/cgroup/cpu,cpuacct/batch/job/cpu.cfs_period_us", period}},
                            parent ? 2 : 0};
            if (parent) {
                tree.files.emplace_back("sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_quota_us", "200000\n");
                tree.files.emplace_back("sys/fs/cgroup/cpu,cpuacct/batch/cpu.cfs_period_us", "100000\n");
            }
            EXPECT_EQ(quotaOfTree(dir / "v1", tree), tree.expected)
                << "quota \"" << quota << "\", period \"" << period << "\", parent " << parent;
        }
    }
    // Lines that are not what the kernel writes are passed over; the one
    // that is counts.
    const CgroupTree odd{"",
                         "garbage\n4\n:cpu\n0::\n0::relative/path\n7:cpu:\n1:cpu:/\n",
                         "33 32 0:30\n- cgroup cgroup rw,cpu\n\n33 32 0:30 / /sys/fs/cgroup rw - cgroup2\n"
                         "34 32 0:31 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n",
                         {{"sys/fs/cgroup/cpu.max", "100000 100000\n"},
                          {"sys/fs/cgroup/cpu/cpu.cfs_quota_us", "200000\n"},
                          {"sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
                         2};
    EXPECT_EQ(quotaOfTree(dir / "odd", odd), odd.expected);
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

// The user's OpenMP settings for one start of the probe program, the
// number of CPUs the user allows it (0: those of this test) and the cgroup
// it runs in (the cgroup.procs file to join; empty: this test's).
struct UserStart {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    int cpus;
    bool bound;
    std::string cgroupProcs = {};
};

// Starts the probe program in a child with `start`'s settings and gives
// its report, key by key.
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
        // "0" moves the writer, in v1 and v2 alike.
        if (!start.cgroupProcs.empty() && !(std::ofstream(start.cgroupProcs) << "0" << std::flush)) _exit(5);
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        char name[] = TOVRA_THREADS_PROBE;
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

// A user's binding works as the OpenMP runtime documents it and the team's
// rule counts the CPUs the user gave: the runtime binds the first thread to
// one CPU of them before main, so that the thread's own mask says one.
TEST(ThreadTeam, TheProgramKeepsTheUsersCpusAndBindingAndCountsTheCpusGiven) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cpus = CPU_COUNT(&allowed);
    if (cpus < 4) GTEST_SKIP() << "needs 4 CPUs, has " << cpus;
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

// A cgroup hierarchy of the cpu controller that this test may add cgroups
// to (as root): its root folder and whether it is cgroup v2; no folder
// where there is none.
struct CpuHierarchy {
    std::filesystem::path root;
    bool v2 = false;
};

bool hasWord(const std::filesystem::path& file, const std::string& word) {
    std::ifstream in(file);
    for (std::string w; in >> w;)
        if (w == word) return true;
    return false;
}

CpuHierarchy writableCpuHierarchy() {
    if (geteuid() != 0) return {};
    for (const char* d : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"})
        if (access((std::string(d) + "/cpu.cfs_quota_us").c_str(), W_OK) == 0) return {d, false};
    // v2: children of the root have the cpu controller only where the root
    // hands it down; this test leaves the root's settings alone.
    if (hasWord("/sys/fs/cgroup/cgroup.subtree_control", "cpu")) return {"/sys/fs/cgroup", true};
    return {};
}

// A cgroup made for one case, removed with what is under it.
class MadeCgroup {
public:
    MadeCgroup(std::filesystem::path dir, bool v2) : dir_(std::move(dir)), v2_(v2) {
        made_ = mkdir(dir_.c_str(), 0755) == 0;
    }
    ~MadeCgroup() {
        if (made_) rmdir(dir_.c_str());
    }
    MadeCgroup(const MadeCgroup&) = delete;
    MadeCgroup& operator=(const MadeCgroup&) = delete;

    bool made() const { return made_; }
    const std::filesystem::path& dir() const { return dir_; }
    // A quota in microseconds of every 100 ms (-1: none); false when the
    // kernel refuses it.
    bool setQuota(long quota) const {
        if (v2_) return write("cpu.max", (quota < 0 ? std::string("max") : std::to_string(quota)) + " 100000");
        return write("cpu.cfs_period_us", "100000") && write("cpu.cfs_quota_us", std::to_string(quota));
    }
    // Children get the cpu controller (v2 only).
    bool handDown() const { return !v2_ || write("cgroup.subtree_control", "+cpu"); }

private:
    bool write(const char* file, const std::string& text) const {
        std::ofstream out(dir_ / file);
        return static_cast<bool>(out << text << std::flush);
    }
    std::filesystem::path dir_;
    bool v2_;
    bool made_ = false;
};

// Started in a cgroup with a quota, the probe's first loop takes no more
// threads than the quota's processors and the rule counts no more CPUs; a
// quota of the parent cgroup holds for the child. The cgroups are made for
// the test under the root of the cpu controller's hierarchy.
TEST(ThreadTeam, KeepsToTheCpuQuotaOfItsCgroupAndItsParents) {
    const CpuHierarchy hierarchy = writableCpuHierarchy();
    if (hierarchy.root.empty()) GTEST_SKIP() << "no cgroup hierarchy of the cpu controller this test may add to";
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cpus = CPU_COUNT(&allowed);
    struct Case {
        const char* what;
        long parentQuota, childQuota; // microseconds of every 100 ms, -1: none
        int processors;               // what the quotas allow, 0: no limit
    };
    const Case cases[] = {
        {"no quota", -1, -1, 0},
        {"one processor", -1, 100000, 1},
        {"one and a half processors: two", -1, 150000, 2},
        {"the parent's two processors", 200000, -1, 2},
        {"one processor under the parent's two", 200000, 100000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MadeCgroup parent(hierarchy.root / ("tovra-team-" + std::to_string(getpid())), hierarchy.v2);
        ASSERT_TRUE(parent.made()) << parent.dir() << ": " << std::strerror(errno);
        ASSERT_TRUE(parent.setQuota(c.parentQuota) && parent.handDown());
        const MadeCgroup child(parent.dir() / "job", hierarchy.v2);
        ASSERT_TRUE(child.made()) << child.dir() << ": " << std::strerror(errno);
        ASSERT_TRUE(child.setQuota(c.childQuota));
        const UserStart start{c.what, {{"OMP_NUM_THREADS", "4"}}, 0, false, (child.dir() / "cgroup.procs").string()};
        const auto report = probeStarted(start, allowed);
        ASSERT_TRUE(report.count("team")) << "the probe said nothing";
        EXPECT_EQ(report.at("team"), std::to_string(c.processors > 0 ? std::min(4, c.processors) : 4));
        EXPECT_EQ(report.at("team_cpus"), std::to_string(c.processors > 0 ? std::min(cpus, c.processors) : cpus));
    }
}

} // namespace
