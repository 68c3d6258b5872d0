// Small pieces of text for the walks of a test, so that a file of some
// hundred KB passes several pieces as a large file passes 32 MB ones.
#pragma once

#include "platform/read_file.hpp"

#include <cstddef>
#include <string>

namespace testsupport {

// Pieces of `bytes` while the object lives, then the program's own.
struct SmallTextPieces {
    explicit SmallTextPieces(std::size_t bytes) { platform::text_hooks::setPieceBytes(bytes); }
    ~SmallTextPieces() { platform::text_hooks::setPieceBytes(0); }
    SmallTextPieces(const SmallTextPieces&) = delete;
    SmallTextPieces& operator=(const SmallTextPieces&) = delete;
};

// Comment lines of at least `bytes` in all.
inline std::string commentLines(std::size_t bytes) {
    const std::string line = "// a comment line as long as a measured file's notes, to pass a piece of text\n";
    std::string out;
    out.reserve(bytes + line.size());
    while (out.size() < bytes) out += line;
    return out;
}

} // namespace testsupport
