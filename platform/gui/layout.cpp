#include "platform/gui/layout.hpp"
#include "tovra_paths.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/read_file.hpp"
#include "platform/replace_file.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::gui {

namespace g = graphics;
// Keys keep their file order: properties are applied as the file lists them.
using json = nlohmann::ordered_json;

namespace {

std::filesystem::path& layoutDir() {
    static std::filesystem::path d = std::filesystem::path(TOVRA_SOURCE_DIR) / "layouts";
    return d;
}

std::filesystem::path& resourceDir() {
    static std::filesystem::path d = std::filesystem::path(TOVRA_SOURCE_DIR) / "resources";
    return d;
}

const std::string kLayoutKey = "LayoutName";

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

[[noreturn]] void bad(const std::string& window, const std::string& what) {
    TOVRA_RAISE("Layout " + window + ": " + what);
}

Value toValue(const json& j, const std::string& window, const std::string& key) {
    switch (j.type()) {
    case json::value_t::string: return Value(j.get<std::string>());
    case json::value_t::boolean: return Value(j.get<bool>() ? 1.0 : 0.0);
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return Value(j.get<double>());
    case json::value_t::null: return Value();
    case json::value_t::array: {
        if (j.empty()) return Value();
        bool numbers = true, strings = true, rows = true;
        for (const auto& e : j) {
            numbers = numbers && e.is_number();
            strings = strings && e.is_string();
            rows = rows && e.is_array() && !e.empty() && e.size() == j.front().size();
            if (rows)
                for (const auto& x : e) rows = rows && x.is_number();
        }
        if (numbers) {
            std::vector<double> xs;
            for (const auto& e : j) xs.push_back(e.get<double>());
            return Value::row(xs);
        }
        if (rows) {
            const std::size_t r = j.size(), c = j.front().size();
            std::vector<double> re(r * c);
            for (std::size_t i = 0; i < r; ++i)
                for (std::size_t k = 0; k < c; ++k) re[k * r + i] = j[i][k].get<double>();
            return Value::fromColumnMajor(r, c, std::move(re));
        }
        std::vector<Value> items;
        for (const auto& e : j) items.push_back(toValue(e, window, key));
        return strings ? Value::cellColumn(items) : Value::cellRow(items);
    }
    default: bad(window, "the value of " + key + " is not a text, number, list or matrix.");
    }
}

bool isCallbackProperty(const std::string& canonical) {
    return canonical == "Callback" ||
           (canonical.size() > 3 && canonical.compare(canonical.size() - 3, 3, "Fcn") == 0);
}

Value callbackValue(const json& j, const std::string& module, const std::string& tag, const std::string& canonical,
                    const std::string& window) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.empty() || s[0] != '@') return Value(s);
        const std::string local = s.size() > 1 ? s.substr(1) : tag + "_" + canonical;
        if (s.size() == 1 && tag.empty()) bad(window, "\"@\" needs a Tag to name the callback of " + canonical + ".");
        return Value(g::windowCallbackText(module, local));
    }
    if (j.is_object()) {
        if (!j.contains("local") || !j["local"].is_string()) bad(window, canonical + " needs a \"local\" name.");
        std::vector<Value> extra;
        if (j.contains("args")) {
            if (!j["args"].is_array()) bad(window, canonical + ": \"args\" must be a list.");
            for (const auto& a : j["args"]) {
                if (!a.is_string() && !a.is_number() && !a.is_null())
                    bad(window, canonical + ": callback arguments are texts or numbers.");
                extra.push_back(toValue(a, window, canonical));
            }
        }
        return Value(g::windowCallbackText(module, j["local"].get<std::string>(), extra));
    }
    if (j.is_null()) return Value::emptyText();
    bad(window, canonical + " must be a callback text.");
}

struct Builder {
    std::string window;
    std::string module;
    std::vector<Handle> made; // in creation order

    Handle build(const json& j, Handle parent, const std::string& type) {
        if (!j.is_object()) bad(window, "every object must be a JSON object.");
        std::string tag;
        for (auto it = j.begin(); it != j.end(); ++it)
            if (lower(it.key()) == "tag" && it->is_string()) tag = it->get<std::string>();
        std::vector<Value> pairs;
        Value laidVisible("on");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string key = it.key();
            const std::string lk = lower(key);
            if (lk == "type" || lk == "children") continue;
            const std::string canonical = g::canonicalPropertyName(type, key);
            if (canonical.empty()) bad(window, "a " + type + " has no property " + key + ".");
            Value v = isCallbackProperty(canonical) ? callbackValue(*it, module, tag, canonical, window)
                                                    : toValue(*it, window, key);
            if (type == "figure" && canonical == "Visible") {
                // The figure stays hidden while it is being built.
                laidVisible = v;
                continue;
            }
            if (canonical == "Units") {
                // Units first, so that a position is read in the units written beside it.
                pairs.insert(pairs.begin(), {Value(canonical), std::move(v)});
            } else {
                pairs.push_back(Value(canonical));
                pairs.push_back(std::move(v));
            }
        }
        if (type == "figure") {
            pairs.push_back(Value("Visible"));
            pairs.push_back(Value("off"));
        }
        Handle h = 0;
        try {
            h = g::create(type, parent, pairs);
        } catch (const RuntimeError& e) {
            bad(window, std::string(e.what()) + (tag.empty() ? "" : " (object " + tag + ")"));
        }
        made.push_back(h);
        if (type == "figure") {
            g::setappdata(h, kLayoutKey, Value(window));
            g::setappdata(h, "LaidVisible", laidVisible);
        }
        // The object's CreateFcn runs as soon as it exists, before its children.
        g::runCallback(h, "CreateFcn");
        if (j.contains("children")) {
            const json& kids = j["children"];
            if (!kids.is_array()) bad(window, "\"children\" must be a list.");
            for (const auto& k : kids) {
                if (!k.is_object() || !k.contains("type") || !k["type"].is_string())
                    bad(window, "every child needs a \"type\".");
                const std::string kt = lower(k["type"].get<std::string>());
                if (kt == "figure" || kt == "root" || !g::isType(kt)) bad(window, "a child cannot be of type " + kt + ".");
                build(k, h, kt);
            }
        }
        return h;
    }
};

void discard(Handle fig) {
    if (!g::isHandle(fig)) return;
    // A half-built window goes without running any of its callbacks.
    std::function<void(Handle)> quiet = [&](Handle h) {
        for (Handle k : g::allchild(h)) quiet(k);
        if (g::hasProperty(h, "DeleteFcn")) g::set(h, "DeleteFcn", Value::emptyText());
    };
    quiet(fig);
    g::deleteObject(fig);
}

void applyVisibility(Handle fig, Visibility v) {
    Value vis = v == Visibility::Visible   ? Value("on")
                : v == Visibility::Invisible ? Value("off")
                                             : g::getappdata(fig, "LaidVisible");
    if (vis.isEmpty()) vis = Value("on");
    g::set(fig, "Visible", vis);
}

} // namespace

namespace {

std::optional<std::string> readFromDisk(const std::filesystem::path& path) {
    std::string why;
    return readRegularFile(path, why, kLayoutFileBound);
}

FileReader& reader() {
    static FileReader r = readFromDisk;
    return r;
}

bool isCompiledIn(const std::filesystem::path& p) { return p.string().rfind(":/", 0) == 0; }

} // namespace

void setFileReader(FileReader r) { reader() = r ? std::move(r) : FileReader(readFromDisk); }

std::optional<std::string> readFile(const std::filesystem::path& path) { return reader()(path); }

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

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name `path` still reaches the very file or folder open on `fd`.
bool nameReaches(const std::filesystem::path& path, int fd) {
    struct stat named {}, held {};
    return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && sameFile(named, held);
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

// A folder for copies: made fresh by mkdtemp (mode 0700) in a base folder
// held open, and itself held open. The copies are written, found and
// removed through the descriptor; the name is handed on only while it still
// reaches the folder.
struct CopyFolder {
    std::filesystem::path path;
    int base = -1;
    int fd = -1;
};

// The folders the resource copies go into, one per folder for temporary
// files the process has used, each removed with what it holds when the
// program ends. Each is made by mkdtemp (a fresh name, mode 0700), so no
// other user can have made it first, and only in a folder where no other
// user can rename it away and put a link to a folder of theirs at its name.
class CopyFolders {
public:
    CopyFolders() = default;
    CopyFolders(const CopyFolders&) = delete;
    CopyFolders& operator=(const CopyFolders&) = delete;
    ~CopyFolders() {
        for (auto& [base, folder] : made_) remove(folder);
        for (CopyFolder& folder : lost_) remove(folder);
    }
    // The folder for copies under `base`, made the first time (and again
    // where the name no longer reaches it); `why` names what stopped it
    // otherwise.
    const CopyFolder* in(const std::filesystem::path& base, std::string& why) {
        if (auto it = made_.find(base); it != made_.end()) {
            if (nameReaches(it->second.path, it->second.fd)) return &it->second;
            // Moved away: its copies still go when the program ends.
            lost_.push_back(it->second);
            made_.erase(it);
        }
        std::filesystem::path real;
        const int baseFd = openClosedFolder(base, real, why);
        if (baseFd < 0) return nullptr;
        std::string pattern = (real / "tovra-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            why = "no folder of its own can be made in " + base.string() + " (" + std::strerror(errno) + ")";
            ::close(baseFd);
            return nullptr;
        }
        CopyFolder folder{pattern, baseFd, -1};
        folder.fd = ::openat(baseFd, folder.path.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder.fd < 0 || !ownPrivateFolder(folder.path) || !nameReaches(folder.path, folder.fd)) {
            why = folder.path.string() + " is not a folder of this user's alone";
            if (folder.fd >= 0) ::close(folder.fd);
            ::close(baseFd);
            return nullptr;
        }
        holdForSignals(folder.fd, folder.base, folder.path.filename().string());
        return &(made_[base] = folder);
    }

private:
    // What the folder holds goes through its descriptor; the folder itself
    // by its name in its base, where the name still reaches it.
    static void remove(CopyFolder& folder) {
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

    std::map<std::filesystem::path, CopyFolder> made_;
    std::vector<CopyFolder> lost_;
};

CopyFolders& copyFolders() {
    static CopyFolders folders;
    return folders;
}

// The folder for copies: under the user's runtime folder where the session
// has one that is the user's alone, otherwise under the folder for
// temporary files (TMPDIR, /tmp), and under /tmp where TMPDIR is a folder
// in which another user can rename.
const CopyFolder& copyFolder(const std::string& name) {
    std::string why;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && ownPrivateFolder(runtime))
        if (const CopyFolder* folder = copyFolders().in(runtime, why)) return *folder;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) TOVRA_RAISE("The resource " + name + " cannot be copied out: there is no folder for temporary files (" + ec.message() + ").");
    if (const CopyFolder* folder = copyFolders().in(temp, why)) return *folder;
    std::string whyNot = why;
    if (temp != "/tmp") {
        if (const CopyFolder* folder = copyFolders().in("/tmp", why)) return *folder;
        whyNot += "; " + why;
    }
    TOVRA_RAISE("The resource " + name + " cannot be copied out: " + whyNot + ".");
}

} // namespace

void removeResourceCopiesAtOnce() noexcept {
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

bool ownPrivateFolder(const std::filesystem::path& folder) {
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

std::filesystem::path resourceOnDisk(const std::string& name) {
    const std::filesystem::path source = resourceDir() / name;
    if (!isCompiledIn(source)) return source;
    const std::string file = std::filesystem::path(name).filename().string();
    struct Written {
        std::filesystem::path path;
        int folder;
    };
    static std::map<std::string, Written> written;
    // A copy made before is handed on while its folder's name reaches it and
    // the file there is the one written.
    if (auto it = written.find(name); it != written.end()) {
        struct stat held {}, named {};
        if (::fstatat(it->second.folder, file.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(it->second.path.c_str(), &named) == 0 && sameFile(named, held) &&
            nameReaches(it->second.path.parent_path(), it->second.folder))
            return it->second.path;
        written.erase(it);
    }
    const std::optional<std::string> bytes = readFile(source);
    if (!bytes) TOVRA_RAISE("The resource " + name + " cannot be read.");
    const CopyFolder& folder = copyFolder(name);
    const std::filesystem::path target = folder.path / file;
    // Written whole or not at all, through the folder's descriptor, and a
    // failure names the system's reason.
    replaceWithTextIn(folder.fd, file, target, *bytes);
    written[name] = {target, folder.fd};
    return target;
}

void setLayoutDirectory(const std::filesystem::path& dir) { layoutDir() = dir; }
std::filesystem::path layoutDirectory() { return layoutDir(); }
void setResourceDirectory(const std::filesystem::path& dir) { resourceDir() = dir; }
std::filesystem::path resourceDirectory() { return resourceDir(); }

Handle loadLayoutText(const std::string& text, const std::string& window, Visibility visibility) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        bad(window, std::string("not valid JSON (") + e.what() + ").");
    }
    if (!doc.is_object() || !doc.contains("figure")) bad(window, "the file has no \"figure\".");
    if (!doc.contains("format") || !doc["format"].is_number_integer() || doc["format"].get<int>() != 1)
        bad(window, "the file is not of layout format 1.");
    Builder b;
    b.window = window;
    b.module = window;
    if (doc.contains("module")) {
        if (!doc["module"].is_string()) bad(window, "\"module\" must be a text.");
        b.module = doc["module"].get<std::string>();
    }
    try {
        const Handle fig = b.build(doc["figure"], g::kRoot, "figure");
        applyVisibility(fig, visibility);
        return fig;
    } catch (...) {
        if (!b.made.empty()) discard(b.made.front());
        throw;
    }
}

Handle openfig(const std::string& window, OpenPolicy policy, Visibility visibility) {
    if (policy == OpenPolicy::Reuse) {
        if (const Handle open = openWindow(window)) {
            if (visibility != Visibility::AsLaid) applyVisibility(open, visibility);
            g::raise(open);
            return open;
        }
    }
    const auto path = layoutDir() / (window + ".json");
    const std::optional<std::string> text = readFile(path);
    if (!text) TOVRA_RAISE("Layout " + window + ": cannot read " + path.string() + ".");
    return loadLayoutText(*text, window, visibility);
}

std::string layoutOf(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure") return {};
    const Value v = g::getappdata(figure, kLayoutKey);
    return v.isChar() ? v.str() : std::string();
}

Handle openWindow(const std::string& window) {
    for (Handle f : g::figures())
        if (layoutOf(f) == window) return f;
    return 0;
}

} // namespace platform::gui
