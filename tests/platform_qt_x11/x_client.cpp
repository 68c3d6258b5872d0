/*
 * Acts on an X display as a user and a window manager would, over a connection separate from the
 * tested program's own. The input and close requests are only flushed, so a caller that needs the
 * server to have handled them follows with sync(). The reading calls ask the server directly and
 * report what it holds, not what the program believes. The window manager runs as a child process,
 * and its constructor polls through a Client of its own until a probe window is managed.
 */
#include "x_client.hpp"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xtest {

namespace {

Display* dpy(void* d) { return static_cast<Display*>(d); }

} // namespace

// A failed open leaves display_ null. Apart from the destructor, the methods pass it to Xlib
// unchecked, so they need a connection that opened.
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
    // Button events carry no position: the press lands wherever the pointer is, so the motion to
    // the root coordinates must come first.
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
    // With an empty event mask and no propagation, the server delivers the event to the client
    // that created the window.
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

// The window must be viewable, or setting the focus raises a BadMatch error.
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
    // XGetImage fails with an X error on a window that is not viewable, so the state is checked
    // first. Callers then get an empty vector and a size of 0 by 0.
    if (!XGetWindowAttributes(d, window, &a) || a.map_state != IsViewable) return out;
    XImage* image = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!image) return out;
    width = a.width;
    height = a.height;
    out.reserve(std::size_t(width) * std::size_t(height));
    // Row by row: pixel (x, y) lands at y * width + x, so (3, 2) of a 200 wide window is item 403.
    // The mask keeps the low 24 bits.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(unsigned(XGetPixel(image, x, y) & 0xffffffu));
    XDestroyImage(image);
    return out;
}

// The root's children, bottom first. Once a manager has put a window into a frame, the frame
// stands here in its place; managedStack() lists the windows themselves.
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

std::vector<unsigned long> Client::managedStack() {
    Display* d = dpy(display_);
    std::vector<unsigned long> out;
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 4096 windows are read.
    if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False), 0, 4096,
                           False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items as longs.
        const auto* w = reinterpret_cast<const unsigned long*>(data);
        out.assign(w, w + n);
    }
    if (data) XFree(data);
    return out;
}

unsigned long Client::root() { return DefaultRootWindow(dpy(display_)); }

bool Client::windowManagerRunning() {
    Display* d = dpy(display_);
    // Openbox announces itself first and lists its windows (none yet) once
    // it has set up the screen.
    for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST"}) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        // A property that is not there still gives Success, with type 0. An empty list has a type
        // and so counts as set.
        const bool set = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1, False,
                                            AnyPropertyType, &type, &format, &n, &after, &data) == Success &&
                         type != 0;
        if (data) XFree(data);
        if (!set) return false;
    }
    return true;
}

bool Client::titleBarPoint(unsigned long window, int& x, int& y) {
    Display* d = dpy(display_);
    const Window root = DefaultRootWindow(d);
    // The frame is the window's ancestor that is a child of the root.
    Window frame = window;
    for (;;) {
        Window r = 0, parent = 0;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, frame, &r, &parent, &children, &n)) return false;
        if (children) XFree(children);
        // The parent is 0 only if the walk began at the root itself.
        if (parent == root || parent == 0) break;
        frame = parent;
    }
    // A window directly under the root has no frame, perhaps not yet, so a caller may ask again.
    if (frame == window) return false;
    XWindowAttributes client{}, outer{};
    if (!XGetWindowAttributes(d, window, &client) || !XGetWindowAttributes(d, frame, &outer)) return false;
    int cx = 0, cy = 0;
    Window child = 0;
    // The client's own x and y are relative to its parent, hence the translation; the frame's are
    // already root coordinates.
    XTranslateCoordinates(d, window, root, 0, 0, &cx, &cy, &child);
    if (cy <= outer.y) return false;
    x = cx + client.width / 2;
    // Halfway between the frame's top and the client's: 100 and 124 give 112.
    y = (outer.y + cy) / 2;
    return true;
}

// Gives 0 where no hint is set; a hint naming the root comes back as the root's id.
unsigned long Client::transientFor(unsigned long window) {
    Window parent = 0;
    if (!XGetTransientForHint(dpy(display_), window, &parent)) return 0;
    return parent;
}

void Client::sync() { XSync(dpy(display_), False); }

WindowManager::WindowManager(const std::string& display) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The manager goes with the test, also when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl, the death signal would never come; a changed parent id
        // shows that.
        if (getppid() != parent) _exit(127);
        setenv("DISPLAY", display.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        // Reached only when openbox could not be executed. _exit keeps the forked copy from
        // running the test program's exit handlers.
        _exit(127);
    }
    if (pid_ < 0) return;
    // Openbox announces itself before it manages windows, and a window
    // mapped in its first moments may stay unmanaged (so unframed, never
    // shown): it is taken to run once it manages a window of the test's
    // own, mapped again each second until then.
    Client x(display);
    Display* d = dpy(x.display_);
    if (!d) return;
    Window probe = 0;
    // At most 1500 rounds of 20 ms, so about 30 seconds of sleeping.
    for (int i = 0; i < 1500 && !running_; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // The child is reaped here, so its id must not be signalled or waited for again by the
            // destructor.
            pid_ = -1;
            break;
        }
        if (!probe && x.windowManagerRunning())
            probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        // Each 50 rounds make a second. A probe created at round 7 is first mapped at round 50.
        // Unmapping comes first because mapping a mapped window does nothing.
        if (probe && i % 50 == 0) {
            XUnmapWindow(d, probe);
            XMapWindow(d, probe);
            XSync(d, False);
        }
        if (probe) {
            const auto managed = x.managedStack();
            running_ = std::find(managed.begin(), managed.end(), probe) != managed.end();
        }
        if (!running_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (probe) XDestroyWindow(d, probe);
    XSync(d, False);
}

WindowManager::~WindowManager() {
    // Also covers a failed fork: kill with -1 would signal every process it may reach.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits for the exit, so that no zombie stays behind.
    waitpid(pid_, &status, 0);
}

} // namespace xtest
