// Reading a whole file the user picked, with the system's reason when it
// cannot be read.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of the regular file at `path` (a link is followed); nullopt with
// `why` set to the reason otherwise: the system's own ("Permission denied",
// "No such file or directory", "Is a directory") or, for a pipe or a device,
// what is there ("it is a named pipe (FIFO), which is not a regular file").
// A pipe or device is never read: it could block the program or never end.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::string& why);

// "a named pipe (FIFO)", "a character device", ...: what a name that is
// neither a regular file nor a folder holds, for a message.
const char* specialFileKind(mode_t mode);

} // namespace platform
