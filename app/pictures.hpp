// Our own pictures (resources/*.png, read through the platform's imread) and
// the question icon of the modal dialogs (resources/dialogicons.mat), read at
// run time. A picture that is missing or unreadable is simply not shown: it
// never stops a command.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/value.hpp"

#include <optional>
#include <string>

namespace app {

// The start picture, the project picture and the About picture.
inline constexpr const char* kStartPicture = "p4";
inline constexpr const char* kProjectPicture = "logo3";
inline constexpr const char* kAboutPicture = "p6";

// resources/<name>.png as a rows x columns x 3 array of intensities in
// [0, 1] (one row per pixel row, top row first); nullopt when it cannot be read.
std::optional<platform::Value> readPicture(const std::string& name);

// Shows a picture in a control through its CData, sized to the picture in
// pixels with its lower-left corner kept (or its left edge moved to `left`);
// the control's Units are the same afterwards.
void showPicture(platform::graphics::Handle control, const platform::Value& picture,
                 std::optional<double> left = std::nullopt);

// The question icon: its colour-map indices and colour map (m x 3), or
// nullopt when the icon file is missing, cannot be copied out to be read
// (a full disk, a file-size limit) or lacks either variable; `why`, where
// given, then says which.
struct QuestionIcon {
    platform::Value data;
    platform::Value map;
};
std::optional<QuestionIcon> readQuestionIcon(std::string* why = nullptr);

} // namespace app
