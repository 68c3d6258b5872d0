// What the window system does with a click on a window's close box, for
// tests on the offscreen platform, which has no such box: Qt drops the
// close, before any event exists, while a modal window blocks that window,
// and delivers a close event otherwise. The blocked state is Qt's own, as
// it tells the window (so watch the window before anything may block it).
#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace testsupport {

class WindowSystemClose : public QObject {
public:
    explicit WindowSystemClose(QWidget* window) : window_(window) { window->installEventFilter(this); }
    // True when the close reached the window.
    bool operator()() {
        if (blocked_ || !window_) return false;
        QCloseEvent e;
        QCoreApplication::sendEvent(window_, &e);
        return true;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::WindowBlocked) blocked_ = true;
        if (e->type() == QEvent::WindowUnblocked) blocked_ = false;
        return false;
    }

private:
    QPointer<QWidget> window_;
    bool blocked_ = false;
};

} // namespace testsupport
