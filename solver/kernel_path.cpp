/*
 * Holds one process-wide request and resolves it to a runnable path each time activeKernelPath is
 * called, testing the processor's features at that moment. setKernelPath stores the request as
 * given, even a path the processor lacks.
 */
#include "solver/kernel_path.hpp"

#include <atomic>

namespace solver {

namespace {
std::atomic<KernelPath> requested{KernelPath::Auto};

KernelPath best() {
    if (kernelPathSupported(KernelPath::Avx512)) return KernelPath::Avx512;
    if (kernelPathSupported(KernelPath::Avx2)) return KernelPath::Avx2;
    return KernelPath::Scalar;
}
} // namespace

bool kernelPathSupported(KernelPath path) {
    switch (path) {
    case KernelPath::Auto:
    case KernelPath::Scalar: return true;
    case KernelPath::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case KernelPath::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("fma");
    }
    return false;
}

void setKernelPath(KernelPath path) { requested.store(path); }

KernelPath activeKernelPath() {
    const KernelPath p = requested.load();
    // The replacement is made on reading, so the stored request keeps its value. best() tests the
    // widest path first and ends at Scalar, so Auto is never returned.
    if (p == KernelPath::Auto || !kernelPathSupported(p)) return best();
    return p;
}

const char* kernelPathName(KernelPath path) {
    switch (path) {
    case KernelPath::Auto: return "auto";
    case KernelPath::Scalar: return "scalar";
    case KernelPath::Avx2: return "avx2";
    case KernelPath::Avx512: return "avx512";
    }
    return "?";
}

} // namespace solver
