// The front end's own state, shared by its files: the figure mirroring
// (frontend.cpp) and the dialogs and file requests (dialogs.cpp). Not part
// of the front end's interface.
#pragma once

#include "platform/error.hpp"
#include "platform/graphics/callback.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/program.hpp"
#include "platform/progress.hpp"
#include "platform/qt/frontend.hpp"

#include <QEventLoop>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <map>
#include <vector>
#include <memory>

namespace platform::qt {

namespace detail {

class FigureView;

// Qt must never see an exception leave an event handler; the callbacks
// themselves are already guarded, this catches the model's own refusals
// (and a computation abandoned outside a callback, which is no error).
template <typename F>
void guarded(F&& f) {
    try {
        f();
    } catch (const ComputationAbandoned&) {
    } catch (const std::exception& e) {
        printExceptionReport(std::cerr, e);
    }
}

// The frame the window system draws round a window: known once a window has
// been shown and framed, and the same for the windows of one program, so a
// window not framed yet is placed with the frame of one that is.
QMargins frameMargins(const QWidget* w);

// Where a window whose client area (menu bar included) would stand at
// `client` goes instead so that its frame lies within the available area of
// its screen: moved, never resized; a window larger than the area keeps its
// top-left corner (title bar, menus) inside.
QRect keptOnScreen(const QRect& client, const QMargins& frame);

// Centres a dialog on its window (or, standing alone, keeps it where Qt put
// it) at the size it has now, then keeps it on the screen. Called when the
// dialog is shown, since a box fixes its size (the wrapping of a long
// message) only then.
void placeDialog(QWidget* dialog, const QWidget* owner);

// Whether the user's input reaches the program through a window system's
// queue (X11), rather than handed to the widgets at once (offscreen).
bool windowSystemQueuesInput();
// Processes every event the window system has queued for the program up to
// now, its input included.
void drainWindowSystem();

// Makes a shown window transient for `over`, or with none for all the
// windows of the program (a group transient: WM_TRANSIENT_FOR the root), so
// that a window manager keeps it above that window, or above every one of
// them, whatever Qt's parent of the window is.
void transientFor(QWidget* window, const QWidget* over);

} // namespace detail

struct QtFrontend::Impl {
    QtFrontend* self = nullptr;
    std::map<Handle, std::unique_ptr<detail::FigureView>> views;
    std::map<Handle, QPointer<QWidget>> dialogs;
    gui::WaitbarProgress progress;
    ProgressReporter* previousProgress = nullptr;
    gui::Frontend* previousFrontend = nullptr;
    QEventLoop* mainLoop = nullptr;
    bool ending = false; // endProgram: nothing waits or asks any more
    // endProgram during a computation: the figures go once it has been
    // abandoned and the callback that started it has returned.
    bool endAfterComputation = false;
    QObject context;
    int syncing = 0; // model -> widgets in progress: widget notices are ours
    // A computation runs inside a callback while a progress dialog is open;
    // the user's input is refused from its first dialog until the callback
    // that started it (at depth `blockedFrom` of the callback stack, 0 for
    // none) has returned and the input queued meanwhile is drained.
    int progressOpen = 0;
    std::unique_ptr<QObject> inputBlocker;
    std::size_t blockedFrom = 0;
    // Numbers the computations: a box raised during one takes input in it.
    int computation = 0;
    bool releasing = false;
    graphics::CallbackReturnObserver previousReturnObserver;
    // Close boxes pressed during a computation, run once it is over.
    std::vector<Handle> pendingCloses;
    QTimer* closer = nullptr;

    bool computing() const { return inputBlocker != nullptr; }
    void progressShown();
    void progressGone();
    // Whether the input must stay refused: a progress dialog is open, or the
    // callback that started the computation has not returned.
    bool inputStaysRefused() const;
    void computationMayBeOver();
    void releaseInput();
    // Marks a box (message, file request) the running computation raised:
    // it takes the user's input while the others refuse it.
    void raisedByComputation(QWidget* box) const;
    // A shown box the running computation raised over its latest progress
    // dialog, which a window manager keeps above every window.
    void overProgress(QWidget* box) const;
    void raiseProgress();
    void closeLater(Handle fig);
    // The rest of endProgram: every figure deleted, the event loop left.
    void endNow();

    detail::FigureView* view(Handle fig) const {
        auto it = views.find(fig);
        return it == views.end() ? nullptr : it->second.get();
    }
    detail::FigureView* viewOf(Handle h) const {
        auto f = graphics::isHandle(h) ? graphics::figureOf(h) : std::nullopt;
        return f ? view(*f) : nullptr;
    }
    void ensureView(Handle fig);
    void dropView(Handle fig);
    // The figure's Qt window, nullptr when it has no view.
    QWidget* window(Handle fig) const;
    // The Qt window a dialog for `fig` belongs to: the figure's window while
    // it is shown, else nullptr.
    QWidget* owner(Handle fig) const {
        QWidget* w = graphics::isHandle(fig) ? window(fig) : nullptr;
        return w && w->isVisible() ? w : nullptr;
    }
    void checkQuit() {
        QTimer::singleShot(0, &context, [this] {
            if (mainLoop && graphics::figures().empty()) mainLoop->quit();
        });
    }
};

} // namespace platform::qt
