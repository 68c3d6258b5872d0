// Redraw of the graphics window on a 3-D far-field pattern of 181 x 361
// samples (the X-symmetry sphere and the u-v polar pattern).
#include "graphics/plot_all.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

namespace g = platform::graphics;
using platform::Value;

// Builds the state that a redraw works on and returns the handle plot_all gives back. The order
// matters: the reset comes first, and the functions are registered and the tagged controls filled
// before plot_all is called.
g::Handle setUp(int cut, std::size_t nu, std::size_t nv) {
    g::resetAll();
    graphics::registerGraphicsFunctions();
    const g::Handle main = g::figure({Value("Tag"), Value("tovra"), Value("Visible"), Value("off")});
    // Each datum sits in one property of a text control on the hidden figure, to be found again by
    // its tag.
    auto holder = [&](const char* tag, const char* prop, const Value& v) {
        const g::Handle h = g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Style"), Value("text")});
        g::set(h, prop, v);
    };
    const std::size_t n = nu * nv;
    std::vector<double> t(4 * n);
    for (std::size_t k = 0; k < n; ++k) {
        // The first coordinate runs fastest: with nu = 361, sample 362 has k % nu = 1 and k / nu =
        // 1. The table is column-major, so column c of sample k is at t[c * n + k], with c from 0.
        const double a = double(k % nu) / double(nu), b = double(k / nu) / double(nv);
        t[k] = 30 - 40 * (a * a + b * b);
        t[n + k] = std::sin(7 * a);
        t[2 * n + k] = t[k] - 30;
        t[3 * n + k] = std::cos(5 * b);
    }
    Value record = Value::cellArray(1, 7);
    record.setCell(3, Value::row({1, double(cut)}));
    // Each axis is given as first value, last value and count; 0 to 360 in 361 samples is a step
    // of 1.
    record.setCell(4, cut == 4 ? Value::row({0, 360, double(nu), 0, 180, double(nv)})
                               : Value::row({-1, 1, double(nu), -1, 1, double(nv)}));
    record.setCell(5, Value::fromColumnMajor(n, 4, t));
    Value kept = Value::cellArray(0, 0);
    // Cell indices count from 1, so the record lands in row cut.
    kept.setCell(std::size_t(cut), 1, record);
    Value flags = Value::zeros(1, 14);
    // The same number, cut + 2, goes into tag_plot below, so the selected plot and its flag agree:
    // cut 4 gives 6 in both.
    flags.set(std::size_t(cut + 2), 1.0);
    Value surfaces = Value::cellArray(1, 2);
    surfaces.setCell(2, Value(1.0));
    holder("tag_plot", "Value", Value(double(cut + 2)));
    holder("tag_text_analysis", "Value", flags);
    // Set on the existing control, since a second holder call would create another one with the
    // same tag.
    g::set(g::findobj("Tag", Value("tag_text_analysis")), "UserData", kept);
    holder("tag_text_feed", "Value", Value(0.0));
    holder("get_analysis", "Value", Value(1.0));
    holder("pushanalysis", "UserData", record);
    holder("hold_plot_data", "UserData", Value::zeros(0, 0));
    holder("surfacedata", "UserData", surfaces);
    holder("feeddata", "UserData", Value::zeros(0, 0));
    return platform::functions().call("plot_all", 1, {}).at(0).scalar();
}

using Handle = g::Handle;

// Setup runs once, untimed; the loop repeats only the callback, including the guidata lookup in
// its arguments. The final reset drops the figure before the next benchmark.
void redraw(benchmark::State& state, int cut) {
    const Handle fig = setUp(cut, 361, 181);
    for (auto _ : state) {
        platform::functions().call("plot_all", 0,
                                   {Value("tag_graphics_Callback"), Value(fig), Value::zeros(0, 0), g::guidata(fig)});
    }
    g::resetAll();
}

void BM_RedrawSphere(benchmark::State& state) { redraw(state, 4); }
void BM_RedrawUvPolar(benchmark::State& state) { redraw(state, 3); }
BENCHMARK(BM_RedrawSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawUvPolar)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
