// A dense map saved as SVG and PDF: the file stays small because the map's
// faces are stored as one image, and the picture it holds is the one on
// screen (the SVG read back through Qt's own SVG renderer, pixel by pixel).
#include "../support/file_text.hpp"
#include "../support/picture_folder.hpp"
#include "platform/eigen.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

namespace g = platform::graphics;
namespace pl = platform::plotting;
namespace r = platform::render;
namespace fs = std::filesystem;
using platform::Value;

namespace {

using testsupport::readAll;

// A few MB: what a figure of this size must fit in, whatever it shows.
constexpr std::uintmax_t kMaxFileBytes = 4'000'000;

struct DenseCase {
    const char* name;
    double az, el;     // the view
    double faceAlpha;
    int rows, cols;    // the surface's grid
    bool expectImage;  // dense enough to be stored as an image
};

void PrintTo(const DenseCase& c, std::ostream* os) { *os << c.name; }

class DensePictures : public tovra_test::PictureFolder, public ::testing::WithParamInterface<DenseCase> {
protected:
    DensePictures() : PictureFolder("tovra_dense_") {}

    // A figure of 560 x 420 pixels: a pattern level map over (u, v) with a
    // colour bar, a line drawn under the map, one drawn over it and a text.
    g::Handle makeFigure(const DenseCase& c) {
        const g::Handle fig = g::figure({Value("Name"), Value("Map"), Value("Visible"), Value("off"), Value("Units"),
                                         Value("pixels"), Value("Position"), Value::row({40, 40, 560, 420})});
        const g::Handle ax = g::gca();
        Eigen::MatrixXd X(c.rows, c.cols), Y(c.rows, c.cols), Z(c.rows, c.cols);
        for (int i = 0; i < c.rows; ++i)
            for (int j = 0; j < c.cols; ++j) {
                const double u = -1 + 2.0 * j / (c.cols - 1), v = -1 + 2.0 * i / (c.rows - 1);
                X(i, j) = u;
                Y(i, j) = v;
                const double rho = std::hypot(u, 0.7 * v);
                Z(i, j) = std::max(-40.0, 20 * std::log10(std::abs(std::cos(4 * rho)) * std::exp(-rho) + 1e-3));
            }
        pl::hold(ax, "on");
        pl::line(ax, {Value::row({-1.2, 1.2}), Value::row({-1.2, 1.2}), Value::row({-60, -60}), Value("Color"),
                      Value::row({0, 0.6, 0}), Value("LineWidth"), Value(2.0)});
        g::create("surface", ax,
                  {Value("XData"), platform::fromMatrix(X), Value("YData"), platform::fromMatrix(Y), Value("ZData"),
                   platform::fromMatrix(Z), Value("CData"), platform::fromMatrix(Z), Value("FaceAlpha"),
                   Value(c.faceAlpha)});
        pl::line(ax, {Value::row({-1, 1}), Value::row({0.5, -0.5}), Value::row({20, 20}), Value("Color"),
                      Value::row({1, 0, 1}), Value("LineWidth"), Value(2.0)});
        pl::text(ax, {Value(0.0), Value(0.8), Value(25.0), Value("beam")});
        pl::colorbar(ax);
        pl::view(ax, {Value::row({c.az, c.el})});
        return fig;
    }

};

// The share of pixels whose colour differs by more than a few levels in a
// channel, and the mean difference over all channels.
struct Difference {
    double farShare = 0;
    double mean = 0;
    QImage where; // the pixels that differ, in red over the first picture
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size()) return {1, 255, QImage()};
    long far = 0;
    double sum = 0;
    d.where = a.copy();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int dr = std::abs(qRed(p) - qRed(q)), dg = std::abs(qGreen(p) - qGreen(q)),
                      db = std::abs(qBlue(p) - qBlue(q));
            sum += dr + dg + db;
            const bool isFar = std::max({dr, dg, db}) > 40;
            far += isFar;
            if (isFar) d.where.setPixel(x, y, qRgb(255, 0, 0));
        }
    const double n = double(a.width()) * a.height();
    d.farShare = far / n;
    d.mean = sum / (3 * n);
    return d;
}

TEST_P(DensePictures, SavedFilesAreSmallAndShowWhatTheScreenShows) {
    const DenseCase& c = GetParam();
    const g::Handle fig = makeFigure(c);
    const QImage screen = r::renderFigureObject(fig).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), QSize(560, 420));

    const fs::path svg = dir / "map.svg", pdf = dir / "map.pdf";
    r::saveFigurePicture(fig, svg.string());
    r::saveFigurePicture(fig, pdf.string());
    EXPECT_LT(fs::file_size(svg), kMaxFileBytes);
    EXPECT_LT(fs::file_size(pdf), kMaxFileBytes);

    const std::string svgText = readAll(svg);
    EXPECT_EQ(svgText.find("<image") != std::string::npos, c.expectImage);
    // Axes, ticks and text stay vectors, and so does the line over the map.
    EXPECT_NE(svgText.find("<text"), std::string::npos);
    EXPECT_NE(svgText.find("<polyline"), std::string::npos);
    EXPECT_NE(svgText.find("stroke=\"#ff00ff\""), std::string::npos) << "the magenta line is a vector";

    const std::string pdfBytes = readAll(pdf);
    EXPECT_EQ(pdfBytes.rfind("%PDF-", 0), 0u);
    EXPECT_NE(pdfBytes.find("%%EOF"), std::string::npos);
    EXPECT_EQ(pdfBytes.find("/Subtype /Image") != std::string::npos, c.expectImage);

    QSvgRenderer renderer(QString::fromStdString(svg.string()));
    ASSERT_TRUE(renderer.isValid());
    QImage back(screen.size(), QImage::Format_RGB32);
    back.fill(Qt::white);
    {
        QPainter p(&back);
        renderer.render(&p, QRectF(0, 0, back.width(), back.height()));
    }
    const Difference d = compare(screen, back);
    if (const char* keep = std::getenv("TOVRA_RENDER_DUMP")) {
        screen.save(QString::fromStdString((fs::path(keep) / (std::string("dense_") + c.name + "_screen.png")).string()));
        back.save(QString::fromStdString((fs::path(keep) / (std::string("dense_") + c.name + "_svg.png")).string()));
        d.where.save(QString::fromStdString((fs::path(keep) / (std::string("dense_") + c.name + "_diff.png")).string()));
        for (const fs::path& f : {svg, pdf})
            fs::copy_file(f, fs::path(keep) / (std::string("dense_") + c.name + f.extension().string()),
                          fs::copy_options::overwrite_existing);
    }
    // Texts and one-pixel rules are antialiased a little differently by the
    // two renderers (about 1 % of the pixels, as for a figure of vectors
    // only); a missing or shifted map changes a quarter of them.
    EXPECT_LT(d.farShare, 0.02) << c.name;
    EXPECT_LT(d.mean, 2.0) << c.name;
    std::printf("%s: svg %ju bytes, pdf %ju bytes, %.2f %% of the pixels differ, mean difference %.2f\n", c.name,
                fs::file_size(svg), fs::file_size(pdf), 100 * d.farShare, d.mean);
}

INSTANTIATE_TEST_SUITE_P(Maps, DensePictures,
                         ::testing::Values(DenseCase{"map", 0, 90, 1, 181, 361, true},
                                           DenseCase{"translucent", 0, 90, 0.5, 181, 361, true},
                                           DenseCase{"turned", -37.5, 30, 1, 181, 361, true},
                                           DenseCase{"sparse", -37.5, 30, 1, 21, 31, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
