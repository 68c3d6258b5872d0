/*
 * Runs modal waits, platform dialogs, file choices and the handling of errors that escape
 * callbacks. Each message or progress dialog is a hidden figure marked in its application data;
 * openDialog creates and marks it, then hands it to the front end, and an observer reports its
 * deletion. dialogKind reads that mark, which keeps dialogs from being taken for program windows
 * and lets the progress functions find theirs among the open figures. uiwait and uiresume
 * communicate only through the figure's waitstatus property. The error handler ties these
 * together: it deletes progress dialogs, runs the registered restorers and opens an error dialog.
 */
#include "platform/gui/dialogs.hpp"

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/gui/window.hpp"
#include "platform/program.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>

namespace platform::gui {

namespace g = graphics;

namespace {

const std::string kDialogKey = "PlatformDialog";

// Tells the front end when a platform dialog's figure goes, however it goes.
class DialogWatcher final : public g::Observer {
public:
    void deleting(Handle h) override {
        // Objects without the dialog mark are ignored. The front end is looked up at this moment,
        // so the one installed now gets the message.
        if (dialogKind(h)) frontend().dialogClosed(h);
    }
};

void watchDialogs() {
    // The observer is registered by address, so it is static, and the flag keeps it to one
    // registration; a second would report each closing twice.
    static DialogWatcher watcher;
    static bool added = false;
    if (!added) {
        g::addObserver(&watcher);
        added = true;
    }
}

Handle openDialog(DialogInfo info) {
    watchDialogs();
    // Filled in before the front end sees the info. The parameter is a copy, so the caller's info
    // stays as it was.
    if (!info.parent) info.parent = raisingWindow();
    // Hidden from searches and never current; the front end shows it.
    const Handle h = g::create("figure", g::kRoot,
                               {Value("Name"), Value(info.title), Value("Visible"), Value("off"),
                                Value("HandleVisibility"), Value("off"), Value("WindowStyle"),
                                Value(info.modal ? "modal" : "normal")});
    // Stores the kind as its enum number, for example 2 for Progress, which dialogKind casts back.
    // The mark is set before dialogOpened, so code run from there already sees a dialog.
    g::setappdata(h, kDialogKey, Value(static_cast<double>(static_cast<int>(info.kind))));
    frontend().dialogOpened(h, info);
    return h;
}

double clampFraction(double f) {
    // std::clamp would hand NaN back, because its comparisons with NaN are false. Other values are
    // cut to the range: 1.2 gives 1 and -0.5 gives 0.
    if (std::isnan(f)) return 0.0;
    return std::clamp(f, 0.0, 1.0);
}

std::map<int, ErrorRestorer>& restorers() {
    // Ordered by id, so restorers run in the order they were registered.
    static std::map<int, ErrorRestorer> r;
    return r;
}

} // namespace

std::optional<DialogInfo::Kind> dialogKind(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure" || !g::isappdata(figure, kDialogKey)) return std::nullopt;
    return static_cast<DialogInfo::Kind>(static_cast<int>(g::getappdata(figure, kDialogKey).scalar()));
}

Handle raisingWindow() {
    auto usable = [](Handle f) { return g::isHandle(f) && g::type(f) == "figure" && !dialogKind(f); };
    const auto& frames = g::callbackStack();
    // Walks from the innermost frame outwards. A frame whose object was deleted, or whose figure
    // is a platform dialog, is passed over in favour of the next one out.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (!g::isHandle(*it)) continue;
        if (const auto f = g::figureOf(*it); f && usable(*f)) return *f;
    }
    if (const auto f = g::currentFigure(); f && usable(*f)) return *f;
    return 0;
}

// --- modal waits -------------------------------------------------------------------

void uiwait(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure") return;
    // A window that waits inside its own opening step is still hidden: the
    // user must see what is waited for.
    if (g::isappdata(figure, kOpeningKey) && !dialogKind(figure)) g::set(figure, "Visible", Value("on"));
    // Must be set before the wait starts: the condition below ends the wait as soon as the status
    // is anything but "waiting".
    g::set(figure, "waitstatus", Value("waiting"));
    frontend().wait(figure, [figure] {
        // The handle is tested first, so the property is not read from a figure deleted during the
        // wait.
        return !g::isHandle(figure) || g::get(figure, "waitstatus").str() != "waiting";
    });
}

void uiresume(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure") return;
    if (g::get(figure, "waitstatus").str() == "waiting") g::set(figure, "waitstatus", Value("inactive"));
}

void pause(double seconds) {
    // The negated comparison also catches NaN, so -1 and NaN both become 0. The front end is still
    // called for a zero pause.
    if (!(seconds > 0)) seconds = 0;
    frontend().pause(seconds);
}

// --- message dialogs -----------------------------------------------------------------

Handle errordlg(const std::string& message, const std::string& title, Handle parent) {
    DialogInfo info;
    info.kind = DialogInfo::Kind::Error;
    info.message = message;
    info.title = title;
    info.icon = "error";
    info.parent = parent;
    return openDialog(info);
}

Handle msgbox(const std::string& message, const std::string& title, const std::string& icon) {
    DialogInfo info;
    info.kind = DialogInfo::Kind::Message;
    info.message = message;
    info.title = title;
    info.icon = icon;
    // The parent stays 0, so openDialog fills it in from raisingWindow.
    info.modal = true;
    return openDialog(info);
}

// --- progress ------------------------------------------------------------------------

Handle waitbar(double fraction, const std::string& message) {
    DialogInfo info;
    info.kind = DialogInfo::Kind::Progress;
    info.message = message;
    // Titled with its task: the task's text is all that names it.
    info.title = message;
    info.modal = true;
    info.fraction = clampFraction(fraction);
    const Handle h = openDialog(info);
    g::set(h, "Tag", Value("TMWWaitbar"));
    // Holds the clamped fraction, and the overload taking a handle keeps it up to date. It is set
    // after dialogOpened, so the front end takes the starting value from the info.
    g::set(h, "UserData", Value(info.fraction));
    return h;
}

void waitbar(double fraction, Handle dialog) {
    // An empty kind also differs from Progress, so a deleted handle or an ordinary figure returns
    // here.
    if (dialogKind(dialog) != DialogInfo::Kind::Progress) return;
    const double f = clampFraction(fraction);
    g::set(dialog, "UserData", Value(f));
    frontend().progressMoved(dialog, f);
}

void waitbar(double fraction) {
    const auto open = openWaitbars();
    if (!open.empty()) waitbar(fraction, open.back());
}

std::vector<Handle> openWaitbars() {
    std::vector<Handle> out;
    // The result keeps the order of g::figures(), and waitbar(fraction) takes its last element as
    // the latest.
    for (Handle f : g::figures())
        if (dialogKind(f) == DialogInfo::Kind::Progress) out.push_back(f);
    return out;
}

void WaitbarProgress::open(const std::string& message, double fraction) {
    // The list works as a stack, with the innermost progress step at the back.
    opened_.push_back(waitbar(fraction, message));
}

void WaitbarProgress::update(double fraction) {
    while (!opened_.empty() && !g::isHandle(opened_.back())) opened_.pop_back();
    // Dialogs deleted by other code, such as the error handler, were dropped from the back above,
    // so the newest surviving one moves.
    if (!opened_.empty()) waitbar(fraction, opened_.back());
}

void WaitbarProgress::close() {
    while (!opened_.empty() && !g::isHandle(opened_.back())) opened_.pop_back();
    if (opened_.empty()) return;
    const Handle h = opened_.back();
    // Taken off the list before closing, so anything the close runs no longer finds it there.
    opened_.pop_back();
    g::close(h);
}

// --- file dialogs --------------------------------------------------------------------------

std::vector<FileFilter> fileFilters(const Value& filter) {
    std::vector<FileFilter> out;
    if (filter.isChar()) {
        // A plain text serves as both pattern and description.
        out.push_back({filter.str(), filter.str()});
        return out;
    }
    if (!filter.isCell() || filter.ndims() != 2) TOVRA_RAISE("A file filter must be a text or a cell of texts.");
    const std::size_t rows = filter.cols() == 1 && filter.rows() == 1 ? 1 : filter.rows();
    for (std::size_t r = 1; r <= rows; ++r) {
        const Value& pattern = filter.cell(r, 1);
        // A one-column cell has no descriptions, so the pattern is shown instead. In a 1 x 2 cell
        // the second text is a description, not a second pattern.
        const Value description = filter.cols() >= 2 ? filter.cell(r, 2) : pattern;
        if (!pattern.isChar() || !description.isChar()) TOVRA_RAISE("A file filter must be a text or a cell of texts.");
        out.push_back({pattern.str(), description.str()});
    }
    return out;
}

std::string defaultSuffix(const std::vector<FileFilter>& filters) {
    for (const FileFilter& f : filters) {
        const std::string& p = f.pattern;
        // Needs "*." followed by plain text: "*.mat" gives "mat", while "*.*" and "*.fig;*.mat"
        // are skipped and the next filter is tried.
        if (p.size() > 2 && p.compare(0, 2, "*.") == 0 && p.find_first_of("*?;", 2) == std::string::npos)
            return p.substr(2);
    }
    return {};
}

namespace {
std::optional<FileChoice> choose(bool save, const std::vector<FileFilter>& filters, const std::string& title,
                                 bool addSuffix) {
    // The suffix stays empty for opening, or when none was asked for, and then the name is left as
    // chosen. With "mat", "part" becomes "part.mat", but "run.v2" already has an extension and is
    // kept.
    FileRequest req{save, filters, title, save && addSuffix ? defaultSuffix(filters) : std::string(),
                    raisingWindow()};
    auto p = frontend().chooseFile(req);
    // A path that ends in a separator has no file name and counts as a cancel.
    if (!p || p->filename().empty()) return std::nullopt;
    // A name typed without extension gets the filter's, so that the file
    // shows in the dialog that opens it again.
    if (!req.defaultSuffix.empty() && !p->has_extension()) *p += "." + req.defaultSuffix;
    std::string folder = p->parent_path().string();
    // parent_path drops the trailing separator, so "/data/part.mat" gives "/data" and needs one
    // added, while the root already ends in one. The cast is for Windows, where the separator is a
    // wide character.
    if (folder.empty() || folder.back() != static_cast<char>(std::filesystem::path::preferred_separator))
        folder += static_cast<char>(std::filesystem::path::preferred_separator);
    return FileChoice{p->filename().string(), folder};
}
} // namespace

std::optional<FileChoice> uigetfile(const std::vector<FileFilter>& filters, const std::string& title) {
    return choose(false, filters, title, false);
}

std::optional<FileChoice> uiputfile(const std::vector<FileFilter>& filters, const std::string& title,
                                    bool addSuffix) {
    return choose(true, filters, title, addSuffix);
}

std::vector<Value> fileResults(const std::optional<FileChoice>& c) {
    if (!c) return {Value(0.0), Value(0.0)};
    return {Value(c->name), Value(c->folder)};
}

// --- errors that escape callbacks ----------------------------------------------------------

void installCallbackErrorHandler() {
    g::setCallbackErrorHandler([](const std::exception& e, Handle h, const std::string&) {
        printExceptionReport(std::cerr, e);
        // openWaitbars returns its own list, so deleting figures does not disturb the loop.
        for (Handle w : openWaitbars()) g::deleteObject(w);
        // Iterates over a copy, so a restorer may add or remove entries while it runs.
        const auto copy = restorers();
        for (const auto& [id, restore] : copy) {
            try {
                // An exception caught here is printed and the remaining restorers still run, as
                // does the error dialog after them.
                restore(h);
            } catch (const std::exception& inner) {
                printExceptionReport(std::cerr, inner);
            }
        }
        // The failed callback's frame is gone: its object names the window.
        const auto fig = g::isHandle(h) ? g::figureOf(h) : std::nullopt;
        // With 0, for a deleted object or a platform dialog, openDialog falls back to
        // raisingWindow.
        errordlg(e.what(), "Error", fig && !dialogKind(*fig) ? *fig : 0);
    });
}

int addErrorRestorer(ErrorRestorer restorer) {
    static int next = 1;
    restorers()[next] = std::move(restorer);
    // Ids count up from 1 and are not reused, so removing an old id cannot drop a newer restorer.
    return next++;
}

void removeErrorRestorer(int id) { restorers().erase(id); }

} // namespace platform::gui
