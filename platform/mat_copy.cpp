// The checked copy libmatio reads, written as the walk passes each element.
#include "platform/mat_detail.hpp"

#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "platform/read_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::mat_detail {

thread_local std::size_t copiedBytes = 0;

bool copyInMemory = true;

namespace {

// The soft file-size limit, 0 where there is none.
std::uint64_t fileSizeLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 0;
    return lim.rlim_cur;
}

// An unnamed file only this user can reach, where no in-memory file may be
// made: O_TMPFILE in the folder for temporary files, or a fresh name
// removed at once where the file system lacks it.
int privateFile() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    const std::string folder = ec ? std::string("/tmp") : dir.string();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_EXCL, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/tovra-checked-mat.XXXXXX";
    const int made = ::mkostemp(name.data(), O_CLOEXEC);
    if (made >= 0) ::unlink(name.c_str());
    return made;
}

} // namespace

CheckedCopy::CheckedCopy(const std::filesystem::path& file) : file_(file.string()) {
    fd_ = copyInMemory ? ::memfd_create("tovra-checked-mat", MFD_CLOEXEC | MFD_ALLOW_SEALING) : -1;
    if (fd_ < 0 && (!copyInMemory || errno == EPERM || errno == ENOSYS || errno == EACCES)) {
        sealable_ = false;
        fd_ = privateFile();
    }
    if (fd_ < 0) fail();
}

void CheckedCopy::expect(std::size_t bytes) {
    needs_ = bytes;
    const std::uint64_t limit = fileSizeLimit();
    if (limit && bytes > limit) tooLarge(bytes, limit);
}

void CheckedCopy::tooLarge(std::size_t bytes, std::uint64_t limit) const {
    TOVRA_RAISE("The MAT-file '" + file_ + "' cannot be read: its checked copy needs " + sizeText(bytes) +
                ", more than the file-size limit of " + sizeText(limit) + " (ulimit -f) lets a file take.");
}

CheckedCopy::~CheckedCopy() {
    if (fd_ >= 0) ::close(fd_);
}

void CheckedCopy::append(const unsigned char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // The limit met while writing (lowered since, or the copy larger
        // than it was told) gives the same reason.
        if (n < 0 && errno == EFBIG) tooLarge(std::max(needs_, copiedBytes + size - done), fileSizeLimit());
        if (n <= 0) fail();
        done += static_cast<std::size_t>(n);
        copiedBytes += static_cast<std::size_t>(n);
    }
}

mat_t* CheckedCopy::open() const {
    if (sealable_ && ::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) fail();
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

void platform::mat_hooks::setCopyInMemory(bool inMemory) { mat_detail::copyInMemory = inMemory; }
