/*
 * Snaps a wanted range outward onto a fine grid of 2M + 1 steps per sample interval and counts the
 * points kept.
 */
#include "sampling/range_bookkeeping.hpp"

#include <cmath>

namespace sampling {

namespace {

// floor that forgives the rounding of a decimal end read back from text.
double gridFloor(double q) {
    const double r = std::round(q);
    if (std::abs(q - r) <= 1e-9 * std::max(1.0, std::abs(q))) return r;
    return std::floor(q);
}

} // namespace

AxisPlan calculos_interpolacion1d(double M, double num_muestras, double ang_min, double ang_max,
                                  double ang_min_total, double ang_max_total) {
    const double steps = 2 * M + 1;
    const double N = (num_muestras - 1) / 2;
    const double delta = (ang_max_total - ang_min_total) / (num_muestras - 1);
    const double delta2 = delta / steps;
    // Fine points are counted from M steps before the first sample, hence the + M.
    const double off_iz = gridFloor((ang_min - ang_min_total) / delta2) + M;
    const double Kiz = std::floor(off_iz / steps);
    const double off_der = gridFloor((ang_max_total - ang_max) / delta2) + M;
    const double Kder = std::floor(off_der / steps);
    AxisPlan p;
    // Both sides drop the same number of whole intervals, the smaller one. For 5 samples over 0 to
    // 4, M = 2 and range 1 to 4, K stays 2 and 25 - 2 - 7 = 16 points remain.
    p.K = N - std::min(Kiz, Kder);
    p.off_iz_fin = off_iz - (N - p.K) * steps;
    p.off_der_fin = off_der - (N - p.K) * steps;
    p.theta_max_real = ang_max_total - (off_der - M) * delta2;
    p.theta_min_real = ang_min_total + (off_iz - M) * delta2;
    p.num_puntos = (2 * p.K + 1) * steps - p.off_der_fin - p.off_iz_fin;
    return p;
}

} // namespace sampling
