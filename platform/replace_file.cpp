#include "platform/replace_file.hpp"

#include "platform/error.hpp"
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The process's umask, read without changing it: setting it to learn it
// would hand a file another thread creates meanwhile no umask at all. The
// kernel shows it in /proc/self/status (from Linux 4.7); only without that
// is it read the old way.
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) != 0) continue;
        std::size_t at = 6;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), value, 8);
        if (ec == std::errc() && end != line.data() + at && value <= 0777) return static_cast<mode_t>(value);
        break;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The mode a file created with open(0666) would get under the current umask.
mode_t newFileMode() { return 0666 & ~currentUmask(); }

fs::path folderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : fs::path("."); }

// The fresh file's name: "." + the target's name + "." + six random
// characters, the target's name cut (at a character, as far as UTF-8 goes)
// where the whole would pass the longest name the folder takes, so any name
// the folder accepts can be saved to and its temporary is still
// recognisable beside it.
std::string freshName(int dirfd, const std::string& name) {
    const long most = ::fpathconf(dirfd, _PC_NAME_MAX);
    const std::size_t limit = most > 0 ? static_cast<std::size_t>(most) : std::size_t{NAME_MAX};
    const std::size_t room = limit > 8 ? limit - 8 : 0;
    std::size_t keep = std::min(name.size(), room);
    if (keep < name.size())
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80) --keep;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[6] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Unpredictable enough still: the exclusive create refuses whatever is there.
        std::random_device device;
        for (unsigned char& r : random) r = static_cast<unsigned char>(device());
    }
    std::string out = '.' + name.substr(0, keep) + '.';
    for (const unsigned char r : random) out += kLetters[r % (sizeof kLetters - 1)];
    return out;
}

// The file a save onto `target` replaces: `target` itself, or, where it is
// a link, the file at the end of its links, so that the link stays a link
// and what it names holds what was saved. A link text is read as the
// system reads it, relative to the folder the link is in. Raises when the
// links end nowhere (a file made at the named place would be lost to the
// user, one in the link's place would break the link) or in a loop.
fs::path linkedFile(const fs::path& target) {
    fs::path at = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (hops > 0 && errno == ENOENT)
                TOVRA_RAISE("The file '" + target.string() + "' cannot be written: it is a link to a file that does not exist ('" +
                            at.string() + "').");
            return at;
        }
        if (!S_ISLNK(st.st_mode)) return at;
        // A link another user put in a folder not theirs (a shared folder,
        // /tmp) may be planted to make the save overwrite the file it leads
        // to: the system's rule for sticky folders, for every folder.
        struct stat folder {};
        if (st.st_uid != ::geteuid() && st.st_uid != 0 &&
            (::stat(folderOf(at).c_str(), &folder) != 0 || folder.st_uid != st.st_uid))
            TOVRA_RAISE("The file '" + target.string() + "' cannot be written: it is a link of another user's ('" +
                        at.string() + "') in a folder not theirs, which a save does not follow.");
        if (hops == 40) TOVRA_RAISE("The file '" + target.string() + "' cannot be written: " + std::strerror(ELOOP) + ".");
        std::vector<char> text(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 256);
        const ssize_t n = ::readlink(at.c_str(), text.data(), text.size());
        if (n < 0) TOVRA_RAISE("The file '" + target.string() + "' cannot be written: " + std::strerror(errno) + ".");
        // A link made longer while it was read is read again.
        if (static_cast<std::size_t>(n) == text.size()) continue;
        const fs::path next(std::string(text.data(), static_cast<std::size_t>(n)));
        at = next.is_absolute() ? next : folderOf(at) / next;
    }
}

// The file as the user knows it, and where that is a link, the file it
// links to: a save refused in that file's folder says which folder it was.
struct Shown {
    std::string name;
    std::string linked;
    [[noreturn]] void cannotBeWritten(int error) const {
        TOVRA_RAISE("The file '" + name + "' cannot be written: " + std::strerror(error) +
                    (linked.empty() ? "" : " (it is a link to '" + linked + "', beside which the new file is made)") + ".");
    }
};

// The folder the temporary and the rename go through, held open so that the
// temporary is made, checked and renamed in one folder whatever is renamed
// meanwhile along its name. Opened for reading where that is allowed, to
// flush the rename to the disk; a folder that may be written but not read
// is held as a path only.
class Folder {
public:
    Folder(const fs::path& dir, const Shown& shown) {
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0 && errno == EACCES) {
            fd_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            readable_ = false;
        }
        if (fd_ < 0) shown.cannotBeWritten(errno);
    }
    // A folder the caller holds open (and closes).
    explicit Folder(int fd) : fd_(fd), owned_(false) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (owned_) ::close(fd_);
    }
    int fd() const { return fd_; }
    // The rename itself reaches the disk with the folder.
    void flush() const {
        if (readable_) (void)::fsync(fd_);
    }

private:
    int fd_ = -1;
    bool owned_ = true;
    bool readable_ = true;
};

// The fresh files being written, as a signal handler that ends the program
// at once finds them: each one's folder and name written here once it is
// created, before `held` is set, and `held` cleared before the folder's
// descriptor can close, so a handler interrupting either sees a whole entry
// or none. A save cut short by such a signal leaves the previous file as it
// was; what it leaves beside it goes with it.
struct FileInProgress {
    std::atomic<bool> held{false};
    int folder = -1;
    char name[NAME_MAX + 1] = {};
};
FileInProgress filesInProgress[4];
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");

FileInProgress* holdForSignals(int folder, const std::string& name) {
    if (name.size() > NAME_MAX) return nullptr;
    for (FileInProgress& f : filesInProgress) {
        if (f.held.load()) continue;
        f.folder = folder;
        std::memcpy(f.name, name.c_str(), name.size() + 1);
        f.held.store(true);
        return &f;
    }
    return nullptr;
}

class FreshFile {
public:
    FreshFile(const Folder& folder, const fs::path& dir, const fs::path& replaced, const Shown& shown)
        : folder_(folder) {
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = freshName(folder.fd(), replaced.filename().string());
            fd_ = ::openat(folder.fd(), name_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0 && errno != EEXIST) break;
        }
        if (fd_ < 0) shown.cannotBeWritten(errno);
        held_ = holdForSignals(folder.fd(), name_);
        path_ = dir / name_;
    }
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;
    ~FreshFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlinkat(folder_.fd(), name_.c_str(), 0);
        if (held_) held_->held.store(false);
    }
    int fd() const { return fd_; }
    // The name in the folder, and the whole path for those that need one.
    const std::string& name() const { return name_; }
    const fs::path& path() const { return path_; }
    void keep() {
        kept_ = true;
        if (held_) held_->held.store(false);
        held_ = nullptr;
    }

private:
    const Folder& folder_;
    int fd_ = -1;
    std::string name_;
    fs::path path_;
    bool kept_ = false;
    FileInProgress* held_ = nullptr;
};

// The name under /proc (or /dev/fd) that opens the descriptor's file itself;
// the file's own name where neither does (no such file system mounted).
fs::path descriptorPath(const FreshFile& fresh) {
    struct stat ours {};
    if (::fstat(fresh.fd(), &ours) != 0) return fresh.path();
    for (const char* dir : {"/proc/self/fd/", "/dev/fd/"}) {
        const fs::path p = dir + std::to_string(fresh.fd());
        struct stat named {};
        if (::stat(p.c_str(), &named) == 0 && named.st_ino == ours.st_ino && named.st_dev == ours.st_dev) return p;
    }
    return fresh.path();
}

std::function<void(const fs::path&)>& beforeWrite() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

} // namespace

std::uint64_t fileSizeLimit() {
    rlimit lim{};
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 0;
    return lim.rlim_cur;
}

std::string fileSizeLimitText(std::uint64_t limit) {
    return "the file-size limit of " + sizeText(limit) + " (ulimit -f)";
}

std::string writeFailureReason(int error) {
    if (error == EFBIG)
        if (const std::uint64_t limit = fileSizeLimit())
            return "it would take more than " + fileSizeLimitText(limit) + " lets a file take";
    return std::strerror(error);
}

void replace_hooks::setBeforeWrite(std::function<void(const fs::path& fresh)> hook) { beforeWrite() = std::move(hook); }

namespace {

// Replaces the file `leaf` of `folder` (reached as `dir` in names handed on)
// through a fresh file beside it; `name` is what the user knows the file as.
void replaceIn(const Folder& folder, const fs::path& dir, const std::string& leaf, const Shown& shown,
               const std::function<void(const fs::path&)>& write, const std::function<void(const fs::path&)>& prove) {
    const std::string& name = shown.name;
    auto fail = [&name](const std::string& why) {
        TOVRA_RAISE("The file '" + name + "' could not be written completely" + (why.empty() ? "." : ": " + why + "."));
    };
    struct stat previous {};
    const bool exists = ::fstatat(folder.fd(), leaf.c_str(), &previous, 0) == 0;
    // Refused before a whole file is written for a rename that must fail.
    if (exists && S_ISDIR(previous.st_mode))
        TOVRA_RAISE("The file '" + name + "' cannot be written: " + std::strerror(EISDIR) + ".");
    // A rename would put a regular file in the place of a pipe or a device
    // (as root, of the system's own /dev/null) and report success.
    if (exists && !S_ISREG(previous.st_mode)) {
        std::string why = "The file '";
        why += name;
        why += "' cannot be written: it is ";
        why += specialFileKind(previous.st_mode);
        why += ", which is not a regular file.";
        TOVRA_RAISE(why);
    }
    FreshFile fresh(folder, dir, leaf, shown);
    // The permission bits only: a set-user-ID or set-group-ID bit of the
    // file replaced must not pass to whatever is written now.
    const mode_t mode = exists ? (previous.st_mode & 0777) : newFileMode();
    if (::fchmod(fresh.fd(), mode) != 0) fail(std::strerror(errno));
    if (beforeWrite()) beforeWrite()(fresh.path());
    // The writer and the proof open a path of their own; they are handed the
    // descriptor's own name, which opens the file created here whatever has
    // been put at its name since.
    const fs::path through = descriptorPath(fresh);
    write(through);
    // The data went into the file created here; the name must still be that
    // file, or the rename would move whatever was put there.
    struct stat ours {}, named {};
    if (::fstat(fresh.fd(), &ours) != 0 || ::fstatat(folder.fd(), fresh.name().c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        ours.st_ino != named.st_ino || ours.st_dev != named.st_dev || !S_ISREG(named.st_mode))
        fail("the temporary file was replaced while it was written");
    if (::fsync(fresh.fd()) != 0) fail(writeFailureReason(errno));
    prove(through);
    if (::renameat(folder.fd(), fresh.name().c_str(), folder.fd(), leaf.c_str()) != 0)
        TOVRA_RAISE("The file '" + name + "' cannot be replaced: " + std::strerror(errno) + ".");
    fresh.keep();
    folder.flush();
}

// Writes exactly `text` through the descriptor's name `fresh`, with the
// system's calls, so a failure has the system's reason; `fail` raises.
void writeText(const fs::path& fresh, const std::string& text, const std::function<void(const std::string&)>& fail) {
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) fail(std::strerror(errno));
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? writeFailureReason(errno) : "the system took no more bytes";
            ::close(fd);
            fail(why);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) fail(writeFailureReason(errno));
}

// A full disk can still hand back a short file.
void proveText(const fs::path& fresh, const std::string& text, const std::function<void(const std::string&)>& fail) {
    std::string why;
    // Anything longer than the text is not what was written.
    const std::optional<std::string> back = readRegularFile(fresh, why, {text.size(), "a file of this text"});
    if (!back) fail(why);
    if (*back != text) fail("it does not read back as written (the disk may be full)");
}

void replaceTextIn(const Folder& folder, const fs::path& dir, const std::string& leaf, const Shown& shown,
                   const std::string& text) {
    const std::string& name = shown.name;
    const std::function<void(const std::string&)> fail = [&name](const std::string& why) {
        TOVRA_RAISE("The file '" + name + "' could not be written completely: " + why + ".");
    };
    replaceIn(
        folder, dir, leaf, shown, [&](const fs::path& fresh) { writeText(fresh, text, fail); },
        [&](const fs::path& fresh) { proveText(fresh, text, fail); });
}

// Where a save onto `target` goes: a save through a link writes the file
// it names, with the temporary beside that file; a rename over the link
// would make the link a plain file and leave the linked one as it was.
struct Destination {
    explicit Destination(const fs::path& target)
        : replaced(linkedFile(target)), shown{target.string(), replaced == target ? "" : replaced.string()},
          dir(folderOf(replaced)), folder(dir, shown) {}
    std::string leaf() const { return replaced.filename().string(); }

    const fs::path replaced;
    const Shown shown;
    const fs::path dir;
    const Folder folder;
};

} // namespace

void replaceFile(const fs::path& target, const std::function<void(const fs::path&)>& write,
                 const std::function<void(const fs::path&)>& prove) {
    const Destination to(target);
    replaceIn(to.folder, to.dir, to.leaf(), to.shown, write, prove);
}

void replaceWithText(const fs::path& target, const std::string& text) {
    const Destination to(target);
    replaceTextIn(to.folder, to.dir, to.leaf(), to.shown, text);
}

void replaceWithTextIn(int folder, const std::string& file, const fs::path& shown, const std::string& text) {
    replaceTextIn(Folder(folder), shown.parent_path(), file, Shown{shown.string(), ""}, text);
}

void removeFilesInProgressAtOnce() noexcept {
    // A name already renamed over its target names nothing any more: the
    // names are fresh, so no other file can be reached through one.
    for (FileInProgress& f : filesInProgress)
        if (f.held.load()) ::unlinkat(f.folder, f.name, 0);
}

} // namespace platform
