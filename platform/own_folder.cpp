#include "platform/own_folder.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name `path` still reaches the very file or folder open on `fd`.
bool nameReaches(const std::filesystem::path& path, int fd) {
    struct stat named {}, held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && sameFile(named, held);
}

namespace {

// Whether no user but this one (and root) can rename anything in the
// folder open on `fd`: it is this user's or root's, and no one else may
// write in it, or it is sticky (a sticky folder lets a user rename only
// what is theirs, and the entries the copies reach through are this user's
// or root's). `why` says what fails.
bool closedToRenames(int fd, const std::filesystem::path& folder, std::string& why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = folder.string() + " cannot be examined (" + std::strerror(errno) + ")";
        return false;
    }
    if (st.st_uid != ::geteuid() && st.st_uid != 0) {
        why = folder.string() + " belongs to another user, who can rename what is in it";
        return false;
    }
    if ((st.st_mode & 022) != 0 && (st.st_mode & S_ISVTX) == 0) {
        why = folder.string() + " may be written by other users, who can rename what is in it";
        return false;
    }
    return true;
}

// The folder `base` held open, walked from the root one folder at a time
// (no link followed on the way), where no other user can rename anything
// in it or along its path: another user who could would move the folder of
// copies (or one above it) away and put a link to a folder of theirs at its
// name. -1 with `why` otherwise; `real` is the path walked.
int openClosedFolder(const std::filesystem::path& base, std::filesystem::path& real, std::string& why) {
    char* resolved = ::realpath(base.c_str(), nullptr);
    if (!resolved) {
        why = base.string() + " cannot be used (" + std::strerror(errno) + ")";
        return -1;
    }
    real = resolved;
    std::free(resolved);
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::filesystem::path reached = "/";
    if (fd < 0 || !closedToRenames(fd, reached, why)) {
        if (fd < 0) why = std::string("/ cannot be opened (") + std::strerror(errno) + ")";
        if (fd >= 0) ::close(fd);
        return -1;
    }
    for (const auto& part : real.relative_path()) {
        reached /= part;
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        if (next < 0) {
            why = reached.string() + " cannot be used (" + std::strerror(errno) + ")";
            return -1;
        }
        fd = next;
        if (!closedToRenames(fd, reached, why)) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// The folders of copies as a signal handler that ends the program at once
// finds them: each one's descriptors and name written here when it is made,
// before `held` is set, and `held` cleared before its descriptors close, so
// a handler interrupting either sees a whole entry or none. More folders
// than places (each a folder for temporary files the process used, or one
// moved away) are removed by the normal end only.
struct HeldFolder {
    std::atomic<bool> held{false};
    int fd = -1;
    int base = -1;
    char leaf[NAME_MAX + 1] = {};
};
HeldFolder heldFolders[16];
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler reads it");

void holdForSignals(int fd, int base, const std::string& leaf) {
    if (leaf.size() > NAME_MAX) return;
    for (HeldFolder& h : heldFolders) {
        if (h.held.load()) continue;
        h.fd = fd;
        h.base = base;
        std::memcpy(h.leaf, leaf.c_str(), leaf.size() + 1);
        h.held.store(true);
        return;
    }
}

void releaseForSignals(int fd) {
    for (HeldFolder& h : heldFolders)
        if (h.held.load() && h.fd == fd) h.held.store(false);
}

// The loader may make a checked copy on any thread; the table of folders
// for signals and the folders of copies are changed under it.
std::mutex& folderGuard() {
    static std::mutex guard;
    return guard;
}

// A folder made fresh by mkdtemp (a name no other user can have made first,
// mode 0700) in `base`, only where no other user can rename it away and put
// a link to a folder of theirs at its name, and held for signals.
std::optional<OwnFolder> makeFolder(const std::filesystem::path& base, std::string& why) {
    std::filesystem::path real;
    const int baseFd = openClosedFolder(base, real, why);
    if (baseFd < 0) return std::nullopt;
    std::string pattern = (real / "tovra-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        why = "no folder of its own can be made in " + base.string() + " (" + std::strerror(errno) + ")";
        ::close(baseFd);
        return std::nullopt;
    }
    OwnFolder folder{pattern, baseFd, -1};
    folder.fd = ::openat(baseFd, folder.path.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder.fd < 0 || !ownPrivateFolder(folder.path) || !nameReaches(folder.path, folder.fd)) {
        why = folder.path.string() + " is not a folder of this user's alone";
        if (folder.fd >= 0) ::close(folder.fd);
        ::close(baseFd);
        return std::nullopt;
    }
    holdForSignals(folder.fd, folder.base, folder.path.filename().string());
    return folder;
}

// What the folder holds goes through its descriptor; the folder itself
// by its name in its base, where the name still reaches it.
void removeFolder(OwnFolder& folder) {
    if (DIR* listing = ::fdopendir(::dup(folder.fd))) {
        std::vector<std::string> names;
        while (const dirent* e = ::readdir(listing))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
        ::closedir(listing);
        for (const std::string& n : names) ::unlinkat(folder.fd, n.c_str(), 0);
    }
    struct stat named {}, held {};
    const std::string leaf = folder.path.filename().string();
    if (::fstatat(folder.base, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(folder.fd, &held) == 0 &&
        sameFile(named, held))
        ::unlinkat(folder.base, leaf.c_str(), AT_REMOVEDIR);
    releaseForSignals(folder.fd);
    ::close(folder.fd);
    ::close(folder.base);
}

// The folders the resource copies go into, one per base
// folder the process has used, each removed with what it holds when the
// program ends.
class OwnFolders {
public:
    OwnFolders() = default;
    OwnFolders(const OwnFolders&) = delete;
    OwnFolders& operator=(const OwnFolders&) = delete;
    ~OwnFolders() {
        const std::lock_guard<std::mutex> lock(folderGuard());
        for (auto& [base, folder] : made_) removeFolder(folder);
        for (OwnFolder& folder : lost_) removeFolder(folder);
    }
    // The folder for copies under `base`, made the first time (and again
    // where the name no longer reaches it); `why` names what stopped it
    // otherwise.
    const OwnFolder* in(const std::filesystem::path& base, std::string& why) {
        if (auto it = made_.find(base); it != made_.end()) {
            if (nameReaches(it->second.path, it->second.fd)) return &it->second;
            // Moved away: its copies still go when the program ends.
            lost_.push_back(it->second);
            made_.erase(it);
        }
        const std::optional<OwnFolder> folder = makeFolder(base, why);
        return folder ? &(made_[base] = *folder) : nullptr;
    }

private:
    std::map<std::filesystem::path, OwnFolder> made_;
    std::vector<OwnFolder> lost_;
};

OwnFolders& ownFolders() {
    static OwnFolders folders;
    return folders;
}

} // namespace

std::optional<OwnFolder> ownFolderIn(const std::filesystem::path& base, std::string& why) {
    // The guard first: made before the folders, it is still there when
    // their destructor takes it at the program's end.
    const std::lock_guard<std::mutex> lock(folderGuard());
    if (const OwnFolder* folder = ownFolders().in(base, why)) return *folder;
    return std::nullopt;
}

std::optional<OwnFolder> folderForOneFileIn(const std::filesystem::path& base, std::string& why) {
    const std::lock_guard<std::mutex> lock(folderGuard());
    return makeFolder(base, why);
}

void removeFolderForOneFile(OwnFolder& folder) {
    const std::lock_guard<std::mutex> lock(folderGuard());
    removeFolder(folder);
}

void removeOwnFoldersAtOnce() noexcept {
    for (HeldFolder& h : heldFolders) {
        if (!h.held.load()) continue;
        // A listing of its own: the folder's descriptor shares its offset
        // with the listing the normal end may be in the middle of.
        const int listing = ::openat(h.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listing >= 0) {
            alignas(dirent64) char buf[4096];
            for (ssize_t n; (n = ::getdents64(listing, buf, sizeof buf)) > 0;) {
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const dirent64*>(buf + at);
                    at += e->d_reclen;
                    const char* name = e->d_name;
                    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                    ::unlinkat(h.fd, name, 0);
                }
            }
            ::close(listing);
        }
        struct stat named {}, held {};
        if (::fstatat(h.base, h.leaf, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(h.fd, &held) == 0 &&
            sameFile(named, held))
            ::unlinkat(h.base, h.leaf, AT_REMOVEDIR);
    }
}

std::vector<std::filesystem::path> ownFolderBases() {
    std::vector<std::filesystem::path> bases;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && ownPrivateFolder(runtime))
        bases.emplace_back(runtime);
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (!ec) bases.push_back(temp);
    // "/tmp/" and "/tmp" are one folder.
    auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return (a.lexically_normal() / "") == (b.lexically_normal() / "");
    };
    if (std::none_of(bases.begin(), bases.end(), [&](const auto& b) { return same(b, "/tmp"); }))
        bases.emplace_back("/tmp");
    return bases;
}

bool ownPrivateFolder(const std::filesystem::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

} // namespace platform
