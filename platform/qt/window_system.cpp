// What the front end asks of the X server itself: the events it has queued
// for the program processed to their end, and the stacking hint of the
// progress dialogs.
#include "platform/qt/frontend_impl.hpp"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace platform::qt::detail {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Takes the marker the program sent itself, and only that.
class MarkerWatch final : public QAbstractNativeEventFilter {
public:
    MarkerWatch(xcb_window_t window, uint32_t serial) : window_(window), serial_(serial) {}
    bool seen = false;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        if (m->window != window_ || m->data.data32[0] != serial_) return false;
        seen = true;
        return true;
    }

private:
    xcb_window_t window_;
    uint32_t serial_;
};

} // namespace

bool windowSystemQueuesInput() { return connection() != nullptr; }

// The X server sends a client's events in the order it makes them, so a
// message the program sends itself arrives after all input the server
// queued for it before: the events are processed until that message comes.
// Events Qt has not read from the connection yet are otherwise delivered
// by a later pass of the event loop.
void drainWindowSystem() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    xcb_connection_t* c = connection();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!c || !dispatcher) return;

    // A window of its own, never shown, to address the marker to: a
    // message with no event mask goes to the window's creator.
    static xcb_connection_t* made = nullptr;
    static xcb_window_t target = 0;
    static uint32_t serial = 0;
    if (made != c) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        if (!screen) return;
        target = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, target, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        made = c;
    }
    MarkerWatch watch(target, ++serial);
    dispatcher->installNativeEventFilter(&watch);
    xcb_client_message_event_t m;
    std::memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = target;
    m.type = XCB_ATOM_NOTICE;
    m.data.data32[0] = serial;
    xcb_send_event(c, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(c);
    // A server that does not answer in this time has failed the program
    // in other ways already.
    QElapsedTimer waited;
    waited.start();
    while (!watch.seen && waited.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!watch.seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    dispatcher->removeNativeEventFilter(&watch);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void transientFor(QWidget* window, const QWidget* over) {
    xcb_connection_t* c = connection();
    if (!c || !window->windowHandle() || (over && !over->windowHandle())) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return;
    // For the group Qt names the program's client leader, which window
    // managers do not all take for it; the root is the convention they
    // share. Qt writes the hint when it shows the window, so it is written
    // again after that.
    const xcb_window_t parent = over ? static_cast<xcb_window_t>(over->winId()) : screen->root;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &parent);
    xcb_flush(c);
}

} // namespace platform::qt::detail
