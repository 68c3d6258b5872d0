// The dialog and wait interface: everything of a window system that blocks,
// waits or asks the user outside the figures themselves. Two implementations:
// the Qt one (platform/qt) and the scripted one for tests (scripted.hpp).
// With none installed, waits that nobody can end raise, pauses return at
// once and file dialogs are cancelled.
#pragma once

#include "platform/graphics/graphics.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui {

using graphics::Handle;

struct FileFilter {
    std::string pattern;     // "*.mat"
    std::string description; // "TOVRA FILES"
};

struct FileRequest {
    bool save = false; // uiputfile
    std::vector<FileFilter> filters;
    std::string title;
    // A save dialog that gives a name typed without extension this one.
    std::string defaultSuffix;
    // The window that asked: the dialog is modal to it and centred on it
    // (0: none open, or none known).
    Handle parent = 0;
};

// A dialog the platform shows for the program: an error dialog, a message
// box or a progress dialog. Each is also a hidden figure in the model (its
// handle is what the program holds), marked so that no figure window is made
// for it.
struct DialogInfo {
    enum class Kind { Error, Message, Progress };
    Kind kind = Kind::Message;
    std::string message;
    std::string title;
    std::string icon;   // msgbox: "warn", "error", "help", "none"
    bool modal = false; // application-modal (msgbox, progress)
    double fraction = 0; // progress
    // The window that raised it (see FileRequest::parent).
    Handle parent = 0;
};

class Frontend {
public:
    virtual ~Frontend() = default;
    // A modal wait on a figure (uiwait): returns once done() holds, running
    // the figure's callbacks meanwhile. Waits nest.
    virtual void wait(Handle figure, const std::function<bool()>& done) = 0;
    // `pause`: lets the windows repaint and handle events for that long.
    virtual void pause(double seconds) = 0;
    // The open or save file dialog; nullopt when cancelled.
    virtual std::optional<std::filesystem::path> chooseFile(const FileRequest& request) = 0;
    // A platform dialog was opened; it stays until dialogClosed.
    virtual void dialogOpened(Handle dialog, const DialogInfo& info) = 0;
    // A progress dialog's bar moved.
    virtual void progressMoved(Handle dialog, double fraction) = 0;
    // The dialog's figure is being deleted (by code, or after the user
    // dismissed it).
    virtual void dialogClosed(Handle dialog) = 0;
};

// Installs a front end (nullptr restores the headless one); returns the
// previous one, or nullptr when that was the headless one.
Frontend* setFrontend(Frontend* frontend);
Frontend& frontend();

// The kind of platform dialog a figure is, or nullopt for an ordinary figure.
std::optional<DialogInfo::Kind> dialogKind(Handle figure);

// The window a dialog opened now belongs to: the figure of the innermost
// running callback whose object still exists, else the current figure;
// never a platform dialog; 0 when there is none.
Handle raisingWindow();

} // namespace platform::gui
