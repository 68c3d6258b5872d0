// The interpolation button: a recorded far-field cut or u-v grid with odd
// sample counts opens its interpolation window, which takes the record from
// the same list selection.
#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/lobe_analysis.hpp"

#include "graphics/records.hpp"

#include "platform/gui/dialogs.hpp"

#include <cmath>

namespace lobe_analysis {

using namespace detail;
namespace gui = platform::gui;

namespace {

bool even(double count) { return std::fmod(count, 2.0) == 0.0; }

} // namespace

Launch interpolationLaunch(const Value& kindPair, const Value& ranges) {
    if (!kindPair.isNumeric() || kindPair.numel() < 2) return Launch::Nothing;
    const double cut = kindPair(2);
    if (cut != 1 && cut != 2 && cut != 3) return Launch::Nothing;
    // The interpolation works on far-field angles and direction cosines.
    if (kindPair(1) != 1) return Launch::NearField;
    if (!ranges.isNumeric() || ranges.numel() < 6) return Launch::NoRanges;
    if ((cut == 1 && even(ranges(6))) || (cut == 2 && even(ranges(3))) ||
        (cut == 3 && (even(ranges(3)) || even(ranges(6)))))
        return Launch::EvenCount;
    return cut == 3 ? Launch::GridWindow : Launch::CutWindow;
}

namespace detail {

void interpolation_button_Callback(const Args&) {
    const double n = ownNumber("lixtbox_lobe_analysis", 1);
    const Value rows = getMain("hold_plot_data", "UserData");
    if (!(n > 1) || n != std::floor(n) || n - 1 > double(graphics::recordCount(rows))) {
        // The interpolation windows read a record of the store, never the
        // result on display.
        gui::errordlg("Interpolation works on a recorded result: keep the result with Hold, choose it in the "
                      "recorded data list and press Interpolation again.",
                      "Interpolation");
        return;
    }
    const auto r = static_cast<std::size_t>(n) - 1;
    const Value record = rows.cols() >= 3 ? rows.cell(r, 3) : Value();
    const char* window = nullptr;
    switch (interpolationLaunch(rows.cell(r, 2), element(record, 4))) {
    case Launch::Nothing: return;
    case Launch::NearField:
        gui::errordlg("Only far-field cuts and u-v grids can be interpolated.", "Interpolation");
        return;
    case Launch::NoRanges:
        gui::errordlg("The recorded result holds no sampling ranges to interpolate.", "Interpolation");
        return;
    case Launch::EvenCount: gui::errordlg("The number of points must be odd", "Sampling Error"); return;
    case Launch::CutWindow: window = "interpolation"; break;
    case Launch::GridWindow: window = "interpolation_uv"; break;
    }
    gui::callByName(window);
}

} // namespace detail

} // namespace lobe_analysis
