/*
 * Turns the cut kind chosen in the active analysis window into texts and states for its range
 * edits. The preset and swept-axis functions touch no window; only the two commands at the end of
 * each half read the kind, fetch a preset and write it. Far presets are fixed tables, while near
 * presets are worked out from the aperture box in the main window's analysis record. Both commands
 * do all their reading and checking before the first write, so an unknown kind changes nothing.
 */
#include "analysis/cut_presets.hpp"

#include "analysis/window_access.hpp"

#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <cmath>

namespace analysis {

namespace {

// The three helpers differ only in the visible and enabled flags. Whether a flag reaches the
// window is decided later by the arguments of writeEdit.
EditPreset shown(std::string text) { return {std::move(text), true, true}; }
EditPreset hidden(std::string text) { return {std::move(text), false, true}; }
EditPreset locked(std::string text) { return {std::move(text), true, false}; }

// 1 to n when the value is exactly one of them, else 0.
int kindIndex(double kind, int n) {
    // The comparison is exact, so 2.5 or NaN matches no k and gives 0, which the callers treat as
    // no kind.
    for (int k = 1; k <= n; ++k)
        if (kind == k) return k;
    return 0;
}

const char* onOff(bool on) { return on ? "on" : "off"; }

// The text is written on every call, but a state whose flag is false is left alone in the window
// even though the preset holds a value for it.
void writeEdit(Handle window, const char* tag, const EditPreset& p, bool writeVisible, bool writeEnable) {
    // Preset texts carry every digit; the field shows them short.
    acceptNumberText(window, tag, p.text);
    if (writeVisible) gui::setIn(window, tag, "Visible", Value(onOff(p.visible)));
    if (writeEnable) gui::setIn(window, tag, "Enable", Value(onOff(p.enabled)));
}

} // namespace

// --- far field ----------------------------------------------------------------------

std::optional<FarCutPreset> farCutPreset(double kind) {
    switch (kindIndex(kind, 4)) {
    case 1: // one phi, theta swept
        // Phi is held at 0 with a count of 1. Theta runs from 0 to 10 in 51 points, that is 50
        // intervals of 0.2 degrees when evenly spaced.
        return FarCutPreset{{hidden("0"), shown("0"), locked("1")},
                            {shown("0"), shown("10"), shown("51")},
                            "PHI (degs)",
                            "THETA (degs)"};
    case 2: // phi swept, one theta
        // 73 points over 360 degrees make 72 intervals of 5 degrees when evenly spaced. The hidden
        // theta start repeats the end value 10, so both edits agree on the held angle.
        return FarCutPreset{{shown("0"), shown("360"), shown("73")},
                            {hidden("10"), shown("10"), locked("1")},
                            "PHI (degs)",
                            "THETA (degs)"};
    case 3:
        return FarCutPreset{{shown("-0.5"), shown("0.5"), shown("21")},
                            {shown("-0.5"), shown("0.5"), shown("21")},
                            "U",
                            "V"};
    case 4:
        return FarCutPreset{{shown("0"), shown("360"), shown("21")},
                            {shown("0"), shown("180"), shown("21")},
                            "Alpha",
                            "Beta"};
    default:
        return std::nullopt;
    }
}

// Has to agree with farCutPreset: an axis reported false here is the one whose count is locked at
// 1 there. Kinds 3 and 4 fall to the default with the unknown ones.
std::array<bool, 2> farSweptAxes(double kind) {
    switch (kindIndex(kind, 4)) {
    case 1:
        return {false, true};
    case 2:
        return {true, false};
    default:
        return {true, true};
    }
}

void set_farcuts() {
    const Handle w = activeWindow();
    // The fallback 0 is no valid kind, so it ends in nullopt and the return below.
    const auto preset = farCutPreset(number(w, "farcuts", 0));
    if (!preset) return;
    // Each start edit's visibility and each count edit's enabling are the
    // preset's; the other states stay as the window's layout step left them.
    writeEdit(w, "faru1", preset->u[0], true, false);
    // With both flags false only the text of an end edit changes.
    writeEdit(w, "faru2", preset->u[1], false, false);
    writeEdit(w, "farnu", preset->u[2], false, true);
    gui::setIn(w, "textfaru", "String", Value(preset->labelU));
    writeEdit(w, "farv1", preset->v[0], true, false);
    writeEdit(w, "farv2", preset->v[1], false, false);
    writeEdit(w, "farnv", preset->v[2], false, true);
    gui::setIn(w, "textfarv", "String", Value(preset->labelV));
}

// --- near field -------------------------------------------------------------------------

std::array<bool, 3> nearSweptAxes(double kind) {
    switch (kindIndex(kind, 6)) {
    case 1:
        return {false, true, false};
    case 2:
        return {true, false, false};
    case 3:
        return {false, false, true};
    case 4:
        return {true, true, false};
    case 5:
        return {true, false, true};
    case 6:
        return {false, true, true};
    default:
        return {true, true, true};
    }
}

std::optional<NearCutPreset> nearCutPreset(double kind, const ApertureBox& box) {
    // Must come before nearSweptAxes, which answers an unknown kind with three swept axes instead
    // of refusing it.
    if (kindIndex(kind, 6) == 0) return std::nullopt;
    const std::array<bool, 3> swept = nearSweptAxes(kind);
    const auto num2str = [](double x) { return platform::exactText(x); };
    // For a box of x from -1 to 3 and y from 0 to 2, the centre is (1, 1). Kind 1 then holds x at
    // 1 and z at 0, and sweeps y from 0 to 2 in 51 points.
    const double xc = (box.xmin + box.xmax) / 2;
    const double yc = (box.ymin + box.ymax) / 2;
    const std::array<std::array<std::string, 2>, 3> span{{{num2str(box.xmin), num2str(box.xmax)},
                                                          {num2str(box.ymin), num2str(box.ymax)},
                                                          {"0", "1"}}};
    const std::array<std::string, 3> centre{num2str(xc), num2str(yc), "0"};

    NearCutPreset p;
    for (std::size_t a = 0; a < 3; ++a) {
        if (swept[a]) {
            p.axes[a] = {shown(span[a][0]), shown(span[a][1]), shown("51")};
        } else {
            // A held axis: its start edit is neither shown nor usable.
            p.axes[a] = {EditPreset{centre[a], false, false}, shown(centre[a]), locked("1")};
        }
    }
    return p;
}

ApertureBox apertureBox(const Value& record) {
    const Value box = element(record, 1);
    // The type and length tests stand first because the && chain stops at the first failure, so
    // elements 1 to 4 are read only when they exist.
    const bool ok = box.isDouble() && box.isReal() && box.numel() >= 4 && std::isfinite(box(1)) &&
                    std::isfinite(box(2)) && std::isfinite(box(3)) && std::isfinite(box(4));
    if (!ok)
        TOVRA_RAISE("The analysis record holds no aperture box [xmin xmax ymin ymax]: define the geometry "
                    "again before a near-field analysis.");
    return {box(1), box(2), box(3), box(4)};
}

void set_nearcuts() {
    const Handle w = activeWindow();
    if (gui::objectsIn(w, "nearcuts").numel() == 0) return;
    const double kind = number(w, "nearcuts", 0);
    // Tested before the record is read, so an unknown kind returns quietly even when apertureBox
    // would raise.
    if (kindIndex(kind, 6) == 0) return;
    // Everything is read before the first write, so a record without a box
    // leaves every edit as it was.
    const auto preset = nearCutPreset(kind, apertureBox(mainGet("pushanalysis", "UserData")));
    for (std::size_t a = 0; a < 3; ++a) {
        // The tags lie three to an axis: a = 1 and e = 2 give index 5, nearnv, the y count. Both
        // states are written each time, so an edit hidden or disabled by the previous kind comes
        // back when its axis is swept again.
        for (std::size_t e = 0; e < 3; ++e) writeEdit(w, kNearRangeTags[3 * a + e], preset->axes[a][e], true, true);
        gui::setIn(w, kNearLabelTags[a], "String", Value(std::string(1, static_cast<char>('x' + a))));
    }
}

} // namespace analysis
