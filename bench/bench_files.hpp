// The files a benchmark run reads, made once. In the folder TOVRA_BENCH_FILES
// names they are kept for the next run, so that a comparison of two builds
// (scripts/compare-loaders) makes each file once and both builds read the
// same bytes; otherwise they lie in a folder of the process's own, removed
// at its end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchfiles {

inline bool kept() { return std::getenv("TOVRA_BENCH_FILES") != nullptr; }

inline const std::filesystem::path& folder() {
    static const std::filesystem::path dir = [] {
        const char* given = std::getenv("TOVRA_BENCH_FILES");
        std::filesystem::path d = given ? std::filesystem::path(given)
                                        : std::filesystem::temp_directory_path() /
                                              ("tovra_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// The file `name` of the folder, made by `make(path)` where it is not there
// yet; made under another name and renamed, so that a run stopped while
// making it leaves no cut file for the next.
template <class Make>
std::filesystem::path made(const std::string& name, Make make) {
    const std::filesystem::path p = folder() / name;
    if (std::filesystem::exists(p)) return p;
    const std::filesystem::path part = folder() / (name + ".part");
    make(part);
    std::filesystem::rename(part, p);
    return p;
}

// At the end of a run: the process's own folder removed, a kept one left.
inline void removeUnlessKept() {
    if (!kept()) std::filesystem::remove_all(folder());
}

} // namespace benchfiles
