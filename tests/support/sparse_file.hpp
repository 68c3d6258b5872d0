// Files far larger than their disk blocks, for the bounds of the readers: a
// file of holes (ftruncate) takes no disk, and the bytes this process has
// read show whether a reader read it before refusing it.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testsupport {

inline constexpr std::uint64_t kTwoGiB = std::uint64_t{2} << 30;

// A file of `size` bytes, `head` and then zeros, none of them on disk; false
// where the file system cannot hold one.
inline bool makeSparseFile(const std::filesystem::path& path, std::uint64_t size, std::string_view head = {}) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool made = ::ftruncate(fd, static_cast<off_t>(size)) == 0 &&
                      ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size());
    ::close(fd);
    return made;
}

// The bytes this process has read through the system's read calls so far
// (the "rchar" line of /proc/self/io).
inline std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// What a refusal before reading may read: the test's own small files and
// libraries, nothing near the size of the files refused.
inline constexpr std::uint64_t kReadBeforeRefusal = std::uint64_t{1} << 20;

} // namespace testsupport
