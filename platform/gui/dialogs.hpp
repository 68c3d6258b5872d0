// Modal waits, pauses, the platform's dialogs and the progress dialog, all
// through the installed front end (frontend.hpp).
#pragma once

#include "platform/gui/frontend.hpp"
#include "platform/progress.hpp"
#include "platform/value.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui {

// --- modal waits -------------------------------------------------------------

// `uiwait(fig)`: sets the figure's waitstatus to "waiting" and waits until
// uiresume(fig) or the figure's deletion; the figure's callbacks (and any
// other window's) keep running. Waits nest: an inner wait returns first.
// A handle that is no figure (or already gone) returns at once.
void uiwait(Handle figure);
// `uiresume(fig)`: ends the wait on the figure (waitstatus "inactive").
// Does nothing when no wait is on it.
void uiresume(Handle figure);

// `pause(seconds)`: the windows repaint and handle events meanwhile.
void pause(double seconds);

// --- message dialogs -----------------------------------------------------------

// `errordlg(message, title)`: opens a new non-modal error dialog on every
// call and returns at once with its handle (a figure that uiwait accepts).
// `parent` names the window known to have raised it (0: raisingWindow()).
Handle errordlg(const std::string& message, const std::string& title, Handle parent = 0);
// `msgbox(message, title, icon)`: the same as an application-modal message
// box; icon "warn", "error", "help" or "none".
Handle msgbox(const std::string& message, const std::string& title, const std::string& icon = "none");

// --- progress dialog -------------------------------------------------------------

// `h = waitbar(fraction, message)`: opens a new progress dialog (never the
// current figure, no cancel button, no close box).
Handle waitbar(double fraction, const std::string& message);
// `waitbar(fraction)`: moves the latest open progress dialog; nothing when none is open.
void waitbar(double fraction);
// `waitbar(fraction, h)`: moves that dialog; nothing when it is gone.
void waitbar(double fraction, Handle dialog);
// The open progress dialogs, oldest first.
std::vector<Handle> openWaitbars();

// The reporter numeric code reaches through platform::progress(): every open
// becomes a new waitbar, updates move the latest, close closes the latest.
class WaitbarProgress final : public ProgressReporter {
public:
    void open(const std::string& message, double fraction) override;
    void update(double fraction) override;
    void close() override;

private:
    std::vector<Handle> opened_;
};

// --- file dialogs ------------------------------------------------------------------

struct FileChoice {
    std::string name;   // file name without folder
    std::string folder; // ends in a separator
    std::filesystem::path path() const { return std::filesystem::path(folder) / name; }
};

// The filter cell of the callers, one row per choice: {"*.mat","TOVRA FILES";
// "*.*","ALL FILES"}, or a single pattern text.
std::vector<FileFilter> fileFilters(const Value& filter);
// The extension a saved file gets when its name has none: that of the first
// filter naming one ("mat" for "*.mat"); empty when no filter does.
std::string defaultSuffix(const std::vector<FileFilter>& filters);
// `uigetfile(filter, title)` / `uiputfile(filter, title)`: nullopt on cancel.
// With `addSuffix`, uiputfile gives a name typed without extension the
// default suffix (the dialog's own default suffix where it has one).
std::optional<FileChoice> uigetfile(const std::vector<FileFilter>& filters, const std::string& title);
std::optional<FileChoice> uiputfile(const std::vector<FileFilter>& filters, const std::string& title,
                                    bool addSuffix = false);
// The run-time's two results: (name, folder), or (0, 0) on cancel.
std::vector<Value> fileResults(const std::optional<FileChoice>& choice);

// --- errors that escape callbacks -----------------------------------------------------

// What the window dispatcher does with an error that escapes a callback the
// user started: print the exception report to standard error, close the
// open progress dialogs, run the restorers (each window module registers the
// ones that put its look back: a relabelled button, disabled controls), and
// show the message in an error dialog titled "Error". The program goes on.
void installCallbackErrorHandler();
// A restorer gets the object whose callback failed.
using ErrorRestorer = std::function<void(Handle object)>;
// Returns an id for removeErrorRestorer.
int addErrorRestorer(ErrorRestorer restorer);
void removeErrorRestorer(int id);

} // namespace platform::gui
