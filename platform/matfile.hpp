// MAT-file (level 5) load and save of named values.
#pragma once

#include "platform/value.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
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

// One variable; raises RuntimeError when the file lacks it.
Value loadMatVariable(const std::filesystem::path& path, const std::string& name);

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
} // namespace mat_hooks

} // namespace platform
