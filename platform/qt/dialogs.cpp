// The front end's waits, message and progress dialogs and file requests.
#include "platform/qt/frontend_impl.hpp"

#include "platform/render/paint/painter.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>

#include <cmath>

namespace platform::qt {

namespace g = graphics;
using detail::guarded;

namespace {

// A progress dialog the user cannot close or cancel.
class ProgressView final : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    bool closing = false;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (closing) QProgressDialog::closeEvent(e);
        else e->ignore();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) return;
        QProgressDialog::keyPressEvent(e);
    }
};

// A dialog centred on the window it belongs to, whatever size its text
// gives it.
void placeOn(QWidget* dialog, const QWidget* owner) {
    dialog->adjustSize();
    const QRect o = owner->frameGeometry();
    dialog->move(o.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

void saveFigureAs(Handle figure) {
    if (!g::isHandle(figure) || g::type(figure) != "figure") return;
    // The dialog belongs to the figure whose menu asked for it.
    g::makeCurrent(figure);
    std::vector<gui::FileFilter> filters;
    for (const auto& f : render::pictureFilters()) filters.push_back({f.pattern, f.description});
    const auto choice = gui::uiputfile(filters, "Save As", true);
    if (!choice || !g::isHandle(figure)) return;
    try {
        render::saveFigurePicture(figure, choice->path().string());
    } catch (const RuntimeError& e) {
        gui::errordlg(e.what(), "Save As", figure);
    }
}

// --- waits and dialogs ------------------------------------------------------------------------------

void QtFrontend::wait(Handle, const std::function<bool()>& done) {
    QEventLoop loop;
    while (!done()) loop.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void QtFrontend::pause(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), &loop, &QEventLoop::quit);
    loop.exec();
}

std::optional<std::filesystem::path> QtFrontend::chooseFile(const gui::FileRequest& req) {
    QStringList parts;
    for (const auto& f : req.filters)
        parts << QString::fromStdString(f.description) + " (" + QString::fromStdString(f.pattern) + ")";
    const QString filter = parts.join(";;");
    const QString title = QString::fromStdString(req.title);
    QWidget* owner = d_->owner(req.parent);
    QFileDialog dialog(owner, title, QString(), filter);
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
    if (owner) placeOn(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString file = dialog.selectedFiles().first();
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

void QtFrontend::dialogOpened(Handle h, const gui::DialogInfo& info) {
    using K = gui::DialogInfo::Kind;
    if (info.kind == K::Progress) {
        QWidget* owner = d_->owner(info.parent);
        auto* pd = new ProgressView(QString::fromStdString(info.message), QString(), 0, 1000, owner);
        pd->setCancelButton(nullptr);
        pd->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        // Titled with its task, not with the program's name.
        pd->setWindowTitle(QString::fromStdString(info.title));
        // Application-modal: no second OK can start while the computation runs.
        pd->setWindowModality(Qt::ApplicationModal);
        pd->setMinimumDuration(0);
        pd->setAutoClose(false);
        pd->setAutoReset(false);
        pd->setValue(static_cast<int>(std::lround(info.fraction * 1000)));
        if (owner) placeOn(pd, owner);
        forgetWithWidget(h, pd);
        pd->show();
        pd->raise();
        d_->dialogs[h] = pd;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    auto* box = new QMessageBox(icon, QString::fromStdString(info.title), QString::fromStdString(info.message),
                                QMessageBox::Ok, owner);
    box->setWindowModality(info.modal ? Qt::ApplicationModal : owner ? Qt::WindowModal : Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, &d_->context, [this, h] {
        d_->dialogs.erase(h);
        // The user dismissed it: the dialog's figure goes, which ends a wait on it.
        guarded([&] {
            if (g::isHandle(h)) g::deleteObject(h);
        });
    });
    forgetWithWidget(h, box);
    d_->dialogs[h] = box;
    if (owner) placeOn(box, owner);
    box->show();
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
        // A modal progress dialog processes events as it moves, so it repaints
        // while the computation runs inside its callback.
        pd->setValue(static_cast<int>(std::lround(fraction * 1000)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

void QtFrontend::dialogClosed(Handle h) {
    auto it = d_->dialogs.find(h);
    if (it == d_->dialogs.end()) return;
    QPointer<QWidget> w = it->second;
    d_->dialogs.erase(it);
    if (!w) return;
    if (auto* pd = dynamic_cast<ProgressView*>(w.data())) {
        pd->closing = true;
        pd->hide();
        pd->deleteLater();
    } else {
        w->close();
    }
    d_->checkQuit();
}

} // namespace platform::qt
