// A 3-D far field saved as SVG and PDF and read back by viewers of their
// own (librsvg for SVG, poppler for PDF, and Qt's SVG renderer): the box
// edges and the grid in the files are the ones on screen, drawn once, as
// dense, and hidden where the surface hides them.
#include "../support/picture_folder.hpp"
#include "../support/picture_viewers.hpp"
#include "platform/eigen.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace g = platform::graphics;
namespace pl = platform::plotting;
namespace r = platform::render;
namespace fs = std::filesystem;
using platform::Value;

namespace {

constexpr int kWidth = 560, kHeight = 420;
constexpr int kMinLine = 40;

int lum(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }
bool grey(QRgb p) {
    return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) < 24;
}
bool ink(QRgb p) { return grey(p) && lum(p) < 110; }

// A vertical line of the screen picture (a vertical box edge or a grid line
// along z): its column and the rows it spans.
struct VerticalLine {
    int x, top, bottom;
};

// The columns where the screen shows a vertical run of ink over at least a
// few tens of pixels, solid or dotted.
std::vector<VerticalLine> verticalLines(const QImage& screen, const QRect& box) {
    std::vector<VerticalLine> lines;
    for (int x = box.left(); x <= box.right(); ++x) {
        int top = -1, bottom = -1, count = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            if (!ink(screen.pixel(x, y))) continue;
            // Dots of a grid line lie at most four pixels apart.
            if (bottom >= 0 && y - bottom > 6) {
                if (bottom - top >= kMinLine && count * 5 >= bottom - top) lines.push_back({x, top, bottom});
                top = -1, count = 0;
            }
            if (top < 0) top = y;
            bottom = y;
            ++count;
        }
        if (top >= 0 && bottom - top >= kMinLine && count * 5 >= bottom - top) lines.push_back({x, top, bottom});
    }
    return lines;
}

// The ink of a vertical line per row where it runs over a plain background
// (a back wall): darkness against the background beside it, summed across a
// band of four pixels either side, so that an antialiased line counts as
// much as a crisp one and a second copy a few pixels off counts twice.
// Rows where the screen shows anything but the line within six pixels are
// left out.
constexpr int kBand = 4;
double inkPerRow(const QImage& img, const QImage& screen, const VerticalLine& l, int* rows) {
    double sum = 0;
    int n = 0;
    for (int y = l.top + 3; y <= l.bottom - 3; ++y) {
        const QRgb wall = screen.pixel(l.x - kBand - 2, y);
        bool plain = grey(wall);
        for (int dy = -2; dy <= 2 && plain; ++dy)
            for (int dx = -kBand - 2; dx <= kBand + 2 && plain; ++dx)
                if (dx != 0 && screen.pixel(l.x + dx, y + dy) != wall) plain = false;
        if (!plain) continue;
        const double bg = lum(wall);
        for (int dx = -kBand; dx <= kBand; ++dx) sum += std::max(0.0, bg - lum(img.pixel(l.x + dx, y))) / bg;
        ++n;
    }
    *rows = n;
    return n ? sum / n : 0;
}

class PictureEdges : public tovra_test::PictureFolder {
protected:
    PictureEdges() : PictureFolder("tovra_edges_") {}

    // A u-v far field of 101 x 101 samples as a lobe plot draws it: a
    // surface with its contours, box, grid and colour bar, turned in 3-D.
    g::Handle makeFigure() {
        const g::Handle fig = g::figure({Value("Name"), Value("Far field"), Value("Visible"), Value("off"),
                                         Value("Units"), Value("pixels"), Value("Position"),
                                         Value::row({40, 40, kWidth, kHeight})});
        const g::Handle ax = g::gca();
        const int n = 101;
        Eigen::RowVectorXd u(n);
        for (int j = 0; j < n; ++j) u[j] = -0.5 + double(j) / (n - 1);
        Eigen::MatrixXd E(n, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) E(i, j) = 10 - 30 * (u[i] * u[i] + u[j] * u[j]) + 5 * u[j];
        pl::surfc(ax, platform::fromMatrix(u), platform::fromMatrix(u), platform::fromMatrix(E));
        pl::colorbar(ax);
        pl::grid(ax, "on");
        g::set(ax, "Box", Value("on"));
        pl::title(ax, "uv");
        return fig;
    }

    QImage rasterised(const fs::path& file, const std::string& viewer) {
        if (viewer == "qt") {
            QSvgRenderer renderer(QString::fromStdString(file.string()));
            QImage img(kWidth, kHeight, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            renderer.render(&p, QRectF(0, 0, kWidth, kHeight));
            return img;
        }
        return tovra_test::viewedPicture(file, dir, kWidth, kHeight);
    }

};

TEST_F(PictureEdges, TheFilesShowTheBoxAndGridOfTheScreen) {
    const g::Handle fig = makeFigure();
    const QImage screen = r::renderFigureObject(fig).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), QSize(kWidth, kHeight));
    if (const char* keep = std::getenv("TOVRA_RENDER_DUMP"))
        screen.save(QString::fromStdString((fs::path(keep) / "edges_screen.png").string()));
    const QRect box(10, 10, kWidth - 120, kHeight - 20); // the axes, not the colour bar
    const std::vector<VerticalLine> lines = verticalLines(screen, box);
    // Four box edges and the grid lines of the back walls along z.
    ASSERT_GE(lines.size(), 6u);

    const fs::path svg = dir / "field.svg", pdf = dir / "field.pdf";
    r::saveFigurePicture(fig, svg.string());
    r::saveFigurePicture(fig, pdf.string());
    struct Reading {
        const char* viewer;
        fs::path file;
    };
    for (const Reading& reading : {Reading{"qt", svg}, Reading{"librsvg", svg}, Reading{"poppler", pdf}}) {
        SCOPED_TRACE(reading.viewer);
        const QImage file = rasterised(reading.file, reading.viewer);
        ASSERT_EQ(file.size(), screen.size());
        if (const char* keep = std::getenv("TOVRA_RENDER_DUMP"))
            file.save(QString::fromStdString((fs::path(keep) / ("edges_" + std::string(reading.viewer) + ".png")).string()));
        int solid = 0, dotted = 0;
        for (const VerticalLine& l : lines) {
            int rows = 0;
            const double onScreen = inkPerRow(screen, screen, l, &rows);
            if (rows < 20) continue;
            solid += onScreen > 0.7;
            dotted += onScreen < 0.4;
            const double inFile = inkPerRow(file, screen, l, &rows);
            // A solid edge has about one pixel of ink per row, a dotted grid
            // line a quarter; a line drawn twice or with longer dashes more.
            EXPECT_NEAR(inFile, onScreen, 0.15) << "the line at x = " << l.x << " from y = " << l.top;
        }
        EXPECT_GE(solid, 1) << "box edges measured";
        EXPECT_GE(dotted, 4) << "grid lines measured";

        // Where the screen shows the surface (no grey within two pixels),
        // the file shows no ink: no box edge or grid line the surface
        // hides, none drawn a few pixels off over its border.
        int hidden = 0, shown = 0;
        for (int y = box.top() + 2; y <= box.bottom() - 2; ++y)
            for (int x = box.left() + 2; x <= box.right() - 2; ++x) {
                bool surface = true;
                for (int dy = -2; dy <= 2 && surface; ++dy)
                    for (int dx = -2; dx <= 2 && surface; ++dx) surface = !grey(screen.pixel(x + dx, y + dy));
                if (!surface) continue;
                ++hidden;
                shown += ink(file.pixel(x, y));
            }
        EXPECT_GT(hidden, 10000) << "the surface covers part of the box";
        EXPECT_LE(shown, hidden / 1000) << "ink over the surface in the file";
    }
}

} // namespace
