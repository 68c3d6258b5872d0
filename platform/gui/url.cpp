/*
 * Hands URLs to an opener installed at run time and turns local paths into file URLs. Until an
 * opener is set, openUrl reports false.
 */
#include "platform/gui/url.hpp"

#include <cctype>
#include <cstdio>

namespace platform::gui {

namespace {
UrlOpener& opener() {
    static UrlOpener o;
    return o;
}
} // namespace

UrlOpener setUrlOpener(UrlOpener o) {
    UrlOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

bool openUrl(const std::string& url) { return opener() ? opener()(url) : false; }

std::string fileUrl(const std::filesystem::path& path) {
    const std::string s = std::filesystem::absolute(path).generic_string();
    std::string out = "file://";
    if (s.empty() || s.front() != '/') out += '/';
    // Unsigned because std::isalnum is undefined for negative values; a multi-byte character is
    // encoded byte by byte.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':') {
            out += static_cast<char>(c);
        } else {
            // Room for "%", two hex digits and the closing null.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

} // namespace platform::gui
