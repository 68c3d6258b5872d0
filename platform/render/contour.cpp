/*
 * Traces the lines along which gridded values equal given levels, and prepares such lines for
 * labelling. For each level the tracer finds crossings on cell edges, joins them into segments
 * cell by cell, then walks the segments into polylines. The grid coordinates must already have the
 * shape of the values, which the expansion step provides. Label placement and cutting both measure
 * arc length along the polyline, so the arcs handed to the cutter must come from the same
 * polyline.
 */
#include "platform/render/contour.hpp"

#include "platform/render/ticks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

namespace platform::render {

std::vector<double> autoContourLevels(const Eigen::MatrixXd& z) {
    double lo = INFINITY;
    double hi = -INFINITY;
    for (Eigen::Index i = 0; i < z.size(); ++i) {
        const double v = z.data()[i];
        if (std::isnan(v) || std::isinf(v)) continue;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    std::vector<double> out;
    // This also catches data with no finite value, where lo is still +infinity and hi -infinity,
    // as well as constant data.
    if (!(hi > lo)) return out;
    for (double t : ticks(lo, hi, 10))
        if (t > lo && t < hi) out.push_back(t);
    return out;
}

// An input of the full m x n shape is copied; otherwise its elements serve as one coordinate per
// column for x, or per row for y. For 2 x 3 values, x = [10 20 30] fills both rows with 10 20 30,
// and an empty x gives 1 2 3. The outputs should be other objects than the inputs, since resizing
// can discard what is read next.
void expandGrid(const Eigen::MatrixXd& xIn, const Eigen::MatrixXd& yIn, Eigen::Index m, Eigen::Index n,
                Eigen::MatrixXd& x, Eigen::MatrixXd& y) {
    if (xIn.rows() == m && xIn.cols() == n && !(m == 1 || n == 1)) {
        x = xIn;
    } else {
        x.resize(m, n);
        for (Eigen::Index j = 0; j < n; ++j) x.col(j).setConstant(xIn.size() > j ? xIn.data()[j] : double(j + 1));
    }
    if (yIn.rows() == m && yIn.cols() == n && !(m == 1 || n == 1)) {
        y = yIn;
    } else {
        y.resize(m, n);
        for (Eigen::Index i = 0; i < m; ++i) y.row(i).setConstant(yIn.size() > i ? yIn.data()[i] : double(i + 1));
    }
}

namespace {

// Names its two ends by key, not by position, so segments from neighbouring cells meet by
// comparing integers and never by comparing rounded coordinates.
struct Segment {
    long long a, b; // crossing keys
};

struct Crossing {
    Eigen::Vector2d p;
    // Indices of the segments that meet here, filled from slot 0; -1 marks a free slot, so a
    // filled slot 0 with a free slot 1 means a line end.
    int seg[2] = {-1, -1};
};

} // namespace

std::vector<ContourLine> contourLines(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y,
                                      const Eigen::MatrixXd& z, const std::vector<double>& levels) {
    std::vector<ContourLine> out;
    const Eigen::Index m = z.rows();
    const Eigen::Index n = z.cols();
    if (m < 2 || n < 2 || x.rows() != m || x.cols() != n || y.rows() != m || y.cols() != n) return out;

    // Crossings are keyed by the grid edge they lie on, so the two cells that
    // share an edge share the crossing and the line runs on through both. A
    // crossing on a grid node (a value equal to the level) is keyed by the
    // node, which every cell around it shares.
    auto hKey = [n](Eigen::Index i, Eigen::Index j) { return (static_cast<long long>(i) * n + j) * 3; };
    // The factor 3 leaves one remainder for each kind of key. With n = 4, position (1,2) gives 18
    // for its horizontal edge, 19 for its vertical edge and 20 for the node itself.
    auto vKey = [n](Eigen::Index i, Eigen::Index j) { return (static_cast<long long>(i) * n + j) * 3 + 1; };
    auto nodeKey = [n](Eigen::Index i, Eigen::Index j) { return (static_cast<long long>(i) * n + j) * 3 + 2; };

    for (double level : levels) {
        std::unordered_map<long long, Crossing> crossings;
        std::vector<Segment> segments;
        auto cross = [&](long long key, Eigen::Index i0, Eigen::Index j0, Eigen::Index i1, Eigen::Index j1) {
            const double v0 = z(i0, j0);
            const double v1 = z(i1, j1);
            // Linear interpolation along the edge: values 1 and 3 with level 2.5 give t = 0.75.
            const double t = v1 == v0 ? 0.5 : (level - v0) / (v1 - v0);
            if (t <= 0) key = nodeKey(i0, j0);
            if (t >= 1) key = nodeKey(i1, j1);
            auto it = crossings.find(key);
            // The key is returned in its final form, since it may have become a node key above;
            // callers must link segments by this value, not by the edge key they passed.
            if (it != crossings.end()) return key;
            Crossing c;
            c.p = {x(i0, j0) + t * (x(i1, j1) - x(i0, j0)), y(i0, j0) + t * (y(i1, j1) - y(i0, j0))};
            crossings.emplace(key, c);
            return key;
        };
        for (Eigen::Index i = 0; i + 1 < m; ++i) {
            for (Eigen::Index j = 0; j + 1 < n; ++j) {
                // Corners counter-clockwise in grid terms: a (i,j), b (i,j+1),
                // c (i+1,j+1), d (i+1,j).
                const double a = z(i, j), b = z(i, j + 1), c = z(i + 1, j + 1), d = z(i + 1, j);
                // A cell with a NaN corner adds no segment, so lines stop at its edges and show up
                // as open ends later.
                if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) continue;
                // One bit per corner at or above the level. With a = 5, the others 1 and level 3,
                // the code is 1 and the segment cuts corner a off through edges a-d and a-b. The
                // complement 14 crosses the same edges, which is why the cases come in pairs.
                const int code = (a >= level ? 1 : 0) | (b >= level ? 2 : 0) | (c >= level ? 4 : 0) | (d >= level ? 8 : 0);
                if (code == 0 || code == 15) continue;
                auto e0 = [&] { return cross(hKey(i, j), i, j, i, j + 1); };         // a-b
                auto e1 = [&] { return cross(vKey(i, j + 1), i, j + 1, i + 1, j + 1); }; // b-c
                auto e2 = [&] { return cross(hKey(i + 1, j), i + 1, j, i + 1, j + 1); }; // d-c
                auto e3 = [&] { return cross(vKey(i, j), i, j, i + 1, j); };         // a-d
                // Both crossings on one node: the level only touches the cell.
                auto add = [&](long long p, long long q) {
                    if (p != q) segments.push_back({p, q});
                };
                switch (code) {
                case 1: case 14: add(e3(), e0()); break;
                case 2: case 13: add(e0(), e1()); break;
                case 3: case 12: add(e3(), e1()); break;
                case 4: case 11: add(e1(), e2()); break;
                case 6: case 9: add(e0(), e2()); break;
                case 7: case 8: add(e3(), e2()); break;
                case 5: case 10: {
                    // Saddle: the centre decides whether the high corners
                    // (a and c for 5) are joined through the middle.
                    const bool centreHigh = (a + b + c + d) / 4 >= level;
                    // Corners a = c = 4 and b = d = 0 have centre 2. At level 1 the centre is
                    // high, so b and d are cut off and a and c stay joined; at level 3 it is low,
                    // so a and c are cut off. Code 10 swaps the roles of the two pairs.
                    const bool joinAC = (code == 5) == centreHigh;
                    if (joinAC) {
                        add(e3(), e2());
                        add(e0(), e1());
                    } else {
                        add(e3(), e0());
                        add(e1(), e2());
                    }
                    break;
                }
                default: break;
                }
            }
        }
        // Linking waits until all segments of the level exist, because a crossing's second segment
        // usually comes from a neighbouring cell visited later.
        for (int s = 0; s < static_cast<int>(segments.size()); ++s) {
            for (long long key : {segments[s].a, segments[s].b}) {
                // A node where more than two pieces meet links the first two;
                // the others are walked as lines of their own.
                Crossing& c = crossings[key];
                if (c.seg[0] < 0)
                    c.seg[0] = s;
                else if (c.seg[1] < 0)
                    c.seg[1] = s;
            }
        }
        std::vector<char> used(segments.size(), 0);
        // The starting key must be one end of segment s. Each step appends the segment's far end
        // and moves to the other segment linked there, stopping at a free slot, a used segment, or
        // a node that does not link the current one.
        auto walk = [&](int s, long long from) {
            ContourLine line;
            line.level = level;
            line.points.push_back(crossings[from].p);
            long long at = from;
            while (s >= 0 && !used[s]) {
                // Marking before stepping is what ends a closed line: the walk returns to its
                // first segment after appending the starting point again, so a loop of three
                // segments yields four points with first and last equal.
                used[s] = 1;
                const long long next = segments[s].a == at ? segments[s].b : segments[s].a;
                line.points.push_back(crossings[next].p);
                at = next;
                const Crossing& c = crossings[at];
                s = c.seg[0] == s ? c.seg[1] : c.seg[1] == s ? c.seg[0] : -1;
            }
            out.push_back(std::move(line));
        };
        // Open lines first, from their ends (crossings on one segment only,
        // at the grid border or next to a NaN cell), then the closed ones.
        std::vector<long long> ends;
        for (const auto& [key, c] : crossings)
            if (c.seg[1] < 0 && c.seg[0] >= 0) ends.push_back(key);
        std::sort(ends.begin(), ends.end()); // the same lines in the same order on every run
        for (long long key : ends) {
            const int s = crossings[key].seg[0];
            // An open line has both of its ends in the list, so by the second end its segments are
            // already used and it is not emitted twice.
            if (!used[s]) walk(s, key);
        }
        for (int s = 0; s < static_cast<int>(segments.size()); ++s)
            if (!used[s]) walk(s, segments[s].a);
    }
    return out;
}

// Each line takes a header column, holding its level and point count, followed by its points.
// Lines of 3 and 5 points fill 4 + 6 = 10 columns with headers at columns 0 and 4, so a reader
// steps from header to header by the count.
Eigen::MatrixXd contourMatrix(const std::vector<ContourLine>& lines) {
    Eigen::Index cols = 0;
    for (const auto& l : lines) cols += 1 + static_cast<Eigen::Index>(l.points.size());
    Eigen::MatrixXd c(2, cols);
    Eigen::Index k = 0;
    for (const auto& l : lines) {
        c(0, k) = l.level;
        c(1, k) = static_cast<double>(l.points.size());
        ++k;
        for (const auto& p : l.points) c.col(k++) = p;
    }
    return c;
}

namespace {

// Point at arc length s along a polyline with cumulative lengths cum.
Eigen::Vector2d pointAt(const std::vector<Eigen::Vector2d>& pl, const std::vector<double>& cum, double s) {
    if (s <= 0) return pl.front();
    if (s >= cum.back()) return pl.back();
    // Past the end tests, s lies strictly between 0 and the total, so the first greater entry
    // exists and has index 1 or more. With lengths 0, 3, 7 and s = 4, i is 2 and t is 0.25.
    const auto it = std::upper_bound(cum.begin(), cum.end(), s);
    const std::size_t i = static_cast<std::size_t>(it - cum.begin());
    const double seg = cum[i] - cum[i - 1];
    const double t = seg > 0 ? (s - cum[i - 1]) / seg : 0;
    return pl[i - 1] + t * (pl[i] - pl[i - 1]);
}

// The result starts at 0 and never decreases, as the binary search in pointAt requires; a repeated
// point just repeats its length.
std::vector<double> cumulative(const std::vector<Eigen::Vector2d>& pl) {
    std::vector<double> cum(pl.size(), 0);
    for (std::size_t i = 1; i < pl.size(); ++i) cum[i] = cum[i - 1] + (pl[i] - pl[i - 1]).norm();
    return cum;
}

} // namespace

std::vector<LabelPlacement> placeLabels(const std::vector<Eigen::Vector2d>& polyline, double width,
                                        double spacing) {
    std::vector<LabelPlacement> out;
    if (polyline.size() < 2) return out;
    const std::vector<double> cum = cumulative(polyline);
    const double total = cum.back();
    const double pad = 0.15 * width + 2;
    const double need = width + 2 * pad;
    // Width 20 gives a pad of 5 and a need of 30, so a line shorter than 45 gets no label and some
    // line stays visible around the gap.
    if (total < need * 1.5) return out;
    // Dividing by the larger of spacing and need keeps neighbouring gaps from overlapping. A
    // length of 200 with spacing 90 and need 30 gives 2 labels, centred at 50 and 150.
    const int count = std::max(1, static_cast<int>(std::floor(total / std::max(spacing, need))));
    for (int k = 0; k < count; ++k) {
        const double s = total * (k + 0.5) / count;
        LabelPlacement lp;
        lp.s0 = std::max(0.0, s - need / 2);
        lp.s1 = std::min(total, s + need / 2);
        lp.centre = pointAt(polyline, cum, s);
        // The direction is the chord across the label's width, so a small kink at the centre does
        // not tilt the text.
        const Eigen::Vector2d d = pointAt(polyline, cum, s + width / 2) - pointAt(polyline, cum, s - width / 2);
        double a = std::atan2(d.y(), d.x()) * 180 / std::numbers::pi;
        // Half a turn keeps the angle within -90 to 90, so the text does not run backwards: 135
        // becomes -45.
        if (a > 90) a -= 180;
        if (a < -90) a += 180;
        lp.angleDeg = a;
        out.push_back(lp);
    }
    return out;
}

std::vector<std::vector<Eigen::Vector2d>> cutArcs(const std::vector<Eigen::Vector2d>& polyline,
                                                  const std::vector<LabelPlacement>& arcs) {
    std::vector<std::vector<Eigen::Vector2d>> out;
    if (polyline.size() < 2) return out;
    if (arcs.empty()) {
        out.push_back(polyline);
        return out;
    }
    const std::vector<double> cum = cumulative(polyline);
    // The kept intervals between the arcs, in order along the line.
    std::vector<std::pair<double, double>> keep;
    double start = 0;
    std::vector<LabelPlacement> sorted = arcs;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.s0 < b.s0; });
    for (const auto& a : sorted) {
        if (a.s0 > start) keep.emplace_back(start, a.s0);
        // Taking the maximum handles overlapping arcs: on a line of length 100, arcs 20-40 and
        // 30-50 leave 0-20 and 50-100. Arcs that cover the whole line leave no pieces.
        start = std::max(start, a.s1);
    }
    if (start < cum.back()) keep.emplace_back(start, cum.back());
    for (const auto& [s0, s1] : keep) {
        std::vector<Eigen::Vector2d> piece{pointAt(polyline, cum, s0)};
        // Only vertices strictly inside the interval are added, because the interpolated end
        // points already stand for any vertex lying exactly on a cut.
        for (std::size_t i = 0; i < polyline.size(); ++i)
            if (cum[i] > s0 && cum[i] < s1) piece.push_back(polyline[i]);
        piece.push_back(pointAt(polyline, cum, s1));
        out.push_back(std::move(piece));
    }
    return out;
}

} // namespace platform::render
