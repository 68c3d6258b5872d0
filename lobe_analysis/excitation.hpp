// What the magnitude/phase switch and the excitation rows share: whether the
// result on display can follow them, and the curves they put on display.
#pragma once

#include "lobe_analysis/access.hpp"

#include <optional>
#include <string>

namespace lobe_analysis::detail {

// Why the curves on display cannot be switched between levels and phases,
// nullopt when they can.
std::optional<std::string> curvesRefusal();
// The curves of the current analysis record as levels (dB) or phases
// (degrees, unwrapped), recombined from its per-source fields with its
// weights where it has them, into the lobe curve record.
void showCurves(bool levels);
// The refusal message of the excitation editor and the magnitude/phase pair.
void refuse(const std::string& message);

} // namespace lobe_analysis::detail
