#pragma once
// The message with which the loader refuses a file, for the damaged-file
// tests.
#include "platform/error.hpp"
#include "platform/matfile.hpp"

#include <filesystem>
#include <string>

namespace mattest {

inline std::string errorOf(const std::filesystem::path& p) {
    try {
        (void)platform::loadMat(p);
    } catch (const platform::RuntimeError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace mattest
