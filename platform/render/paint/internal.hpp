// Helpers shared by the drawing files; not part of the renderer's interface.
#pragma once

#include "platform/render/scene.hpp"
#include "platform/render/view.hpp"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>
#include <QString>

#include <string_view>

namespace platform::render::detail {

inline QColor toQColor(const Rgb& c, double alpha = 1) {
    auto ch = [](double v) { return std::clamp(v, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(ch(c.x())), static_cast<float>(ch(c.y())),
                            static_cast<float>(ch(c.z())), static_cast<float>(ch(alpha)));
}

inline double px(double points) { return points * kPixelsPerPoint; }

// The pen of a line of the given style and width (points). Dash lengths
// follow the width, as they do on paper.
QPen linePen(const QColor& color, double widthPoints, LineStyle style);

QFont fontFor(double sizePoints, bool bold);

// Draws one marker centred at (x, y).
void drawMarker(QPainter& p, Marker m, double x, double y, double sizePoints, double lineWidthPoints,
                const QColor& edge, const std::optional<QColor>& face);

// A text with TeX markup (\leftarrow, Greek letters, ^{} and _{}) laid out
// as runs of plain text, superscripts and subscripts.
struct TextRun {
    QString text;
    int script = 0; // 1 superscript, -1 subscript
};
std::vector<TextRun> parseTex(std::string_view utf8);

// Width and height (ascent + descent) of a text in pixels.
QSizeF textExtent(const std::string& s, bool tex, const QFont& font);

// Draws a text anchored at (x, y) with the given alignment, turned by
// rotation degrees counter-clockwise about the anchor.
void drawText(QPainter& p, double x, double y, const std::string& s, bool tex, const QFont& font,
              const QColor& color, HAlign h, VAlign v, double rotationDeg = 0);

// The children of one axes: lines, patches, surfaces, contours, images,
// depth-sorted where faces need it, then the texts.
void drawChildren(QPainter& p, const Figure& figure, const Axes& axes, const Projection& proj,
                  const Eigen::MatrixXd& colormap);

// Background, grid, box, ticks and their labels, axis labels.
void drawAxesDecorations(QPainter& p, const Axes& axes, const Projection& proj);
void drawTitle(QPainter& p, const Axes& axes, const Projection& proj);

void drawLegend(QPainter& p, const Axes& axes, const Projection& proj);
void drawColorbar(QPainter& p, const Colorbar& bar, const Eigen::MatrixXd& colormap, double figureWidth,
                  double figureHeight);

} // namespace platform::render::detail
