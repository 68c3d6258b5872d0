// Shapes, constants and checks shared by the radiation kernels.
//
// Every set of vectors is an N x 3 array, one vector (x, y, z, global axes)
// per row. Triangle arrays hold 1-based node rows as doubles, as the records
// store them. Time dependence is exp(+j omega t); a spherical wave is
// exp(-j k R) / R. Far-zone results leave that factor out and refer the phase
// to the global origin; results at points carry it from each source's own
// reference point.
#pragma once

#include <Eigen/Dense>

#include <complex>
#include <cstddef>
#include <vector>

namespace solver {

using cdouble = std::complex<double>;

// Read-only views: any column-major real or complex matrix (or block of one).
using RealIn = const Eigen::Ref<const Eigen::MatrixXd>&;
using ComplexIn = const Eigen::Ref<const Eigen::MatrixXcd>&;

// The constants as the kernels hold them.
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kEta = 376.99111843077515; // 120 pi
inline constexpr double kFourPi = 12.566370614359172;
inline constexpr double kInvFourPi = 0.07957747154594767;

// E, H and the unit direction of Re(E x conj(H)), in that order.
struct FieldsEHP {
    Eigen::MatrixXcd E;
    Eigen::MatrixXcd H;
    Eigen::MatrixXd Poyn;
};

namespace detail {

// 0-based node rows of a triangle array; raises the array run time's index
// error for an entry that is not a whole number in 1..nodeCount.
std::vector<int> nodeIndices(RealIn T, Eigen::Index nodeCount);

// Raises the run time's dimension error unless `m` has `rows` rows and three
// columns.
void requireRows3(Eigen::Index rows, Eigen::Index mRows, Eigen::Index mCols);
void requireCols3(Eigen::Index mCols);

// Re(E x conj(H)) per row, divided by its length: a unit vector for every
// finite flow however weak or strong, the zero row where no power flows
// (E x conj(H) exactly 0), NaN where the flow is not finite.
Eigen::MatrixXd poyntingDirections(const Eigen::MatrixXcd& E, const Eigen::MatrixXcd& H);

} // namespace detail
} // namespace solver

namespace solver::detail {
// acos of a real number as the array run time gives it: complex beyond
// [-1, 1] (acos(1 + d) = j acosh(1 + d), acos(-1 - d) = pi - j acosh(1 + d)).
cdouble acosReal(double x);
} // namespace solver::detail
