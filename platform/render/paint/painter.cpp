#include "platform/render/paint/painter.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/render/color.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/internal.hpp"
#include "platform/render/view.hpp"

#include <QGuiApplication>

#include <cmath>

namespace platform::render {

namespace {

const Eigen::MatrixXd& mapOf(const Figure& f) {
    static const Eigen::MatrixXd jet = jetColormap(64);
    return f.colormap.rows() > 0 && f.colormap.cols() == 3 ? f.colormap : jet;
}

void needApplication() {
    if (!QGuiApplication::instance()) TOVRA_RAISE("Drawing needs the application's GUI object.");
}

} // namespace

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
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    drawFigure(painter, figure, size);
    painter.end();
    return image;
}

QImage renderAxes(const Figure& figure, std::size_t axesIndex, QSize size) {
    needApplication();
    if (axesIndex >= figure.axes.size()) TOVRA_RAISE("The figure has no such axes.");
    Figure one;
    one.color = figure.color;
    one.colormap = figure.colormap;
    one.axes.push_back(figure.axes[axesIndex]);
    one.axes.back().position = Axes{}.position;
    return renderFigure(one, size);
}

void paintAxesObject(QPainter& painter, graphics::Handle axes, QSize figureSize) {
    needApplication();
    if (!graphics::isHandle(axes) || graphics::type(axes) != "axes") return;
    const auto fig = graphics::figureOf(axes);
    if (!fig) return;
    // Only what this axes shows is read from the model: a large patch costs
    // its conversion once per picture, not once per axes of the figure.
    Figure one;
    one.colormap = toMatrix(graphics::get(*fig, "Colormap"));
    painter.save();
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

void savePng(const QImage& image, const std::string& path) {
    if (!image.save(QString::fromStdString(path), "PNG")) TOVRA_RAISE("Cannot write the image file " + path + ".");
}

} // namespace platform::render
