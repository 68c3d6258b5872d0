// Reading a whole file the user picked, with the system's reason when it
// cannot be read.
#pragma once

#include "platform/text.hpp"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The most a reader takes of one kind of file, and how a message names the
// kind ("a node file"). Each bound lies well above any file of the kind the
// program writes or a user's data reaches (platform/README.md gives each one
// and why), so what passes it is worth reading and what does not is refused
// before a byte of it is read.
struct SizeBound {
    std::uint64_t bytes;
    const char* kind;
};

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The bounds of the files platform itself reads.
inline constexpr SizeBound kMatFileBound{16384 * kMiB, "a MAT-file"};
inline constexpr SizeBound kLayoutFileBound{16 * kMiB, "a layout or resource file"};

// The bytes of the regular file at `path` (a link is followed); nullopt with
// `why` set to the reason otherwise: the system's own ("Permission denied",
// "No such file or directory", "Is a directory"); for a pipe, a device or a
// socket, what is there ("it is a named pipe (FIFO), which is not a regular
// file"); for a file larger than `bound`, its size and the bound; "there is
// not enough memory ..." when its bytes cannot be held. A name that is not a
// regular file is refused by its status before it is opened (an open can act
// on a device: a tape rewinds), and what was opened is checked again, since
// the name may have changed in between. A pipe or device is never read: it
// could block the program or never end.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound);

// The same, for a reader that can tell a file of its kind without reading
// it whole: `judge` looks at the opened file (with pread, which leaves the
// read offset as it is; `size` is its size) before anything is read or
// reserved, and a reason it gives is the refusal. A large file of another
// kind, or damaged early, is then refused having cost what was looked at.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound,
                                           const std::function<std::string(int fd, std::uint64_t size)>& judge);

// Up to `n` bytes at offset `at` of the open file `fd`, read with pread (the
// read offset left where it is; an interrupted call goes on): how many were
// read, fewer only where the file ends; -1 with errno set where a read
// fails.
ssize_t readAt(int fd, void* to, std::size_t n, std::uint64_t at);

// How much of a text file a reader looks at before it reads the rest: its
// first lines, by which a file of another kind shows itself.
inline constexpr std::size_t kTextHeadBytes = 64 * 1024;

// The pieces a text file is walked in: each ends with a line end (but the
// last), so that no line spans two, and each but the last holds some
// kTextPieceBytes or one line longer than that.
inline constexpr std::size_t kTextPieceBytes = 32 * kMiB;

// Why a walk of a TextFile could not go on: the system's reason for a read
// that failed, or the file grew past its bound while it was walked.
struct TextFileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text file opened by openTextFile, its head judged. Its text is not held:
// each walk reads it from the open file a piece at a time and holds only
// the piece it is in, so that a reader holding the rows of a file holds
// one piece of its text beside them, never all of it.
class TextFile {
public:
    // The file's lines from its start (platform::TextLines). Each walk reads
    // the file again and keeps its own piece: walks are independent of each
    // other and of this object's life. One that cannot go on throws
    // TextFileError.
    TextLines lines() const;
    // The size the file had when it was opened.
    std::uint64_t size() const;
    // Whether the open file is no longer as it was opened: its size or its
    // modification time, as the system gives them now, differ from what
    // they were at the opening (true where the system cannot say). A write
    // or a cut changes them; a new version renamed over the name, a rename
    // or new permissions leave the open file's text and these as they were.
    bool changed() const;

    // The open file and its bound, shared by the walks (read_file.cpp).
    struct Open;
    explicit TextFile(std::shared_ptr<const Open> file) : file_(std::move(file)) {}

private:
    std::shared_ptr<const Open> file_;
};

// What `read` gives of the walks of `file`, unless the file changed
// (TextFile::changed) between its opening and the end of `read`, whether
// `read` returned or threw: then `refuse` is called, which throws the
// reader's refusal, in place of what `read` gave. So every walk of a read
// saw the text that was opened, and a file cut or written over while it
// was read is refused for that, not for a line it no longer holds.
template <class Read, class Refuse>
auto readUnchanged(const TextFile& file, Read&& read, Refuse&& refuse) -> decltype(read()) {
    auto out = [&]() -> decltype(read()) {
        try {
            return read();
        } catch (...) {
            if (file.changed()) refuse();
            throw;
        }
    }();
    if (file.changed()) refuse();
    return out;
}

// A text file of a kind told by its first lines: readRegularFile's checks,
// then `judge` sees the file's head (its first kTextHeadBytes, the whole
// file when it is shorter: `whole`; platform::HeadLines walks it) before
// the rest is read or anything reserved for it; a reason it gives, or what
// it throws, is the refusal. A file of another kind, however large, is
// refused having cost its head.
std::optional<TextFile> openTextFile(const std::filesystem::path& path, std::string& why, SizeBound bound,
                                     const std::function<std::string(std::string_view head, bool whole)>& judge);

namespace text_hooks {
// For tests only: the size of the pieces walks read (kTextPieceBytes when 0,
// the default), so that a test passes pieces with a small file.
void setPieceBytes(std::size_t bytes);
// For tests only: called before a walk reads each piece, with the bytes of
// the file the walk has read before it (0 before its first), so that a test
// can change the file between two pieces; none while empty (the default).
void setBeforePiece(std::function<void(std::uint64_t at)> call);
} // namespace text_hooks

// "a named pipe (FIFO)", "a character device", ...: what a name that is
// neither a regular file nor a folder holds, for a message.
const char* specialFileKind(mode_t mode);

// "2048 MB (2147483648 bytes)", "512 bytes": a file size for a message.
std::string sizeText(std::uint64_t bytes);

// "There is not enough memory to read the file '<path>', of <size>.": the
// message of a reader whose file passed its bound but whose bytes or rows
// the program cannot hold.
std::string notEnoughMemory(const std::filesystem::path& path);

} // namespace platform
