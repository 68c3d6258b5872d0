// The scripted front end for tests: answers come from queues, and every
// dialog, wait, pause and file request is recorded.
//
// A modal wait runs the queued answers one by one until the wait is over. An
// answer is any action on the waited figure; the usual ones press a control
// of that figure by its tag, press a key or use the close box. A wait with
// no answer left ends a platform message or error dialog by dismissing it
// (as a user pressing OK), and raises for any other figure, so that a test
// never hangs.
#pragma once

#include "platform/gui/frontend.hpp"

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::gui {

class ScriptedFrontend final : public Frontend {
public:
    using Answer = std::function<void(Handle figure)>;

    // Installs itself on construction and restores the previous front end
    // on destruction.
    ScriptedFrontend();
    ~ScriptedFrontend() override;
    ScriptedFrontend(const ScriptedFrontend&) = delete;
    ScriptedFrontend& operator=(const ScriptedFrontend&) = delete;

    // --- answers ---------------------------------------------------------
    void answerWait(Answer a) { waitAnswers_.push_back(std::move(a)); }
    // Presses the control or menu item tagged `tag` in the waited figure.
    static Answer press(const std::string& tag);
    // Types into the edit tagged `tag` in the waited figure.
    static Answer type(const std::string& tag, const std::string& text);
    static Answer key(const std::string& keyName);
    static Answer closeBox();
    // The next file dialog picks this path (nullopt: Cancel).
    void answerFile(std::optional<std::filesystem::path> p) { fileAnswers_.push_back(std::move(p)); }
    std::size_t pendingWaitAnswers() const { return waitAnswers_.size(); }

    // --- what was shown --------------------------------------------------
    struct Shown {
        Handle dialog;
        DialogInfo info;
        bool closed = false;
        std::vector<double> moves; // progress fractions after the first
    };
    std::vector<Shown> shown;
    struct Wait {
        Handle figure;
        std::string tag;
        std::string name;
    };
    std::vector<Wait> waits;
    std::vector<double> pauses;
    std::vector<FileRequest> fileRequests;
    // The dialogs of a kind, in opening order.
    std::vector<Shown> dialogs(DialogInfo::Kind kind) const;

    // --- Frontend --------------------------------------------------------
    void wait(Handle figure, const std::function<bool()>& done) override;
    void pause(double seconds) override;
    std::optional<std::filesystem::path> chooseFile(const FileRequest& request) override;
    void dialogOpened(Handle dialog, const DialogInfo& info) override;
    void progressMoved(Handle dialog, double fraction) override;
    void dialogClosed(Handle dialog) override;

private:
    std::deque<Answer> waitAnswers_;
    std::deque<std::optional<std::filesystem::path>> fileAnswers_;
    Frontend* previous_ = nullptr;
};

// The object tagged `tag` inside a figure (hidden objects included), or 0.
Handle findInFigure(Handle figure, const std::string& tag);

} // namespace platform::gui
