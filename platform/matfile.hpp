// MAT-file (level 5) load and save of named values.
#pragma once

#include "platform/error.hpp"
#include "platform/value.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using NamedValues = std::vector<std::pair<std::string, Value>>;

// Writes the values into a new level-5 MAT-file that replaces `path`. The file
// is written beside the target under a temporary name and renamed over it, so
// a failed save leaves the previous file as it was. Raises RuntimeError.
void saveMat(const std::filesystem::path& path, const NamedValues& variables);

// Every variable of a MAT-file, in file order. A file that cannot be opened,
// is not a MAT-file or is damaged raises RuntimeError with a clear message;
// so does one holding more arrays and structure field names than 100 000
// (or one for every 24 bytes outside compressed elements) and one for every
// 128 bytes its compressed elements inflate to, or arrays and values that
// would take more than four times what it holds once inflated and 100 MB,
// its checked copy counted (platform/README.md), before libmatio reads it;
// and one whose copy would pass the file-size limit, naming the limit.
// libmatio reads the bytes that were checked, never the file's name again.
NamedValues loadMat(const std::filesystem::path& path);

// Raised by loadMatVariable where the variable asked for holds another kind
// of value than the caller takes: `found()` is the kind it holds.
class OtherKindOfVariable : public RuntimeError {
public:
    OtherKindOfVariable(const std::string& message, Kind found, std::string file = {}, int line = 0)
        : RuntimeError(message, std::move(file), line), found_(found) {}
    Kind found() const { return found_; }

private:
    Kind found_;
};

// One variable; raises RuntimeError when the file lacks it, and, where the
// caller states the `kind` it takes, OtherKindOfVariable when it holds
// another. Both are told from the heads of the file's top-level elements
// (the names and classes they declare, a compressed element's inflated
// head) before the file is read whole or copied, so a large data file
// picked by mistake costs what its heads take; only where the heads do not
// hold the name of an element before the variable (a name past the first
// 4 KB of its element, a compressed element beyond the first 16 MB of
// heads) is the file read and checked first, and the value read tells its
// kind. The length of the variable is not bounded by `kind`. Every bound
// of loadMat holds.
Value loadMatVariable(const std::filesystem::path& path, const std::string& name,
                      std::optional<Kind> kind = std::nullopt);

// Bytes the structure check of the last load on this thread inflated from
// compressed elements (libmatio's own reading not counted): what a refused
// file cost before it was refused.
std::size_t inflatedByLastLoad();

// Bytes the last load on this thread wrote into the checked copy libmatio
// reads (an in-memory file, shared memory outside the process's resident
// set): what a figure of its peak memory must add to VmHWM.
std::size_t copiedByLastLoad();

// The peak memory the structure check of the last load on this thread
// charged it, its checked copy counted (the figure judged against the
// bound): for tests and benchmarks, to hold against a measured peak.
std::size_t chargedByLastLoad();

namespace mat_hooks {
// For tests: runs with the file's name once its bytes are checked and
// before libmatio reads them, the moment another program could rename a
// file over that name. An empty function (the default) runs nothing.
void setAfterCheck(std::function<void(const std::filesystem::path& file)> hook);

// For tests only: false makes the checked copy take the way it takes where
// memfd_create is refused (a private file without a name in a folder of
// the process's own, platform/own_folder.hpp), as in sandboxes that filter
// it.
void setCopyInMemory(bool inMemory);

// For tests only: false refuses the unnamed file (O_TMPFILE) as file
// systems without it do, so the copy takes the last way, a file created
// under a fresh name and removed at once.
void setCopyUnnamed(bool unnamed);

// For tests: runs with the name of that file between its creation and its
// removal, the moment another user who could rename in its folder would
// move it away. An empty function (the default) runs nothing.
void setBeforeCopyUnlinked(std::function<void(const std::filesystem::path& copy)> hook);

// For tests only: the next `times` seals of an in-memory copy fail with
// EBUSY, as Linux fails a write seal while a page of the copy is still
// pinned beyond its mappings after it has waited some 150 ms for it.
void setSealsRefused(unsigned times);
} // namespace mat_hooks

} // namespace platform
