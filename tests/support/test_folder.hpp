// The folder of the test running now, for the files it makes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace testsupport {

// `base` / `prefix`_<process id>_<the test's name>: one folder, apart from
// every other test's that runs at once. A parameterised test's name
// ("Name/0") is written "Name_0": a slash in it would make it a folder
// inside another, which removing the folder leaves behind.
inline std::filesystem::path folderForThisTest(
    const std::string& prefix, const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return base / (prefix + "_" + std::to_string(::getpid()) + "_" + name);
}

} // namespace testsupport
