// Meshing of the designed reflector system at the geometry window's OK: the
// main paraboloid as a ring mesh, the subreflector of a dual system mapped
// from a ring mesh with its own ring count, the rim edges of every stored
// mesh, and the aperture box for the analysis record.
//
// `trian_surfaces()` is split into this pure core and the window function.
// Wiring, in the window's order:
//   1. read `focal`, `offset`, `sizex`, `sizey` (String, str2num) ->
//      input.focal, .offset, .sizex, .sizey;
//   2. read `nrings` Value, then String; the selected entry through str2num
//      -> input.nrings;
//   3. read `popsubreflector` Value -> input.popsubreflector;
//   4. Values 2 to 7 only: read `nringssub` as in step 2 -> input.nringssub,
//      then what trian_subreflector reads -> input.subreflector;
//   5. read `surfacedata` UserData -> input.surfacedata;
//   6. write `surfacedata` UserData <- result.surfacedata, then the
//      `pushanalysis` UserData <- result.analysis.
// The core computes every mesh and rim before returning, so an error (a
// RuntimeError with the message to show) leaves both holders as they were.
#pragma once

#include "geometry/mesh.hpp"
#include "geometry/trian_subreflector.hpp"

#include "platform/value.hpp"

namespace geometry {

struct TrianSurfacesInput {
    double focal = 1, offset = 0, sizex = 1, sizey = 1;
    int nrings = 10;              // rings of the main reflector
    double popsubreflector = 1;   // 1 single paraboloid, 2..7 dual system
    int nringssub = 10;           // dual systems: rings of the mesh mapped onto the subreflector
    TrianSubreflectorInput subreflector; // dual systems only
    platform::Value surfacedata;  // UserData of `surfacedata`
};

struct TrianSurfacesResult {
    // The record with the meshes in columns 6 and 7, the rim cells in column
    // 9 and the number of surfaces in element 2.
    platform::Value surfacedata;
    // The new analysis record: {[xmin xmax ymin ymax]}.
    platform::Value analysis;
    Eigen::Vector4d apertureBox = Eigen::Vector4d::Zero();
};

TrianSurfacesResult trian_surfaces_core(const TrianSurfacesInput& in);

} // namespace geometry
