// The cut presets: the default sampling of each far and near cut kind, and
// the two commands that load them into the active analysis window.
//
// A cut samples each of its axes from a start to an end value in a number of
// points. An axis the kind sweeps shows all three edits; an axis the kind
// holds at one value keeps that value in its end edit (shown and editable),
// the same value in its hidden start edit and a count of 1 that cannot be
// changed. The field computation samples an axis with a count of 1 at its
// end value.
#pragma once

#include "platform/value.hpp"

#include <array>
#include <optional>
#include <string>

namespace analysis {

// One range edit as a preset leaves it.
struct EditPreset {
    std::string text;
    bool visible = true;
    bool enabled = true;
};

// --- far field ---------------------------------------------------------------------

// Far cut kinds: 1 phi-constant cuts, 2 theta-constant cuts, 3 u-v grid,
// 4 X-symmetry grid.
struct FarCutPreset {
    // First axis (u): faru1, faru2, farnu; second axis (v): farv1, farv2, farnv.
    std::array<EditPreset, 3> u;
    std::array<EditPreset, 3> v;
    std::string labelU; // textfaru
    std::string labelV; // textfarv
};

// The tags of the six far range edits, in the order u start, end, count,
// v start, end, count.
inline constexpr std::array<const char*, 6> kFarRangeTags{"faru1", "faru2", "farnu", "farv1", "farv2", "farnv"};

// The preset of a far cut kind; nullopt for any other value.
std::optional<FarCutPreset> farCutPreset(double kind);
// Which far axes a kind sweeps ({u, v}); a kind outside 1 to 4 sweeps both.
std::array<bool, 2> farSweptAxes(double kind);

// --- near field ---------------------------------------------------------------------

// Near cut kinds: 1 samples along y, 2 along x, 3 along z, 4 XY plane,
// 5 XZ plane, 6 YZ plane.
struct ApertureBox {
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

struct NearCutPreset {
    // x, y, z; each start, end, count.
    std::array<std::array<EditPreset, 3>, 3> axes;
};

// The tags of the nine near range edits: x start, end, count, then y, then z.
inline constexpr std::array<const char*, 9> kNearRangeTags{"nearu1", "nearu2", "nearnu", "nearv1", "nearv2",
                                                           "nearnv", "nearw1", "nearw2", "nearnw"};
inline constexpr std::array<const char*, 3> kNearLabelTags{"textnearu", "textnearv", "textnearw"};

// Which near axes a kind sweeps ({x, y, z}); a kind outside 1 to 6 sweeps all.
std::array<bool, 3> nearSweptAxes(double kind);
// The preset of a near cut kind over an aperture box: a swept x or y spans
// the box with 51 points, a held one sits at the box's centre; z runs from
// 0 to 1 with 51 points or is held at 0. nullopt for a kind outside 1 to 6.
std::optional<NearCutPreset> nearCutPreset(double kind, const ApertureBox& box);
// The aperture box of an analysis record (element 1: [xmin xmax ymin ymax],
// further elements ignored). Raises, with a message for the user, when the
// record holds no such box of four finite numbers.
ApertureBox apertureBox(const platform::Value& analysisRecord);

// --- the commands -------------------------------------------------------------------

// `set_farcuts`: loads the preset of the active window's far cut kind
// (`farcuts` Value) into its six far range edits, their captions, the
// visibility of the start edits and the enabling of the count edits. A kind
// outside 1 to 4, or a window without the far cut group, changes nothing.
void set_farcuts();
// `set_nearcuts`: the same for the near cut kind (`nearcuts` Value) and the
// nine near range edits, from the aperture box of the main window's analysis
// record. A window without `nearcuts` changes nothing and reads no record.
void set_nearcuts();

} // namespace analysis
