// The checked copy libmatio reads, written as the walk passes each element.
#include "platform/mat_detail.hpp"

#include "platform/error.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::mat_detail {

thread_local std::size_t copiedBytes = 0;

CheckedCopy::CheckedCopy(const std::filesystem::path& file) : file_(file.string()) {
    fd_ = ::memfd_create("tovra-checked-mat", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd_ < 0) fail();
}

CheckedCopy::~CheckedCopy() {
    if (fd_ >= 0) ::close(fd_);
}

void CheckedCopy::append(const unsigned char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail();
        done += static_cast<std::size_t>(n);
        copiedBytes += static_cast<std::size_t>(n);
    }
}

mat_t* CheckedCopy::open() const {
    if (::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) fail();
    for (const char* dir : {"/proc/self/fd/", "/dev/fd/"}) {
        const std::string name = dir + std::to_string(fd_);
        if (::access(name.c_str(), R_OK) != 0) continue;
        if (mat_t* m = Mat_Open(name.c_str(), MAT_ACC_RDONLY)) return m;
        TOVRA_RAISE("The file '" + file_ + "' is not a MAT-file.");
    }
    TOVRA_RAISE("The MAT-file '" + file_ + "' cannot be read: its checked copy cannot be opened (neither "
                "/proc/self/fd nor /dev/fd is mounted).");
}

void CheckedCopy::fail() const {
    TOVRA_RAISE("The MAT-file '" + file_ + "' cannot be read: no copy of it can be held in memory: " +
                std::strerror(errno) + ".");
}

} // namespace platform::mat_detail
