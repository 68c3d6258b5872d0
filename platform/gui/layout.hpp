// Window layout files: layouts/<window>.json, one schema for every window
// (documented in docs/architecture.md), loaded into the object model.
#pragma once

#include "platform/graphics/graphics.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform::gui {

using graphics::Handle;

// Where layout files and our own pictures are read from. Defaults: the
// source tree's layouts/ and resources/ folders.
void setLayoutDirectory(const std::filesystem::path& dir);
std::filesystem::path layoutDirectory();
void setResourceDirectory(const std::filesystem::path& dir);
std::filesystem::path resourceDirectory();

// How the loaders read a file. The default reads the disk; the program
// installs one that also reaches its compiled-in resources (paths beginning
// with ":/"), so that it runs without its source tree.
using FileReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;
void setFileReader(FileReader reader);
// The file's bytes, nullopt when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);
// A resource as a file on disk, for readers that need one (MAT-files, a page
// for the browser): the file itself, or, when the resource is compiled in, a
// copy written once per run into a folder of the process's own (made fresh
// with mode 0700 under $XDG_RUNTIME_DIR where that is the user's alone, else
// under the folder for temporary files where no other user can rename in it
// or along its path, else under /tmp), which goes when the program ends.
// Raises when it cannot be read or written.
std::filesystem::path resourceOnDisk(const std::string& name);
// Removes the folders of copies made so far with what they hold, by the
// descriptors held open on them, calling only what a signal handler may
// (openat, getdents64, unlinkat, fstatat): for a handler that ends the
// program at once, so that no folder of copies is left behind. The MAT
// loader's folders for its checked copy (platform/own_folder.hpp) go with
// them.
void removeResourceCopiesAtOnce() noexcept;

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
