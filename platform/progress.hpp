// The progress dialog seen from numeric code. Long loops report through the
// installed reporter; with none installed (tests, numeric cores) reports are
// dropped. The GUI layer installs one that shows the platform's progress
// dialog.
#pragma once

#include <string>

namespace platform {

class ProgressReporter {
public:
    virtual ~ProgressReporter() = default;
    // Opens a new progress dialog with a message at a fraction in [0, 1].
    virtual void open(const std::string& message, double fraction) = 0;
    // Moves the latest dialog's bar.
    virtual void update(double fraction) = 0;
    // Closes the latest dialog; closing when none is open does nothing.
    virtual void close() = 0;
};

// The installed reporter (a silent one unless the GUI installed another).
ProgressReporter& progress();
// Installs a reporter (nullptr restores the silent one); returns the previous.
ProgressReporter* setProgress(ProgressReporter* reporter);

// A computation abandoned at a progress move: the program is ending and the
// computation's result would go nowhere. It is not an error, so it is no
// std::exception: the handlers that report errors (the callback error
// dialog, the exception report, a window's own error box) never take it for
// one, while code that tidies up with catch (...) { ...; throw; } still puts
// back what it changed. The callback dispatcher ends the callback quietly.
struct ComputationAbandoned {};

// Once set, every progress move raises ComputationAbandoned, so a running
// computation ends at its next move with no error; a computation started
// after it ends at its first. A loop that cannot throw where it moves (a
// parallel region) calls leaveIfAbandoned after it. Closing a dialog never
// raises.
void abandonComputations(bool abandon);
bool computationsAbandoned();
inline void leaveIfAbandoned() {
    if (computationsAbandoned()) throw ComputationAbandoned{};
}

// Opens on construction and closes on destruction, so an error thrown out of
// a long loop never leaves a dialog behind. Its moves are where an abandoned
// computation ends (after the move has let the event loop run, which is
// where the program hears that it is to end).
class ProgressScope {
public:
    ProgressScope(const std::string& message, double fraction = 0.0) {
        leaveIfAbandoned();
        progress().open(message, fraction);
    }
    ~ProgressScope() { progress().close(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void update(double fraction) {
        progress().update(fraction);
        leaveIfAbandoned();
    }
    // Replaces the dialog by a new one with another message.
    void reopen(const std::string& message, double fraction) {
        progress().close();
        progress().open(message, fraction);
        leaveIfAbandoned();
    }
};

} // namespace platform
