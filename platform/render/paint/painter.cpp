/*
 * Paints figure scenes with QPainter and turns them into images or picture files. drawFigure is
 * the shared core: the image, SVG and PDF routes each give it a painter on their own device, while
 * paintAxesObject reads one axes from the object model and goes to drawAxes or the colour bar
 * drawing directly. Saving picks the format from the path's extension, encodes into a MemoryFile
 * and passes the bytes to the disk only once the encoder has finished.
 */
#include "platform/render/paint/painter.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/render/color.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/internal.hpp"
#include "platform/render/view.hpp"
#include "platform/replace_file.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace platform::render {

namespace {

// The result refers either into f or to a static map made at first use, so f must outlive it. A
// colormap without rows, or with other than three columns, falls back to that map.
const Eigen::MatrixXd& mapOf(const Figure& f) {
    static const Eigen::MatrixXd jet = jetColormap(64);
    return f.colormap.rows() > 0 && f.colormap.cols() == 3 ? f.colormap : jet;
}

void needApplication() {
    if (!QGuiApplication::instance()) TOVRA_RAISE("Drawing needs the application's GUI object.");
}

} // namespace

// One projection serves all four steps, so that decorations, children, title and legend agree on
// pixels. Their order is the stacking order: the title and legend paint over the data.
void drawAxes(QPainter& painter, const Figure& figure, const Axes& axes, QSize figureSize) {
    const Projection proj = makeProjection(axes, figureSize.width(), figureSize.height());
    detail::drawAxesDecorations(painter, axes, proj);
    detail::drawChildren(painter, figure, axes, proj, mapOf(figure));
    detail::drawTitle(painter, axes, proj);
    detail::drawLegend(painter, axes, proj);
}

void drawFigure(QPainter& painter, const Figure& figure, QSize size) {
    needApplication();
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), detail::toQColor(figure.color));
    for (const Axes& a : figure.axes) drawAxes(painter, figure, a, size);
    for (const Colorbar& c : figure.colorbars)
        detail::drawColorbar(painter, c, mapOf(figure), size.width(), size.height());
    painter.restore();
}

QImage renderFigure(const Figure& figure, QSize size) {
    needApplication();
    // QImage leaves its pixels uninitialised here; the background fill in drawFigure gives them
    // their first values.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    drawFigure(painter, figure, size);
    painter.end();
    return image;
}

QImage renderAxes(const Figure& figure, std::size_t axesIndex, QSize size) {
    needApplication();
    if (axesIndex >= figure.axes.size()) TOVRA_RAISE("The figure has no such axes.");
    // A scratch figure takes over the colours and the one axes but no colour bars, which is why
    // none are drawn.
    Figure one;
    one.color = figure.color;
    one.colormap = figure.colormap;
    one.axes.push_back(figure.axes[axesIndex]);
    // Without this, an axes from a subplot would stay in its small corner of the picture.
    one.axes.back().position = Axes{}.position;
    return renderFigure(one, size);
}

void paintAxesObject(QPainter& painter, graphics::Handle axes, QSize figureSize) {
    needApplication();
    // A handle that no longer names an axes draws nothing instead of raising in the middle of
    // painting.
    if (!graphics::isHandle(axes) || graphics::type(axes) != "axes") return;
    const auto fig = graphics::figureOf(axes);
    if (!fig) return;
    // Only what this axes shows is read from the model: a large patch costs
    // its conversion once per picture, not once per axes of the figure.
    Figure one;
    one.colormap = toMatrix(graphics::get(*fig, "Colormap"));
    painter.save();
    // An axes with a peer is a colour bar. Its limits are worked out from the peer's scene at each
    // paint, and it draws nothing once the peer is gone.
    if (const auto peer = colorbarPeer(axes)) {
        if (graphics::isHandle(*peer)) {
            Colorbar c = colorbarSceneOf(axes);
            c.limits = colorLimits(axesSceneOf(*peer));
            detail::drawColorbar(painter, c, mapOf(one), figureSize.width(), figureSize.height());
        }
    } else {
        one.axes.push_back(axesSceneOf(axes));
        drawAxes(painter, one, one.axes.front(), figureSize);
    }
    painter.restore();
}

QImage renderFigureObject(graphics::Handle figure) {
    const auto size = figurePixels(figure);
    return renderFigureObject(figure, QSize(static_cast<int>(std::lround(size[0])), static_cast<int>(std::lround(size[1]))));
}

QImage renderFigureObject(graphics::Handle figure, QSize size) { return renderFigure(sceneOf(figure), size); }

namespace {

// A picture is made whole in memory and reaches the disk as the project and
// the text files do, through a fresh file renamed over the target once it
// reads back complete: Qt's image writer, SVG generator and PDF writer check
// no write to a file of their own (a full disk gave a cut-off file reported
// as saved, and opening the file first emptied the previous picture).
class MemoryFile {
public:
    MemoryFile() : buffer_(&bytes_) { buffer_.open(QIODevice::WriteOnly); }
    QIODevice* device() { return &buffer_; }
    // Call it once, after the encoder is done: the buffer is closed here and not opened again.
    void writeTo(const std::string& path) {
        buffer_.close();
        platform::replaceWithText(path, std::string(bytes_.constData(), static_cast<std::size_t>(bytes_.size())));
    }

private:
    // Declared before buffer_, which points to it: members are built in this order and destroyed
    // in reverse.
    QByteArray bytes_;
    QBuffer buffer_;
};

} // namespace

void savePng(const QImage& image, const std::string& path) {
    MemoryFile file;
    // The format is named because a memory device has no file name to derive it from.
    QImageWriter writer(file.device(), "PNG");
    if (!writer.write(image))
        TOVRA_RAISE("The image for " + path + " cannot be encoded: " + writer.errorString().toStdString() + ".");
    file.writeTo(path);
}

// pictureTypeOf compares against these patterns too, so they must stay lower case and of the form
// "*.ext".
const std::vector<PictureFilter>& pictureFilters() {
    static const std::vector<PictureFilter> filters{{PictureType::Png, "*.png", "PNG image"},
                                                    {PictureType::Svg, "*.svg", "SVG drawing"},
                                                    {PictureType::Pdf, "*.pdf", "PDF document"}};
    return filters;
}

std::optional<PictureType> pictureTypeOf(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    // A dot before the last slash belongs to a directory: "plots.v2/figure" has its dot at 5 and
    // its slash at 8, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
    // "out/Fig.PNG" becomes "*.PNG", then "*.png", which equals a pattern as it stands.
    std::string ext = '*' + path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const PictureFilter& f : pictureFilters())
        if (ext == f.pattern) return f.type;
    return std::nullopt;
}

namespace {

// The drawings are laid out in pixels (text included); a pixel is 1/96
// inch on paper, as on a common screen.
constexpr int kPictureDpi = 96;

// The generators write the drawing out when the painter ends.
void paintInto(QPaintDevice& device, const Figure& scene, QSize size, const std::string& path) {
    QPainter painter;
    if (!painter.begin(&device)) TOVRA_RAISE("The picture for " + path + " cannot be drawn.");
    drawFigure(painter, scene, size);
    // Ended explicitly, because the destructor would drop the result.
    if (!painter.end()) TOVRA_RAISE("The picture for " + path + " cannot be completed.");
}

} // namespace

void saveFigurePicture(graphics::Handle figure, const std::string& path) {
    needApplication();
    const auto type = pictureTypeOf(path);
    if (!type) TOVRA_RAISE("A picture is saved as a .png, .svg or .pdf file, not as " + path + ".");
    const auto px = figurePixels(figure);
    // A size that rounds to 0 is raised to 1, since an empty image can be neither painted nor
    // encoded.
    const QSize size(std::max(1, static_cast<int>(std::lround(px[0]))), std::max(1, static_cast<int>(std::lround(px[1]))));
    if (*type == PictureType::Png) {
        savePng(renderFigureObject(figure, size), path);
        return;
    }
    const Figure scene = sceneOf(figure);
    const int dpi = kPictureDpi;
    // Declared before the generators so that it outlives them; they write to its device.
    MemoryFile file;
    if (*type == PictureType::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(file.device());
        svg.setResolution(dpi);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QString::fromStdString(graphics::get(figure, "Name").str()));
        paintInto(svg, scene, size, path);
        file.writeTo(path);
        return;
    }
    QPdfWriter pdf(file.device());
    pdf.setResolution(dpi);
    // Page sizes are in points, 1/72 inch: 560 pixels at 96 dpi give 560 * 72 / 96 = 420 points.
    // ExactMatch keeps Qt from snapping to a similar standard page, and zero margins put the
    // painter's origin at the page corner.
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size.width() * 72.0 / dpi, size.height() * 72.0 / dpi),
                                            QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    pdf.setTitle(QString::fromStdString(graphics::get(figure, "Name").str()));
    paintInto(pdf, scene, size, path);
    file.writeTo(path);
}

} // namespace platform::render
