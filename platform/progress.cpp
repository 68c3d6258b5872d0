#include "platform/progress.hpp"

#include <atomic>

namespace platform {

namespace {

class SilentProgress final : public ProgressReporter {
public:
    void open(const std::string&, double) override {}
    void update(double) override {}
    void close() override {}
};

SilentProgress silent;
ProgressReporter* current = &silent;
// Set from the event loop (the program's end), read by the computation on
// the same thread or, after a parallel region, on the thread that ran it.
std::atomic<bool> abandoned{false};

} // namespace

ProgressReporter& progress() { return *current; }

ProgressReporter* setProgress(ProgressReporter* reporter) {
    ProgressReporter* previous = current == &silent ? nullptr : current;
    current = reporter ? reporter : &silent;
    return previous;
}

void abandonComputations(bool abandon) { abandoned = abandon; }

bool computationsAbandoned() { return abandoned; }

} // namespace platform
