// An X server of the test's own: Xvfb on a display number it finds free
// itself (-displayfd), reachable only through its local socket, ended with
// the object. For tests that need real window-system events (input queued
// by the X server, close requests from outside), which the offscreen
// platform has no road for. started() is false where Xvfb is missing or
// cannot run; such a test skips.
#pragma once

#include <csignal>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class Xvfb {
public:
    explicit Xvfb(const char* screen = "1280x720x24") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        std::string args[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, "-noreset"};
        char* argv[std::size(args) + 1];
        for (std::size_t i = 0; i < std::size(args); ++i) argv[i] = args[i].data();
        argv[std::size(args)] = nullptr;
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The server goes with the test, also when the test is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            // It writes its display number on descriptor 3 once it accepts
            // connections.
            if (fds[1] == 3 ? fcntl(3, F_SETFD, 0) < 0 : dup2(fds[1], 3) < 0) _exit(127);
            execvp(argv[0], argv);
            _exit(127);
        }
        const int rc = pid_ > 0 ? 0 : -1;
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // A server that has not answered in this time will not.
        while (poll(&p, 1, 20000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            stop();
            return;
        }
        display_ = ':' + number;
    }
    ~Xvfb() { stop(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool started() const { return !display_.empty(); }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        display_.clear();
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace testsupport
