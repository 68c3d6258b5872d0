// Direct far-field radiation of one cos-q feed element.
#pragma once

#include "solver/kernel_types.hpp"

#include "platform/value.hpp"

namespace solver {

// The slots of one element of the element cell that the radiation reads.
struct CosqElement {
    Eigen::Vector3d feed;  // feed point, global axes
    Eigen::Matrix3d frame; // columns x_f, y_f, z_f; z_f the axis
    double qOff = 0;       // exponent of the x_f z_f plane
    double qTra = 0;       // exponent of the y_f z_f plane
};

// Element n (1-based) of the element cell, element 11 of the feed record.
CosqElement cosqElement(const platform::Value& feeddata, int n);

// The element's cos-q pattern (unit amplitude on its axis, no gain constant
// and no normalisation) in the unit directions p_i, in global Cartesian
// components, times the position phase exp(+j k p_i . feed); exp(-j k R) / R
// left out. Polarisation codes: 1 linear along x_f, 2 along y_f, 3 and 4 the
// two circular senses (q_off in both planes). Directions whose component
// along z_f is not positive give exactly 0 (a NaN direction gives NaN).
Eigen::MatrixXcd feedradiation(RealIn p_i, double wavelength, int pol, const CosqElement& element);

// The same reading wavelength (element 2), polarisation (element 3) and the
// element `radiation` from the feed record.
Eigen::MatrixXcd feedradiation(RealIn p_i, int radiation, const platform::Value& feeddata);

} // namespace solver
