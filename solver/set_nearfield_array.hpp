// The near-field computation of one analysis request: observation points of
// the chosen cut, the field of every feed source at them, the polarisation
// pair, levels relative to the maximum and the analysis record.
//
// Near fields keep exp(-j k R) / R with absolute phases, R measured from
// each radiating triangle's centroid or from the feed point.
//
// Per feed source i, the field at the points is the sum, in this order, of
//   - for each surface j: its PO field, over the triangles within 20 dB of
//     its strongest incident field, when spill-over is on or j is the last
//     surface (there is no PTD term at points; the PO/PTD choice acts only
//     through the incident fields the current solver stored);
//   - with spill-over on, the feed's direct field: the pattern of cos-q
//     element i (or the file-defined pattern) in the direction from its feed
//     point F_i, times exp(-j k R) / R with R = |P - F_i|; for the aperture
//     feed, the near field of its equivalent currents;
//   - with blockage on, the PO field of surface n_surf - 1 lit by the field
//     the last surface sends back onto it.
// The pair (E1, E2) of a source is (Ex, Ey) for the linear codes 1 and 2,
// and (Ex -+ j Ey) e^(-+ j phi) / sqrt 2 for the circular codes, phi the
// azimuth of the point about the z-parallel axis through the centre of the
// aperture box (0 on that axis). The z component takes no part.
//
// Window wiring (the named function `set_nearfield_array`, no arguments, no
// results): NearFieldInput is filled in this order from
//   cut          <- Value of `nearcuts`
//   ranges       <- str2num of the Strings of `nearu1`, `nearu2`, `nearnu`
//                   (x), `nearv1`, `nearv2`, `nearnv` (y), `nearw1`,
//                   `nearw2`, `nearnw` (z), each exactly one real number
//   surfacedata  <- UserData of `surfacedata`
//   feeddata     <- UserData of `feeddata`
//   analysis     <- UserData of `pushanalysis` (element 1, the aperture box
//                   [xmin xmax ymin ymax], is used by the circular codes)
//   spillover    <- Value of `checkspillover`
//   blockage     <- Value of `checkblockage`
//   feedKind     <- element 1 of the UserData of `edit_feed`
// and, once the core has returned, NearFieldOutput::analysis goes into the
// UserData of `pushanalysis`; an error leaves it as it was.
// set_nearfield_array(ControlAccess) in field_drivers.hpp is that function.
#pragma once

#include "solver/field_records.hpp"
#include "solver/observation_grid.hpp"

#include "platform/value.hpp"

namespace solver {

struct NearFieldInput {
    int cut = 1;          // near cut kind 1 to 6
    NearRanges ranges;    // project length unit
    platform::Value surfacedata;
    platform::Value feeddata;
    platform::Value analysis;  // the analysis record; element 1 = aperture box
    bool spillover = false;
    bool blockage = false;
    int feedKind = kFeedCosq;  // 2 cos-q, 3 file-defined, 4 cos-q array, 5 aperture
    SampledPattern sampledPattern; // the file-defined feed's pattern (kind 3 with spill-over)
};

struct NearFieldOutput {
    // The analysis record with element 3 = [2 cut], 4 = the nine range
    // numbers, 5 = the N x 4 field table (levels in dB relative to the
    // largest magnitude of either component, phases in radians), 6 =
    // per-source pairs, 7 = ones(1, n), 8 = the co-polar component, 9 = the
    // power matrix. Elements 1 and 2 as given (an absent element 2 stays
    // empty).
    platform::Value analysis;
};

// Raises platform::RuntimeError, before anything is returned, for ranges the
// point set refuses, damaged or incomplete records, a circular code without
// an aperture box, blockage with fewer than two surfaces, a spill-over term
// without a defined feed, an observation point at a feed point (where the
// direct field is not defined) and a field that is not a finite number at
// some point.
NearFieldOutput set_nearfield_array_core(const NearFieldInput& in);

} // namespace solver
