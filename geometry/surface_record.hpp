// The geometry record `surfacedata` and its `surface` rows, with the named
// positions every module uses.
//
// surfacedata = {surface, number of surfaces, incident, back_data}
// surface     = cell matrix, one row per reflecting surface (row 1 the
//               surface the feed illuminates, row 2 the main reflector of a
//               dual system), nine columns:
//   1 Feed      3 x 1 feed point
//   2 Fsystem   3 x 3 feed frame, columns x_f y_f z_f
//   3 Target    3 x 1 aim point
//   4, 5        rim half-angles at the feed in the offset and transverse
//               planes (radians)
//   6 node      N x 3 nodes
//   7 triangle  M x 3 triangles (1-based node rows, doubles)
//   8 ellipse   {blockage flag, [Sc Sa Sb]}: rim centre and semi-axis vectors
//   9 rim       {ind_Te (1 x K), Aristas (K x 2)}
//
// Records are replaced whole: the helpers take a record and return the
// changed copy.
#pragma once

#include "geometry/mesh.hpp"

#include "platform/value.hpp"

#include <Eigen/Dense>

#include <cstddef>

namespace geometry {

namespace surfacedata {
constexpr std::size_t kSurface = 1;
constexpr std::size_t kCount = 2;
constexpr std::size_t kIncident = 3;
constexpr std::size_t kBackData = 4;
} // namespace surfacedata

namespace surface_col {
constexpr std::size_t kFeed = 1;
constexpr std::size_t kFsystem = 2;
constexpr std::size_t kTarget = 3;
constexpr std::size_t kHalfAngleOffset = 4;
constexpr std::size_t kHalfAngleTransverse = 5;
constexpr std::size_t kNode = 6;
constexpr std::size_t kTriangle = 7;
constexpr std::size_t kEllipse = 8;
constexpr std::size_t kRim = 9;
constexpr std::size_t kColumns = 9;
} // namespace surface_col

// Rim ellipse of a designed surface: centre and the two semi-axis vectors.
struct RimEllipse {
    Eigen::Vector3d Sc = Eigen::Vector3d::Zero();
    Eigen::Vector3d Sa = Eigen::Vector3d::Zero();
    Eigen::Vector3d Sb = Eigen::Vector3d::Zero();
};

// Columns 1 to 5 and 8 of a row, as the design equations produce them.
struct DesignRow {
    Eigen::Vector3d feed = Eigen::Vector3d::Zero();
    Eigen::Matrix3d frame = Eigen::Matrix3d::Identity(); // columns x_f, y_f, z_f
    Eigen::Vector3d target = Eigen::Vector3d::Zero();
    double halfAngleOffset = 0.0;     // radians
    double halfAngleTransverse = 0.0; // radians
    RimEllipse ellipse;
};

// The record in a `surfacedata` holder: a holder that holds no cell yet (a
// number, the empty value) starts a new record whose element 1 is empty.
platform::Value geometryRecord(const platform::Value& userData);

// The ellipse cell {0, [Sc Sa Sb]}.
platform::Value ellipseValue(const RimEllipse& e);
// The rim cell {ind_Te, Aristas}.
platform::Value rimValue(const RimEdges& rim);

// Writes columns 1 to 5 of `row` in that order, then column 8 when
// writeEllipse; a smaller (or empty) cell matrix grows, and every other cell
// keeps its content.
void writeDesignRow(platform::Value& surface, std::size_t row, const DesignRow& design,
                    bool writeEllipse);

// The whole design step on a holder's content: the record (started afresh
// when the holder held no cell), its surface matrix with the row written, put
// back as element 1. The other elements are returned as they were.
platform::Value withDesignRow(const platform::Value& userData, std::size_t row,
                              const DesignRow& design, bool writeEllipse);

// --- reading rows back -------------------------------------------------------

// A row as its consumers (solver, kernels, plots) use it. Each part is read
// only when present; `hasMesh` and `hasRim` say whether columns 6, 7 and 9
// held data. Malformed contents raise a RuntimeError naming the column.
struct SurfaceRow {
    DesignRow design;
    bool hasEllipse = false;
    double blockageFlag = 0.0;
    bool hasMesh = false;
    Mesh mesh;
    bool hasRim = false;
    RimEdges rim;
};

SurfaceRow surfaceRowFromValue(const platform::Value& surface, std::size_t row);

} // namespace geometry
