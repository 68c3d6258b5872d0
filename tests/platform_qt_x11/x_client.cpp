#include "x_client.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xtest {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

} // namespace

Client::Client(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
    if (!display_) return;
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(dpy(display_), &event, &error, &major, &minor);
}

Client::~Client() {
    if (display_) XCloseDisplay(dpy(display_));
}

void Client::click(int x, int y) {
    Display* d = dpy(display_);
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    XTestFakeButtonEvent(d, Button1, True, CurrentTime);
    XTestFakeButtonEvent(d, Button1, False, CurrentTime);
    XFlush(d);
}

void Client::closeRequest(unsigned long window) {
    Display* d = dpy(display_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

void Client::bringToFront(unsigned long window) {
    Display* d = dpy(display_);
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XFlush(d);
}

std::vector<unsigned> Client::pixels(unsigned long window, int& width, int& height) {
    Display* d = dpy(display_);
    std::vector<unsigned> out;
    XWindowAttributes a{};
    width = height = 0;
    if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) return out;
    XImage* image = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return out;
    width = a.width;
    height = a.height;
    out.reserve(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(unsigned(XGetPixel(image, x, y) & 0xffffffu));
    XDestroyImage(image);
    return out;
}

std::vector<unsigned long> Client::stack() {
    Display* d = dpy(display_);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    std::vector<unsigned long> out;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
    out.assign(children, children + n);
    if (children) XFree(children);
    return out;
}

unsigned long Client::transientFor(unsigned long window) {
    Window parent = 0;
    if (!XGetTransientForHint(dpy(display_), window, &parent)) return 0;
    return parent;
}

void Client::sync() { XSync(dpy(display_), False); }

} // namespace xtest
