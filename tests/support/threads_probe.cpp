// A program that says what the OpenMP run time and the thread team's rule
// make of the way it was started: the CPUs it may run on, the CPUs of the
// run time's places, the CPUs each thread of a parallel loop is bound to,
// the CPUs the thread team's rule counts and the team of a first loop. The
// thread team tests run it with a user's OpenMP settings in its
// environment, on the CPUs and in the cgroup they give it.
#include "platform/thread_team.hpp"

#include <omp.h>
#include <pthread.h>
#include <sched.h>

#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

namespace {

std::string statusField(const std::string& key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0) {
            const std::size_t v = line.find_first_not_of(" \t", key.size() + 1);
            return v == std::string::npos ? "" : line.substr(v);
        }
    return "";
}

// The CPUs of the calling thread's mask, as a text such as "0,3".
std::string ownCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (pthread_getaffinity_np(pthread_self(), sizeof set, &set) != 0) return "?";
    std::string out;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &set)) continue;
        if (!out.empty()) out += ',';
        out += std::to_string(c);
    }
    return out;
}

} // namespace

int main() {
    // Before any loop of this program's own: the first reading.
    const int team = platform::threadTeam();
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof all, &all);
    std::vector<std::string> masks(static_cast<std::size_t>(omp_get_max_threads()));
#pragma omp parallel
    masks[static_cast<std::size_t>(omp_get_thread_num())] = ownCpus();
    const std::set<std::string> distinct(masks.begin(), masks.end());
    std::set<int> placed;
    for (int p = 0; p < omp_get_num_places(); ++p) {
        std::vector<int> ids(static_cast<std::size_t>(omp_get_place_num_procs(p)));
        if (!ids.empty()) omp_get_place_proc_ids(p, ids.data());
        placed.insert(ids.begin(), ids.end());
    }
    std::cout << "allowed=" << CPU_COUNT(&all) << "\nplaces=" << omp_get_num_places()
              << "\nplace_cpus=" << placed.size() << "\nthreads=" << masks.size()
              << "\ndistinct_thread_masks=" << distinct.size() << "\nstatus_cpus=" << statusField("Cpus_allowed_list")
              << "\nteam_cpus=" << platform::detail::teamCpus() << "\nteam=" << team << "\n";
    return 0;
}
