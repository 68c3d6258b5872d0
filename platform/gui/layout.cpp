/*
 * Builds live figures from JSON window descriptions and finds the resource files that go with
 * them. openfig reads a layout through the installed reader and passes the text to loadLayoutText,
 * which checks the document and lets a Builder create the figure and then its descendants, depth
 * first. The figure stays hidden during the build, and visibility is applied once the tree is
 * complete; a failure on the way deletes what was made and raises again. The folders and the
 * reader are process-wide settings, so they must be set before the first load that depends on
 * them.
 */
#include "platform/gui/layout.hpp"
#include "tovra_paths.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/read_file.hpp"
#include "platform/own_folder.hpp"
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

// Returned by reference so that setLayoutDirectory can assign through it; the default is built on
// the first call.
std::filesystem::path& layoutDir() {
    static std::filesystem::path d = std::filesystem::path(TOVRA_SOURCE_DIR) / "layouts";
    return d;
}

std::filesystem::path& resourceDir() {
    static std::filesystem::path d = std::filesystem::path(TOVRA_SOURCE_DIR) / "resources";
    return d;
}

// The application-data name that ties a figure to its window: Builder::build writes it and
// layoutOf reads it, which is how openWindow recognises an open figure.
const std::string kLayoutKey = "LayoutName";

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Being noreturn lets toValue and callbackValue end on a call to it without returning a value.
[[noreturn]] void bad(const std::string& window, const std::string& what) {
    TOVRA_RAISE("Layout " + window + ": " + what);
}

// Picks the value's shape from the JSON: [1, 2] becomes a numeric row, [[1, 2], [3, 4]] a 2 by 2
// matrix, ["a", "b"] a cell column and a mixed [1, "a"] a cell row. Booleans become 1 or 0, while
// null and an empty list both give a default Value.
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
            // The first element is the front itself, so a list that does not begin with an array
            // fails here at once. Rows of unequal length fail too and end up as a cell row of
            // numeric rows.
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
            // JSON lists the matrix by rows but the value is stored by columns. [[1, 2, 3], [4, 5,
            // 6]] has r = 2 and c = 3, so the 6 at i = 1, k = 2 goes to index 2 * 2 + 1 = 5 and
            // the store reads 1, 4, 2, 5, 3, 6.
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

// Expects the canonical spelling, since the comparison is case-sensitive. "CreateFcn" matches by
// its ending; a bare "Fcn" does not, because something must stand before it.
bool isCallbackProperty(const std::string& canonical) {
    return canonical == "Callback" ||
           (canonical.size() > 3 && canonical.compare(canonical.size() - 3, 3, "Fcn") == 0);
}

// Accepts a text, an object or null. "@start" reaches the module's local function start, and a
// bare "@" on an object tagged ok makes "ok_Callback" for its Callback property. A text without
// "@" is kept as it stands, and null clears the callback.
Value callbackValue(const json& j, const std::string& module, const std::string& tag, const std::string& canonical,
                    const std::string& window) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s.empty() || s[0] != '@') return Value(s);
        const std::string local = s.size() > 1 ? s.substr(1) : tag + "_" + canonical;
        // Without a tag the name made above would be just "_Callback", so it is refused before it
        // is used.
        if (s.size() == 1 && tag.empty()) bad(window, "\"@\" needs a Tag to name the callback of " + canonical + ".");
        return Value(g::windowCallbackText(module, local));
    }
    if (j.is_object()) {
        if (!j.contains("local") || !j["local"].is_string()) bad(window, canonical + " needs a \"local\" name.");
        std::vector<Value> extra;
        if (j.contains("args")) {
            if (!j["args"].is_array()) bad(window, canonical + ": \"args\" must be a list.");
            for (const auto& a : j["args"]) {
                // Stricter than toValue, which would also take booleans and lists: these arguments
                // have to be written into the callback's text.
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

// Carries the names that error messages and callbacks need through the recursion, together with
// the handles made so far.
struct Builder {
    std::string window;
    std::string module;
    std::vector<Handle> made; // in creation order

    // Creates one object from its JSON and then calls itself for the children. The type is passed
    // in already lower-cased, because the figure's type is fixed by the caller and a child's is
    // checked by its parent.
    Handle build(const json& j, Handle parent, const std::string& type) {
        if (!j.is_object()) bad(window, "every object must be a JSON object.");
        std::string tag;
        // The tag is looked up in a pass of its own because a "@" callback may be listed before
        // the Tag it is named after.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (lower(it.key()) == "tag" && it->is_string()) tag = it->get<std::string>();
        std::vector<Value> pairs;
        Value laidVisible("on");
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string key = it.key();
            const std::string lk = lower(key);
            // These two keys describe the tree and are not properties, so they must not reach the
            // property lookup, which raises on names it does not know.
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
        // The wanted visibility was set aside above, and the figure is created with "off" instead.
        if (type == "figure") {
            pairs.push_back(Value("Visible"));
            pairs.push_back(Value("off"));
        }
        Handle h = 0;
        // The creation error is raised again with the window and, where there is one, the tag, so
        // that the faulty entry can be found in the layout file.
        try {
            h = g::create(type, parent, pairs);
        } catch (const RuntimeError& e) {
            bad(window, std::string(e.what()) + (tag.empty() ? "" : " (object " + tag + ")"));
        }
        // Recorded before any callback or child can raise. The figure is therefore the first
        // entry, which is the one loadLayoutText discards on failure.
        made.push_back(h);
        if (type == "figure") {
            // Set before CreateFcn runs, so callbacks during the build can already find the figure
            // through openWindow.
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

// A callback may have deleted the figure before the failure, hence the check. The DeleteFcn of the
// whole tree is cleared first, descendants before their parent, and then one call deletes the
// figure.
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

// AsLaid takes the value that build set aside from the layout, and an empty one counts as "on".
void applyVisibility(Handle fig, Visibility v) {
    Value vis = v == Visibility::Visible   ? Value("on")
                : v == Visibility::Invisible ? Value("off")
                                             : g::getappdata(fig, "LaidVisible");
    if (vis.isEmpty()) vis = Value("on");
    g::set(fig, "Visible", vis);
}

} // namespace

namespace {

// The reason for a failed read is dropped here; callers see nullopt and word their own error.
// kLayoutFileBound is passed as the limit on the read.
std::optional<std::string> readFromDisk(const std::filesystem::path& path) {
    std::string why;
    return readRegularFile(path, why, kLayoutFileBound);
}

FileReader& reader() {
    static FileReader r = readFromDisk;
    return r;
}

// Searching backwards from position 0 can match nowhere but at the start, so this is a plain
// prefix test.
bool isCompiledIn(const std::filesystem::path& p) { return p.string().rfind(":/", 0) == 0; }

} // namespace

// An empty reader puts the disk reader back, so readFile has a function to call after a reset.
void setFileReader(FileReader r) { reader() = r ? std::move(r) : FileReader(readFromDisk); }

std::optional<std::string> readFile(const std::filesystem::path& path) { return reader()(path); }

namespace {

// The folder for copies: under the user's runtime folder where the session
// has one that is the user's alone, otherwise under the folder for
// temporary files (TMPDIR, /tmp), and under /tmp where TMPDIR is a folder
// in which another user can rename.
OwnFolder copyFolder(const std::string& name) {
    std::string why;
    // A relative or shared runtime folder is passed over without an error, as is a failure to make
    // a folder in it; the temporary folder is tried next.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/' && ownPrivateFolder(runtime))
        if (const std::optional<OwnFolder> folder = ownFolderIn(runtime, why)) return *folder;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) TOVRA_RAISE("The resource " + name + " cannot be copied out: there is no folder for temporary files (" + ec.message() + ").");
    if (const std::optional<OwnFolder> folder = ownFolderIn(temp, why)) return *folder;
    std::string whyNot = why;
    // /tmp gets its own attempt when the temporary folder was another one. The message then
    // carries both reasons, joined by a semicolon.
    if (temp != "/tmp") {
        if (const std::optional<OwnFolder> folder = ownFolderIn("/tmp", why)) return *folder;
        whyNot += "; " + why;
    }
    TOVRA_RAISE("The resource " + name + " cannot be copied out: " + whyNot + ".");
}

} // namespace

void removeResourceCopiesAtOnce() noexcept { removeOwnFoldersAtOnce(); }

// A resource outside the compiled-in set is returned as a path straight away, without being read.
// For the others the copy keeps just the last part of the name, so "help/a.html" is written as
// "a.html".
std::filesystem::path resourceOnDisk(const std::string& name) {
    const std::filesystem::path source = resourceDir() / name;
    if (!isCompiledIn(source)) return source;
    const std::string file = std::filesystem::path(name).filename().string();
    // The folder's descriptor is kept with the path so that a later call can test whether the path
    // still leads to the same folder.
    struct Written {
        std::filesystem::path path;
        int folder;
    };
    static std::map<std::string, Written> written;
    // A copy made before is handed on while its folder's name reaches it and
    // the file there is the one written.
    if (auto it = written.find(name); it != written.end()) {
        // Looks at the file twice, through the held descriptor and by its path, without following
        // a link at the last step. Both must be the same regular file and the parent path must
        // still reach the held folder; otherwise the entry is dropped and a new copy is made.
        struct stat held {}, named {};
        if (::fstatat(it->second.folder, file.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(held.st_mode) &&
            ::lstat(it->second.path.c_str(), &named) == 0 && sameFile(named, held) &&
            nameReaches(it->second.path.parent_path(), it->second.folder))
            return it->second.path;
        written.erase(it);
    }
    // Read before a folder is asked for, so an unreadable resource fails without making one.
    const std::optional<std::string> bytes = readFile(source);
    if (!bytes) TOVRA_RAISE("The resource " + name + " cannot be read.");
    const OwnFolder folder = copyFolder(name);
    const std::filesystem::path target = folder.path / file;
    // Written whole or not at all, through the folder's descriptor, and a
    // failure names the system's reason.
    replaceWithTextIn(folder.fd, file, target, *bytes);
    // Remembered after the write has succeeded; if that raises, no entry is left and the next call
    // starts afresh.
    written[name] = {target, folder.fd};
    return target;
}

void setLayoutDirectory(const std::filesystem::path& dir) { layoutDir() = dir; }
std::filesystem::path layoutDirectory() { return layoutDir(); }
void setResourceDirectory(const std::filesystem::path& dir) { resourceDir() = dir; }
std::filesystem::path resourceDirectory() { return resourceDir(); }

// Checks the document's frame before creating anything, so a malformed header fails with no figure
// to take down.
Handle loadLayoutText(const std::string& text, const std::string& window, Visibility visibility) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        bad(window, std::string("not valid JSON (") + e.what() + ").");
    }
    if (!doc.is_object() || !doc.contains("figure")) bad(window, "the file has no \"figure\".");
    // The type is tested before the number is read, so "1" and 1.0 are refused along with a
    // missing format.
    if (!doc.contains("format") || !doc["format"].is_number_integer() || doc["format"].get<int>() != 1)
        bad(window, "the file is not of layout format 1.");
    Builder b;
    b.window = window;
    // Callbacks go to the window's own module unless the file names another. The figure is still
    // registered under the window name, so layoutOf does not change with it.
    b.module = window;
    if (doc.contains("module")) {
        if (!doc["module"].is_string()) bad(window, "\"module\" must be a text.");
        b.module = doc["module"].get<std::string>();
    }
    try {
        const Handle fig = b.build(doc["figure"], g::kRoot, "figure");
        // Inside the try block, so that a failure while showing the window also discards the
        // figure.
        applyVisibility(fig, visibility);
        return fig;
    } catch (...) {
        // The list is empty when the figure itself could not be created, and then there is nothing
        // to discard.
        if (!b.made.empty()) discard(b.made.front());
        throw;
    }
}

Handle openfig(const std::string& window, OpenPolicy policy, Visibility visibility) {
    if (policy == OpenPolicy::Reuse) {
        if (const Handle open = openWindow(window)) {
            // With AsLaid an open figure keeps its present visibility and does not go back to the
            // one in its layout.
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

// A dead handle, an object that is not a figure and a figure built without a layout all give an
// empty text.
std::string layoutOf(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure") return {};
    const Value v = g::getappdata(figure, kLayoutKey);
    return v.isChar() ? v.str() : std::string();
}

// If several figures were built from the same layout, the first in the order of g::figures() is
// returned.
Handle openWindow(const std::string& window) {
    for (Handle f : g::figures())
        if (layoutOf(f) == window) return f;
    return 0;
}

} // namespace platform::gui
