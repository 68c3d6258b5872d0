// Folders of the process's own, for files no other user may reach or move:
// the resource copies and, where no in-memory file may be made, the MAT
// loader's checked copy.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A folder made fresh by mkdtemp (mode 0700) in a base folder held open,
// and itself held open. What it holds is written, found and removed through
// the descriptor; its name is handed on only while it still reaches it.
struct OwnFolder {
    std::filesystem::path path;
    int base = -1;
    int fd = -1;
};

// The folder of the process's own under `base`, made the first time (and
// again where its name no longer reaches it), and removed with what it
// holds when the program ends. Made only where no other user can rename
// anything in `base` or along its path (each folder on the way this user's
// or root's, and closed to others' writes or sticky), walked from the root
// without following links: another user who could would move the folder
// away and put a link to a folder of theirs at its name. Null with `why`
// (naming the folder and the cause) where it cannot be made. Its
// descriptors stay open until the program ends, even where the folder is
// made again meanwhile.
std::optional<OwnFolder> ownFolderIn(const std::filesystem::path& base, std::string& why);

// A folder made as ownFolderIn makes one, for one file that is to have no
// name (the MAT loader's checked copy: unnamed from the start, or removed
// at once), which the caller removes with removeFolderForOneFile as soon
// as the file has none: a folder that lived until the program's end would
// be left behind by every process that ends without its exit handlers (a
// child ended by _exit, a program killed). Until then a signal handler's
// removeOwnFoldersAtOnce removes it too; only SIGKILL in between leaves it.
std::optional<OwnFolder> folderForOneFileIn(const std::filesystem::path& base, std::string& why);

// Removes such a folder with what it still holds, and closes its descriptors.
void removeFolderForOneFile(OwnFolder& folder);

// Where the MAT loader's checked copy seeks a folder of the process's own,
// in the order the resource copies take them: $XDG_RUNTIME_DIR where it is
// the user's alone, the folder for temporary files (where there is one),
// and /tmp where that is another.
std::vector<std::filesystem::path> ownFolderBases();

// Removes the folders made so far with what they hold, by the descriptors
// held open on them, calling only what a signal handler may (openat,
// getdents64, unlinkat, fstatat).
void removeOwnFoldersAtOnce() noexcept;

// True when `folder` is a folder itself (not a link), this user's, and
// closed to everyone else.
bool ownPrivateFolder(const std::filesystem::path& folder);

bool sameFile(const struct stat& a, const struct stat& b);

// Whether the name `path` still reaches the very file or folder open on `fd`.
bool nameReaches(const std::filesystem::path& path, int fd);

} // namespace platform
