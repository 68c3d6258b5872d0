// A figure of this process's /proc/self/status, for the probes and the
// benchmarks that measure what a step takes (free of GoogleTest).
#pragma once

#include <fstream>
#include <string>

namespace testsupport {

// kB of a line of /proc/self/status (VmRSS, VmHWM, VmSize, VmPeak); -1
// where it has none.
inline double statusKB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == key) {
            double kb = 0;
            status >> kb;
            return kb;
        }
    return -1;
}

} // namespace testsupport
