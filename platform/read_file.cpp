#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

const char* specialFileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string sizeText(std::uint64_t bytes) {
    const std::string exact = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < kMiB) return exact;
    return std::to_string((bytes + kMiB / 2) / kMiB) + " MB (" + exact + ")";
}

std::string notEnoughMemory(const std::filesystem::path& path) {
    std::string size;
    std::error_code ec;
    if (const auto n = std::filesystem::file_size(path, ec); !ec) size = ", of " + sizeText(n);
    return "There is not enough memory to read the file '" + path.string() + "'" + size + ".";
}

namespace {

// Why a file of this status is not read; empty for a regular file within
// the bound.
std::string refusal(const struct stat& st, SizeBound bound) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return std::string("it is ") + specialFileKind(st.st_mode) + ", which is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > bound.bytes)
        return "it holds " + sizeText(size) + ", more than the " + sizeText(bound.bytes) + " " + bound.kind +
               " may hold";
    return {};
}

} // namespace

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound) {
    return readRegularFile(path, why, bound, {});
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound,
                                           const std::function<std::string(int fd, std::uint64_t size)>& judge) {
    // By status first: opening a device can act on it, and a socket cannot
    // be opened at all (the open's reason would be "No such device or
    // address").
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (why = refusal(st, bound); !why.empty()) return std::nullopt;
    // Not blocking: a pipe put at the name since would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // What was opened is what is read, whatever the name holds now.
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (why = refusal(st, bound); !why.empty()) return std::nullopt;
    try {
        // Judged before the whole size is reserved: a file of another kind
        // costs nothing, however large it says it is.
        if (judge) {
            if (why = judge(fd, static_cast<std::uint64_t>(st.st_size)); !why.empty()) return std::nullopt;
        }
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                return std::nullopt;
            }
            if (n == 0) break;
            // A file that grows while it is read is held to the bound too.
            if (bytes.size() + static_cast<std::size_t>(n) > bound.bytes) {
                why = "it grew while it was read to more than the " + sizeText(bound.bytes) + " " + bound.kind +
                      " may hold";
                return std::nullopt;
            }
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        return bytes;
    } catch (const std::bad_alloc&) {
        why = "there is not enough memory to read its " + sizeText(static_cast<std::uint64_t>(st.st_size));
        return std::nullopt;
    }
}

} // namespace platform
