// The far-field computation of one analysis request: observation directions
// of the chosen cut, the radiation of every feed source through the whole
// antenna, the polarisation pair, levels in dBi and the analysis record.
//
// Far fields here leave out exp(-j k R) / R and refer every phase to the
// global origin (a source point x contributes exp(+j k d . x) in the
// direction d), so the terms of surfaces, edges and feeds add directly; with
// the feed's normalisation factor c, |c E|^2 is the directivity.
//
// Per feed source i, the field is the sum, in this order, of
//   - for each surface j: its PO field when spill-over is on or j is the
//     last surface, then, when PTD is on, its PTD rim field, which corrects
//     that PO field and so is added with it and only with it (an earlier
//     surface's rim still lights the next surface through the currents);
//     with PTD off each PO integral runs over the triangles within 20 dB of
//     the strongest incident field, with PTD on over all of them (the rim
//     indices refer to the whole list);
//   - with spill-over on, the feed's direct radiation: cos-q element i with
//     its position phase; the file-defined pattern times exp(+j k r . F),
//     F the feed point of element 1; the aperture's equivalent currents;
//   - with blockage on, the PO field of surface n_surf - 1 lit by the field
//     the last surface sends back onto it (always trimmed, no PTD).
// The pair (E1, E2) of a source is taken from its theta and phi components:
// linear codes 1 and 2 project onto the reference directions of azimuth phi
// (E1 = cos phi E_th - sin phi E_ph, E2 = sin phi E_th + cos phi E_ph);
// circular codes 3 and 4 give (E_th -+ j E_ph) e^(-+ j phi) / sqrt 2.
//
// Window wiring (the named function `set_farfield_array`, no arguments, no
// results): FarFieldInput is filled in this order from
//   cut          <- Value of `farcuts`
//   ranges       <- str2num of the Strings of `faru1`, `faru2`, `farnu`,
//                   `farv1`, `farv2`, `farnv` (each exactly one real number)
//   analysis     <- UserData of `pushanalysis` (element 2, the analysis
//                   frame, is used by cuts 1 and 2)
//   surfacedata  <- UserData of `surfacedata`
//   feeddata     <- UserData of `feeddata`
//   spillover    <- Value of `checkspillover`
//   blockage     <- Value of `checkblockage`
//   feedKind     <- element 1 of the UserData of `edit_feed`
//   ptd          <- Value of the main window's `checkboxPTD`
// and, once the core has returned, FarFieldOutput::gaindbiText goes into the
// String of every control tagged `gaindbi`, then FarFieldOutput::analysis
// into the UserData of `pushanalysis`. An error raised by the core leaves
// both as they were. set_farfield_array(ControlAccess) in
// field_drivers.hpp is that function.
#pragma once

#include "solver/field_records.hpp"
#include "solver/observation_grid.hpp"

#include "platform/value.hpp"

#include <string>

namespace solver {

struct FarFieldInput {
    int cut = 1;          // far cut kind 1 to 4
    FarRanges ranges;     // as typed: degrees, or direction cosines for cut 3
    platform::Value analysis;    // the analysis record; element 2 = frame (cuts 1, 2)
    platform::Value surfacedata; // geometry record with the incident fields
    platform::Value feeddata;    // feed record
    bool spillover = false;      // add every surface's PO field and the feed's own
    bool blockage = false;       // add the blockage term (two or more surfaces)
    int feedKind = kFeedCosq;    // 2 cos-q, 3 file-defined, 4 cos-q array, 5 aperture
    bool ptd = false;            // PO with the PTD edge terms
    SampledPattern sampledPattern; // the file-defined feed's pattern (kind 3 with spill-over)
};

struct FarFieldOutput {
    // The analysis record with element 3 = [1 cut], 4 = the six range
    // numbers, 5 = the N x 4 field table [co dB, co phase, cross dB, cross
    // phase] in dBi and radians, 6 = per-source pairs (cells 10i+1, 10i+2),
    // 7 = ones(1, n), 8 = the co-polar component (1 E1, 2 E2), 9 = the power
    // matrix (feeddata element 13). Elements 1 and 2 as given.
    platform::Value analysis;
    // The largest level of either component in dBi (rows outside visible
    // space sit at the -60 dB floor and so never set it), and its text.
    double gaindbi = -60;
    std::string gaindbiText;
};

// Raises platform::RuntimeError, before anything is returned, for ranges the
// grid refuses, damaged or incomplete records, blockage with fewer than two
// surfaces, a spill-over term without a defined feed, and a field that is not
// a finite number in some direction.
FarFieldOutput set_farfield_array_core(const FarFieldInput& in);

} // namespace solver
