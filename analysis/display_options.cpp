// The display-option radio pairs and the automatic / manual axis-limit pair.
// A click has already toggled the clicked radio when these run; radios are
// not exclusive by themselves, so each callback sets the partner.
#include "analysis/field_menus.hpp"
#include "analysis/window_steps.hpp"

#include <cmath>

namespace analysis {

namespace {

constexpr const char* kOrdinateDb = "Ordinate (dB)";
constexpr const char* kOrdinateDegs = "Ordinate (degs)";

double radio(Handle w, const char* tag) { return number(w, tag, std::nan("")); }

// Magnitude and phase each force automatic axis limits, which hides the
// manual limit fields.
void automaticLimits(Handle w) {
    gui::setIn(w, "radiofieldman", "Value", Value(0.0));
    gui::setIn(w, "radiofieldauto", "Value", Value(1.0));
    disable_axisfield();
}

// The pair (self, partner): self reading 0 selects the partner, 1 clears it.
// Returns which of the two is now selected, or 0 for a value that is neither.
int pair(Handle w, const char* self, const char* partner) {
    const double v = radio(w, self);
    if (v == 0) {
        gui::setIn(w, partner, "Value", Value(1.0));
        return 2;
    }
    if (v == 1) {
        gui::setIn(w, partner, "Value", Value(0.0));
        return 1;
    }
    return 0;
}

} // namespace

void radiomag() {
    const Handle w = activeWindow();
    const int selected = pair(w, "radiomag", "radiophase");
    if (selected) gui::setIn(w, "textdbdegs", "String", Value(selected == 1 ? kOrdinateDb : kOrdinateDegs));
    automaticLimits(w);
}

void radiophase() {
    const Handle w = activeWindow();
    const int selected = pair(w, "radiophase", "radiomag");
    if (selected) gui::setIn(w, "textdbdegs", "String", Value(selected == 1 ? kOrdinateDegs : kOrdinateDb));
    automaticLimits(w);
}

void radio3dview() { pair(activeWindow(), "radio3dview", "radiocontour"); }

void radiocontour() { pair(activeWindow(), "radiocontour", "radio3dview"); }

void radiofieldauto() {
    const Handle w = activeWindow();
    const int selected = pair(w, "radiofieldauto", "radiofieldman");
    if (selected == 1) disable_axisfield();
    if (selected == 2) enable_axisfield();
}

void radiofieldman() {
    const Handle w = activeWindow();
    const int selected = pair(w, "radiofieldman", "radiofieldauto");
    if (selected == 1) enable_axisfield();
    if (selected == 2) disable_axisfield();
}

} // namespace analysis
