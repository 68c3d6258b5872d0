// Contour levels, contour lines by marching squares, the contour matrix the
// plotting calls return, and the placement of level labels along lines.
#pragma once

#include "platform/render/scene.hpp"

#include <vector>

namespace platform::render {

// Levels on the nice step that cuts [zmin, zmax] into at most ten intervals,
// the multiples of that step strictly inside the range. NaNs are ignored;
// constant or empty data give no level.
std::vector<double> autoContourLevels(const Eigen::MatrixXd& z);

// The lines where z crosses each level. z(i, j) lies at (x(i, j), y(i, j));
// cells with a NaN corner are skipped. Lines run on through neighbouring
// cells, closed lines end where they began, and ambiguous (saddle) cells are
// resolved by the mean of their four corners.
std::vector<ContourLine> contourLines(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y,
                                      const Eigen::MatrixXd& z, const std::vector<double>& levels);

// Expands a vector of column positions (length n) and one of row positions
// (length m) into the m x n grids that contourLines takes. Matrices of the
// right size pass unchanged.
void expandGrid(const Eigen::MatrixXd& xIn, const Eigen::MatrixXd& yIn, Eigen::Index m, Eigen::Index n,
                Eigen::MatrixXd& x, Eigen::MatrixXd& y);

// The contour matrix: for each line a column [level; number of points]
// followed by its points as columns [x; y].
Eigen::MatrixXd contourMatrix(const std::vector<ContourLine>& lines);

// Where the labels of one line go, in the units of the polyline (pixels):
// labels of width `width` at about every `spacing` along the line, none on a
// line too short to carry one. Each label covers the arc [s0, s1], which the
// line leaves blank, and is turned to follow the line, kept upright.
struct LabelPlacement {
    Eigen::Vector2d centre;
    double angleDeg = 0; // clockwise in a y-down pixel frame, within [-90, 90]
    double s0 = 0;
    double s1 = 0;
};
std::vector<LabelPlacement> placeLabels(const std::vector<Eigen::Vector2d>& polyline, double width,
                                        double spacing);

// The pieces of a polyline that lie outside the given arcs [s0, s1].
std::vector<std::vector<Eigen::Vector2d>> cutArcs(const std::vector<Eigen::Vector2d>& polyline,
                                                  const std::vector<LabelPlacement>& arcs);

} // namespace platform::render
