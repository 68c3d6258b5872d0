// The run-time error: every failure the platform raises carries its message
// text unchanged to whoever catches it (a callback dispatcher, the program
// entry, a test).
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(const std::string& message, std::string file = {}, int line = 0)
        : std::runtime_error(message), file_(std::move(file)), line_(line) {}
    // Where the error was raised, for the exception report; empty when unknown.
    const std::string& file() const { return file_; }
    int line() const { return line_; }

private:
    std::string file_;
    int line_;
};

// Raises a RuntimeError that records the raising source location.
[[noreturn]] void raise(const std::string& message, const char* file = nullptr, int line = 0);

} // namespace platform

#define TOVRA_RAISE(msg) ::platform::raise((msg), __FILE__, __LINE__)
