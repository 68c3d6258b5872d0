// The one QApplication of a test program that shows real windows, and the
// fixture of such tests: a clean object model and globals, and the function
// table given back as it was.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include "../support/qt_runtime_folder.hpp"

#include <QApplication>

#include <gtest/gtest.h>

namespace apptest {

// Made on first use and destroyed when the test program has run its tests,
// before the program's static objects go: Qt's own global state (the input
// devices that mouse events register) must still be there when the
// application deletes its children.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    static QApplication& get() {
        static int argc = 1;
        static char name[] = "tovra_app_tests";
        static char* argv[] = {name, nullptr};
        if (!app_) {
            testsupport::removeQtsRuntimeFolderAtTheEnd();
            app_ = new QApplication(argc, argv);
        }
        return *app_;
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    static inline QApplication* app_ = nullptr;
};

inline QApplication& application() {
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
        return true;
    }();
    (void)registered;
    return QtApplicationEnvironment::get();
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
