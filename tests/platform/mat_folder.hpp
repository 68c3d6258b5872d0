#pragma once
// A folder of its own for each loader test, removed after it, and the
// hand-made files written there.
#include "mat_bytes.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace mattest {

class MatFolder : public ::testing::Test {
protected:
    explicit MatFolder(const std::string& prefix) : prefix_(prefix) {}
    std::filesystem::path dir;
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / (prefix_ + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path write(const std::string& name, const std::vector<matbytes::Bytes>& elements) {
        const std::filesystem::path p = dir / name;
        matbytes::writeFile(p, elements);
        return p;
    }

private:
    std::string prefix_;
};

} // namespace mattest
