// The drawing steps of the lobe plots, shared by the far-field and
// near-field routines: what the set-up reads, the cut plot, the grid and
// plane recipes and the finishing steps.
#pragma once

#include "lobe_analysis/access.hpp"
#include "lobe_analysis/lobe_plots.hpp"

#include <vector>

namespace lobe_analysis::detail {

// What one drawing needs, read once by the set-up.
struct LobeScene {
    Handle ax = 0;
    bool far = true;
    int cut = 0;
    double az = -150, el = 40;
    std::vector<double> cop, xtp;
    double u1 = 0, u2 = 0, nu = 0, v1 = 0, v2 = 0, nv = 0, w2 = 0;
    PlotType type = kNoType; // grids and planes only, after the fallback
    bool flat = false;       // shown from above by the finishing steps
};

// The far-field and near-field routines: the current result into the
// lobe plot's axes.
void plotw_lobe_far();
void plotw_lobe_near();

// Clears `ax` and reads the view angles, the curves and the plot type.
LobeScene lobeSetup(Handle ax, bool far, int cut);

// Co-polar and cross-polar curve against the abscissa of the record, their
// maxima marked, with guide lines, draggable hot points and readouts.
void drawLobeCut(LobeScene& s);
// u-v (cut 3) and X-symmetry (cut 4) grids.
void drawFarGrid(LobeScene& s);
// XY, XZ and YZ planes (cuts 4 to 6).
void drawNearPlane(LobeScene& s);
// View, automatic limits into the window, axes colour and title.
void finishLobePlot(const LobeScene& s);

// The two maxima of a grid or plane into the window; no hot points there.
void gridMaxima(const LobeScene& s);

// The axes the lobe plots draw into, readied: the export picture's (made
// when none is open) while the export toggle is down, else the window's.
// Raises when the lobe window is not open.
Handle lobeTarget();

} // namespace lobe_analysis::detail
