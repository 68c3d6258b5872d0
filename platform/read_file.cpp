#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace platform {

const char* specialFileKind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "a special file";
}

std::string sizeText(std::uint64_t bytes) {
    const std::string exact = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < kMiB) return exact;
    return std::to_string((bytes + kMiB / 2) / kMiB) + " MB (" + exact + ")";
}

std::string notEnoughMemory(const std::filesystem::path& path) {
    std::string size;
    std::error_code ec;
    if (const auto n = std::filesystem::file_size(path, ec); !ec) size = ", of " + sizeText(n);
    return "There is not enough memory to read the file '" + path.string() + "'" + size + ".";
}

namespace {

// Why a file of this status is not read; empty for a regular file within
// the bound.
std::string refusal(const struct stat& st, SizeBound bound) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return std::string("it is ") + specialFileKind(st.st_mode) + ", which is not a regular file";
    const auto size = static_cast<std::uint64_t>(st.st_size);
    if (size > bound.bytes)
        return "it holds " + sizeText(size) + ", more than the " + sizeText(bound.bytes) + " " + bound.kind +
               " may hold";
    return {};
}

} // namespace

namespace {

// The file at `path` opened for reading and checked by its status before
// and after the open; -1 with `why` set otherwise, `st` its status.
int openRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound, struct stat& st) {
    // By status first: opening a device can act on it, and a socket cannot
    // be opened at all (the open's reason would be "No such device or
    // address").
    if (::stat(path.c_str(), &st) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (why = refusal(st, bound); !why.empty()) return -1;
    // Not blocking: a pipe put at the name since would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // What was opened is what is read, whatever the name holds now.
    if (::fstat(fd, &st) != 0) why = std::strerror(errno);
    else why = refusal(st, bound);
    if (why.empty()) return fd;
    ::close(fd);
    return -1;
}

struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
};

// Reads what `fd` holds from its offset to its end, handing each block to
// `take`; false with `why` set when a read fails or the file grows past
// the bound.
template <class Take>
bool readAll(int fd, std::string& why, SizeBound bound, Take&& take) {
    char buf[65536];
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        // A file that grows while it is read is held to the bound too.
        if (total + static_cast<std::uint64_t>(n) > bound.bytes) {
            why = "it grew while it was read to more than the " + sizeText(bound.bytes) + " " + bound.kind +
                  " may hold";
            return false;
        }
        total += static_cast<std::uint64_t>(n);
        take(buf, static_cast<std::size_t>(n));
    }
}

std::string noMemoryFor(const struct stat& st) {
    return "there is not enough memory to read its " + sizeText(static_cast<std::uint64_t>(st.st_size));
}

} // namespace

ssize_t readAt(int fd, void* to, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, static_cast<char*>(to) + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound) {
    return readRegularFile(path, why, bound, {});
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why, SizeBound bound,
                                           const std::function<std::string(int fd, std::uint64_t size)>& judge) {
    struct stat st {};
    const int fd = openRegularFile(path, why, bound, st);
    if (fd < 0) return std::nullopt;
    const Closer closer{fd};
    try {
        // Judged before the whole size is reserved: a file of another kind
        // costs nothing, however large it says it is.
        if (judge) {
            if (why = judge(fd, static_cast<std::uint64_t>(st.st_size)); !why.empty()) return std::nullopt;
        }
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(st.st_size));
        if (!readAll(fd, why, bound, [&](const char* p, std::size_t n) { bytes.append(p, n); })) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        why = noMemoryFor(st);
        return std::nullopt;
    }
}

namespace {

std::size_t& pieceBytesSetting() {
    static std::size_t bytes = 0;
    return bytes;
}

std::size_t pieceBytes() { return pieceBytesSetting() ? pieceBytesSetting() : kTextPieceBytes; }

std::function<void(std::uint64_t)>& beforePiece() {
    static std::function<void(std::uint64_t)> call;
    return call;
}

} // namespace

void text_hooks::setPieceBytes(std::size_t bytes) { pieceBytesSetting() = bytes; }
void text_hooks::setBeforePiece(std::function<void(std::uint64_t at)> call) { beforePiece() = std::move(call); }

struct TextFile::Open {
    Open(int fd, const struct stat& st, SizeBound bound)
        : fd(fd), size(static_cast<std::uint64_t>(st.st_size)), modified(st.st_mtim), bound(bound) {}
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
    ~Open() { ::close(fd); }
    const int fd;
    const std::uint64_t size;
    // The modification time at the opening, which every write moves on.
    const timespec modified;
    const SizeBound bound;

    // The piece after the text up to `at` into `piece`, `carry` being the
    // start of the line the last piece cut; false at the end of the file.
    // The piece is read in blocks until it holds a piece's bytes, and cut
    // after the last line end of its last block, so that what is carried
    // to the next is less than a block; a block without one is part of a
    // long line, which goes on in this piece (but for a line begun shortly
    // before the piece's room ran out, which is carried whole).
    bool nextPiece(std::string& piece, std::uint64_t& at, std::string& carry) const {
        if (beforePiece()) beforePiece()(at);
        const std::size_t target = pieceBytes();
        const std::size_t block = std::min<std::size_t>(65536, target);
        if (piece.capacity() < target + block) {
            const std::uint64_t left = size > at ? size - at : 0;
            piece.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(left + carry.size(), target + block)));
        }
        piece.assign(carry);
        // A carry that a long line made large is not held beside the piece.
        std::string().swap(carry);
        // One past the piece's last line end; 0 while it holds none.
        std::size_t lastEnd = 0;
        if (const void* e = ::memrchr(piece.data(), '\n', piece.size()))
            lastEnd = static_cast<std::size_t>(static_cast<const char*>(e) - piece.data()) + 1;
        char buf[65536];
        for (;;) {
            const ssize_t n = readAt(fd, buf, block, at);
            if (n < 0) throw TextFileError(std::strerror(errno));
            if (n == 0) return !piece.empty();
            // A file that grows while it is read is held to the bound too.
            if (at + static_cast<std::uint64_t>(n) > bound.bytes)
                throw TextFileError("it grew while it was read to more than the " + sizeText(bound.bytes) + " " +
                                    bound.kind + " may hold");
            at += static_cast<std::uint64_t>(n);
            const auto got = static_cast<std::size_t>(n);
            const void* nl = ::memrchr(buf, '\n', got);
            // A full piece whose last line runs on past its room ends at its
            // last line end where that line has begun not long before: the
            // line goes on in the next piece, and the piece is not grown
            // (held twice for a moment) for a line that is no longer than
            // the others.
            if (piece.size() + got > piece.capacity() && piece.size() >= target && lastEnd > 0 &&
                piece.size() - lastEnd <= target / 8) {
                carry.assign(piece, lastEnd);
                carry.append(buf, got);
                piece.resize(lastEnd);
                return true;
            }
            // A line longer than a piece grows it, to twice its room at a
            // time but not past what the file held after it when it was
            // opened, so that the piece of one long line is not much
            // larger than the line (past that size, a file that grew goes
            // on doubling).
            if (piece.size() + got > piece.capacity()) {
                const std::uint64_t needed = piece.size() + got, doubled = 2 * std::uint64_t{piece.capacity()};
                const std::uint64_t rest = size > at ? size - at : 0;
                piece.reserve(static_cast<std::size_t>(
                    std::max(needed, rest > 0 ? std::min(doubled, needed + rest) : doubled)));
            }
            if (nl) lastEnd = piece.size() + static_cast<std::size_t>(static_cast<const char*>(nl) - buf) + 1;
            piece.append(buf, got);
            if (piece.size() < target || !nl) continue;
            const std::size_t cut = lastEnd;
            carry.assign(piece, cut);
            piece.resize(cut);
            return true;
        }
    }
};

TextLines TextFile::lines() const {
    return TextLines([file = file_, at = std::uint64_t{0}, carry = std::string()](std::string& piece) mutable {
        return file->nextPiece(piece, at, carry);
    });
}

std::uint64_t TextFile::size() const { return file_->size; }

bool TextFile::changed() const {
    // The status-change time is not compared: a rename, a new permission
    // or a new version renamed over the name (which unlinks this one) move
    // it on, though the text read is the text opened.
    struct stat st {};
    if (::fstat(file_->fd, &st) != 0) return true;
    return static_cast<std::uint64_t>(st.st_size) != file_->size || st.st_mtim.tv_sec != file_->modified.tv_sec ||
           st.st_mtim.tv_nsec != file_->modified.tv_nsec;
}

std::optional<TextFile> openTextFile(const std::filesystem::path& path, std::string& why, SizeBound bound,
                                     const std::function<std::string(std::string_view head, bool whole)>& judge) {
    struct stat st {};
    const int fd = openRegularFile(path, why, bound, st);
    if (fd < 0) return std::nullopt;
    std::shared_ptr<const TextFile::Open> file;
    try {
        file = std::make_shared<const TextFile::Open>(fd, st, bound);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (judge) {
        std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file->size, kTextHeadBytes)), '\0');
        const ssize_t read = readAt(fd, head.data(), head.size(), 0);
        if (read < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        const auto got = static_cast<std::size_t>(read);
        head.resize(got);
        if (why = judge(head, got == file->size); !why.empty()) return std::nullopt;
    }
    return TextFile(std::move(file));
}

} // namespace platform
