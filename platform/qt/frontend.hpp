// The Qt front end: a Qt window for each figure, a widget for each control,
// menus with check marks, the platform's dialogs, modal waits and the event
// loop of the program. The model stays the truth: widgets follow it (with
// their signals blocked, so a set() from code never runs a callback), and what
// the user does goes back through platform/graphics/events.hpp.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/gui/frontend.hpp"

#include <QImage>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace platform::qt {

using graphics::Handle;

class QtFrontend final : public gui::Frontend, public graphics::Observer {
public:
    // Needs a QApplication. Installs itself as the front end and as a model
    // observer, installs the progress reporter (platform::progress()) and the
    // callback error handler, and writes the screen size, its resolution and
    // the palette's window colour (defaultUicontrolBackgroundColor) into the
    // root. Figures already open and visible get their windows. Sets the C
    // library's LC_NUMERIC back to "C", which the QApplication's constructor
    // took from the user's locale; so it is made right after the QApplication.
    QtFrontend();
    ~QtFrontend() override;
    QtFrontend(const QtFrontend&) = delete;
    QtFrontend& operator=(const QtFrontend&) = delete;

    // The program's event loop: returns when no figure is left (at once when
    // there is none, or once the program is ending).
    void runUntilNoFigures();
    // Ends the program as its Exit does, asking nothing: every Qt dialog
    // dismissed, every figure deleted (which ends the waits on them), the
    // event loop left once the running callbacks return; waits, pauses and
    // file requests after that return at once, as if cancelled. A running
    // computation is abandoned at its next progress move, with no error
    // (platform::abandonComputations), and the figures go once the
    // callback that started it has returned.
    void endProgram();

    // The window of a figure (nullptr while it has none: hidden so far, or a
    // platform dialog), the widget of a control or axes, the Qt dialog of a
    // platform dialog.
    QWidget* window(Handle figure) const;
    QWidget* widget(Handle object) const;
    QWidget* dialog(Handle dialog) const;
    // The figure's window as an image (its client area with the menu bar).
    QImage grab(Handle figure);

    // How an axes is drawn: the renderer installs itself here. Without one,
    // an axes shows its background colour and a frame while it is visible.
    // `area` is the whole figure (the axes draw at their Position in it, with
    // their labels around).
    using AxesPainter = std::function<void(QPainter& painter, Handle axes, const QRect& area)>;
    static void setAxesPainter(AxesPainter painter);
    // Asks for the axes to be drawn again (the renderer's objects changed).
    void repaint(Handle axes);

    // --- gui::Frontend ----------------------------------------------------
    void wait(Handle figure, const std::function<bool()>& done) override;
    void pause(double seconds) override;
    std::optional<std::filesystem::path> chooseFile(const gui::FileRequest& request) override;
    void dialogOpened(Handle dialog, const gui::DialogInfo& info) override;
    void progressMoved(Handle dialog, double fraction) override;
    void dialogClosed(Handle dialog) override;

    // --- graphics::Observer -----------------------------------------------
    void created(Handle h) override;
    void changed(Handle h, const std::string& property) override;
    void deleting(Handle h) override;
    void raised(Handle h) override;

    struct Impl;

private:
    void forgetWithWidget(Handle dialog, QWidget* widget);
    std::unique_ptr<Impl> d_;
};

// The standard figure menu's File > Save As: asks for a PNG, SVG or PDF
// file (a name typed without extension gets the chosen type's) and writes
// the figure at its size; a failure of any kind is shown in an error box.
void saveFigureAs(Handle figure);

// The platform's name of a Qt key ("escape", "return", "a", "uparrow", ...).
std::string keyName(int qtKey, const QString& text);

} // namespace platform::qt
