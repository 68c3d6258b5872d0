// The renderer and the object model: the scene of a figure read from its
// objects, and the hooks through which the model asks the renderer for
// automatic values ("XLim" in auto mode, the camera), for an axes'
// CurrentPoint under the mouse and for the object under the mouse.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/render/scene.hpp"

namespace platform::render {

// Mouse positions in the figure's pixels (1-based from the lower left, as
// the front end reports them) and device pixels (from the top left, as the
// painter draws).
std::array<double, 2> deviceFromFigure(double figureHeight, double x, double y);
std::array<double, 2> figureFromDevice(double figureHeight, double x, double y);

// Installs the hooks and the renderer's own object type ("contour": a
// contour plot with XData, YData, ZData, LevelList, ContourMatrix,
// LineColor, ShowText, ZLocation). Call once at start-up; calling again
// does nothing. The plotting functions call it themselves.
void connectObjectModel();
// Installs the renderer's pointer mapping and hit test in the event layer
// again (connectObjectModel does it once), after something replaced them.
void connectPointer();

// The picture of a figure as its objects stand. Colour bars (axes made by
// colorbar) become Figure::colorbars; hidden axes draw nothing but their
// children. Pixel sizes come from the figure's Position.
Figure sceneOf(graphics::Handle figure);

// The scene of one axes (no colour bars).
Axes axesSceneOf(graphics::Handle axes);
// A colour bar's own part of its scene (position, font, colour, visibility);
// its limits are left for the caller to take from its axes.
Colorbar colorbarSceneOf(graphics::Handle bar);

// The object handle behind a scene id, and back.
ObjectId idOf(graphics::Handle h);
graphics::Handle handleOf(ObjectId id);

// The figure's size in pixels, [width height].
std::array<double, 2> figurePixels(graphics::Handle figure);

// The axes' colour bar, when colorbar made one, and the axes a colour bar
// belongs to.
std::optional<graphics::Handle> colorbarOf(graphics::Handle axes);
std::optional<graphics::Handle> colorbarPeer(graphics::Handle bar);

// Stores the automatic values of an axes (limits, colour limits, aspect
// ratios, camera) as the renderer resolves them, without turning their
// modes to manual. Also the levels and the contour matrix of a contour.
void resolveAutomatic(graphics::Handle h);

} // namespace platform::render
