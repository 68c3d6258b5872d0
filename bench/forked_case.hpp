// One load of a file run in a forked child, timed there, with the peak
// memory it takes: the rise of the child's resident high-water mark (VmHWM)
// and, for a MAT-file, the checked copy the loader writes into an in-memory
// file. That copy is filled by write and never mapped, so its pages are
// shared memory that VmHWM never counts; platform::copiedByLastLoad() gives
// its size. The child gives back the heap the parent freed and clears the
// peak it inherited first, so neither the benchmark's own allocations nor
// an earlier case count, and a case that runs away costs the child alone:
// its address space is capped (kGuardBytes, or TOVRA_BENCH_GUARD_GB), so it
// fails instead of filling a machine other builds share.
#pragma once

#include "platform/matfile.hpp"
#include "tests/support/process_status.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace benchcase {

inline constexpr double kMB = 1024.0 * 1024.0;
inline constexpr std::uint64_t kGuardBytes = std::uint64_t{10} << 30;

// The address space a case may add to what the child maps when it starts.
inline std::uint64_t guardBytes() {
    if (const char* gb = std::getenv("TOVRA_BENCH_GUARD_GB")) return static_cast<std::uint64_t>(std::atof(gb) * (1 << 30));
    return kGuardBytes;
}

using testsupport::statusKB;

// A line of /proc/self/io ("syscr:", the read calls made so far; "rchar:",
// the bytes they read).
inline double ioCount(const char* key) {
    std::ifstream io("/proc/self/io");
    std::string word;
    double value = 0;
    while (io >> word >> value)
        if (word == key) return value;
    return -1;
}

// A number of a v1 memory cgroup's file.
inline double cgroupBytes(const std::string& dir, const char* file) {
    std::ifstream in(dir + "/" + file);
    double v = -1;
    in >> v;
    return v;
}

struct Outcome {
    double seconds = 0, cpuSeconds = 0;
    double residentMB = 0; // the rise of VmHWM
    double addressMB = 0;  // the rise of VmPeak: address space reserved, touched or not
    double copyMB = 0;     // the checked copy, for a MAT-file
    double inflatedMB = 0; // what the check inflated, for a MAT-file
    double cgroupMB = -1;  // the cgroup's peak, where TOVRA_BENCH_CGROUP names one
    double readCalls = 0;  // the read calls the load made (files, pipes, the copy)
    double readMB = 0;     // the bytes they read
    bool refused = false;
    bool guardHit = false; // the load reached the address-space guard
    bool ended = false;    // the child ended as it should
    char message[240] = {};
    double peakMB() const { return residentMB + copyMB; }
};

// Runs `load` once in a forked child; `matFile` adds the checked copy of
// the load to its peak. With TOVRA_BENCH_CGROUP naming a v1 memory cgroup
// (a folder under /sys/fs/cgroup/memory, made by the caller, who must be
// root) the child joins it before the load and reports the cgroup's peak
// usage above what it held at the start: the child's own new pages, the
// copy's shared memory, and the page cache of any file the load reads that
// was not cached before.
inline Outcome runForked(const std::function<void()>& load, bool matFile) {
    Outcome out;
    int fds[2];
    if (::pipe(fds) != 0) return out;
    const pid_t child = ::fork();
    if (child < 0) return out;
    if (child == 0) {
        ::close(fds[0]);
        // Heap pages the parent freed but kept would be reused unseen, and
        // the peak inherited from it would hide the load's: both are given
        // back and cleared ("5" resets the peak resident set).
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const char* cgroup = std::getenv("TOVRA_BENCH_CGROUP");
        double cgroupStart = 0;
        if (cgroup) {
            std::ofstream(std::string(cgroup) + "/cgroup.procs") << ::getpid();
            std::ofstream(std::string(cgroup) + "/memory.max_usage_in_bytes") << 0;
            cgroupStart = cgroupBytes(cgroup, "memory.usage_in_bytes");
        }
        const double sizeKB = statusKB("VmSize:");
        const std::uint64_t limit = static_cast<std::uint64_t>(sizeKB * 1024) + guardBytes();
        const rlimit cap{limit, limit};
        ::setrlimit(RLIMIT_AS, &cap);
        const double before = statusKB("VmRSS:");
        const double calls0 = ioCount("syscr:"), read0 = ioCount("rchar:");
        timespec cpu0{}, cpu1{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
        const auto t0 = std::chrono::steady_clock::now();
        try {
            load();
        } catch (const std::exception& e) {
            out.refused = true;
            std::strncpy(out.message, e.what(), sizeof out.message - 1);
        }
        const auto t1 = std::chrono::steady_clock::now();
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
        out.seconds = std::chrono::duration<double>(t1 - t0).count();
        out.cpuSeconds = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) + 1e-9 * static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec);
        out.readCalls = ioCount("syscr:") - calls0;
        out.readMB = (ioCount("rchar:") - read0) / kMB;
        out.residentMB = (statusKB("VmHWM:") - before) / 1024.0;
        // The peak the child inherited counts too: true where the parent
        // never mapped more than it does now (a run of these cases alone).
        out.addressMB = (statusKB("VmPeak:") - sizeKB) / 1024.0;
        if (matFile) {
            out.copyMB = static_cast<double>(platform::copiedByLastLoad()) / kMB;
            out.inflatedMB = static_cast<double>(platform::inflatedByLastLoad()) / kMB;
        }
        // Within 64 MB of the cap: an allocation was (or would soon have
        // been) refused by the guard, not by the code under test.
        out.guardHit = statusKB("VmPeak:") * 1024 + 64 * kMB >= static_cast<double>(limit);
        if (cgroup) out.cgroupMB = (cgroupBytes(cgroup, "memory.max_usage_in_bytes") - cgroupStart) / kMB;
        out.ended = true;
        (void)!::write(fds[1], &out, sizeof out);
        ::_exit(0);
    }
    ::close(fds[1]);
    Outcome got;
    if (::read(fds[0], &got, sizeof got) == sizeof got) out = got;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.ended = false;
    return out;
}

// A refusal's message with each quoted path cut to its file name, so that
// the label stays short and the same from run to run.
inline std::string shortMessage(std::string m) {
    for (std::size_t open = m.find('\''); open != std::string::npos; open = m.find('\'', open + 1)) {
        const std::size_t close = m.find('\'', open + 1);
        if (close == std::string::npos) break;
        const std::size_t slash = m.rfind('/', close);
        if (slash != std::string::npos && slash > open) m.erase(open + 1, slash - open);
        open = m.find('\'', open + 1);
    }
    return m;
}

// The benchmark of one case: each iteration one load in a fresh child, its
// time the benchmark's (UseManualTime), its peak, its parts and whether the
// file was read or refused (the label, with the start of the reason) as
// counters. A child that fails or reaches the guard makes the case an error.
inline void report(benchmark::State& state, const std::function<void()>& load, bool matFile) {
    Outcome last, worst;
    double cpu = 0;
    bool first = true;
    for (auto _ : state) {
        last = runForked(load, matFile);
        if (!last.ended) {
            state.SkipWithError("the child running the case ended abnormally (killed, or out of memory)");
            return;
        }
        if (last.guardHit) {
            state.SkipWithError("the case reached the address-space guard (TOVRA_BENCH_GUARD_GB)");
            return;
        }
        state.SetIterationTime(last.seconds);
        cpu += last.cpuSeconds;
        if (first || last.peakMB() > worst.peakMB()) worst = last;
        first = false;
    }
    state.counters["peak_MB"] = worst.peakMB();
    state.counters["resident_MB"] = worst.residentMB;
    state.counters["address_MB"] = worst.addressMB;
    if (matFile) {
        state.counters["copy_MB"] = worst.copyMB;
        state.counters["inflated_MB"] = worst.inflatedMB;
        state.counters["read_calls"] = last.readCalls;
        state.counters["read_MB"] = last.readMB;
    }
    if (worst.cgroupMB >= 0) state.counters["cgroup_MB"] = worst.cgroupMB;
    state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["refused"] = last.refused ? 1 : 0;
    std::string label = last.refused ? "refused: " + shortMessage(last.message) : "read";
    if (label.size() > 120) label = label.substr(0, 117) + "...";
    state.SetLabel(label);
}

} // namespace benchcase
