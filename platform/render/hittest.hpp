// Which object lies under the pointer, for ButtonDownFcn: markers, lines,
// faces, texts and images of the axes as they are drawn.
#pragma once

#include "platform/render/scene.hpp"

#include <optional>

namespace platform::render {

struct Hit {
    std::size_t axesIndex = 0; // into Figure::axes
    ObjectId axes = 0;
    ObjectId object = 0; // 0: the axes itself, no child
};

// The child nearest to the viewer among those within `tolerance` pixels of
// the pointer at (px, py) in a figure of the given size (device pixels, y
// down); among equals the one drawn last. A pointer inside an axes' plot
// box that touches no child hits the axes. nullopt: the figure itself.
std::optional<Hit> hitTest(const Figure& figure, double figureWidth, double figureHeight, double px, double py,
                           double tolerance = 3);

} // namespace platform::render
