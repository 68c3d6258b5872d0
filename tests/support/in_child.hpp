// Running a step of a test in a forked child: where it needs a limit (a file
// size), another user (the tests run as root, whom no mode bit stops) or a
// disk that fills, without changing the test process itself.
#pragma once

#include "platform/error.hpp"

#include "process_status.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The message of the RuntimeError `step` raises, "(no error)" when it
// raises none.
inline std::string errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const platform::RuntimeError& e) {
        return e.what();
    } catch (...) {
        return "(another exception)";
    }
    return "(no error)";
}

// Everything a child writes into the pipe whose read end is `fd` (closed
// here) until it ends, and its wait status in `status`.
inline std::string readUntilItEnds(int fd, pid_t child, int& status) {
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    status = 0;
    ::waitpid(child, &status, 0);
    return out;
}

// What the program `argv[0]` writes on its standard output, started (fork
// and exec) after `prepare` has run in the child; `status` is its wait
// status (exit status 127 where it could not be started).
inline std::string outputOfProgram(const std::vector<const char*>& argv, const std::function<void()>& prepare,
                                   int& status) {
    status = -1;
    int fds[2];
    if (::pipe(fds) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0) return "(no fork)";
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        prepare();
        std::vector<char*> args;
        for (const char* a : argv) args.push_back(const_cast<char*>(a));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return readUntilItEnds(fds[0], child, status);
}

// The text `body` returns, computed in a forked child. The child ends with
// _exit, so neither the test's nor Qt's exit handlers run twice; a child that
// ends otherwise adds " (the child ended abnormally: ...)" with its signal
// or exit status.
inline std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child < 0) return "(no fork)";
    if (child == 0) {
        ::close(fds[0]);
        const std::string out = body();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    int status = 0;
    std::string out = readUntilItEnds(fds[0], child, status);
    if (WIFSIGNALED(status))
        out += " (the child ended abnormally: killed by signal " + std::to_string(WTERMSIG(status)) + ")";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " (the child ended abnormally: exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    return out;
}

// In a child: becomes the user nobody (uid and gid 65534) when root; anyone
// else is another user already. Ends the child when it cannot.
inline void becomeAnotherUser() {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
}

// Whether the user becomeAnotherUser makes may pass through every folder
// on the way to `folder` (and `folder` itself).
inline bool anotherUserReaches(const std::filesystem::path& folder) {
    return inChild([&] {
        becomeAnotherUser();
        return std::string(::access(folder.c_str(), X_OK) == 0 ? "reached" : "not reached");
    }) == "reached";
}

// Where a test makes the files another user is to reach: the folder for
// temporary files, or /tmp where another user cannot pass through that (a
// TMPDIR of the user's own, mode 0700, as a user's or a CI runner's often
// is) but can through /tmp. (Where neither, the folder for temporary files:
// a test that needs another user to reach it checks anotherUserReaches.)
inline std::filesystem::path tempFolderAnotherUserReaches() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    return !anotherUserReaches(temp) && anotherUserReaches("/tmp") ? "/tmp" : temp;
}

// In a child: files may grow to `bytes` at most, and SIGXFSZ is at its
// default action, as a shell's `ulimit -f` leaves a program it starts. A
// write beyond the limit then ends the child, unless it has settled the
// signal as the program does at its start (platform::setStartDispositions),
// after which the write fails with "File too large".
inline void limitFileSize(rlim_t bytes) {
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit lim{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(2);
}

// Puts the disk-full device in place of the descriptor open on `fresh`, as if
// the disk filled the moment the file was made (a hook of replaceFile's).
inline void fillTheDisk(const std::filesystem::path& fresh) {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(e.path(), ec) != fresh) continue;
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        ::dup2(full, std::stoi(e.path().filename().string()));
        ::close(full);
        return;
    }
    ADD_FAILURE() << "no descriptor of " << fresh;
}

// In a child: limits the address space to what the process maps now and
// `more` bytes beyond it, so that an allocation larger than that fails with
// std::bad_alloc; false where the limit cannot be set. (The sanitizers
// reserve terabytes of address space: a test that needs this runs only in
// the plain build.)
inline bool limitAddressSpace(std::uint64_t more) {
    const double kb = statusKB("VmSize:");
    if (kb < 0) return false;
    rlimit cap{};
    if (::getrlimit(RLIMIT_AS, &cap) != 0) return false;
    cap.rlim_cur = static_cast<std::uint64_t>(kb) * 1024 + more;
    return ::setrlimit(RLIMIT_AS, &cap) == 0;
}

} // namespace testsupport
