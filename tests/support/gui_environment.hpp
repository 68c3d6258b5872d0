// One Qt GUI application for a whole test program that renders pictures
// (text needs it), made before the first test. Include it from one file of
// the program. Never destroyed: Qt's own statics go first at process exit.
#pragma once

#include "qt_runtime_folder.hpp"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace testsupport {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tovra_tests";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance()) return;
        removeQtsRuntimeFolderAtTheEnd();
        new QGuiApplication(argc, argv);
    }
};

inline const bool kGuiEnvironmentRegistered = (::testing::AddGlobalTestEnvironment(new GuiEnvironment), true);

} // namespace testsupport
