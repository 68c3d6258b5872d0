// The signals that ask the program to end (SIGTERM at a session's end,
// SIGHUP when its terminal closes, SIGINT for Ctrl-C in it) handed to the
// event loop, so that the program ends through its normal exit path and
// what goes with that path (the folder of resource copies) goes.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace platform::qt {

// While one exists (one at a time, after the QApplication), the three
// signals run `end` from the event loop: the handler only writes the
// signal's number into a pipe, which is all a signal handler may safely
// do, and the loop reads it. A second signal, or a signal once it has gone
// (the program on its way out), ends the program at once with 128 + the
// signal, the folder of resource copies removed first: the handlers stay
// installed for the rest of the process. A signal that was ignored when it
// was made stays ignored. Where no pipe can be made the signals keep their
// usual action.
class EndingSignals {
public:
    explicit EndingSignals(std::function<void()> end);
    ~EndingSignals();
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The first signal that asked the program to end, 0 while none did.
    int received() const;
    // The exit status of a run that returned `status`: 128 + the signal
    // where one ended it, as a shell reports a program a signal ended.
    int exitStatus(int status) const { return received() ? 128 + received() : status; }

private:
    void readSignals();
    std::function<void()> end_;
    int pipe_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform::qt
