// The cos-q element pattern.
//
// A cos-q element radiates, in its own frame (x_f, y_f, z_f; z_f the axis),
// a far field whose amplitude falls as cos(theta)^q from the axis, with the
// exponent qx shaping the x_f-z_f plane and qy the y_f-z_f plane, and which is
// zero in the half-space behind its aperture plane (cos theta <= 0). The
// pattern is the bare shape: magnitude 1 on the axis, no gain constant, no
// distance factor, no propagation phase. Callers add those.
//
// In spherical components of the element frame:
//   code 1 (linear along x_f):  cos^qx cos(phi) theta^ - cos^qy sin(phi) phi^
//   code 2 (linear along y_f):  cos^qy sin(phi) theta^ + cos^qx cos(phi) phi^
//   code 3 (circular):          cos^qx e^{+j phi} (theta^ + j phi^) / sqrt 2
//   code 4 (other sense):       cos^qx e^{-j phi} (theta^ - j phi^) / sqrt 2
// The circular codes use qx alone.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

#include <cmath>
#include <complex>

namespace feed {

using cdouble = std::complex<double>;
// A direction list: one unit direction per row, global axes.
using Directions = Eigen::Matrix<double, Eigen::Dynamic, 3>;
// Fields at directions, one complex vector per row, global components.
using Fields = Eigen::Matrix<cdouble, Eigen::Dynamic, 3>;
// Mesh nodes, one point per row, global axes.
using Nodes = Eigen::Matrix<double, Eigen::Dynamic, 3>;

// One element's pattern parameters.
struct CosqElement {
    Eigen::Matrix3d frame = Eigen::Matrix3d::Identity(); // columns x_f, y_f, z_f
    double qx = 0.0;                                     // x_f-z_f plane (q_off)
    double qy = 0.0;                                     // y_f-z_f plane (q_tra)
    int pol = 1;                                         // 1..4, checked by the callers
};

// The pattern in one unit direction u, global components. Inline so that the
// sphere quadrature evaluates it without a call per direction.
[[gnu::always_inline]] inline Eigen::Vector3cd cosq_field(const CosqElement& e, const Eigen::Vector3d& u) {
    const double vx = u.dot(e.frame.col(0));
    const double vy = u.dot(e.frame.col(1));
    double vz = u.dot(e.frame.col(2));
    // Rounding can push the component of a unit vector past 1; clamping
    // keeps theta real and gives the on-axis value there.
    if (vz > 1.0) vz = 1.0;
    if (!(vz > 0.0)) return Eigen::Vector3cd::Zero(); // behind the aperture plane, or NaN
    const double cthi = vz;
    const double sthi = std::sqrt((1.0 - vz) * (1.0 + vz)); // sin(acos(vz)), accurately
    const double rho = std::sqrt(vx * vx + vy * vy); // no overflow: components of a unit vector
    // phi = atan2(vy, vx), taken as 0 on the axis itself.
    const double cphi = rho > 0.0 ? vx / rho : 1.0;
    const double sphi = rho > 0.0 ? vy / rho : 0.0;
    const double cqx = std::pow(cthi, e.qx);
    const double cqy = e.qy == e.qx ? cqx : std::pow(cthi, e.qy);

    if (e.pol == 1 || e.pol == 2) {
        // Linear codes are real: no complex arithmetic in the sphere sweep.
        double fx, fy, fz;
        if (e.pol == 1) {
            fx = cphi * cphi * cthi * cqx + sphi * sphi * cqy;
            fy = cphi * sphi * cthi * cqx - sphi * cphi * cqy;
            fz = -cphi * sthi * cqx;
        } else {
            fx = sphi * cphi * cthi * cqy - cphi * sphi * cqx;
            fy = sphi * sphi * cthi * cqy + cphi * cphi * cqx;
            fz = -sphi * sthi * cqy;
        }
        Eigen::Vector3cd g;
        for (int k = 0; k < 3; ++k) g(k) = fx * e.frame(k, 0) + fy * e.frame(k, 1) + fz * e.frame(k, 2);
        return g;
    }
    cdouble fx, fy, fz;
    if (e.pol == 3) {
        const cdouble w = cqx * cdouble(cphi, sphi) / std::sqrt(2.0);
        fx = cdouble(cphi * cthi, -sphi) * w;
        fy = cdouble(sphi * cthi, cphi) * w;
        fz = -sthi * w;
    } else { // 4; callers refuse any other code before evaluating
        const cdouble w = cqx * cdouble(cphi, -sphi) / std::sqrt(2.0);
        fx = cdouble(cphi * cthi, sphi) * w;
        fy = cdouble(sphi * cthi, -cphi) * w;
        fz = -sthi * w;
    }
    Eigen::Vector3cd g;
    for (int k = 0; k < 3; ++k) g(k) = fx * e.frame(k, 0) + fy * e.frame(k, 1) + fz * e.frame(k, 2);
    return g;
}

// The pattern of an element with frame `axis` (columns x_f, y_f, z_f),
// exponents qx, qy and polarisation code pol (1 to 4, else RuntimeError) in
// every direction of p_i. Rows are independent and evaluated in parallel.
Fields f_cosq(const Directions& p_i, const Eigen::Matrix3d& axis, double qx, double qy, int pol);

// The pattern of element n of the feed record: frame from element cell slot
// 10n+2, exponents from 10n+7, polarisation code from record element 3.
// Window wiring (the named function `efield_cosq_feed(p_i)`): n is str2num of
// the String of `array_nelements`, the record the feed window's working copy
// (the UserData of its `array_feeddata`), both read afresh at each call.
Fields efield_cosq_feed_core(const Directions& p_i, const platform::Value& feeddata, int n);

// Gain constant 2 / sqrt(1/(2 q_off + 1) + 1/(2 q_tra + 1)); complex where
// the radicand is negative (negative exponents), as the array arithmetic has it.
cdouble gain_constant(double qoff, double qtra);

// Exponent that puts the pattern `taper` dB below its peak at half-angle theta:
// q = -taper / (20 log10(cos theta)).
double exponent_from_taper(double taper, double theta);

} // namespace feed
