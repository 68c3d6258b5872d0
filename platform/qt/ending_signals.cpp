#include "platform/qt/ending_signals.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/replace_file.hpp"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace platform::qt {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe to the event loop, made once and kept for the process: a handler
// may still hold its write end after an EndingSignals has gone, and must
// not write into a descriptor that has been closed and given to a file.
int pipeEnds[2] = {-1, -1};

// Whether the handler hands a first signal to a loop (an EndingSignals
// exists), and the first signal since it was made. Lock-free, so the
// handler may read and change them.
std::atomic<bool> handing{false};
std::atomic<int> first{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void onEndingSignal(int signal) {
    const int saved = errno;
    int none = 0;
    if (handing.load() && first.compare_exchange_strong(none, signal)) {
        const unsigned char number = static_cast<unsigned char>(signal);
        // A full pipe already holds a request to end.
        (void)!::write(pipeEnds[1], &number, 1);
        errno = saved;
        return;
    }
    // A second signal (the first one's end is under way, or stuck in a long
    // step), or one with no loop left to hear it (the program past its
    // end): the program ends now, as a shell expects of it, and what its
    // normal end would remove is removed here, and so is the fresh file of
    // a save it cuts short (the saved file stays as it was).
    removeFilesInProgressAtOnce();
    gui::removeResourceCopiesAtOnce();
    ::_exit(128 + signal);
}

} // namespace

EndingSignals::EndingSignals(std::function<void()> end) : end_(std::move(end)) {
    if (handing.load()) TOVRA_RAISE("The ending signals are already handed to an event loop.");
    // Without a pipe (no descriptor left) the signals keep their usual
    // action rather than keep the program from starting.
    if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }
    // What an earlier one left unread is not this one's.
    unsigned char stale[16];
    while (::read(pipeEnds[0], stale, sizeof stale) > 0) {
    }
    pipe_ = pipeEnds[0];
    notifier_ = std::make_unique<QSocketNotifier>(pipe_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readSignals(); });
    first.store(0);
    handing.store(true);
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // One handler at a time on a thread: a second signal ends the program
    // after the first has been handed on.
    for (const int s : kSignals) sigaddset(&action.sa_mask, s);
    // Calls the signal interrupts go on; the loop hears of it from the pipe.
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) {
        // A signal ignored when the program started stays ignored: that is
        // how nohup and a shell's background jobs keep a program running
        // when its terminal closes or a Ctrl-C is meant for the shell.
        struct sigaction before {};
        if (::sigaction(s, nullptr, &before) == 0 && !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(s, &action, nullptr);
    }
}

EndingSignals::~EndingSignals() {
    if (pipe_ < 0) return;
    // The handlers stay: the program's end (its static destructors remove
    // the folder of resource copies) is still to come, and a signal in the
    // middle of it now ends the program at once, that folder removed.
    handing.store(false);
    notifier_.reset();
}

int EndingSignals::received() const { return first.load(); }

void EndingSignals::readSignals() {
    unsigned char numbers[16];
    bool any = false;
    for (ssize_t n; (n = ::read(pipe_, numbers, sizeof numbers)) > 0;) any = true;
    if (any && end_) end_();
}

} // namespace platform::qt
