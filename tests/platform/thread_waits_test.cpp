#include "platform/thread_waits.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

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

// The user's OpenMP settings for one start of the probe program, and the
// number of CPUs the user allows it (0: those of this test).
struct UserStart {
    const char* name;
    std::vector<std::pair<const char*, const char*>> env;
    int cpus;
    bool bound;
};

// Starts the probe program (which starts itself again as the application
// does) in a child with `start`'s settings and gives the report of the image
// that finally ran, key by key.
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
        execv(TOVRA_WAITS_PROBE, argv);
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

// A user's binding works as the OpenMP runtime documents it, and the
// program keeps its name, whether or not it starts itself again: the runtime
// binds the first thread to one CPU before main, and that mask (and the name
// of the file executed) would pass to the restarted image.
TEST(ThreadWaits, TheRestartedProgramKeepsTheUsersCpusBindingAndName) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    const int cpus = CPU_COUNT(&allowed);
    if (cpus < 4) GTEST_SKIP() << "needs 4 CPUs, has " << cpus;
    const std::string probe = TOVRA_WAITS_PROBE;
    // The kernel names a process after the file it executed, cut to 15 bytes.
    const std::string name = probe.substr(probe.rfind('/') + 1).substr(0, 15);
    const UserStart starts[] = {
        {"no settings", {{"OMP_NUM_THREADS", "2"}}, 0, false},
        {"bound", {{"OMP_PROC_BIND", "true"}, {"OMP_NUM_THREADS", "2"}}, 0, true},
        {"close on cores", {{"OMP_PROC_BIND", "close"}, {"OMP_PLACES", "cores"}, {"OMP_NUM_THREADS", "2"}}, 0, true},
        {"spread, three CPUs given", {{"OMP_PROC_BIND", "spread"}, {"OMP_NUM_THREADS", "2"}}, 3, true},
        {"places alone", {{"OMP_PLACES", "threads"}, {"OMP_NUM_THREADS", "2"}}, 0, true},
    };
    for (const UserStart& s : starts) {
        SCOPED_TRACE(s.name);
        const auto report = probeStarted(s, allowed);
        EXPECT_EQ(report.at("policy"), "passive");
        EXPECT_EQ(report.at("comm"), name);
        EXPECT_EQ(report.at("argv0"), "probe-argv0");
        const std::string given = std::to_string(s.cpus > 0 ? s.cpus : cpus);
        EXPECT_EQ(report.at("threads"), "2");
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
