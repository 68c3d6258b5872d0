#include "platform/qt/ending_signals.hpp"

#include "platform/error.hpp"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <utility>

namespace platform::qt {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's write end, for the handler. A plain int set before the
// handlers are installed and cleared after they are taken back.
volatile sig_atomic_t writeEnd = -1;

struct sigaction previous[std::size(kSignals)];

extern "C" void onEndingSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request to end; this one may go.
    if (writeEnd >= 0) (void)!::write(writeEnd, &number, 1);
    errno = saved;
}

} // namespace

EndingSignals::EndingSignals(std::function<void()> end) : end_(std::move(end)) {
    if (writeEnd >= 0) TOVRA_RAISE("The ending signals are already handed to an event loop.");
    // Without a pipe (no descriptor left) the signals keep their usual
    // action rather than keep the program from starting.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readSignals(); });
    writeEnd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    // Calls the signal interrupts go on; the loop hears of it from the pipe.
    action.sa_flags = SA_RESTART;
    for (std::size_t k = 0; k < std::size(kSignals); ++k) ::sigaction(kSignals[k], &action, &previous[k]);
}

EndingSignals::~EndingSignals() {
    if (pipe_[0] < 0) return;
    for (std::size_t k = 0; k < std::size(kSignals); ++k) ::sigaction(kSignals[k], &previous[k], nullptr);
    writeEnd = -1;
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void EndingSignals::readSignals() {
    unsigned char numbers[16];
    bool any = false;
    for (ssize_t n; (n = ::read(pipe_[0], numbers, sizeof numbers)) > 0;) {
        if (received_ == 0) received_ = numbers[0];
        any = true;
    }
    if (any && end_) end_();
}

} // namespace platform::qt
