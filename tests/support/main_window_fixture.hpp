// The fixture of every window test: a fresh object model, globals and
// function table for each test (the table given back afterwards, so that no
// test double outlives its test), the scripted front end, the main window's
// holders, and the controls of the window under test as a user reaches them.
//
// The main window is either the program's own (the app tests start it) or,
// in a folder that must not link the app, a stand-in figure tagged `tovra`
// carrying only the holders that folder's windows read and write
// (`buildStandIn`). Either way holders are found inside the main window only.
#pragma once

#include "tovra_paths.hpp"

#include "platform/graphics/callback.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/registry.hpp"

#include "stand_in_main.hpp"
#include "window_names.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A main-window holder and the property that carries its record.
using Holder = std::pair<std::string, std::string>;

class MainWindowFixture : public ::testing::Test {
protected:
    using Handle = platform::graphics::Handle;
    using Value = platform::Value;

    // `window`: the tag of a folder's window that the test drives; control()
    // and the user's actions reach its controls. Without one they reach the
    // main window's.
    explicit MainWindowFixture(std::string window = {}) : window_(std::move(window)) {}

    void SetUp() override {
        platform::graphics::resetAll();
        platform::globals().reset();
        savedTable_ = platform::functions();
        // A folder's window opens outside the program: its layout from the
        // source tree, the project saved.
        if (!window_.empty()) {
            platform::globals()["Save_project"] = Value(0.0);
            platform::gui::setLayoutDirectory(std::filesystem::path(TOVRA_SOURCE_DIR) / "layouts");
        }
    }

    // The front end goes with the fixture, after any a derived fixture
    // installed over it.
    void TearDown() override {
        platform::graphics::setCallbackErrorHandler(previousHandler_);
        platform::graphics::resetAll();
        platform::functions() = savedTable_;
        platform::globals().reset();
    }

    // As the program does: a failing callback is reported and shown, never
    // thrown out of the event.
    void reportCallbackErrors() {
        previousHandler_ = platform::graphics::setCallbackErrorHandler(nullptr);
        platform::gui::installCallbackErrorHandler();
    }

    // The stand-in main window: hidden text holders and disabled push
    // buttons, by tag.
    Handle buildStandIn(std::initializer_list<const char*> holders, std::initializer_list<const char*> buttons) {
        main = stand.build(holders, buttons);
        return main;
    }

    // --- the main window's holders ------------------------------------------
    Handle holderOf(const std::string& tag) const { return platform::gui::findInFigure(main, tag); }
    Value mainGet(const std::string& tag, const char* property) const {
        return platform::graphics::get(holderOf(tag), property);
    }
    void setMain(const std::string& tag, const char* property, const Value& v) const {
        platform::graphics::set(holderOf(tag), property, v);
    }

    // The records of these holders as they stand, and a check that they
    // still stand so.
    std::vector<Value> holders(const std::vector<Holder>& which) const {
        std::vector<Value> out;
        for (const auto& [tag, property] : which) out.push_back(mainGet(tag, property.c_str()));
        return out;
    }
    void expectHolders(const std::vector<Holder>& which, const std::vector<Value>& want) const {
        const std::vector<Value> now = holders(which);
        for (std::size_t k = 0; k < want.size() && k < now.size(); ++k)
            EXPECT_EQ(now[k], want[k]) << "holder " << which[k].first;
    }

    // --- the window under test ------------------------------------------------
    Handle window() const { return window_.empty() ? main : platform::gui::openWindow(window_); }
    Handle control(const std::string& tag) const { return platform::gui::findInFigure(window(), tag); }
    std::string text(const std::string& tag) const { return platform::graphics::get(control(tag), "String").str(); }
    double value(const std::string& tag) const { return platform::graphics::get(control(tag), "Value").scalar(); }
    std::string enable(const std::string& tag) const { return platform::graphics::get(control(tag), "Enable").str(); }
    std::string visible(const std::string& tag) const {
        return platform::graphics::get(control(tag), "Visible").str();
    }

    // The user's actions; a callback runs as the dispatcher runs it.
    bool type(const std::string& tag, const std::string& s) { return platform::graphics::events::type(control(tag), s); }
    bool press(const std::string& tag) { return platform::graphics::events::press(control(tag)); }
    bool choose(const std::string& tag, double v) { return platform::graphics::events::choose(control(tag), v); }

    // --- what the user was shown ----------------------------------------------
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const auto& d : frontend->dialogs(platform::gui::DialogInfo::Kind::Error)) out.push_back(d.info.message);
        return out;
    }
    std::size_t errorDialogs() const { return frontend->dialogs(platform::gui::DialogInfo::Kind::Error).size(); }
    std::string lastError() const {
        const auto d = frontend->dialogs(platform::gui::DialogInfo::Kind::Error);
        return d.empty() ? std::string() : d.back().info.message;
    }

    // Functions of other folders standing in under their names, noting
    // their calls.
    static void recordCalls(std::initializer_list<const char*> names, std::vector<std::string>& into) {
        for (const char* name : names) recordingDouble(name, into);
    }

    std::unique_ptr<platform::gui::ScriptedFrontend> frontend = std::make_unique<platform::gui::ScriptedFrontend>();
    StandInMain stand;
    Handle main = 0;

private:
    std::string window_;
    platform::FunctionTable savedTable_;
    platform::graphics::CallbackErrorHandler previousHandler_;
};

} // namespace testsupport
