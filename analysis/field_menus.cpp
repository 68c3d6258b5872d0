/*
 * Switches groups of controls on and off by tag so that the active analysis window shows its
 * far-field or its near-field layout. Both layout steps set visibility first for whole groups,
 * then apply the surface-count rule, which also depends on the main window's geometry record. The
 * far step ends by loading the cut presets, whereas the near step leaves the near controls as they
 * are. The two axis-field functions at the end also serve the radio callbacks.
 */
#include "analysis/field_menus.hpp"

#include "analysis/cut_presets.hpp"
#include "analysis/window_access.hpp"

#include <initializer_list>

namespace analysis {

namespace {

// Holds both start edits, faru1 and farv1, so showing the group also shows a start edit that the
// cut kind wants hidden; set_farcuts corrects that afterwards.
constexpr std::array<const char*, 17> kFarGroup{"frame1", "farcuts", "gaindbi", "farok", "farv1", "faru1",
                                                "farv2",  "faru2",   "text_farfield", "text_minvalue",
                                                "text8",  "text9",   "text23",  "textfarv", "textfaru",
                                                "farnv",  "farnu"};

constexpr std::array<const char*, 21> kNearGroup{"textnear", "nearu1", "nearnu", "nearw2", "nearu2", "nearw1",
                                                 "nearv2",   "nearv1", "text14", "text15", "nearok", "nearwu",
                                                 "nearvu",   "text13", "nearnv", "textnearw", "textnearu",
                                                 "textnearv", "frame2", "nearcuts", "nearnw"};

constexpr std::array<const char*, 17> kDisplayGroup{
    "plotfield",      "frame3",        "textdbdegs",   "textabscissa", "xminfield", "yminfield",
    "ymaxfield",      "xmaxfield",     "radiofieldauto", "radiofieldman", "radiocontour", "radio3dview",
    "radiocop",       "radioxtp",      "radiophase",   "text21",       "radiomag"};

constexpr std::array<const char*, 3> kHiddenMenus{"analysis_lobe", "analysis_saveEfield", "analysis_exitkavrin"};

template <std::size_t N>
void setVisible(Handle w, const std::array<const char*, N>& tags, const char* state) {
    for (const char* tag : tags) gui::setIn(w, tag, "Visible", Value(state));
}

// With fewer than two reflecting surfaces there is nothing to spill over
// onto or to block: both switches are cleared and cannot be chosen.
void singleSurfaceRule(Handle w) {
    // A surface count that falls back to 0 is treated like a single surface, so the rule applies
    // then too.
    const double surfaces = numberOr(element(mainGet("surfacedata", "UserData"), 2), 0);
    // Written as a negated comparison, so a NaN count also returns here and leaves the switches as
    // they are.
    if (!(surfaces < 2)) return;
    gui::setIn(w, "checkspillover", "Enable", Value("off"));
    gui::setIn(w, "checkspillover", "Value", Value(0.0));
    gui::setIn(w, "checkblockage", "Enable", Value("off"));
    gui::setIn(w, "checkblockage", "Value", Value(0.0));
    gui::setIn(w, "framespillblock", "Enable", Value("off"));
}

// Sets visibility only; enabling and ticks belong to singleSurfaceRule, so with one surface the
// boxes stay in view but greyed out.
void switchesShown(Handle w) {
    gui::setIn(w, "checkspillover", "Visible", Value("on"));
    gui::setIn(w, "checkblockage", "Visible", Value("on"));
    gui::setIn(w, "framespillblock", "Visible", Value("off"));
}

} // namespace

void set_farfieldmenu() {
    const Handle w = activeWindow();
    if (!w) return;
    setVisible(w, kFarGroup, "on");
    setVisible(w, kNearGroup, "off");
    switchesShown(w);
    setVisible(w, kHiddenMenus, "off");
    singleSurfaceRule(w);
    // Leaves the display options hidden, including the ordinate caption textdbdegs, which is also
    // one of the axis-limit tags.
    setVisible(w, kDisplayGroup, "off");
    // The presets decide last which start edit stays shown.
    set_farcuts();
}

void set_nearfieldmenu() {
    const Handle w = activeWindow();
    if (!w) return;
    setVisible(w, kFarGroup, "off");
    // Hidden on its own because textd is not in the far group; the far layout step does not touch
    // it.
    gui::setIn(w, "textd", "Visible", Value("off"));
    setVisible(w, kDisplayGroup, "off");
    switchesShown(w);
    setVisible(w, kHiddenMenus, "off");
    singleSurfaceRule(w);
}

// The ordinate caption is among these tags, so a caption set by radiomag or radiophase, which then
// call this, is seen only after the fields are shown again.
void disable_axisfield() { setVisible(activeWindow(), kAxisFieldTags, "off"); }

void enable_axisfield() { setVisible(activeWindow(), kAxisFieldTags, "on"); }

} // namespace analysis
