// The compiled-in layouts, pictures and help page: the installed program
// reads these, never its source tree.
#include "app/resources.hpp"
#include "tovra_paths.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

#include "qt_application.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace gui = platform::gui;

std::string bytesOf(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class CompiledResources : public apptest::QtWindowsTest {
protected:
    void SetUp() override {
        QtWindowsTest::SetUp();
        layouts_ = gui::layoutDirectory();
        resources_ = gui::resourceDirectory();
        app::useCompiledResources();
    }
    void TearDown() override {
        gui::setFileReader(nullptr);
        gui::setLayoutDirectory(layouts_);
        gui::setResourceDirectory(resources_);
        QtWindowsTest::TearDown();
    }

private:
    fs::path layouts_, resources_;
};

// Every layout and resource of the source tree is in the program, byte for
// byte: a file added to the folders cannot be missing from the build.
TEST_F(CompiledResources, HoldEveryLayoutAndResourceAsTheSourceTreeHasIt) {
    const fs::path source(TOVRA_SOURCE_DIR);
    std::size_t seen = 0;
    for (const char* folder : {"layouts", "resources"}) {
        for (const auto& entry : fs::directory_iterator(source / folder)) {
            if (entry.path().extension() == ".desktop") continue;
            const std::string name = std::string(":/") + folder + "/" + entry.path().filename().string();
            const auto compiled = gui::readFile(name);
            ASSERT_TRUE(compiled.has_value()) << name;
            EXPECT_EQ(*compiled, bytesOf(entry.path())) << name;
            ++seen;
        }
    }
    EXPECT_GT(seen, 0u);
}

TEST_F(CompiledResources, OpenWindowsAndReachDiskOnlyThroughCopies) {
    const platform::graphics::Handle fig = gui::openfig("ventana_exit", gui::OpenPolicy::New, gui::Visibility::Invisible);
    EXPECT_EQ(gui::layoutOf(fig), "ventana_exit");

    // MAT-file readers and the browser need a real file: a copy outside the
    // source tree with the same bytes, and the same copy when asked again.
    const fs::path copy = gui::resourceOnDisk("help.html");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_NE(copy.string().find("tovra-"), std::string::npos);
    EXPECT_EQ(bytesOf(copy), bytesOf(fs::path(TOVRA_SOURCE_DIR) / "resources" / "help.html"));
    EXPECT_EQ(gui::resourceOnDisk("help.html"), copy);

    EXPECT_THROW(gui::resourceOnDisk("no_such_file.mat"), platform::RuntimeError);
    EXPECT_THROW(gui::openfig("no_such_window"), platform::RuntimeError);
}

// A copy that cannot be written says which resource and why: here the
// folder for temporary files is a plain file.
TEST_F(CompiledResources, ACopyThatCannotBeWrittenSaysWhy) {
    std::string scratch = (fs::temp_directory_path() / "tovra-resources-XXXXXX").string();
    ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
    const fs::path blocked = fs::path(scratch) / "not-a-folder";
    std::ofstream(blocked) << "not a folder";
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    ::setenv("TMPDIR", blocked.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    std::string message;
    try {
        gui::resourceOnDisk("logo3.png"); // asked for by no other test, so not copied before
    } catch (const platform::RuntimeError& e) {
        message = e.what();
    }
    if (before) ::setenv("TMPDIR", saved.c_str(), 1);
    else ::unsetenv("TMPDIR");
    if (runtime) ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    fs::remove_all(scratch);
    EXPECT_NE(message.find("logo3.png"), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(ENOTDIR)), std::string::npos) << message;
}

} // namespace
