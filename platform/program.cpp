#include "platform/program.hpp"

#include "platform/error.hpp"
#include "platform/progress.hpp"

#include <signal.h>

#include <filesystem>
#include <string>

namespace platform {

namespace {

// Nothing to do: the write that went past the limit returns EFBIG, which
// its writer reports.
extern "C" void onFileSizeLimit(int) {}

} // namespace

void setStartDispositions() {
    // Caught, not ignored: exec puts a caught signal back to its default
    // action in the program started, and would hand an ignored one on, so
    // the desktop's browser (the help page) and anything else started
    // keeps the usual SIGXFSZ. SA_RESTART: the signal comes only with the
    // failed write itself, and no other call of that thread is cut short.
    struct sigaction action {};
    action.sa_handler = onFileSizeLimit;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
}

void printExceptionReport(std::ostream& out, const std::exception& error) {
    std::string file;
    int line = 0;
    if (const auto* rt = dynamic_cast<const RuntimeError*>(&error)) {
        out << "RuntimeError\n";
        file = rt->file().empty() ? std::string() : std::filesystem::path(rt->file()).filename().string();
        line = rt->line();
    } else if (dynamic_cast<const std::logic_error*>(&error)) {
        out << "LogicError\n";
    }
    out << "Exception!  File: " << (file.empty() ? std::string("No File Info.") : file) << ", Line: " << line << "\n";
    out << "    " << error.what() << "\n";
    out.flush();
}

int runProgram(int argc, const char* const* argv, const ProgramHooks& hooks, std::ostream& report) {
    int status = 0;
    try {
        Args args;
        for (int i = 1; i < argc; ++i) args.emplace_back(std::string(argv[i]));
        // The main window's handle is its result; a normal run still ends
        // with status 0 whatever that handle is.
        (void)functions().call("tovra", 1, args);
    } catch (const ComputationAbandoned&) {
        // Ended during its start; the end decides the status.
    } catch (const std::exception& e) {
        printExceptionReport(report, e);
        status = 1;
    }
    if (hooks.waitForFiguresToDie) {
        try {
            hooks.waitForFiguresToDie();
        } catch (const ComputationAbandoned&) {
        } catch (const std::exception& e) {
            printExceptionReport(report, e);
            status = 1;
        }
    }
    return status;
}

} // namespace platform
