// The geometry and fed-surface plots (display kinds 1 and 2).
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/value.hpp"

namespace graphics {

// Every surface (or the one chosen in `i_surf`) in blue with the feed
// markers of the chosen sources, drawn (y, z, x).
void plot_surfacefiles();
// The surfaces coloured by the incident field level of the chosen source
// (or the coherent sum of all), in dB below each surface's maximum.
void plot_fsurface_i(platform::graphics::Handle w);
// The fed surface's colour bar on the current axes, or on `ax`; the lobe
// plots' colour bar is the same.
void enable_colorbar();
void enable_colorbar(platform::graphics::Handle ax);
// Feed point, feed axes and aim line of source `source` (1-based).
void plot_feeds(double source);
// Level per triangle in dB relative to the strongest, clipped at -20.
platform::Value get_hfield2plot(const platform::Value& Hi);
// Whether the stored incident fields have one row per triangle for every
// surface and source.
bool fieldsMatchSurfaces();

} // namespace graphics
