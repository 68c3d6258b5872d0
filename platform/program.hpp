// The frame of the program: from process start to exit status.
#pragma once

#include "platform/registry.hpp"

#include <exception>
#include <functional>
#include <ostream>

namespace platform {

// What the process settles before its first write (`main`'s first call,
// before the QApplication, whose start may already write): SIGXFSZ no
// longer ends it. A write past the file-size limit (`ulimit -f`,
// RLIMIT_FSIZE) then fails with EFBIG, which every writer reports naming
// the limit (`writeFailureReason`), keeping the previous file and removing its
// temporary, where the signal's default action would end the program and
// lose the unsaved work. A program started from this one (exec) begins
// with the signal's default action again.
void setStartDispositions();

struct ProgramHooks {
    // Runs the event loop until no window is left; empty when there is no GUI.
    std::function<void()> waitForFiguresToDie;
};

// Runs the main function (registered in the function table as "tovra") with
// the command-line arguments after the program's name as separate texts, then
// the event loop. Returns the exit status: 0 after a normal run, 1 when an
// error escaped the main call (its report is printed on `report`). The
// windows already open stay usable until closed either way.
int runProgram(int argc, const char* const* argv, const ProgramHooks& hooks, std::ostream& report);

// The exception report: kind line, "Exception!  File: <file>, Line: <n>",
// four blanks and the message.
void printExceptionReport(std::ostream& out, const std::exception& error);

} // namespace platform
