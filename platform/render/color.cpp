/*
 * Turns colour and line style text into values, and scalars into colours. Text is lowercased once
 * and then matched against single-letter tables, which the name parser and the line style parser
 * share for colours. A scalar first becomes a row index and then that row's colour, with -1 as the
 * index that stands for no colour.
 */
#include "platform/render/color.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace platform::render {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::optional<Rgb> letterColor(char c) {
    switch (c) {
    case 'b': return Rgb{0, 0, 1};
    case 'g': return Rgb{0, 1, 0};
    case 'r': return Rgb{1, 0, 0};
    case 'c': return Rgb{0, 1, 1};
    case 'm': return Rgb{1, 0, 1};
    case 'y': return Rgb{1, 1, 0};
    case 'k': return Rgb{0, 0, 0};
    case 'w': return Rgb{1, 1, 1};
    default: return std::nullopt;
    }
}

// None of these letters is also a colour letter, so parseLineSpec can try the two tables in either
// order; a new symbol must keep them apart.
std::optional<Marker> markerSymbol(char c) {
    switch (c) {
    case '.': return Marker::Point;
    case 'o': return Marker::Circle;
    case 'x': return Marker::XMark;
    case '+': return Marker::Plus;
    case '*': return Marker::Star;
    case 's': return Marker::Square;
    case 'd': return Marker::Diamond;
    case '^': return Marker::TriUp;
    case 'v': return Marker::TriDown;
    case '<': return Marker::TriLeft;
    case '>': return Marker::TriRight;
    case 'p': return Marker::Pentagram;
    case 'h': return Marker::Hexagram;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<std::optional<Rgb>> parseColorName(std::string_view name) {
    const std::string s = lower(name);
    if (s == "none") return std::optional<Rgb>{};
    if (s.size() == 1) {
        // The inner optional is built explicitly so that a known colour stays distinct from
        // "none", which is a set outer optional around an unset inner one.
        if (auto c = letterColor(s[0])) return std::optional<Rgb>{*c};
        return std::nullopt;
    }
    static const std::pair<const char*, char> names[] = {
        {"blue", 'b'}, {"green", 'g'}, {"red", 'r'},   {"cyan", 'c'},
        {"magenta", 'm'}, {"yellow", 'y'}, {"black", 'k'}, {"white", 'w'},
    };
    for (const auto& [n, letter] : names)
        if (s == n) return std::optional<Rgb>{*letterColor(letter)};
    return std::nullopt;
}

std::optional<LineSpec> parseLineSpec(std::string_view lineSpec) {
    LineSpec out;
    const std::string s = lower(lineSpec);
    std::size_t i = 0;
    // Parts may come in any order, and each is refused the second time. "r-." gives red, then
    // takes "-." as one dash-dot token; ".-" gives a point marker and then a solid line. Empty
    // text succeeds with every part unset.
    while (i < s.size()) {
        const char c = s[i];
        if (c == '-' || c == ':') {
            if (out.lineStyle) return std::nullopt;
            if (c == ':') {
                out.lineStyle = LineStyle::Dot;
                ++i;
            } else if (i + 1 < s.size() && s[i + 1] == '-') {
                out.lineStyle = LineStyle::Dash;
                i += 2;
            } else if (i + 1 < s.size() && s[i + 1] == '.') {
                // "-." is a dash-dot line, never a solid line with point markers.
                out.lineStyle = LineStyle::DashDot;
                i += 2;
            } else {
                out.lineStyle = LineStyle::Solid;
                ++i;
            }
            continue;
        }
        if (auto col = letterColor(c)) {
            if (out.color) return std::nullopt;
            out.color = col;
            ++i;
            continue;
        }
        if (auto m = markerSymbol(c)) {
            if (out.marker) return std::nullopt;
            out.marker = m;
            ++i;
            continue;
        }
        return std::nullopt;
    }
    return out;
}

// Each channel is a trapezoid in 4t, centred on 3 for red, 2 for green and 1 for blue, and clamped
// to 0..1. With n = 64 the first row has 4t = 0.03125, so blue is 1.5 - 0.96875 = 0.53125 and the
// others are 0. A count of zero or less gives a map with no rows.
Eigen::MatrixXd jetColormap(int n) {
    Eigen::MatrixXd map(std::max(n, 0), 3);
    auto ramp = [](double v) { return std::clamp(v, 0.0, 1.0); };
    for (int i = 0; i < n; ++i) {
        const double t = (i + 0.5) / n;
        map(i, 0) = ramp(1.5 - std::abs(4 * t - 3));
        map(i, 1) = ramp(1.5 - std::abs(4 * t - 2));
        map(i, 2) = ramp(1.5 - std::abs(4 * t - 1));
    }
    return map;
}

int colormapIndex(double value, double cmin, double cmax, int m) {
    if (std::isnan(value) || m <= 0) return -1;
    // Written as a negation so that NaN limits land here too. With equal limits a value below
    // takes the first row, one above the last, and one equal to them the middle row m / 2.
    if (!(cmax > cmin)) return value < cmin ? 0 : (value > cmin ? m - 1 : m / 2);
    const double t = (value - cmin) / (cmax - cmin);
    // The ends are settled before the cast below, because converting a double too large for int,
    // or an infinite one, is undefined.
    if (t <= 0) return 0;
    if (t >= 1) return m - 1;
    // With limits 0 and 1 and m = 64, the value 0.5 gives row 32; the min holds the index to the
    // last row.
    return std::min(static_cast<int>(std::floor(t * m)), m - 1);
}

std::optional<Rgb> mapScalar(double value, const std::array<double, 2>& limits, const Eigen::MatrixXd& map) {
    const int i = colormapIndex(value, limits[0], limits[1], static_cast<int>(map.rows()));
    // A map without rows also gives -1, so it yields no colour instead of reading a row that does
    // not exist.
    if (i < 0) return std::nullopt;
    return Rgb(map.row(i).transpose());
}

const Eigen::MatrixXd& defaultColorOrder() {
    static const Eigen::MatrixXd order = [] {
        Eigen::MatrixXd m(7, 3);
        m << 0, 0, 1,       //
            0, 0.5, 0,      //
            1, 0, 0,        //
            0, 0.75, 0.75,  //
            0.75, 0, 0.75,  //
            0.75, 0.75, 0,  //
            0.25, 0.25, 0.25;
        return m;
    }();
    return order;
}

} // namespace platform::render
