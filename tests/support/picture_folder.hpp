#pragma once
// A fixture for tests that draw figures and save them as pictures: a clean
// object model with the renderer connected, and a folder of this process's
// own for the files, both cleared afterwards.
#include "platform/graphics/graphics.hpp"
#include "platform/render/model.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace tovra_test {

class PictureFolder : public ::testing::Test {
protected:
    explicit PictureFolder(const char* name)
        : dir(std::filesystem::path(::testing::TempDir()) / (std::string(name) + std::to_string(::getpid()))) {}
    void SetUp() override {
        platform::graphics::resetAll();
        platform::render::connectObjectModel();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        platform::graphics::resetAll();
        std::filesystem::remove_all(dir);
    }

    const std::filesystem::path dir;
};

} // namespace tovra_test
