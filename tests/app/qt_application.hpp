// The one QApplication of a test program that shows real windows, and the
// fixture of such tests: a clean object model and globals, and the function
// table given back as it was.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace apptest {

inline QApplication& application() {
    static int argc = 1;
    static char name[] = "tovra_app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class QtWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        platform::graphics::resetAll();
        platform::globals().reset();
        saved_ = platform::functions();
    }
    void TearDown() override {
        platform::graphics::resetAll();
        platform::functions() = saved_;
        platform::globals().reset();
    }

private:
    platform::FunctionTable saved_;
};

} // namespace apptest
