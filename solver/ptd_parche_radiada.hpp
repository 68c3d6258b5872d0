// Far field of the fringe edge currents of one straight rim edge.
#pragma once

#include "solver/kernel_types.hpp"

namespace solver {

// The edge is taken as the edge of a conducting half-plane lit by a local
// plane wave: vx lies in the face, perpendicular to the edge and into the
// face; vy is a face normal; vz the edge tangent (vx = vy x vz). The currents
// are those of the face the wave arrives on: for a wave from the -vy side the
// frame is taken as (vx, -vy, -vz), so either normal gives one edge; zf the
// edge midpoint; vi the incident propagation direction; hi the incident
// magnetic field; dim the edge length. Returns the far-zone electric field
// (N x 3) in the directions `w` with exp(-j k R) / R left out and the phase
// referred to the global origin (factor exp(+j k w . zf)). Square roots are
// principal complex roots, so shadow-side coefficients turn complex without
// a test; the offsets 1e-4 on mu and 1e-6 on the cone argument keep the
// removable singularities finite; a direction along the edge's own line gets
// no field from it; other singular geometry gives NaN or Inf.
Eigen::MatrixXcd ptd_parche_radiada(const Eigen::Vector3d& vx, const Eigen::Vector3d& vy, const Eigen::Vector3d& vz,
                                    const Eigen::Vector3d& zf, const Eigen::Vector3d& vi, RealIn w,
                                    const Eigen::Vector3cd& hi, double dim, double wavel);

namespace detail {

// The direction-independent part of one edge.
struct EdgeSetup {
    double vx[3], vy[3], vz[3], zf[3];
    double cbp, pk, delta;
    cdouble sbp, cpp, sq1mcpp, sq1pcpp, eiz, hiz;
    bool originPhase; // multiply by exp(+j k w . zf)
};
EdgeSetup edgeSetup(const double vx[3], const double vy[3], const double vz[3], const double zf[3],
                    const double vi[3], const cdouble hi[3], double dim, double wavel, bool originPhase);
// The edge field in one direction.
void edgeField(const EdgeSetup& s, const double w[3], cdouble out[3]);

} // namespace detail
} // namespace solver
