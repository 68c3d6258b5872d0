/*
 * Converts between Qt's rows of interleaved RGB bytes and column-major arrays of doubles, in which
 * each colour is a whole plane. Reading turns a name into candidate paths, decodes the first that
 * exists and passes it through the image-to-array conversion. The other direction paints an array,
 * true-colour or looked up in a colour map, into a new image. Files that cannot be used raise an
 * error; arrays that cannot be used give a null image.
 */
#include "platform/qt/image.hpp"

#include "platform/error.hpp"
#include "platform/gui/layout.hpp"

#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace platform::qt {

namespace {

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The order is that of the search: for "jpeg" or "jpg", a .jpg file wins over a .jpeg of the same
// name.
std::vector<std::string> extensions(const std::string& format) {
    const std::string f = lower(format);
    if (f == "bmp") return {".bmp"};
    if (f == "jpeg" || f == "jpg") return {".jpg", ".jpeg"};
    if (f == "png") return {".png"};
    TOVRA_RAISE("Unknown image format: " + format + ".");
}

// Non-finite values become 0 first, since lround has no defined result for them; 0.5 scales to
// 127.5 and rounds to 128.
int channel(double x) {
    if (!std::isfinite(x)) return 0;
    return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255.0));
}

} // namespace

Value imageToCData(const QImage& image) {
    // Three bytes a pixel, whatever the source held: the c * 3 + k addressing below relies on it.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const std::size_t rows = static_cast<std::size_t>(rgb.height());
    const std::size_t cols = static_cast<std::size_t>(rgb.width());
    std::vector<double> re(rows * cols * 3);
    for (std::size_t r = 0; r < rows; ++r) {
        const uchar* line = rgb.constScanLine(static_cast<int>(r));
        for (std::size_t c = 0; c < cols; ++c)
            for (std::size_t k = 0; k < 3; ++k) re[k * rows * cols + c * rows + r] = line[c * 3 + k] / 255.0;
    }
    return Value::fromColumnMajor({rows, cols, 3}, std::move(re));
}

Value imread(const std::string& name, const std::string& format) {
    std::filesystem::path p(name);
    std::vector<std::filesystem::path> candidates;
    if (p.is_relative()) p = gui::resourceDirectory() / p;
    // The format counts only for a name without extension; with one, it is not even checked.
    if (p.has_extension()) {
        candidates.push_back(p);
    } else {
        for (const auto& ext : extensions(format)) candidates.push_back(std::filesystem::path(p.string() + ext));
    }
    for (const auto& c : candidates) {
        // QFileInfo, unlike std::filesystem, also sees the compiled-in resources.
        if (!QFileInfo::exists(QString::fromStdString(c.string()))) continue;
        QImage img(QString::fromStdString(c.string()));
        // A file that exists but does not decode ends the search: later candidates are not tried.
        if (img.isNull()) TOVRA_RAISE("Unable to read image file " + c.string() + ".");
        return imageToCData(img);
    }
    TOVRA_RAISE("File \"" + name + "\" does not exist.");
}

QImage cdataToImage(const Value& cdata, const Value& colormap) {
    if (cdata.isEmpty() || !(cdata.isDouble() || cdata.isLogical())) return {};
    const auto& d = cdata.dims();
    const std::size_t rows = d[0];
    const std::size_t cols = d.size() > 1 ? d[1] : 1;
    const bool truecolor = d.size() == 3 && d[2] == 3;
    if (!truecolor && d.size() > 2) return {};
    const bool indexed = !truecolor;
    if (indexed && (colormap.isEmpty() || colormap.cols() != 3)) return {};
    double scale = 1.0;
    if (truecolor) {
        const auto& re = cdata.real();
        if (std::any_of(re.begin(), re.end(), [](double x) { return x > 1.0; })) scale = 1.0 / 255.0;
    }
    QImage img(static_cast<int>(cols), static_cast<int>(rows), QImage::Format_RGB888);
    for (std::size_t r = 0; r < rows; ++r) {
        uchar* line = img.scanLine(static_cast<int>(r));
        for (std::size_t c = 0; c < cols; ++c) {
            // 1-based and column-major: with 2 rows and 3 columns, r = 1 and c = 2 give 6, and the
            // green value lies one plane on, at 12.
            const std::size_t at = c * rows + r + 1;
            int rgb[3];
            if (truecolor) {
                for (std::size_t k = 0; k < 3; ++k) rgb[k] = channel(cdata(at + k * rows * cols) * scale);
            } else {
                const double v = cdata(at);
                const std::size_t m = colormap.rows();
                // With m rows in the map, 2.7 picks row 2, 0 picks row 1 and m + 5 picks row m;
                // NaN and both infinities pick row 1.
                std::size_t idx = std::isfinite(v) ? static_cast<std::size_t>(std::clamp(std::floor(v), 1.0,
                                                                                          static_cast<double>(m)))
                                                   : 1;
                for (std::size_t k = 0; k < 3; ++k) rgb[k] = channel(colormap(idx, k + 1));
            }
            for (std::size_t k = 0; k < 3; ++k) line[c * 3 + k] = static_cast<uchar>(rgb[k]);
        }
    }
    return img;
}

} // namespace platform::qt
