// Where a wanted range of one recorded axis falls on the fine grid of an
// interpolation factor, and which points of the symmetric interpolation
// output (band_limited.hpp) are kept.
#pragma once

namespace sampling {

struct AxisPlan {
    double num_puntos = 0;     // fine points from theta_min_real to theta_max_real, both included
    double K = 0;              // output half-width, in sample intervals
    double off_iz_fin = 0;     // output points before theta_min_real
    double off_der_fin = 0;    // output points after theta_max_real
    double theta_min_real = 0; // wanted start moved down onto the fine grid
    double theta_max_real = 0; // wanted end moved up onto the fine grid
};

// One axis of n samples from A (first) to B (last), factor M (2M + 1 fine
// steps per sample interval), wanted range a..b. The fine grid is
// A + j (B - A) / ((n - 1)(2M + 1)); each wanted end moves outward onto it.
// A quotient within a few rounding units of a whole number counts as that
// number, so an end shown on the grid stays there when it is read back from
// its field (-10.2 on a 0.2 grid is not moved to -10.4). Nothing is clamped:
// a wanted end beyond the samples gives K above (n - 1) / 2.
AxisPlan calculos_interpolacion1d(double M, double num_muestras, double ang_min, double ang_max,
                                  double ang_min_total, double ang_max_total);

} // namespace sampling
