/*
 * Plays the user's part with queued answers and records what the program asked for. Code under
 * test calls the Frontend methods; wait takes answers from one queue and chooseFile from another,
 * while dialog events update the entries in shown. Queues and records belong to the instance,
 * which is the active front end for its lifetime, so nested instances must be destroyed in reverse
 * order of construction.
 */
#include "platform/gui/scripted.hpp"

#include "platform/error.hpp"
#include "platform/graphics/events.hpp"

namespace platform::gui {

namespace g = graphics;

// Indexing is one-based: hits(1) is the first match when several objects share the tag.
Handle findInFigure(Handle figure, const std::string& tag) {
    const Value hits = g::findall({Value(figure), Value("Tag"), Value(tag)});
    return hits.isEmpty() ? 0 : hits(1);
}

ScriptedFrontend::ScriptedFrontend() { previous_ = setFrontend(this); }

ScriptedFrontend::~ScriptedFrontend() { setFrontend(previous_); }

ScriptedFrontend::Answer ScriptedFrontend::press(const std::string& tag) {
    // The tag is captured by value because the answer runs later, and the object is looked up
    // then, so it need not exist when the answer is queued.
    return [tag](Handle fig) {
        const Handle h = findInFigure(fig, tag);
        if (!h) TOVRA_RAISE("The waited window has no object tagged " + tag + ".");
        g::events::press(h);
    };
}

ScriptedFrontend::Answer ScriptedFrontend::type(const std::string& tag, const std::string& text) {
    return [tag, text](Handle fig) {
        const Handle h = findInFigure(fig, tag);
        if (!h) TOVRA_RAISE("The waited window has no object tagged " + tag + ".");
        g::events::type(h, text);
    };
}

ScriptedFrontend::Answer ScriptedFrontend::key(const std::string& keyName) {
    // Sent to the waited figure itself, so no tag lookup is needed.
    return [keyName](Handle fig) { g::events::key(fig, keyName); };
}

ScriptedFrontend::Answer ScriptedFrontend::closeBox() {
    return [](Handle fig) { g::events::closeBox(fig); };
}

// Returns copies, which do not follow later moves or closings.
std::vector<ScriptedFrontend::Shown> ScriptedFrontend::dialogs(DialogInfo::Kind kind) const {
    std::vector<Shown> out;
    for (const auto& s : shown)
        if (s.info.kind == kind) out.push_back(s);
    return out;
}

void ScriptedFrontend::wait(Handle figure, const std::function<bool()>& done) {
    // Tag and name are taken down at the start, since an answer may delete the figure and they
    // could not be read afterwards.
    waits.push_back({figure, g::isHandle(figure) ? g::get(figure, "Tag").str() : std::string(),
                     g::isHandle(figure) ? g::get(figure, "Name").str() : std::string()});
    // The condition is tested before each answer, so answers left over when it holds stay queued
    // for the next wait.
    while (!done()) {
        if (!waitAnswers_.empty()) {
            // Taken off the queue before it runs, because an answer can itself start another wait
            // that draws on the same queue.
            Answer a = std::move(waitAnswers_.front());
            waitAnswers_.pop_front();
            a(figure);
            continue;
        }
        // Reached with the queue empty, so a scripted answer takes precedence over the automatic
        // dismissal.
        const auto kind = dialogKind(figure);
        if (kind == DialogInfo::Kind::Error || kind == DialogInfo::Kind::Message) {
            g::deleteObject(figure); // the user presses OK
            continue;
        }
        TOVRA_RAISE("A modal wait on window '" + waits.back().tag + "' had no scripted answer.");
    }
}

void ScriptedFrontend::pause(double seconds) { pauses.push_back(seconds); }

std::optional<std::filesystem::path> ScriptedFrontend::chooseFile(const FileRequest& request) {
    fileRequests.push_back(request);
    // An empty queue acts like Cancel, the same result as a queued nullopt.
    if (fileAnswers_.empty()) return std::nullopt;
    auto p = std::move(fileAnswers_.front());
    fileAnswers_.pop_front();
    return p;
}

void ScriptedFrontend::dialogOpened(Handle dialog, const DialogInfo& info) { shown.push_back({dialog, info, false, {}}); }

void ScriptedFrontend::progressMoved(Handle dialog, double fraction) {
    for (auto& s : shown)
        if (s.dialog == dialog && !s.closed) s.moves.push_back(fraction);
}

void ScriptedFrontend::dialogClosed(Handle dialog) {
    // The entry is marked and kept, so a test can still inspect the dialog afterwards.
    for (auto& s : shown)
        if (s.dialog == dialog) s.closed = true;
}

} // namespace platform::gui
