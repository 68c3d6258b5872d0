// Drawing a figure with QPainter, onto any paint device (a window, an image
// for export and tests). Fonts need a QGuiApplication to exist.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/render/scene.hpp"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace platform::render {

// Draws the whole figure (background, every axes, colour bars) into a
// device of the given size in pixels.
void drawFigure(QPainter& painter, const Figure& figure, QSize size);

// One axes with its children, legend and title.
void drawAxes(QPainter& painter, const Figure& figure, const Axes& axes, QSize figureSize);

QImage renderFigure(const Figure& figure, QSize size);

// One axes of the figure alone, laid out at the default axes position of an
// image of the given size; the colour bars of the figure are not drawn.
QImage renderAxes(const Figure& figure, std::size_t axesIndex, QSize size);

// One axes object of the model into a device covering its whole figure:
// the Qt front end's axes painter (QtFrontend::setAxesPainter). A colour bar
// draws itself over its axes' colour limits; the figure background is left
// to the caller.
void paintAxesObject(QPainter& painter, graphics::Handle axes, QSize figureSize);

// A figure of the model as an image of its own size, or of the size given.
QImage renderFigureObject(graphics::Handle figure);
QImage renderFigureObject(graphics::Handle figure, QSize size);

// Writes an image as a PNG file; raises platform::RuntimeError with the
// system's reason when the file cannot be written whole, and then leaves a
// previous file at the path as it was.
void savePng(const QImage& image, const std::string& path);

// The picture files a figure can be saved as, and the filter of each for a
// save dialog, in this order.
enum class PictureType { Png, Svg, Pdf };
struct PictureFilter {
    PictureType type;
    const char* pattern;     // "*.png"
    const char* description; // "PNG image"
};
const std::vector<PictureFilter>& pictureFilters();
// The type a file name's extension names (any case), nullopt for another.
std::optional<PictureType> pictureTypeOf(const std::string& path);

// Writes the figure at its own size in pixels as the picture its extension
// names: a PNG image, or an SVG or PDF drawing of the same size (1 pixel to
// 1/96 inch). Raises platform::RuntimeError for another extension or when
// the file cannot be written whole (with the system's reason); a previous
// file at the path is then left as it was.
void saveFigurePicture(graphics::Handle figure, const std::string& path);

} // namespace platform::render
