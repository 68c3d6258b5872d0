/*
 * Loads pictures and the question icon from the resources and fits a picture to its control. Both
 * readers turn exceptions into nullopt, so a caller tests the result instead of catching. Decoded
 * pictures are kept for later calls, while the icon file is read on each call.
 */
#include "app/pictures.hpp"

#include "platform/gui/layout.hpp"
#include "platform/matfile.hpp"
#include "platform/qt/image.hpp"

#include <exception>
#include <map>

namespace app {

namespace g = platform::graphics;
using platform::Value;

std::optional<Value> readPicture(const std::string& name) {
    const auto key = (platform::gui::resourceDirectory() / name).string();
    // Our pictures do not change while the program runs: each is decoded once.
    static std::map<std::string, Value> decoded;
    // Only successful reads are stored, so a picture that failed is tried again on the next call.
    if (auto it = decoded.find(key); it != decoded.end()) return it->second;
    try {
        Value picture = platform::qt::imread(name, "PNG");
        if (picture.ndims() != 3 || picture.isEmpty()) return std::nullopt;
        decoded.emplace(key, picture);
        return picture;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void showPicture(g::Handle control, const Value& picture, std::optional<double> left) {
    const Value units = g::get(control, "Units");
    // Position must be read and written in pixels, because the picture's size is in pixels; the
    // old Units return last.
    g::set(control, "Units", Value("pixels"));
    const Value pos = g::get(control, "Position");
    const double x = left ? *left : pos(1);
    // The array is rows by columns, so width comes from the second dimension: a 120 x 300 x 3
    // picture gives width 300 and height 120.
    g::set(control, "Position",
           Value::row({x, pos(2), static_cast<double>(picture.dims()[1]), static_cast<double>(picture.dims()[0])}));
    g::set(control, "CData", picture);
    g::set(control, "Units", units);
}

std::optional<QuestionIcon> readQuestionIcon(std::string* why) {
    try {
        const auto path = platform::gui::resourceOnDisk("dialogicons.mat");
        QuestionIcon icon;
        bool data = false;
        bool map = false;
        for (auto& [name, value] : platform::loadMat(path)) {
            if (name == "questIconData") {
                icon.data = value;
                data = true;
            } else if (name == "questIconMap") {
                icon.map = value;
                map = true;
            }
        }
        if (!data || !map || !icon.map.isDouble() || icon.map.cols() != 3) {
            if (why) *why = "dialogicons.mat holds no questIconData and m x 3 questIconMap.";
            return std::nullopt;
        }
        return icon;
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return std::nullopt;
    }
}

} // namespace app
