#include "platform/thread_waits.hpp"

#include "platform/cpu_set.hpp"

#include <omp.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

using detail::CpuSet;
using detail::possibleCpus;

// The CPUs the started image should be allowed, in `out`: those allowed now
// and every CPU of the runtime's places. When the user binds threads
// (OMP_PROC_BIND, OMP_PLACES, GOMP_CPU_AFFINITY), the runtime has already
// bound this, the only thread, to its first place; a mask survives exec, so
// the image started next would take that one place for all the machine and
// put every thread on it. The places were made from the CPUs the process was
// started with (an explicit list only where the user named them), so their
// union with what is left is the set the user gave, taskset included. Without
// binding there are no places and the mask is untouched.
bool startingCpus(const CpuSet& now, CpuSet& out) {
    CPU_OR_S(out.size(), out.get(), out.get(), now.get());
    const int places = omp_get_num_places();
    for (int p = 0; p < places; ++p) {
        std::vector<int> ids(static_cast<std::size_t>(omp_get_place_num_procs(p)));
        if (ids.empty()) continue;
        omp_get_place_proc_ids(p, ids.data());
        for (const int id : ids) {
            if (id < 0 || id >= out.count()) return false;
            CPU_SET_S(static_cast<std::size_t>(id), out.size(), out.get());
        }
    }
    return true;
}

} // namespace

void restartWithPassiveThreadWaits(char** argv, const char* self) {
    if (std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT")) return;
    const int cpus = possibleCpus();
    CpuSet now(cpus), start(cpus);
    if (!now || !start || sched_getaffinity(0, now.size(), now.get()) != 0) return;
    // A restart that cannot give the threads their CPUs back would do more
    // harm than spinning waits: then the program goes on as it is.
    if (!startingCpus(now, start)) return;
    const bool widened = !CPU_EQUAL_S(now.size(), now.get(), start.get());
    if (widened && sched_setaffinity(0, start.size(), start.get()) != 0) return;
    if (setenv("OMP_WAIT_POLICY", "passive", 1) == 0) {
        // The kernel names a process after the file it executes: the program's
        // own path keeps the name (ps, pgrep, /proc/PID/comm) that
        // /proc/self/exe would turn into "exe". argv, argv[0] included, is the
        // user's. A program file removed since the start has no path; its
        // image is still there through /proc/self/exe.
        if (char* path = realpath(self, nullptr)) {
            execv(path, argv);
            std::free(path);
        }
        execv(self, argv);
    }
    // Not started again: this process keeps the runtime's default and the
    // binding it made, and its children are not told otherwise.
    unsetenv("OMP_WAIT_POLICY");
    if (widened) sched_setaffinity(0, now.size(), now.get());
}

} // namespace platform
