// The program as a user walks its windows: every function registered as
// the program registers it, the progress dialog shown through the scripted
// front end, a fresh project started, a folder of the test's own for the
// files it saves and picks, and the steps of a user in any window by tag.
#pragma once

#include "main_window_fixture.hpp"
#include "../support/test_folder.hpp"

#include "app/register_all.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/progress.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

namespace apptest {

class WindowWalk : public MainWindowTest {
protected:
    // `folder` begins the name of the test's folder for temporary files.
    explicit WindowWalk(std::string folder) : folder_(std::move(folder)) {}

    void SetUp() override {
        MainWindowTest::SetUp();
        app::registerAll();
        previous_ = platform::setProgress(&progress_);
        dir_ = testsupport::folderForThisTest(folder_);
        std::filesystem::create_directories(dir_);
        startProject();
    }
    void TearDown() override {
        platform::setProgress(previous_);
        std::filesystem::remove_all(dir_);
        MainWindowTest::TearDown();
    }

    static Handle window(const char* tag) { return gui::openWindow(tag); }
    static Handle in(const char* win, const char* tag) { return gui::findInFigure(window(win), tag); }
    static void pressIn(const char* win, const char* tag) { g::events::press(in(win, tag)); }
    static void typeIn(const char* win, const char* tag, const std::string& text) {
        g::events::type(in(win, tag), text);
    }
    static void chooseIn(const char* win, const char* tag, double entry) { g::events::choose(in(win, tag), entry); }
    static std::string textIn(const char* win, const char* tag) { return g::get(in(win, tag), "String").str(); }

    std::filesystem::path dir_;

private:
    std::string folder_;
    gui::WaitbarProgress progress_;
    platform::ProgressReporter* previous_ = nullptr;
};

} // namespace apptest
