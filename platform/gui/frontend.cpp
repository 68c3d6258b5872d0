/*
 * Keeps the single front end that waits, pauses and dialogs go through, with a headless one
 * standing in until another is installed.
 */
#include "platform/gui/frontend.hpp"

#include "platform/error.hpp"

namespace platform::gui {

namespace {

// No window system: nothing can end a wait, nobody picks a file.
class Headless final : public Frontend {
public:
    void wait(Handle, const std::function<bool()>& done) override {
        // A condition that already holds returns normally; otherwise raising avoids waiting for
        // ever.
        if (!done()) TOVRA_RAISE("A modal wait started with no window system to end it.");
    }
    void pause(double) override {}
    std::optional<std::filesystem::path> chooseFile(const FileRequest&) override { return std::nullopt; }
    void dialogOpened(Handle, const DialogInfo&) override {}
    void progressMoved(Handle, double) override {}
    void dialogClosed(Handle) override {}
};

Headless headless;
// Not owned: an installed front end must outlive its use here.
Frontend* current = &headless;

} // namespace

Frontend* setFrontend(Frontend* f) {
    // The headless one is reported as nullptr, so passing the result back to setFrontend restores
    // either state.
    Frontend* previous = current == &headless ? nullptr : current;
    current = f ? f : &headless;
    return previous;
}

Frontend& frontend() { return *current; }

} // namespace platform::gui
