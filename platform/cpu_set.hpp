// A CPU set as sched_getaffinity takes it, of any size (platform-internal).
#pragma once

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace platform::detail {

class CpuSet {
public:
    explicit CpuSet(int cpus) : count_(cpus), set_(CPU_ALLOC(cpus), &freeSet) {
        if (set_) CPU_ZERO_S(size(), set_.get());
    }
    explicit operator bool() const { return bool(set_); }
    std::size_t size() const { return CPU_ALLOC_SIZE(count_); }
    cpu_set_t* get() const { return set_.get(); }
    int count() const { return count_; }
    bool has(int cpu) const {
        return cpu >= 0 && cpu < count_ && CPU_ISSET_S(static_cast<std::size_t>(cpu), size(), set_.get());
    }

private:
    static void freeSet(cpu_set_t* s) { CPU_FREE(s); }
    int count_;
    std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set_;
};

// The largest CPU number the kernel may hand out, plus one.
inline int possibleCpus() {
    const long conf = sysconf(_SC_NPROCESSORS_CONF);
    // Sets as large as the kernel's own limit, so that a sparse numbering
    // (CPUs taken offline) still fits.
    return static_cast<int>(std::max<long>(conf, 8192));
}

} // namespace platform::detail
