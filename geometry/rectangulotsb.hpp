// Mesh of a flat Dx by Dy rectangle centred on the z axis at height Dz: a
// grid of Nrx by Nry cells of about DeltaT (Nrx = round(Dx/DeltaT), halves
// away from zero; the cells fill the sides exactly, so they are in general
// not square), each cut into two triangles.
//
// Node (i, j), i = 0..Nrx along x, j = 0..Nry along y, is row
// i (Nry + 1) + j + 1, at (-Dx/2 + i Dx/Nrx, -Dy/2 + j Dy/Nry, Dz). Cell
// (i, j) is number k = i Nry + j + 1; its triangles are rows k and
// Nrx Nry + k: [n(i,j) n(i,j+1) n(i+1,j)] and [n(i+1,j+1) n(i+1,j) n(i,j+1)],
// split along the diagonal from (i, j+1) to (i+1, j) and wound clockwise
// seen from +z (normals along -z).
#pragma once

#include "geometry/mesh.hpp"

namespace geometry {

struct PlateCells {
    int nx = 0; // Nrx
    int ny = 0; // Nry
};

// The cell counts the mesh would have. Refuses (RuntimeError) non-positive or
// non-finite sides and cell size, a cell size that leaves a side with no cell
// (more than twice that side), and a grid too large to index.
PlateCells plateCellCounts(double Dx, double Dy, double DeltaT);

Mesh rectangulotsb(double Dx, double Dy, double Dz, double DeltaT);

} // namespace geometry
