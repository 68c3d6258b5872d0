/*
 * Builds the triangle mesh of a flat rectangular plate on a regular grid. The cell counts are
 * settled and checked first, and the node and triangle arrays are sized and filled from them, so a
 * refused plate raises its error before any array is allocated.
 */
#include "geometry/rectangulotsb.hpp"

#include "geometry/design_frame.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <limits>

namespace geometry {

PlateCells plateCellCounts(double Dx, double Dy, double DeltaT) {
    requireFinite({Dx, Dy, DeltaT}, "The plate sides and the cell size must be finite numbers.");
    if (!(Dx > 0) || !(Dy > 0) || !(DeltaT > 0))
        TOVRA_RAISE("The plate sides and the cell size must be positive.");
    // With DeltaT = 0.4 a side of 1 gives 2.5, rounded to 3 cells; with DeltaT = 2.1 it gives
    // 0.48, rounded to 0 and refused below.
    const double nx = std::round(Dx / DeltaT);
    const double ny = std::round(Dy / DeltaT);
    if (nx < 1 || ny < 1)
        TOVRA_RAISE("The cell size is more than twice a side of the plate: the plate would have "
                    "no cells.");
    constexpr double limit = std::numeric_limits<int>::max();
    // The counts are still doubles here, so the products cannot overflow an integer, and an
    // infinite quotient is refused too. Passing means that node numbers and triangle rows fit in
    // an int.
    if ((nx + 1) * (ny + 1) > limit || 2 * nx * ny > limit)
        TOVRA_RAISE("The cell size is too small for the plate: the mesh would be too large.");
    return {static_cast<int>(nx), static_cast<int>(ny)};
}

Mesh rectangulotsb(double Dx, double Dy, double Dz, double DeltaT) {
    const PlateCells c = plateCellCounts(Dx, Dy, DeltaT);
    requireFinite({Dz}, "The plate height must be a finite number.");
    const int Nrx = c.nx, Nry = c.ny;
    const double Rx = Dx * 0.5, Ry = Dy * 0.5;
    const double DeltaX = Dx / Nrx, DeltaY = Dy / Nry;
    const Eigen::Index Np = static_cast<Eigen::Index>(Nrx + 1) * (Nry + 1);
    const Eigen::Index Ntm = static_cast<Eigen::Index>(Nrx) * Nry;

    Mesh m;
    m.P.resize(Np, 3);
    m.T.resize(2 * Ntm, 3);
    const Eigen::ArrayXd yp = -Ry + DeltaY * Eigen::ArrayXd::LinSpaced(Nry + 1, 0, Nry);
    for (int i = 0; i <= Nrx; ++i) {
        const Eigen::Index first = static_cast<Eigen::Index>(i) * (Nry + 1);
        m.P.col(0).segment(first, Nry + 1).setConstant(-Rx + DeltaX * i);
        m.P.col(1).segment(first, Nry + 1) = yp.matrix();
    }
    m.P.col(2).setConstant(Dz);

    auto n = [Nry](int i, int j) { return i * (Nry + 1) + j + 1; };
    for (int i = 0; i < Nrx; ++i) {
        for (int j = 0; j < Nry; ++j) {
            const Eigen::Index k = static_cast<Eigen::Index>(i) * Nry + j; // 0-based cell
            // A single cell gives the rows [1 2 3] and [4 3 2].
            m.T.row(k) << n(i, j), n(i, j + 1), n(i + 1, j);
            m.T.row(Ntm + k) << n(i + 1, j + 1), n(i + 1, j), n(i, j + 1);
        }
    }
    return m;
}

} // namespace geometry
