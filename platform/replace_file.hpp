// Writing a file that replaces another only once it is known to be whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace platform {

// Writes `target` through `write`, which is handed the path of a fresh file
// beside it (created exclusively under an unpredictable name, so nothing
// planted there is written through). The file is given the previous file's
// mode (or the usual mode of a new file), flushed to the disk, handed to
// `prove` (which raises when the file does not hold what was meant), and
// only then renamed over `target`. Where `target` is a link, the file at
// the end of its links is the one replaced (the fresh file made beside it),
// and the link stays; a link to nothing is refused. When anything fails or raises, the fresh
// file is removed, `target` stays as it was and RuntimeError is raised
// (`write` and `prove` errors pass through as they are).
void replaceFile(const std::filesystem::path& target,
                 const std::function<void(const std::filesystem::path& fresh)>& write,
                 const std::function<void(const std::filesystem::path& fresh)>& prove);

// Replaces `target` with exactly `text`, read back before the rename.
void replaceWithText(const std::filesystem::path& target, const std::string& text);

// The same for the file `file` of the folder open on the descriptor
// `folder`, whatever is renamed meanwhile along the folder's name; `shown`
// is the file's name in messages and in the hook's argument.
void replaceWithTextIn(int folder, const std::string& file, const std::filesystem::path& shown,
                       const std::string& text);

// The soft file-size limit (`ulimit -f`, RLIMIT_FSIZE) in bytes, 0 where
// there is none.
std::uint64_t fileSizeLimit();

// "the file-size limit of 8192 bytes (ulimit -f)": the limit as every
// writer's message, and the MAT loader's for its checked copy, names it.
std::string fileSizeLimitText(std::uint64_t limit);

// Why a write failed with the system's `error` (an errno value): the
// system's reason, but where the file-size limit stopped it (EFBIG with a
// limit set), the limit, which is then the cause: "it would take more than
// the file-size limit of 8192 bytes (ulimit -f) lets a file take". The
// system's "File too large" reads as a file too large for the program.
std::string writeFailureReason(int error);

// Removes the fresh files of the writes under way, for a signal handler
// that ends the program at once: async-signal-safe (unlinkat through the
// folders' descriptors, nothing allocated). The targets stay as they were.
void removeFilesInProgressAtOnce() noexcept;

namespace replace_hooks {
// For tests: runs with the fresh file's name after it is created and before
// it is written, the moment another process could swap a link in at that
// name. An empty function (the default) runs nothing.
void setBeforeWrite(std::function<void(const std::filesystem::path& fresh)> hook);
} // namespace replace_hooks

} // namespace platform
