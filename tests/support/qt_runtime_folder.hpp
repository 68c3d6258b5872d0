// Qt started without XDG_RUNTIME_DIR (as under CI, or a plain ctest run)
// makes a runtime folder of its own, $TMPDIR/runtime-<user> (mode 0700), to
// look for a display server's socket in, and leaves it there.
#pragma once

#include <QDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

// Called before a test program starts Qt: the folder Qt then makes is
// removed (where it is empty) when the program ends. A folder that was
// there before and is there still, the same folder unchanged, stays: the
// user's, or that of a test program running at once, which removes it
// itself. (One such program may remove it between another's look and that
// one's Qt making it again: the folder found at the end is then another,
// and goes.)
inline void removeQtsRuntimeFolderAtTheEnd() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return;
    static char folder[4096];
    static struct stat before {};
    static bool existed = false;
    const passwd* user = ::getpwuid(::geteuid());
    const std::string path = QDir::tempPath().toStdString() + "/runtime-" +
                             (user ? std::string(user->pw_name) : std::to_string(::geteuid()));
    if (path.size() >= sizeof folder) return;
    std::snprintf(folder, sizeof folder, "%s", path.c_str());
    existed = ::lstat(folder, &before) == 0;
    std::atexit([] {
        struct stat now {};
        if (::lstat(folder, &now) != 0) return;
        // A folder made again may take the number of the one removed; its
        // change time then tells it.
        const bool same = existed && now.st_dev == before.st_dev && now.st_ino == before.st_ino &&
                          now.st_ctim.tv_sec == before.st_ctim.tv_sec && now.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
        if (!same) ::rmdir(folder);
    });
}

} // namespace testsupport
