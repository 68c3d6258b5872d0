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

// Opens on construction and closes on destruction, so an error thrown out of
// a long loop never leaves a dialog behind.
class ProgressScope {
public:
    ProgressScope(const std::string& message, double fraction = 0.0) { progress().open(message, fraction); }
    ~ProgressScope() { progress().close(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    void update(double fraction) { progress().update(fraction); }
    // Replaces the dialog by a new one with another message.
    void reopen(const std::string& message, double fraction) {
        progress().close();
        progress().open(message, fraction);
    }
};

} // namespace platform
