#include "platform/thread_team.hpp"

#include "platform/cpu_set.hpp"

#include <fcntl.h>
#include <omp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace detail {

namespace {

// The next unsigned number of `s` from `pos`, skipping blanks; false at the
// end of the line or on anything else.
bool nextNumber(std::string_view s, std::size_t& pos, double& out) {
    while (pos < s.size() && s[pos] == ' ') ++pos;
    unsigned long long v = 0;
    const auto [end, ec] = std::from_chars(s.data() + pos, s.data() + s.size(), v);
    if (ec != std::errc()) return false;
    pos = static_cast<std::size_t>(end - s.data());
    out = static_cast<double>(v);
    return true;
}

} // namespace

ProcessorTicks readProcessorTicks(std::string_view stat, const std::function<bool(int)>& allowed, bool countNice) {
    ProcessorTicks out;
    while (!stat.empty()) {
        const std::size_t eol = std::min(stat.find('\n'), stat.size());
        const std::string_view line = stat.substr(0, eol);
        stat.remove_prefix(std::min(eol + 1, stat.size()));
        if (line.size() > 3 && line.substr(0, 3) == "cpu" && line[3] >= '0' && line[3] <= '9') {
            std::size_t pos = 3;
            double id = 0;
            if (!nextNumber(line, pos, id) || !allowed(static_cast<int>(id))) continue;
            // user nice system idle iowait irq softirq steal; guest time is
            // already in user and nice.
            double f[8] = {};
            int n = 0;
            while (n < 8 && nextNumber(line, pos, f[n])) ++n;
            if (n < 4) continue;
            double total = 0;
            for (int i = 0; i < n; ++i) total += f[i];
            out.busy += total - f[3] - f[4] - (countNice ? 0.0 : f[1]);
            out.total += total;
            out.cpus += 1;
        } else if (line.substr(0, 14) == "procs_running ") {
            std::size_t pos = 14;
            double v = 0;
            if (nextNumber(line, pos, v)) out.running = static_cast<int>(v);
        }
    }
    return out;
}

double othersBusy(const ProcessorTicks& before, const ProcessorTicks& after, double ownSeconds,
                  double ticksPerSecond) {
    const double total = after.total - before.total;
    if (!(total > 0) || after.cpus != before.cpus || after.cpus <= 0) return std::numeric_limits<double>::infinity();
    // total / cpus ticks passed on each CPU: the interval.
    const double busy = after.busy - before.busy - ownSeconds * ticksPerSecond;
    return std::max(0.0, busy / total * after.cpus);
}

int othersTaken(double spent, const std::vector<int>& running) {
    // The runnable threads are the whole machine's: alone they would count
    // those on CPUs this process may not use.
    if (!std::isfinite(spent)) return 0;
    int taken = std::max(0, static_cast<int>(std::ceil(spent - 0.25)));
    for (const int r : running) taken = std::min(taken, std::max(r, 0));
    return taken;
}

int teamFor(int asked, int cpus, int taken, int quota) {
    asked = std::max(asked, 1);
    if (quota > 0) asked = std::min(asked, quota);
    if (taken <= 0 || cpus <= 0) return asked;
    return std::min(asked, std::max(1, cpus - taken));
}

int OthersCount::read(const ProcessorTicks& ticks, double ownSeconds, double seconds, double ticksPerSecond) {
    const double spent = read_ ? othersBusy(ticks_, ticks, ownSeconds - own_, ticksPerSecond)
                               : std::numeric_limits<double>::infinity();
    // The readings of the last second; this thread is one of the runnable
    // ones.
    while (!recent_.empty() && seconds - recent_.front().at > 1.0) recent_.erase(recent_.begin());
    if (ticks.running >= 0) recent_.push_back({seconds, std::max(0, ticks.running - 1)});
    std::vector<int> running;
    for (const Reading& r : recent_) running.push_back(r.others);
    const int now = othersTaken(spent, running);
    // A count one away from the one held is taken once two readings in a
    // row give it: under a steady load the count wavers by one from reading
    // to reading, and each change of the team makes the run time end or
    // start pool threads.
    if (!std::isfinite(spent) || std::abs(now - taken_) > 1 || now == pending_) {
        taken_ = now;
        pending_ = -1;
    } else {
        pending_ = now == taken_ ? -1 : now;
    }
    ticks_ = ticks;
    own_ = ownSeconds;
    read_ = true;
    return taken_;
}

void OthersCount::forget() {
    read_ = false;
    recent_.clear();
    taken_ = 0;
    pending_ = -1;
}

} // namespace detail

namespace {

using Clock = std::chrono::steady_clock;

// The CPUs this process was given, in `out`: the calling thread's and every
// CPU of the run time's places. With a binding (OMP_PROC_BIND, OMP_PLACES,
// GOMP_CPU_AFFINITY) the run time binds the initial thread to its first
// place before main, so that thread's mask says one CPU (and a pool
// thread's its own place); the places were made from the CPUs the process
// started with, taskset included. Without a binding there are no places and
// the thread's mask is the process's.
bool processCpus(detail::CpuSet& out) {
    if (!out || sched_getaffinity(0, out.size(), out.get()) != 0) return false;
    const int places = omp_get_num_places();
    for (int p = 0; p < places; ++p) {
        std::vector<int> ids(static_cast<std::size_t>(std::max(0, omp_get_place_num_procs(p))));
        if (ids.empty()) continue;
        omp_get_place_proc_ids(p, ids.data());
        for (const int id : ids)
            if (id >= 0 && id < out.count()) CPU_SET_S(static_cast<std::size_t>(id), out.size(), out.get());
    }
    return true;
}

bool readFile(const char* path, std::string& out) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    char buf[16384];
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            close(fd);
            return got == 0;
        }
        out.append(buf, static_cast<std::size_t>(got));
    }
}

// The fields of a line, split at blanks and tabs.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        out.push_back(line.substr(start, end - start));
        pos = end;
    }
    return out;
}

// The lines of a text, one at a time.
bool nextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t eol = std::min(text.find('\n'), text.size());
    line = text.substr(0, eol);
    text.remove_prefix(std::min(eol + 1, text.size()));
    return true;
}

// Whether `word` is one of the comma-separated words of `list`.
bool listHas(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        if (list.substr(0, comma) == word) return true;
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return false;
}

// A path as mountinfo writes it: blank, tab, newline and backslash as \ooo.
std::string unescaped(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// An unsigned decimal that is the whole of `s`.
bool wholeNumber(std::string_view s, unsigned long long& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// The processors `quota` microseconds of every `period` give, rounded up;
// 0 when either text is not a positive whole number (v1's -1, v2's "max").
int processorsOf(std::string_view quota, std::string_view period) {
    unsigned long long q = 0, p = 0;
    if (!wholeNumber(quota, q) || !wholeNumber(period, p) || q == 0 || p == 0) return 0;
    const unsigned long long n = q / p + (q % p != 0 ? 1 : 0);
    return n > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// A file's text without the blanks and newlines at its end; false when it
// cannot be read.
bool readValue(const std::string& path, std::string& out) {
    if (!readFile(path.c_str(), out)) return false;
    out.erase(out.find_last_not_of(" \t\n") + 1);
    return true;
}

// The processors the quota of one cgroup folder gives, 0 for none.
int cgroupQuota(const std::string& dir, bool v2) {
    std::string quota, period;
    if (v2) {
        if (!readValue(dir + "/cpu.max", quota)) return 0;
        const std::vector<std::string_view> f = fieldsOf(quota);
        return f.size() == 2 ? processorsOf(f[0], f[1]) : 0;
    }
    if (!readValue(dir + "/cpu.cfs_quota_us", quota) || !readValue(dir + "/cpu.cfs_period_us", period)) return 0;
    return processorsOf(quota, period);
}

double ownCpuSeconds() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return 0.0;
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// The others' share of this process's CPUs and the CPU quota, read at most
// every 100 ms: a reading costs some 0.1 to 0.2 ms (mountinfo the most of
// it), a loop is called for far more often. The quota is read again with
// every reading, since it may be changed while the program runs.
class Load {
public:
    // The CPUs this process may use, the processors others take and those
    // its CPU quota allows (0: no quota).
    void now(int& cpus, int& taken, int& quota) {
        std::lock_guard<std::mutex> lock(mutex_);
        const Clock::time_point t = Clock::now();
        if (!tried_ || t - at_ >= std::chrono::milliseconds(100)) update(t);
        cpus = cpus_;
        taken = taken_;
        quota = quota_;
    }

private:
    void update(Clock::time_point t) {
        at_ = t;
        tried_ = true;
        quota_ = detail::quotaCpus("/");
        detail::CpuSet mask(detail::possibleCpus());
        if (!processCpus(mask)) return fail();
        cpus_ = CPU_COUNT_S(mask.size(), mask.get());
        errno = 0;
        const bool niced = getpriority(PRIO_PROCESS, 0) > 0 && errno == 0;
        std::string text;
        if (!readFile("/proc/stat", text)) return fail();
        const double own = ownCpuSeconds();
        const detail::ProcessorTicks ticks =
            detail::readProcessorTicks(text, [&](int cpu) { return mask.has(cpu); }, niced);
        if (ticks.cpus <= 0) return fail();
        const double seconds = std::chrono::duration<double>(t.time_since_epoch()).count();
        taken_ = count_.read(ticks, own, seconds, double(sysconf(_SC_CLK_TCK)));
    }
    // Without a reading the OpenMP team stands.
    void fail() {
        count_.forget();
        taken_ = 0;
    }

    std::mutex mutex_;
    bool tried_ = false;
    Clock::time_point at_{};
    detail::OthersCount count_;
    int cpus_ = 0;
    int taken_ = 0;
    int quota_ = 0;
};

} // namespace

int detail::quotaCpus(const std::string& root) {
    const std::string prefix = root.substr(0, root.find_last_not_of('/') + 1);
    std::string cgroups, mounts;
    if (!readFile((prefix + "/proc/self/cgroup").c_str(), cgroups) ||
        !readFile((prefix + "/proc/self/mountinfo").c_str(), mounts))
        return 0;
    int tightest = 0;
    std::string_view lines = cgroups, line;
    while (nextLine(lines, line)) {
        // hierarchy-ID:controller-list:cgroup-path; v2 is "0::path", and a
        // v1 hierarchy counts where the cpu controller is on it.
        const std::size_t first = line.find(':');
        const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        const bool v2 = line.substr(0, first) == "0" && controllers.empty();
        if ((!v2 && !listHas(controllers, "cpu")) || path.empty() || path[0] != '/') continue;
        std::string_view mountLines = mounts, mount;
        while (nextLine(mountLines, mount)) {
            // id parent major:minor root mount-point options [optional
            // fields] - type source super-options
            const std::vector<std::string_view> f = fieldsOf(mount);
            std::size_t dash = 6;
            while (dash < f.size() && f[dash] != "-") ++dash;
            if (dash + 3 >= f.size()) continue;
            if (v2 ? f[dash + 1] != "cgroup2" : (f[dash + 1] != "cgroup" || !listHas(f[dash + 3], "cpu"))) continue;
            // The mount shows the hierarchy from its root down: a
            // container's own cgroup is the root of the container's mount.
            const std::string mountRoot = unescaped(f[3]);
            std::string below(path);
            if (mountRoot != "/") {
                if (below.compare(0, mountRoot.size(), mountRoot) != 0 ||
                    (below.size() > mountRoot.size() && below[mountRoot.size()] != '/'))
                    continue;
                below.erase(0, mountRoot.size());
            }
            // The kernel takes a cgroup's time out of its parent's, so every
            // quota up to the mount's root holds; above it nothing is shown.
            const std::string top = prefix + unescaped(f[4]);
            while (!below.empty() && below.back() == '/') below.pop_back();
            for (;;) {
                const int q = cgroupQuota(top + below, v2);
                if (q > 0 && (tightest == 0 || q < tightest)) tightest = q;
                if (below.empty()) break;
                below.erase(below.rfind('/'));
            }
            break;
        }
    }
    return tightest;
}

int detail::teamCpus() {
    detail::CpuSet mask(detail::possibleCpus());
    if (!processCpus(mask)) return 0;
    const int cpus = CPU_COUNT_S(mask.size(), mask.get());
    const int quota = quotaCpus("/");
    return quota > 0 ? std::min(cpus, quota) : cpus;
}

int threadTeam() {
    const int asked = omp_get_max_threads();
    if (asked <= 1) return 1;
    static Load load;
    int cpus = 0, taken = 0, quota = 0;
    load.now(cpus, taken, quota);
    return detail::teamFor(asked, cpus, taken, quota);
}

} // namespace platform
