// Re-excitation of a recorded array result with new complex weights.
//
// A field driver stores, beside the field table, every source's two field
// components for unit excitation. A new set of weights a is applied by
// summing a(s) times those fields, in increasing source order; a far-field
// result is renormalised with the power the array radiates under the new
// weights, q = a P a^H (P the power matrix the result was computed with), so
// levels are 20 log10(sqrt(4 pi / |q|) |E|) in dBi; a near-field result is
// given relative to its new maximum, as near-field tables are. Levels are
// floored at -60 dB; a zero field (all weights 0) reads -60 dB with phase 0.
// The weights are divided by their largest part first, so only their ratios
// count and no size of weight overflows; a weight that is not finite is
// refused.
//
// Which component is co-polar, and which power matrix applies, are properties
// of the recorded result: the drivers store them in the analysis record
// (elements 8 and 9, see record_excitation_basis), so a result recorded with
// an earlier feed is never renormalised with today's feed. Records that lack
// them (written before they were stored) fall back to the feed record's
// polarisation code and power matrix and the geometry's surface count.
//
// Window wiring (the named function `change_excitation(unit_field,
// excitation, coupled_matrix, option)`): it fills ExcitationInput with its
// four arguments, the analysis record read afresh from `pushanalysis`, the
// lobe curve record from `a_lobe`, `feeddata`{3} and `surfacedata`{2}, then
// writes ExcitationOutput::analysis into `pushanalysis` and then
// ExcitationOutput::lobeCurve into `a_lobe`. A refused input raises
// platform::RuntimeError before either is written.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

namespace feed {

// 1 when E1 is the co-polar component, 2 when E2 is, for polarisation code
// `pol` and `nSurfaces` reflecting surfaces: E1 for code 1, for code 3 with
// two surfaces and for code 4 with any other count; E2 otherwise.
int copolar_component(int pol, int nSurfaces);

// Stores in an analysis record what a later re-excitation needs to know
// about the feed that produced it: the co-polar component (element 8) and the
// power matrix (element 9). The drivers call it when they write the record.
void record_excitation_basis(platform::Value& analysis, int copolar, const platform::Value& powerMatrix);

// Phase unwrapping along a column with tolerance pi: wherever a step is pi or
// more in magnitude, a multiple of 2 pi is added to that entry and every later
// one so that the step lies in [-pi, pi].
Eigen::VectorXd unwrap(const Eigen::VectorXd& phase);

struct ReexcitedField {
    Eigen::MatrixXd table;      // N x 4 [co dB, co phase rad, cross dB, cross phase rad]
    Eigen::VectorXd curveCo;    // levels in dB, or unwrapped phases in degrees
    Eigen::VectorXd curveCross;
};

// The numeric re-excitation. `unitField` is laid out like the element cell
// (source s: E1 in cell 10s+1, E2 in cell 10s+2, complex N x 1); `excitation`
// a 1 x n row; `powerMatrix` n x n (ignored for a near-field result).
// `levels` chooses what the curve columns hold.
ReexcitedField reexcite(const platform::Value& unitField, const platform::Value& excitation,
                        const platform::Value& powerMatrix, int copolar, bool nearField, bool levels);

struct ExcitationInput {
    platform::Value unitField;     // argument 1: analysis record element 6
    platform::Value excitation;    // argument 2: analysis record element 7
    platform::Value coupledMatrix; // argument 3: `feeddata`{13}, for records without their own
    double option = 1.0;           // argument 4: 1 levels, else phases (Value of `radiomag_l`)
    platform::Value analysis;      // UserData of `pushanalysis`
    platform::Value lobeCurve;     // UserData of `a_lobe`
    int polarisation = 1;          // `feeddata`{3}, for records without their co-polar choice
    int nSurfaces = 1;             // `surfacedata`{2}, likewise
};

struct ExcitationOutput {
    platform::Value analysis;  // element 5 replaced by the new field table
    platform::Value lobeCurve; // cells 1 (co-polar) and 2 (cross-polar) replaced
    ReexcitedField field;
};

ExcitationOutput change_excitation_core(const ExcitationInput& in);

} // namespace feed
