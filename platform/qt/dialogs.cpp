// The front end's waits, message and progress dialogs and file requests.
#include "platform/qt/frontend_impl.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/render/paint/painter.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStyle>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <utility>

namespace platform::qt {

namespace g = graphics;
using detail::guarded;

namespace {

// Shown at its final size, then centred on its window and kept on screen.
template <typename Base>
class Placed : public Base {
public:
    using Base::Base;
    QPointer<QWidget> owner;

protected:
    void showEvent(QShowEvent* e) override {
        Base::showEvent(e);
        detail::placeDialog(this, owner);
    }
};

// A progress dialog the user cannot close or cancel, wide enough for its
// title: a window manager draws the title in a bar that also holds the
// window's icon and buttons, and cuts a title that does not fit
// ("Calculatin...near fields").
class ProgressView final : public Placed<QProgressDialog> {
public:
    ProgressView(const QString& label, QWidget* parent, std::function<void()> gone)
        : Placed(label, QString(), 0, 1000, parent), gone_(std::move(gone)) {}
    ~ProgressView() override { finish(); }
    ProgressView(const ProgressView&) = delete;
    ProgressView& operator=(const ProgressView&) = delete;
    bool closing = false;

    // The computation is over for this dialog (closed, or destroyed with
    // its window).
    void finish() {
        closing = true;
        if (auto g = std::exchange(gone_, nullptr)) g();
    }

    // The window manager's font and decorations are its own: the title is
    // measured in the wider of the program's and the platform's title font,
    // bold, with a quarter more for a manager that draws it a size or two
    // larger, and six title-bar heights for the icon, three buttons (shown
    // by some managers whatever the dialog asks for) and their spacing.
    // Openbox's default theme cut "Calculating near fields" at the width of
    // the title and four bar heights, and showed it whole from 4.4.
    void fitTitle() {
        int text = 0;
        for (QFont f : {font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
            f.setBold(true);
            text = std::max(text, QFontMetrics(f).horizontalAdvance(windowTitle()));
        }
        const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
        setMinimumWidth(text * 5 / 4 + 6 * bar);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        if (closing) QProgressDialog::closeEvent(e);
        else e->ignore();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return;
        QProgressDialog::keyPressEvent(e);
    }

private:
    std::function<void()> gone_;
};

constexpr const char* kRaisedIn = "tovraRaisedInComputation";

// Whether the user's input to `o` goes through while computation number
// `computation` runs: to its progress dialogs and to the boxes it raised
// (a message it waits on), never to a window of the program, nor to a box
// left open from before, whose OK would run its window's code inside the
// computation.
bool takesInput(const QObject* o, int computation) {
    if (const auto* window = qobject_cast<const QWindow*>(o)) {
        o = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) o = w;
    }
    for (; o; o = o->parent())
        if (dynamic_cast<const ProgressView*>(o) || o->property(kRaisedIn).toInt() == computation) return true;
    return false;
}

// While a computation runs, no window but its progress dialogs and the
// boxes it raised takes the user's input, whatever box is open, so no
// second OK starts and no other callback runs inside it. Qt's own modality
// would also swallow the window system's close of every other window, so
// the close box of the main window pressed during a computation would be
// lost; the close boxes are held back instead (FigureWindow::closeEvent).
//
// It also keeps the progress dialogs in sight where no window manager
// stacks them above the program's windows: another window of the program
// brought to the front (a click on its title bar) would cover them,
// showing controls that take nothing and no progress. Such a window, once
// active, has the progress dialogs raised over it again.
class InputBlocker final : public QObject {
public:
    InputBlocker(int computation, std::function<void()> raiseProgress)
        : computation_(computation), raiseProgress_(std::move(raiseProgress)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Asked for input only: every event of the program passes here.
        auto refused = [this, watched] { return !takesInput(watched, computation_); };
        switch (e->type()) {
        case QEvent::WindowActivate: {
            const auto* w = qobject_cast<const QWidget*>(watched);
            if (w && w->isWindow() && refused() && !raising_) {
                // After the activation has run its course (the window
                // manager raised the window first).
                raising_ = true;
                QTimer::singleShot(0, this, [this] {
                    raising_ = false;
                    raiseProgress_();
                });
            }
            return false;
        }
        case QEvent::ShortcutOverride:
            // Taken by the widget, so no menu shortcut fires; the key
            // itself is then refused below.
            if (!refused()) return false;
            e->accept();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        // A figure hears the pointer's moves (its motion handler would run
        // inside the computation).
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: return refused();
        default: return false;
        }
    }

private:
    int computation_;
    std::function<void()> raiseProgress_;
    bool raising_ = false;
};

// Processes what is pending while a computation runs: repaints, and the
// user's input too, which the input blocker drops and the figures' close
// boxes hold back. Input left in the window system's queue (events
// processed with user input excluded) would be delivered as the
// computation ends: a click on another window would run its callback then,
// a second click on OK start a second computation, and a close request run
// before the computation's callback has shown its result.
void takeInput() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

// A new dialog painted before the computation holds the thread: the window
// system shows a window some time after it is asked to, and a dialog not
// yet shown on the screen when the computation starts stays blank until
// its first move, which a long first step of a computation puts far off.
// A window system that never shows it costs half a second.
void showPainted(QWidget* dialog) {
    QElapsedTimer waited;
    waited.start();
    takeInput();
    while (dialog->windowHandle() && !dialog->windowHandle()->isExposed() && waited.elapsed() < 500) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        takeInput();
    }
    takeInput();
}

} // namespace

namespace detail {

void placeDialog(QWidget* dialog, const QWidget* owner) {
    const QMargins frame = frameMargins(dialog);
    QRect client = dialog->geometry();
    // A window on its way out (its dialogs made standalone) is no reference.
    if (owner && owner->isVisible()) client.moveCenter(owner->frameGeometry().center() + QPoint((frame.left() - frame.right()) / 2,
                                                                          (frame.top() - frame.bottom()) / 2));
    dialog->move(keptOnScreen(client, frame).topLeft());
}

} // namespace detail

void QtFrontend::Impl::progressShown() {
    ++progressOpen;
    const std::size_t depth = g::callbackStack().size();
    if (inputBlocker) {
        // A computation inside the callback that started the blocking goes
        // on with it; one started after that callback returned (before the
        // input was released) holds it to its own callback.
        if (blockedFrom != 0 && depth < blockedFrom) blockedFrom = depth;
        return;
    }
    blockedFrom = depth;
    inputBlocker = std::make_unique<InputBlocker>(++computation, [this] { raiseProgress(); });
    QCoreApplication::instance()->installEventFilter(inputBlocker.get());
}

void QtFrontend::Impl::raisedByComputation(QWidget* box) const {
    if (computing()) box->setProperty(kRaisedIn, computation);
}

void QtFrontend::Impl::overProgress(QWidget* box) const {
    if (!computing()) return;
    const auto bars = gui::openWaitbars();
    for (auto h = bars.rbegin(); h != bars.rend(); ++h) {
        auto it = dialogs.find(*h);
        if (it == dialogs.end() || !it->second || !it->second->isVisible()) continue;
        detail::transientFor(box, it->second);
        return;
    }
}

// Each open progress dialog over the window it belongs to, that window
// first, so a window manager that stacks a transient with its parent keeps
// the pair together.
void QtFrontend::Impl::raiseProgress() {
    for (const auto& [h, w] : dialogs) {
        auto* pd = dynamic_cast<ProgressView*>(w.data());
        if (!pd || !pd->isVisible()) continue;
        if (pd->owner && pd->owner->isVisible()) pd->owner->raise();
        pd->raise();
    }
}

bool QtFrontend::Impl::inputStaysRefused() const {
    return progressOpen > 0 || (blockedFrom != 0 && g::callbackStack().size() >= blockedFrom);
}

void QtFrontend::Impl::progressGone() {
    if (progressOpen == 0 || --progressOpen > 0) return;
    computationMayBeOver();
}

// The input is released once no progress dialog is open and the callback
// that started the computation has returned, from the event loop where the
// window system queues it: a dialog closed and opened anew (a new message)
// keeps it refused, and so does the rest of that callback (the result shown
// with the event loop running).
void QtFrontend::Impl::computationMayBeOver() {
    if (endAfterComputation && !inputStaysRefused()) {
        // From the event loop: the callback's caller (a widget's handler)
        // may still use its window.
        endAfterComputation = false;
        QTimer::singleShot(0, &context, [this] { endNow(); });
    }
    if (!inputBlocker || releasing || inputStaysRefused()) return;
    // With no window system's queue there is nothing left to take.
    if (!detail::windowSystemQueuesInput()) {
        inputBlocker.reset();
        return;
    }
    releasing = true;
    QTimer::singleShot(0, &context, [this] { releaseInput(); });
}

// What the user did during the computation and the window system still
// holds is taken, and dropped, before the filter goes; delivered after it,
// a click would run its callback once the computation is over.
void QtFrontend::Impl::releaseInput() {
    releasing = false;
    if (!inputBlocker || inputStaysRefused()) return;
    detail::drainWindowSystem();
    // A computation may have started in the meantime (a timer's callback).
    if (inputStaysRefused()) return;
    inputBlocker.reset();
}

// Runs the held-back close boxes once no computation runs and no callback
// is on its way (the one that computed may go on after its progress
// dialog), from the program's event loop.
void QtFrontend::Impl::closeLater(Handle fig) {
    if (std::find(pendingCloses.begin(), pendingCloses.end(), fig) == pendingCloses.end()) pendingCloses.push_back(fig);
    if (!closer) {
        closer = new QTimer(&context);
        closer->setInterval(20);
        QObject::connect(closer, &QTimer::timeout, &context, [this] {
            if (computing() || !g::callbackStack().empty()) return;
            closer->stop();
            const std::vector<Handle> figs = std::move(pendingCloses);
            pendingCloses.clear();
            for (Handle f : figs)
                guarded([&] {
                    if (g::isHandle(f) && g::type(f) == "figure") g::events::closeBox(f);
                });
        });
    }
    closer->start();
}

void saveFigureAs(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure") return;
    // The dialog belongs to the figure whose menu asked for it.
    g::makeCurrent(figure);
    std::vector<gui::FileFilter> filters;
    for (const auto& f : render::pictureFilters()) filters.push_back({f.pattern, f.description});
    const auto choice = gui::uiputfile(filters, "Save As", true);
    if (!choice || !g::isHandle(figure)) return;
    // The user asked for this file: however the save fails, they are told
    // in a box, not on a terminal they may not have.
    const std::string failed = "The picture '" + choice->path().string() + "' could not be saved: ";
    try {
        render::saveFigurePicture(figure, choice->path().string());
    } catch (const RuntimeError& e) {
        gui::errordlg(e.what(), "Save As", figure);
    } catch (const std::bad_alloc&) {
        gui::errordlg(failed + "there is not enough memory to draw it at its size.", "Save As", figure);
    } catch (const std::exception& e) {
        gui::errordlg(failed + e.what(), "Save As", figure);
    } catch (...) {
        gui::errordlg(failed + "the reason is unknown.", "Save As", figure);
    }
}

// --- waits and dialogs ------------------------------------------------------------------------------

void QtFrontend::wait(Handle, const std::function<bool()>& done) {
    QEventLoop loop;
    while (!done() && !d_->ending) loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void QtFrontend::pause(double seconds) {
    if (d_->ending) return;
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

std::optional<std::filesystem::path> QtFrontend::chooseFile(const gui::FileRequest& req) {
    if (d_->ending) return std::nullopt;
    QStringList parts;
    for (const auto& f : req.filters)
        parts << QString::fromStdString(f.description) + " (" + QString::fromStdString(f.pattern) + ")";
    const QString filter = parts.join(";;");
    const QString title = QString::fromStdString(req.title);
    QWidget* owner = d_->owner(req.parent);
    Placed<QFileDialog> dialog(owner, title, QString(), filter);
    dialog.owner = owner;
    d_->raisedByComputation(&dialog);
    dialog.setAcceptMode(req.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(req.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The overwrite question then names the file that will be written.
    if (req.save) dialog.setDefaultSuffix(QString::fromStdString(req.defaultSuffix));
    // A name typed without extension gets the type the user chose, not the
    // first one offered; a choice naming no extension keeps the first.
    if (req.save && !req.defaultSuffix.empty()) {
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &req, parts](const QString& f) {
            const auto k = parts.indexOf(f);
            if (k < 0) return;
            const std::string suffix = gui::defaultSuffix({req.filters[static_cast<std::size_t>(k)]});
            dialog.setDefaultSuffix(QString::fromStdString(suffix.empty() ? req.defaultSuffix : suffix));
        });
    }
    // Shown by exec().
    QTimer::singleShot(0, &dialog, [this, &dialog] { d_->overProgress(&dialog); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString file = dialog.selectedFiles().first();
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

void QtFrontend::dialogOpened(Handle h, const gui::DialogInfo& info) {
    using K = gui::DialogInfo::Kind;
    if (info.kind == K::Progress) {
        QWidget* owner = d_->owner(info.parent);
        d_->progressShown();
        // The dialog may outlive the front end (deleted later with its window).
        auto* pd = new ProgressView(QString::fromStdString(info.message), owner,
                                    [impl = d_.get(), alive = QPointer<QObject>(&d_->context)] {
                                        if (alive) impl->progressGone();
                                    });
        pd->owner = owner;
        pd->setCancelButton(nullptr);
        pd->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Titled with its task, not with the program's name.
        pd->setWindowTitle(QString::fromStdString(info.title));
        pd->fitTitle();
        pd->setMinimumDuration(0);
        pd->setAutoClose(false);
        pd->setAutoReset(false);
        pd->setValue(static_cast<int>(std::lround(info.fraction * 1000)));
        forgetWithWidget(h, pd);
        pd->show();
        detail::transientFor(pd, nullptr);
        pd->raise();
        d_->dialogs[h] = pd;
        showPainted(pd);
        return;
    }
    const QMessageBox::Icon icon = info.kind == K::Error     ? QMessageBox::Critical
                                   : info.icon == "warn"    ? QMessageBox::Warning
                                   : info.icon == "error"   ? QMessageBox::Critical
                                   : info.icon == "help"    ? QMessageBox::Information
                                                            : QMessageBox::NoIcon;
    // Over the window that raised it and modal to it: a box behind a modal
    // window cannot be dismissed, and keystrokes meant for it would go to
    // that window.
    QWidget* owner = d_->owner(info.parent);
    auto* box = new Placed<QMessageBox>(icon, QString::fromStdString(info.title), QString::fromStdString(info.message),
                                        QMessageBox::Ok, owner);
    box->owner = owner;
    box->setWindowModality(info.modal ? Qt::ApplicationModal : owner ? Qt::WindowModal : Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    d_->raisedByComputation(box);
    QObject::connect(box, &QMessageBox::finished, &d_->context, [this, h] {
        d_->dialogs.erase(h);
        // The user dismissed it: the dialog's figure goes, which ends a wait on it.
        guarded([&] {
            if (g::isHandle(h)) g::deleteObject(h);
        });
    });
    forgetWithWidget(h, box);
    d_->dialogs[h] = box;
    box->show();
    d_->overProgress(box);
    box->raise();
    box->activateWindow();
}

// A dialog goes with the window it belongs to; its figure must go too, or
// a wait on it would never end. Deleted from the event loop: the widget may
// be going inside a change of the model.
void QtFrontend::forgetWithWidget(Handle h, QWidget* w) {
    QObject::connect(w, &QObject::destroyed, &d_->context, [this, h] {
        if (d_->dialogs.erase(h) == 0) return;
        QTimer::singleShot(0, &d_->context, [h] {
            guarded([&] {
                if (g::isHandle(h)) g::deleteObject(h);
            });
        });
    });
}

void QtFrontend::progressMoved(Handle h, double fraction) {
    auto it = d_->dialogs.find(h);
    if (it == d_->dialogs.end() || !it->second) return;
    if (auto* pd = dynamic_cast<ProgressView*>(it->second.data())) {
        // The dialog processes events as it moves, so it repaints while the
        // computation runs inside its callback.
        pd->setValue(static_cast<int>(std::lround(fraction * 1000)));
        takeInput();
    }
}

void QtFrontend::dialogClosed(Handle h) {
    auto it = d_->dialogs.find(h);
    if (it == d_->dialogs.end()) return;
    QPointer<QWidget> w = it->second;
    d_->dialogs.erase(it);
    if (!w) return;
    if (auto* pd = dynamic_cast<ProgressView*>(w.data())) {
        pd->finish();
        pd->hide();
        pd->deleteLater();
    } else {
        w->close();
    }
    d_->checkQuit();
}

} // namespace platform::qt
