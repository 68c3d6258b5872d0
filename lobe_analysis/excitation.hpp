// What the magnitude/phase switch and the excitation rows share: whether the
// result on display can follow them, and the curves they put on display.
#pragma once

#include "lobe_analysis/access.hpp"

#include <optional>
#include <string>
#include <utility>

namespace lobe_analysis::detail {

// Why the curves on display cannot be switched between levels and phases,
// nullopt when they can.
std::optional<std::string> curvesRefusal();
// The curves of the current analysis record as levels (dB) or phases
// (degrees, unwrapped), recombined from its per-source fields with its
// weights where it has them, into the lobe curve record.
void showCurves(bool levels);
// Whether the curves on display are those of a loaded field text file.
bool fileOnDisplay();
// The feed point of source `source` of the feed record in source row `row`
// (1 to 4); a source the record does not place changes nothing.
void showSourcePosition(int row, std::size_t source);
// The co-polar and cross-polar curves of a four-column field table: its
// levels, or its phases in degrees unwrapped along the table.
std::pair<Value, Value> tableCurves(const Value& table, bool levels);
// The refusal message of the excitation editor and the magnitude/phase pair.
void refuse(const std::string& message);

} // namespace lobe_analysis::detail
