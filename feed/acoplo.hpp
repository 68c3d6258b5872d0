// The power matrix of a cos-q feed and its normalisation factor.
//
// Entry (i, j) is the mutual power integral of elements i and j (element i in
// the first role); the matrix is Hermitian and its diagonal holds the
// elements' own radiated powers. The sum of all entries is the power the feed
// radiates when every element is excited with weight 1, and the
// normalisation factor is sqrt(4 pi / that power), so that |cn E|^2 is the
// directivity. That sum is real up to rounding (the matrix is Hermitian); its
// real part is taken, and the factor is stored real.
//
// All pairs are integrated in one sweep of the sphere grid: each element's
// pattern is evaluated once per direction and shared by the pairs it belongs
// to, only the pairs i <= j are summed, and (j, i) is the conjugate of (i, j).
//
// Window wiring (the named function `acoplo` takes no arguments): it passes
// the `feeddata` record and stores AcoploOutput::feeddata back into its
// holder. The core shows the "Calculating Power Matrix" progress dialog
// through platform::progress() while it runs.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

namespace feed {

struct AcoploOutput {
    Eigen::MatrixXcd A;        // n x n power matrix
    double cn = 0.0;           // sqrt(4 pi / Re(sum of A))
    platform::Value feeddata;  // element 4 := cn, element 13 := A
};

// Reads `feeddata` elements 2 (wavelength), 3 (polarisation code), 11 (the
// element cell: feed point 10i+1, frame 10i+2, exponents 10i+7) and 12 (the
// number of elements n). Every element is checked before the integration
// starts; a refused record raises platform::RuntimeError and nothing is
// returned.
AcoploOutput acoplo_core(const platform::Value& feeddata);

} // namespace feed
