// Results of every lobe-plot kind with their maxima where closed forms put
// them, and the lobe window opened beside a stand-in main window.
#pragma once

#include "fixture.hpp"

#include "lobe_analysis/access.hpp"
#include "lobe_analysis/lobe_plots.hpp"

#include "platform/render/model.hpp"

#include <cmath>
#include <functional>
#include <numbers>

namespace lobetest {

inline std::vector<double> samples(double a, double b, std::size_t n) {
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = n == 1 ? b : a + (b - a) * double(k) / double(n - 1);
    return out;
}

// A four-column field table from co-polar and cross-polar levels; the phase
// columns grow steadily, so the phase pictures differ from the level ones.
inline Value fieldTable(const std::vector<double>& co, const std::vector<double>& cross) {
    const std::size_t n = co.size();
    std::vector<double> t(4 * n);
    for (std::size_t k = 0; k < n; ++k) {
        t[k] = co[k];
        t[n + k] = 0.3 * double(k);
        t[2 * n + k] = cross[k];
        t[3 * n + k] = -0.2 * double(k);
    }
    return Value::fromColumnMajor(n, 4, t);
}

inline Value record(double farNear, int cut, const std::vector<double>& ranges, const Value& table) {
    Value r = farRecord(cut, ranges, table);
    r.setCell(3, Value::row({farNear, double(cut)}));
    // One source with fields of its own and no feed data: the
    // magnitude/phase switch shows the table's levels or phases.
    Value unit = Value::cellArray(1, 12);
    unit.setCell(11, Value::column(std::vector<double>(table.rows(), 1.0)));
    unit.setCell(12, Value::column(std::vector<double>(table.rows(), 1.0)));
    r.setCell(6, unit);
    return r;
}

// Values over a grid whose first coordinate runs fastest (far grids) or
// whose second does (near planes).
inline Value gridTable(const std::vector<double>& a, const std::vector<double>& b, bool secondFastest,
                const std::function<double(double, double)>& co, const std::function<double(double, double)>& cross) {
    std::vector<double> c, x;
    if (secondFastest) {
        for (double p : a)
            for (double q : b) c.push_back(co(p, q)), x.push_back(cross(p, q));
    } else {
        for (double q : b)
            for (double p : a) c.push_back(co(p, q)), x.push_back(cross(p, q));
    }
    return fieldTable(c, x);
}

// Far-field cuts, grids and near-field samples of every kind, each with its
// maxima where the formulas put them.
inline Value phiCut() {
    const auto th = samples(0, 10, 51);
    std::vector<double> co, cross;
    for (double t : th) co.push_back(-(t - 4) * (t - 4) / 2), cross.push_back(-20 - (t - 7) * (t - 7));
    return record(1, 1, {0, 0, 1, 0, 10, 51}, fieldTable(co, cross));
}
inline Value thetaCut() {
    const auto ph = samples(0, 360, 73);
    std::vector<double> co, cross;
    for (double p : ph) co.push_back(-std::abs(p - 90) / 10), cross.push_back(-25 - std::abs(p - 300) / 20);
    return record(1, 2, {0, 360, 73, 10, 10, 1}, fieldTable(co, cross));
}
inline Value uvGrid(const std::function<double(double, double)>& co = [](double u, double v) {
    return 10 - 30 * (u * u + v * v) + 5 * u;
}) {
    return record(1, 3, {-0.5, 0.5, 9, -0.4, 0.4, 7},
                  gridTable(samples(-0.5, 0.5, 9), samples(-0.4, 0.4, 7), false, co,
                            [](double u, double) { return -20 - u * u; }));
}
inline Value xGrid() {
    return record(1, 4, {0, 180, 13, 0, 30, 7},
                  gridTable(samples(0, 180, 13), samples(0, 30, 7), false,
                            [](double a, double b) { return -b * b / 30 + std::cos(a * std::numbers::pi / 180); },
                            [](double a, double) { return -30 + a / 100; }));
}
// Near results: x, y, z ranges; one axis sampled or one plane.
inline Value nearAxis(int cut) {
    std::vector<double> r{0.5, 0.5, 1, 0.25, 0.25, 1, 2, 2, 1};
    const std::size_t axis = cut == 1 ? 1 : cut == 2 ? 0 : 2;
    r[3 * axis] = -1, r[3 * axis + 1] = 1, r[3 * axis + 2] = 51;
    std::vector<double> co, cross;
    for (double s : samples(-1, 1, 51)) co.push_back(-10 * (s - 0.2) * (s - 0.2)), cross.push_back(-30 + s);
    return record(2, cut, r, fieldTable(co, cross));
}
inline Value nearPlane(int cut) {
    // The plane's two axes and the fixed third (drawn at its last value).
    const std::vector<double> first{-1, 1, 5}, second{-2, 2, 9}, fixed{1, 1.5, 1};
    std::vector<double> r(9);
    const std::size_t slots[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}}; // x y z of kinds 4, 5, 6
    const std::vector<double>* parts[3] = {&first, &second, &fixed};
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 3; ++i) r[3 * slots[cut - 4][k] + i] = (*parts[k])[i];
    return record(2, cut, r,
                  gridTable(samples(-1, 1, 5), samples(-2, 2, 9), true,
                            [](double a, double b) { return -3.5 - a * a - (b - 1) * (b - 1); },
                            [](double a, double b) { return -27.25 - a * a - b * b; }));
}

class LobePlotsTest : public LobeWindowTest {
public:
    void SetUp() override {
        LobeWindowTest::SetUp();
        platform::render::connectObjectModel();
        g::create("uicontrol", main, {Value("Tag"), Value("tag_text_feed"), Value("Style"), Value("popupmenu")});
    }
    // The result made current and prepared in the open window, as the
    // record lists do.
    void show(const Value& analysis) {
        setMain("pushanalysis", "UserData", analysis);
        open();
        platform::functions().call("set_wlobe_analysis", 0, {});
    }
    Handle axes() { return lobe_analysis::detail::plotAxesOf(window()); }
    std::vector<Handle> kids(Handle ax, const char* type) {
        const Value h = g::findall({Value(ax), Value("Type"), Value(type)});
        std::vector<Handle> out;
        for (std::size_t i = 1; i <= h.numel(); ++i)
            if (h(i) != ax) out.push_back(h(i));
        return out;
    }
    Handle marked(Handle ax, const char* label) {
        const Value h = g::findall({Value(ax), Value("UserData"), Value(label)});
        EXPECT_EQ(h.numel(), 1u) << label;
        return h.isEmpty() ? 0 : h(1);
    }
    Handle fieldPatch(Handle ax) {
        const Value h = g::findall({Value(ax), Value("Tag"), Value("fig3d")});
        EXPECT_EQ(h.numel(), 1u);
        return h.isEmpty() ? 0 : h(1);
    }
    void choose(lobe_analysis::PlotType t) {
        open();
        const char* toggles[4] = {"plot3d", "plot3dpolar", "contourplot", "sphereplot"};
        for (int k = 0; k < 4; ++k) set(toggles[k], "Value", Value(k + 1 == t ? 1.0 : 0.0));
    }
    void redraw() { platform::functions().call("plotw_lobe", 0, {}); }
};

} // namespace lobetest
