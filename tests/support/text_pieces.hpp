// Small pieces of text for the walks of a test, so that a file of some
// hundred KB passes several pieces as a large file passes 32 MB ones.
#pragma once

#include "platform/read_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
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

// `row` `count` times between `head` and `tail`.
inline std::string rowsBetween(const std::string& head, const std::string& row, int count, const std::string& tail) {
    std::string out = head;
    for (int i = 0; i < count; ++i) out += row;
    return out + tail;
}

// What is done to a file while a reader walks it.
enum class FileChange {
    WrittenOver, // written over in place by a text of the same size
    Cut,         // cut to half its size
    CutToZero,   // cut to no bytes
    RenamedOver, // a new version put at its name, as programs save: the open file is left as it is
};

// Each change, and whether a reader must refuse the file for it: every
// change of the open file is refused; a new version at its name is not
// the open file, which is read whole.
struct FileChangeCase {
    FileChange change;
    const char* name;
    bool refused;
};
inline constexpr FileChangeCase kFileChanges[] = {
    {FileChange::WrittenOver, "written over", true},
    {FileChange::Cut, "cut", true},
    {FileChange::CutToZero, "cut to zero", true},
    {FileChange::RenamedOver, "renamed over", false},
};

// While the object lives, walks read pieces of `pieceBytes`, and `change`
// is made once to the file at `path`, before the first piece of walk `walk`
// (counted from 1, from the object's making) that begins `at` bytes or
// more into the file; `over` is the text that is written over it or put
// at its name. The file is dated some minutes back first, as a file
// written before it is picked is, so that a write made now shows in its
// modification time however coarse the clock's tick.
class ChangeBetweenPieces {
public:
    ChangeBetweenPieces(std::filesystem::path path, FileChange change, std::string over, int walk, std::uint64_t at,
                        std::size_t pieceBytes = 4096)
        : path_(std::move(path)), change_(change), over_(std::move(over)), walk_(walk), at_(at) {
        std::filesystem::last_write_time(path_, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(10));
        platform::text_hooks::setPieceBytes(pieceBytes);
        platform::text_hooks::setBeforePiece([this](std::uint64_t at) {
            if (at == 0) ++walks_;
            if (!made_ && walks_ == walk_ && at >= at_) make();
        });
    }
    ~ChangeBetweenPieces() {
        platform::text_hooks::setBeforePiece({});
        platform::text_hooks::setPieceBytes(0);
    }
    ChangeBetweenPieces(const ChangeBetweenPieces&) = delete;
    ChangeBetweenPieces& operator=(const ChangeBetweenPieces&) = delete;

    // Whether the change was made, and made as it should be.
    bool made() const { return made_ && ok_; }

private:
    void make() {
        made_ = true;
        const auto size = static_cast<off_t>(std::filesystem::file_size(path_));
        switch (change_) {
        case FileChange::WrittenOver: {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            ok_ = fd >= 0 && static_cast<off_t>(over_.size()) == size &&
                  ::pwrite(fd, over_.data(), over_.size(), 0) == static_cast<ssize_t>(over_.size());
            if (fd >= 0) ::close(fd);
            break;
        }
        case FileChange::Cut: ok_ = ::truncate(path_.c_str(), size / 2) == 0; break;
        case FileChange::CutToZero: ok_ = ::truncate(path_.c_str(), 0) == 0; break;
        case FileChange::RenamedOver: {
            auto fresh = path_;
            fresh += ".new";
            std::ofstream(fresh, std::ios::binary) << over_;
            std::error_code ec;
            std::filesystem::rename(fresh, path_, ec);
            ok_ = !ec;
            break;
        }
        }
    }

    std::filesystem::path path_;
    FileChange change_;
    std::string over_;
    int walk_;
    std::uint64_t at_;
    int walks_ = 0;
    bool made_ = false, ok_ = false;
};

} // namespace testsupport
