// How many threads a parallel loop takes: the OpenMP team, no more than the
// processors other work leaves free.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The team for the next parallel loop. Where other processes keep some of
// this process's CPUs busy, a team as large as all of them is slower than
// one of the free processors alone: the kernel shares the busy CPUs for
// milliseconds at a time, and every loop then waits at its end for the
// thread that was put aside (on 8 CPUs beside 4 busy processes, 8 threads
// took 1.1 to 1.2 times as long as 4). So the team is the one OpenMP offers
// (omp_get_max_threads: OMP_NUM_THREADS, omp_set_num_threads), cut to the
// CPUs this process was given (the calling thread's and those of the run
// time's places: a binding leaves the initial thread one) less those the
// others keep busy, and never more than the processors a CPU quota of its
// cgroup allows (quotaCpus; neither the kernel's mask nor the OpenMP run
// time shows a quota, and a team larger than it waits at the end of every
// loop for threads the kernel holds back until the next period); on a
// machine the others leave alone and without a quota it is the OpenMP
// team, however large the user asked it. The quota is read again and the
// others are counted at most every 100 ms, the others as the smaller of two counts, each of which overstates them
// in its own way: the CPU time the others took of this process's CPUs
// since the last reading, rounded up (stale after a load that ended;
// rounded up because others that share the CPUs with this process's
// threads get less than they ask), and the fewest threads of other
// processes runnable at any reading of the last second (the whole machine,
// not only this process's CPUs). Until there is a time figure the team is
// the OpenMP team, and the count moves by one only once two readings in a
// row give the new value (OthersCount). A loop that takes
// platform::threadTeam() threads, and every loop of a request alike, keeps
// the run time from ending and starting pool threads between its loops.
// Call it outside parallel regions.
int threadTeam();

namespace detail {

// What /proc/stat says of a set of CPUs: clock ticks busy (everything but
// idle and waiting for I/O; time of niced processes only when `countNice`,
// since those yield to this process) and in all, summed over the CPUs of
// the set that have a line, and the threads runnable on the whole machine
// (procs_running), -1 when the text has no such line.
struct ProcessorTicks {
    double busy = 0;
    double total = 0;
    int cpus = 0;
    int running = -1;
};
ProcessorTicks readProcessorTicks(std::string_view stat, const std::function<bool(int)>& allowed, bool countNice);

// The processors other work kept busy between two readings, on average:
// the busy share of the CPUs' ticks, less this process's own CPU time over
// the same interval (`ownSeconds`; `ticksPerSecond` is the kernel's clock
// tick, sysconf(_SC_CLK_TCK)). Never below zero; infinite (not known) when
// no tick passed or the two readings are of different CPU sets.
double othersBusy(const ProcessorTicks& before, const ProcessorTicks& after, double ownSeconds,
                  double ticksPerSecond);

// The processors the others take, from the CPU time they took since the
// last reading (`spent`, processors on average; infinite when there is no
// earlier reading) and the threads of other processes runnable at the
// readings of the last second (`running`): the smaller of the two, the
// time rounded up from a quarter of a processor. Zero without a time: the
// runnable threads are the whole machine's.
int othersTaken(double spent, const std::vector<int>& running);

// The team for `asked` threads on `cpus` CPUs of which others take `taken`,
// with a CPU quota worth `quota` processors (0: none): `asked` when none is
// taken, otherwise at most the free ones, and never more than `quota`;
// never fewer than one.
int teamFor(int asked, int cpus, int taken, int quota);

// The processors a CPU quota lets this process use: ceil(quota / period)
// of the tightest quota on the path of its cgroup, from the cgroup itself
// up to the root its mount shows, in the cgroup v2 hierarchy (cpu.max,
// "max" for none) and the v1 one of the cpu controller
// (cpu.cfs_quota_us, -1 for none, over cpu.cfs_period_us). 0 when no
// quota is set; a file that cannot be read or says something else sets
// none. `root` is the folder that holds proc/self/cgroup,
// proc/self/mountinfo and the mount points those name: "/" for this
// process.
int quotaCpus(const std::string& root);

// The count of others, reading by reading: the CPU time they took of this
// process's CPUs since the previous reading and the threads runnable at the
// readings of the last second, as othersTaken weighs them. A count one away
// from the one held is taken once two readings in a row give it, one
// further away at once: a steady load wavers by one from reading to
// reading, and each change of the team makes the run time end or start
// pool threads (2 to 6 ms each).
class OthersCount {
public:
    // One reading of this process's CPUs at `seconds` (a steady clock), with
    // this process's CPU seconds so far; gives the processors others take.
    int read(const ProcessorTicks& ticks, double ownSeconds, double seconds, double ticksPerSecond);
    // No reading could be made: nothing is known of the others.
    void forget();

private:
    struct Reading {
        double at;
        int others;
    };
    bool read_ = false;
    ProcessorTicks ticks_;
    double own_ = 0.0;
    std::vector<Reading> recent_;
    int taken_ = 0;
    int pending_ = -1;
};

// How many CPUs the rule counts as this process's: those it was given, no
// more than its quota allows (0 when it cannot tell).
int teamCpus();

} // namespace detail

} // namespace platform
