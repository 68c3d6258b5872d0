#include "platform/replace_file.hpp"

#include "platform/error.hpp"
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>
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

// The fresh file's name: "." + the target's name + ".XXXXXX", the target's
// name cut (at a character, as far as UTF-8 goes) where the whole would pass
// the longest name the folder takes, so any name the folder accepts can be
// saved to and its temporary is still recognisable beside it.
std::string freshName(const fs::path& dir, const std::string& name) {
    const long most = ::pathconf(dir.c_str(), _PC_NAME_MAX);
    const std::size_t limit = most > 0 ? static_cast<std::size_t>(most) : std::size_t{NAME_MAX};
    const std::size_t room = limit > 8 ? limit - 8 : 0;
    std::size_t keep = std::min(name.size(), room);
    if (keep < name.size())
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xc0) == 0x80) --keep;
    return '.' + name.substr(0, keep) + ".XXXXXX";
}

class FreshFile {
public:
    explicit FreshFile(const fs::path& target) {
        const fs::path dir = folderOf(target);
        std::string pattern = (dir / freshName(dir, target.filename().string())).string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        fd_ = ::mkstemp(buf.data());
        if (fd_ < 0)
            TOVRA_RAISE("The file '" + target.string() + "' cannot be written: " + std::strerror(errno) + ".");
        path_ = buf.data();
    }
    FreshFile(const FreshFile&) = delete;
    FreshFile& operator=(const FreshFile&) = delete;
    ~FreshFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    int fd_ = -1;
    fs::path path_;
    bool kept_ = false;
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

void replace_hooks::setBeforeWrite(std::function<void(const fs::path& fresh)> hook) { beforeWrite() = std::move(hook); }

void replaceFile(const fs::path& target, const std::function<void(const fs::path&)>& write,
                 const std::function<void(const fs::path&)>& prove) {
    const std::string name = target.string();
    auto fail = [&name](const std::string& why) {
        TOVRA_RAISE("The file '" + name + "' could not be written completely" + (why.empty() ? "." : ": " + why + "."));
    };
    struct stat previous {};
    const bool exists = ::stat(target.c_str(), &previous) == 0;
    // Refused before a whole file is written for a rename that must fail.
    if (exists && S_ISDIR(previous.st_mode))
        TOVRA_RAISE("The file '" + name + "' cannot be written: " + std::strerror(EISDIR) + ".");
    // A rename would put a regular file in the place of a pipe or a device
    // (as root, of the system's own /dev/null) and report success; a link
    // to a regular file is followed by stat and replaced like one.
    if (exists && !S_ISREG(previous.st_mode)) {
        std::string why = "The file '";
        why += name;
        why += "' cannot be written: it is ";
        why += specialFileKind(previous.st_mode);
        why += ", which is not a regular file.";
        TOVRA_RAISE(why);
    }
    FreshFile fresh(target);
    // The permission bits only: a set-user-ID or set-group-ID bit of the
    // file replaced must not pass to whatever is written now.
    const mode_t mode = exists ? (previous.st_mode & 0777) : newFileMode();
    if (::fchmod(fresh.fd(), mode) != 0) fail(std::strerror(errno));
    if (beforeWrite()) beforeWrite()(fresh.path());
    // The writer and the proof open a path of their own; they are handed the
    // descriptor's own name, which opens the file mkstemp created whatever
    // has been put at its name since.
    const fs::path through = descriptorPath(fresh);
    write(through);
    // The data went into the file created here; the name must still be that
    // file, or the rename would move whatever was put there.
    struct stat ours {}, named {};
    if (::fstat(fresh.fd(), &ours) != 0 || ::lstat(fresh.path().c_str(), &named) != 0 ||
        ours.st_ino != named.st_ino || ours.st_dev != named.st_dev || !S_ISREG(named.st_mode))
        fail("the temporary file was replaced while it was written");
    if (::fsync(fresh.fd()) != 0) fail(std::strerror(errno));
    prove(through);
    if (::rename(fresh.path().c_str(), target.c_str()) != 0)
        TOVRA_RAISE("The file '" + name + "' cannot be replaced: " + std::strerror(errno) + ".");
    fresh.keep();
    // The rename itself reaches the disk with the folder.
    const int dirfd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY);
    if (dirfd >= 0) {
        (void)::fsync(dirfd);
        ::close(dirfd);
    }
}

void replaceWithText(const fs::path& target, const std::string& text) {
    auto fail = [&target](const std::string& why) {
        TOVRA_RAISE("The file '" + target.string() + "' could not be written completely: " + why + ".");
    };
    // Written with the system's calls, so a failure has the system's reason.
    auto write = [&text, &fail](const fs::path& fresh) {
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) fail(std::strerror(errno));
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                const std::string why = n < 0 ? std::strerror(errno) : "the system took no more bytes";
                ::close(fd);
                fail(why);
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0) fail(std::strerror(errno));
    };
    // A full disk can still hand back a short file.
    auto prove = [&text, &fail](const fs::path& fresh) {
        std::string why;
        // Anything longer than the text is not what was written.
        const std::optional<std::string> back = readRegularFile(fresh, why, {text.size(), "a file of this text"});
        if (!back) fail(why);
        if (*back != text) fail("it does not read back as written (the disk may be full)");
    };
    replaceFile(target, write, prove);
}

} // namespace platform
