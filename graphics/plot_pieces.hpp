// Pieces that the graphics window's plots and the lobe-analysis window's
// plots draw alike: mesh nodes in display order, the translucent field patch
// of polar and sphere pictures, the normalised radius of a polar pattern and
// the triangle grid shared by the flat and spherical meshes.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/value.hpp"

#include <cstddef>
#include <vector>

namespace graphics {

using platform::Value;
using Handle = platform::graphics::Handle;

// Model (x, y, z) is drawn at (y, z, x): the antenna axis (model x) points
// out of the picture's floor. Row k is scaled by radius[k] when radii are
// given (one per row).
Value displayOrder(const Value& P, const std::vector<double>& radius = {});

// Columns 1 to 3 of a triangle table (the rest, if any, name no corner).
Value firstThreeColumns(const Value& T);

// Cell (row, col) of the surface table of `surfacedata`, [] when absent.
const Value& surfaceCell(const Value& surface, std::size_t row, std::size_t col);

// (value - min) / (max - min) per value. A flat pattern keeps unit radius
// rather than 0/0.
std::vector<double> normalisedRadius(const std::vector<double>& values);

// The field drawn as one patch coloured by `colours` (one per vertex),
// interpolated, 80 % opaque, no edges; tagged `tag` unless it is empty.
Handle fieldPatch(Handle ax, const Value& vertices, const Value& faces, const std::vector<double>& colours,
                  const char* tag);

// Two triangles per cell of an n1 x n2 node grid whose second index runs
// fastest (node (i, j) is (i-1) n2 + j): (a, c, b) and (b, c, d) with
// a = node (i, j), b = (i, j+1), c = (i+1, j), d = (i+1, j+1), cells with
// i outermost. Rising ranges turn every triangle from the first towards the
// second coordinate. Empty (0 x 3) below 2 x 2.
Value gridTriangles(std::size_t n1, std::size_t n2);

// The narrow colour bar of a field plot: visible, small print, `width` of
// the figure wide and found again by `tag`.
Handle styledColorbar(Handle ax, double width, const char* tag);

} // namespace graphics
