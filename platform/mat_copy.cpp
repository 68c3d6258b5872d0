// The checked copy libmatio reads, written as the walk passes each element.
#include "platform/mat_detail.hpp"

#include "platform/error.hpp"
#include "platform/matfile.hpp"
#include "platform/own_folder.hpp"
#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::mat_detail {

thread_local std::size_t copiedBytes = 0;
thread_local std::string copyRefusal;

bool copyInMemory = true;
bool copyUnnamed = true;

namespace {

std::atomic<unsigned> sealsRefused{0};

std::function<void(const std::filesystem::path&)>& beforeCopyUnlinked() {
    static std::function<void(const std::filesystem::path&)> hook;
    return hook;
}

// "tovra-checked-mat." and six characters no other process can foresee.
std::string freshCopyName() {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        std::random_device device;
        for (unsigned char& r : random) r = static_cast<unsigned char>(device());
    }
    std::string name = "tovra-checked-mat.";
    for (const unsigned char r : random) name += kLetters[r % (sizeof kLetters - 1)];
    return name;
}

// The test hook's refusal of a seal: true (errno EBUSY) while refusals are left.
bool takeRefusedSeal() {
    for (unsigned left = sealsRefused.load(); left > 0;)
        if (sealsRefused.compare_exchange_weak(left, left - 1)) {
            errno = EBUSY;
            return true;
        }
    return false;
}

} // namespace

CheckedCopy::CheckedCopy(const std::filesystem::path& file) : file_(file.string()) {
    if (copyInMemory) {
        fd_ = ::memfd_create("tovra-checked-mat", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd_ >= 0) return;
        if (errno != EPERM && errno != ENOSYS && errno != EACCES)
            refuse(std::string("its checked copy cannot be made in memory: ") + std::strerror(errno));
    }
    // Where memfd_create is refused (sandboxes that filter it), a file in a
    // folder of the process's own.
    sealable_ = false;
    bases_ = ownFolderBases();
    makeInFolder();
}

void CheckedCopy::makeInFolder() {
    for (; next_ < bases_.size(); ++next_) {
        std::string why;
        std::optional<OwnFolder> folder = folderForOneFileIn(bases_[next_], why);
        if (folder) {
            // The folder goes as soon as the copy has no name, the copy
            // refused or not: the copy lives on by its descriptor.
            struct Removal {
                OwnFolder& folder;
                ~Removal() { removeFolderForOneFile(folder); }
            } removal{*folder};
            fd_ = fileIn(*folder, why);
            if (fd_ >= 0) {
                where_ = bases_[next_].string();
                ++next_;
                return;
            }
        }
        // Two bases may fail at one folder on their way (too few descriptors).
        if (passedOver_.find(why) == std::string::npos) passedOver_ += (passedOver_.empty() ? "" : "; ") + why;
    }
    refuse("its checked copy cannot be made: " + passedOver_);
}

int CheckedCopy::fileIn(const OwnFolder& folder, std::string& why) const {
    // Unnamed where the file system allows it.
    if (copyUnnamed) {
        const int fd = ::openat(folder.fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC | O_EXCL, 0600);
        if (fd >= 0) return fd;
    }
    // Else under a fresh name, removed at once. The folder is this
    // process's own, so no other user can move the file away before its
    // removal; and a file that still has a name after it (another name
    // linked to it) is not used, since the name would keep the copy of the
    // whole file.
    int fd = -1;
    std::string name;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = freshCopyName();
        fd = ::openat(folder.fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        why = "no file can be made in " + folder.path.string() + " (" + std::strerror(errno) + ")";
        return -1;
    }
    if (beforeCopyUnlinked()) beforeCopyUnlinked()(folder.path / name);
    (void)::unlinkat(folder.fd, name.c_str(), 0);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink != 0) {
        ::close(fd);
        refuse("its checked copy in " + folder.path.string() +
               " still has a name after it was removed (another name was linked to it, or it was moved), "
               "and is not used");
    }
    return fd;
}

void CheckedCopy::expect(std::size_t bytes) {
    needs_ = bytes;
    const std::uint64_t limit = fileSizeLimit();
    if (limit && bytes > limit) tooLarge(bytes, limit);
    // A copy on a file system takes its room before anything is written,
    // so that a full folder is passed over for the next one.
    while (!sealable_ && bytes > 0 && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)) != 0) {
        if (errno == EINTR) continue;
        // A file system that cannot reserve room is written as it comes.
        if (errno != ENOSPC && errno != EDQUOT) return;
        passedOver_ += (passedOver_.empty() ? "" : "; ") + std::string("no room for ") + sizeText(bytes) + " in " +
                       where_ + " (" + std::strerror(errno) + ")";
        ::close(fd_);
        fd_ = -1;
        makeInFolder();
    }
}

void CheckedCopy::tooLarge(std::size_t bytes, std::uint64_t limit) const {
    refuse("its checked copy needs " + sizeText(bytes) + ", more than " + fileSizeLimitText(limit) +
           " lets a file take");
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
        if (n <= 0)
            refuse("its checked copy cannot be made " + (sealable_ ? std::string("in memory") : "in " + where_) + ": " +
                   (n < 0 ? std::strerror(errno) : "the system took no more bytes"));
        done += static_cast<std::size_t>(n);
        copiedBytes += static_cast<std::size_t>(n);
    }
}

void CheckedCopy::seal() const {
    // Linux refuses the write seal (EBUSY) while a page of the copy is
    // still pinned beyond its mappings, once it has waited some 150 ms for
    // it to go: a loaded machine meets it with a copy no one else holds.
    // The copy is the process's own, so a seal it cannot add is no reason to
    // refuse the file: tried again while it is busy, else read unsealed, as
    // a copy on a file system is.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!takeRefusedSeal() && ::fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) == 0)
            return;
        if (errno != EBUSY) return;
    }
}

mat_t* CheckedCopy::open() const {
    if (sealable_) seal();
    for (const char* dir : {"/proc/self/fd/", "/dev/fd/"}) {
        const std::string name = dir + std::to_string(fd_);
        if (::access(name.c_str(), R_OK) != 0) continue;
        // The header was checked: libmatio's refusal is its open's (too
        // few descriptors left, no memory), not the file's.
        errno = 0;
        if (mat_t* m = Mat_Open(name.c_str(), MAT_ACC_RDONLY)) return m;
        const int error = errno;
        refuse(std::string("libmatio cannot open its checked copy") + (error ? ": " + std::string(std::strerror(error)) : ""));
    }
    refuse("its checked copy cannot be opened (neither /proc/self/fd nor /dev/fd is mounted)");
}

void CheckedCopy::refuse(const std::string& why) const {
    copyRefusal = why;
    TOVRA_RAISE("The MAT-file '" + file_ + "' cannot be read: " + why + ".");
}

} // namespace platform::mat_detail

void platform::mat_hooks::setCopyInMemory(bool inMemory) { mat_detail::copyInMemory = inMemory; }

void platform::mat_hooks::setCopyUnnamed(bool unnamed) { mat_detail::copyUnnamed = unnamed; }

void platform::mat_hooks::setBeforeCopyUnlinked(std::function<void(const std::filesystem::path&)> hook) {
    mat_detail::beforeCopyUnlinked() = std::move(hook);
}

void platform::mat_hooks::setSealsRefused(unsigned times) { mat_detail::sealsRefused = times; }
