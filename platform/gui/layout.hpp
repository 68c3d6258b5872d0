// Window layout files: layouts/<window>.json, one schema for every window
// (documented in docs/architecture.md), loaded into the object model.
#pragma once

#include "platform/graphics/graphics.hpp"

#include <filesystem>
#include <string>

namespace platform::gui {

using graphics::Handle;

// Where layout files and our own pictures are read from. Defaults: the
// source tree's layouts/ and resources/ folders.
void setLayoutDirectory(const std::filesystem::path& dir);
std::filesystem::path layoutDirectory();
void setResourceDirectory(const std::filesystem::path& dir);
std::filesystem::path resourceDirectory();

enum class OpenPolicy { New, Reuse };
enum class Visibility { AsLaid, Invisible, Visible };

// `openfig(window, policy)`: with Reuse, a figure still open from this layout
// is returned (raised, contents as they are); otherwise a new figure is built
// from layouts/<window>.json. Objects are created in file order and each
// one's CreateFcn runs as soon as it exists (guidata is still empty then).
// A missing or malformed file raises RuntimeError and leaves no figure.
Handle openfig(const std::string& window, OpenPolicy policy = OpenPolicy::New,
               Visibility visibility = Visibility::AsLaid);

// Builds a figure from layout text (the same schema); `window` names the
// module whose local functions "@" callbacks reach.
Handle loadLayoutText(const std::string& json, const std::string& window,
                      Visibility visibility = Visibility::AsLaid);

// The window (layout) a figure was built from, "" for other figures.
std::string layoutOf(Handle figure);
// The open figure built from this layout, or 0 when none.
Handle openWindow(const std::string& window);

} // namespace platform::gui
