// Colours: names and line styles as the plotting calls write them,
// the default colour map and the mapping of scalars through a colour map.
#pragma once

#include "platform/render/scene.hpp"

#include <optional>
#include <string_view>

namespace platform::render {

// "b", "blue", "Black", "none"... (any letter case). "none" gives an unset
// colour inside a set optional; an unknown name gives nullopt.
std::optional<std::optional<Rgb>> parseColorName(std::string_view name);

// The parts of a line style such as "r-.", "ob" or "*r"; each part
// is unset when the text does not give it.
struct LineSpec {
    std::optional<Rgb> color;
    std::optional<LineStyle> lineStyle;
    std::optional<Marker> marker;
};

// nullopt when the text is not a line style (a letter or a symbol
// that is none of the above, or a part given twice).
std::optional<LineSpec> parseLineSpec(std::string_view lineSpec);

// The default map: n colours from dark blue through cyan and yellow to dark
// red.
Eigen::MatrixXd jetColormap(int n = 64);

// The row of an m-colour map that a scalar takes over the limits
// [cmin, cmax]: the range is cut into m equal bins, values at or beyond an
// end take the end colour. -1 for a value that is not a number.
int colormapIndex(double value, double cmin, double cmax, int m);

// The colour of a scalar, or nullopt for NaN.
std::optional<Rgb> mapScalar(double value, const std::array<double, 2>& limits, const Eigen::MatrixXd& map);

// The colours that successive lines of one plot call take when no colour is
// given.
const Eigen::MatrixXd& defaultColorOrder();

} // namespace platform::render
