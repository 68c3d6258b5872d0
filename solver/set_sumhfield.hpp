// The physical-optics current solver: carries each feed source's incident
// magnetic field from surface to surface of the geometry record.
#pragma once

#include "platform/value.hpp"

#include <functional>

namespace solver {

// What the solver reads and writes outside its two records.
struct SolverHooks {
    // The PO/PTD switch (main window's check box Value == 1), read afresh at
    // every source step. Empty: PO only.
    std::function<bool()> ptdOn;
    // Receives the whole geometry record after every (surface pair, source)
    // step, so the holder always shows the chain up to the last finished step.
    std::function<void(const platform::Value&)> storeSurfacedata;
    // Receives the feed record once after the back stage (cos-q and
    // file-defined feeds, two or more surfaces).
    std::function<void(const platform::Value&)> storeFeeddata;
};

// Pure cores of set_sumhfield (cos-q and file-defined feeds) and
// set_sumhfield_aperture (aperture feed): one solver with the same passes.
//
// Row 1 of `incident` (element 3 of surfacedata) must hold every source's
// field on surface 1: incident{1, s, 1} the magnetic field at the triangle
// centroids (M x 3 complex), incident{1, s, 2} its unit directions. Forward
// pass, i = 1 .. n_surf - 1: the PO field (weighted by the blockage of every
// feed element whose flag is set) of surface i at the centroids of surface
// i + 1, lit-tested on the observing triangles (kept where the Poynting
// direction meets the normal head-on, d < 0), plus the lit-tested PTD field
// of the rim of surface i when ptdOn(), becomes incident{i + 1, s, 1}; the PO
// Poynting directions become incident{i + 1, s, 2}. Back pass (n_surf >= 2,
// no blockage): surface n_surf onto surface n_surf - 1, stored as row
// n_surf + 1. A feed field on surface 1 (field or directions) that is not
// finite is refused before any pass, and a field or direction of a pass that
// is not finite raises an error naming the surfaces and the source; the
// records stored before it stay, and the progress dialog closes.
// Returns the final geometry record.
platform::Value set_sumhfield(const platform::Value& surfacedata, const platform::Value& feeddata,
                              const SolverHooks& hooks);
platform::Value set_sumhfield_aperture(const platform::Value& surfacedata, const platform::Value& feeddata,
                                       const SolverHooks& hooks);

} // namespace solver
