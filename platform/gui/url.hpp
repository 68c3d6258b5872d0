// Opening a document (a local help page) with the system's browser. The
// front end installs the opener (Qt's URL opener); nothing is ever handed to
// a shell.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace platform::gui {

// Gets a URL ("file:///...", percent-encoded) and says whether it was opened.
using UrlOpener = std::function<bool(const std::string& url)>;

// Installs the opener (an empty one restores the default, which opens
// nothing); returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);
bool openUrl(const std::string& url);

// The file URL of a local path, with everything outside the unreserved
// characters, "/" and ":" percent-encoded.
std::string fileUrl(const std::filesystem::path& path);

} // namespace platform::gui
