#include "app/pictures.hpp"

#include "platform/gui/layout.hpp"
#include "platform/matfile.hpp"

#include <QImage>
#include <QString>

#include <exception>
#include <map>

namespace app {

namespace g = platform::graphics;
using platform::Value;

std::optional<Value> readPicture(const std::string& name) {
    const auto path = platform::gui::resourceDirectory() / (name + ".png");
    // Our pictures do not change while the program runs: each is decoded once.
    static std::map<std::string, Value> decoded;
    if (auto it = decoded.find(path.string()); it != decoded.end()) return it->second;
    QImage image;
    if (!image.load(QString::fromStdString(path.string()))) return std::nullopt;
    image = image.convertToFormat(QImage::Format_RGB888);
    const auto rows = static_cast<std::size_t>(image.height());
    const auto cols = static_cast<std::size_t>(image.width());
    if (rows == 0 || cols == 0) return std::nullopt;
    std::vector<double> px(rows * cols * 3);
    for (std::size_t r = 0; r < rows; ++r) {
        const uchar* line = image.constScanLine(static_cast<int>(r));
        for (std::size_t c = 0; c < cols; ++c)
            for (std::size_t k = 0; k < 3; ++k) px[r + c * rows + k * rows * cols] = line[3 * c + k] / 255.0;
    }
    Value picture = Value::fromColumnMajor(platform::Dims{rows, cols, 3}, std::move(px));
    decoded.emplace(path.string(), picture);
    return picture;
}

void showPicture(g::Handle control, const Value& picture, std::optional<double> left) {
    const Value units = g::get(control, "Units");
    g::set(control, "Units", Value("pixels"));
    const Value pos = g::get(control, "Position");
    const double x = left ? *left : pos(1);
    g::set(control, "Position",
           Value::row({x, pos(2), static_cast<double>(picture.dims()[1]), static_cast<double>(picture.dims()[0])}));
    g::set(control, "CData", picture);
    g::set(control, "Units", units);
}

std::optional<QuestionIcon> readQuestionIcon() {
    const auto path = platform::gui::resourceDirectory() / "dialogicons.mat";
    try {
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
        if (!data || !map || !icon.map.isDouble() || icon.map.cols() != 3) return std::nullopt;
        return icon;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace app
