#include "platform/progress.hpp"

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

} // namespace

ProgressReporter& progress() { return *current; }

ProgressReporter* setProgress(ProgressReporter* reporter) {
    ProgressReporter* previous = current == &silent ? nullptr : current;
    current = reporter ? reporter : &silent;
    return previous;
}

} // namespace platform
