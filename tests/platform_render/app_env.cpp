// Drawing text needs a Qt application; one lives for the whole test run.
// A widget application, so that the tests can also open real windows.
#include "../support/qt_runtime_folder.hpp"

#include <QApplication>

#include <gtest/gtest.h>

// The system's font library keeps a cache it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tovra_platform_render_tests";
        static char* argv[] = {name, nullptr};
        // Never destroyed: Qt's own statics go first at process exit.
        if (QCoreApplication::instance()) return;
        testsupport::removeQtsRuntimeFolderAtTheEnd();
        new QApplication(argc, argv);
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
