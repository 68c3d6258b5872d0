// A second client of the test's X server, doing what a user and a window
// manager do to the program's windows: the pointer moved and clicked
// through the XTEST extension (events the server queues for the program as
// if a mouse made them) and the close request a window manager sends
// (a WM_DELETE_WINDOW client message). Kept apart from the Qt code: Xlib's
// macros (None, Bool, KeyPress, ...) clash with Qt's and GoogleTest's names.
#pragma once

#include <string>
#include <vector>

namespace xtest {

class Client {
public:
    // Connects to `display`; ok() is false when it cannot, or the server
    // lacks the XTEST extension.
    explicit Client(const std::string& display);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool ok() const { return display_ != nullptr && xtest_; }

    // Moves the pointer to (x, y) on the screen and clicks the left button.
    void click(int x, int y);
    // Asks the window to close, as a window manager does for its close box.
    void closeRequest(unsigned long window);
    // Brings the window to the front and gives it the focus, as a window
    // manager does for a click on its title bar.
    void bringToFront(unsigned long window);
    // The window `window` is transient for (0 for none).
    unsigned long transientFor(unsigned long window);
    // The screen's root window.
    unsigned long root();
    // What the screen shows of the window, 0xRRGGBB by rows, as the X
    // server holds it (empty if it cannot be read).
    std::vector<unsigned> pixels(unsigned long window, int& width, int& height);
    // The top-level windows from the bottom of the stack to its top.
    std::vector<unsigned long> stack();
    // The windows a window manager manages, from the bottom of its stack to
    // its top (_NET_CLIENT_LIST_STACKING; empty without a manager).
    std::vector<unsigned long> managedStack();
    // Whether a window manager has taken the screen: announced itself
    // (_NET_SUPPORTING_WM_CHECK) and listed the windows it manages.
    bool windowManagerRunning();
    // A point of the title bar a window manager drew over the window, in
    // screen pixels; false while the window is not framed.
    bool titleBarPoint(unsigned long window, int& x, int& y);
    // Returns once the server has handled everything sent so far.
    void sync();

private:
    friend class WindowManager;
    void* display_ = nullptr;
    bool xtest_ = false;
};

// A window manager (openbox) on the display for the object's life, with no
// session manager and the distribution's default configuration.
class WindowManager {
public:
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    // False when openbox is missing or did not take the screen.
    bool running() const { return running_; }

private:
    int pid_ = -1;
    bool running_ = false;
};

} // namespace xtest
