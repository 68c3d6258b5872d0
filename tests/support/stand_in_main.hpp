// The main window as a folder's window tests see it without the app folder:
// a figure tagged `tovra` with hidden record holders, and test doubles of the
// main window's workflow functions that record their calls.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include "print_value.hpp"

#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

class StandInMain {
public:
    // Text holders (hidden) and disabled push buttons, by tag.
    platform::graphics::Handle build(std::initializer_list<const char*> holders,
                                     std::initializer_list<const char*> buttons) {
        namespace g = platform::graphics;
        using platform::Value;
        figure = g::figure({Value("Tag"), Value("tovra"), Value("Name"), Value("TOVRA v1.2")});
        for (const char* tag : holders)
            g::create("uicontrol", figure,
                      {Value("Style"), Value("text"), Value("Tag"), Value(tag), Value("Visible"), Value("off")});
        for (const char* tag : buttons)
            g::create("uicontrol", figure,
                      {Value("Style"), Value("pushbutton"), Value("Tag"), Value(tag), Value("Enable"), Value("off")});
        return figure;
    }

    platform::graphics::Handle holderOf(const std::string& tag) const {
        const platform::Value h =
            platform::graphics::findall({platform::Value(figure), platform::Value("Tag"), platform::Value(tag)});
        return h.isEmpty() ? 0 : h(1);
    }
    platform::Value get(const std::string& tag, const char* property) const {
        return platform::graphics::get(holderOf(tag), property);
    }
    void set(const std::string& tag, const char* property, const platform::Value& v) const {
        platform::graphics::set(holderOf(tag), property, v);
    }

    platform::graphics::Handle figure = 0;
};

// A function of another folder, standing in under its name: it only notes
// that it was called.
inline void recordingDouble(const std::string& name, std::vector<std::string>& calls) {
    platform::functions().add({name, platform::kVarargs, 0, [&calls, name](int, const platform::Args&) {
                                   calls.push_back(name);
                                   return platform::Results{};
                               }});
}

} // namespace testsupport
