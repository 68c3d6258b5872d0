// Stand-ins for what the interpolation windows read: the main window's record
// store and list, and the lobe-analysis window's record list.
#pragma once

#include "sampling/interpolation_window.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/gui/scripted.hpp"
#include "platform/registry.hpp"

#include "../support/analysis_records.hpp"
#include "../support/main_window_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace samplingtest {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;
using Handle = g::Handle;

using testsupport::farRecord;

// A cut table over n angles from a to b: a beam of 30 dBi at `peak` degrees
// whose field is a real sinc in the angle, so its band is known; the
// cross-polar 25 dB lower with a linear phase.
inline Value beamTable(double a, double b, std::size_t n, double peak = 0) {
    // Four columns one after another, as fromColumnMajor expects: co-polar level and phase, then
    // cross-polar level and phase. At least two angles are needed, because the step divides by n -
    // 1.
    std::vector<double> t(4 * n);
    for (std::size_t k = 0; k < n; ++k) {
        const double x = a + (b - a) * double(k) / double(n - 1);
        // The sinc has zeros every 1 / 0.15 = 6.67 degrees from the peak. That is also the widest
        // sample spacing that still determines the field, so cuts sampled every 1, 3 or 5 degrees
        // can be interpolated.
        const double u = 0.15 * (x - peak);
        const double s = u == 0 ? 1.0 : std::sin(M_PI * u) / (M_PI * u);
        // The clamp keeps log10 away from zero at the sinc's nulls and sets the lowest level at 30
        // - 100 = -70 dB.
        t[k] = 30 + 20 * std::log10(std::max(std::abs(s), 1e-5));
        // A level has no sign, so negative lobes are carried as a phase of pi; without it the
        // field would be the sinc's absolute value, whose kinks are not band-limited.
        t[n + k] = s < 0 ? M_PI : 0.0;
        t[2 * n + k] = t[k] - 25;
        t[3 * n + k] = 0.01 * x;
    }
    return Value::fromColumnMajor(n, 4, t);
}

// A smooth table for a u-v grid, u running fastest: point (i, j) is at zero-based row j * nu + i.
// Both counts must be at least 2, since each axis divides by its count less one.
inline Value uvTable(std::size_t nu, std::size_t nv, double u1, double u2, double v1, double v2) {
    std::vector<double> t(4 * nu * nv);
    const std::size_t n = nu * nv;
    for (std::size_t j = 0; j < nv; ++j)
        for (std::size_t i = 0; i < nu; ++i) {
            const double u = u1 + (u2 - u1) * double(i) / double(nu - 1), v = v1 + (v2 - v1) * double(j) / double(nv - 1);
            const std::size_t k = j * nu + i;
            // The weights of u and v differ so that swapped axes show: u = 0.4, v = 0 gives 21.8
            // dB, while u = 0, v = 0.4 gives 18.6 dB.
            t[k] = 25 - 20 * (u * u + 2 * v * v);
            t[n + k] = 0.5 * u - v;
            t[2 * n + k] = -5 - 10 * u * u;
            t[3 * n + k] = v;
        }
    return Value::fromColumnMajor(n, 4, t);
}

// Builds the few tagged controls the windows look up and offers helpers that act on a window as a
// user would. The store is the UserData of the hold_plot_data control, so what a window saves can
// be read back through store().
class InterpolationWindowTest : public testsupport::MainWindowFixture {
public:
    void SetUp() override {
        MainWindowFixture::SetUp();
        platform::globals()["Save_project"] = Value(0.0);
        // The windows are opened and their callbacks run by name through this registry, so
        // registration has to come before any open or press.
        sampling::registerSamplingFunctions(platform::functions());
        main = g::figure({Value("Tag"), Value("tovra"), Value("Visible"), Value("off"), Value("Name"), Value("P")});
        for (const char* tag : {"hold_plot_data", "get_analysis", "tag_text_analysis"})
            g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Style"), Value("text")});
        lobe = g::figure({Value("Tag"), Value("lobe_analysis"), Value("Visible"), Value("off")});
        g::create("uicontrol", lobe, {Value("Tag"), Value("lixtbox_lobe_analysis"), Value("Style"), Value("listbox")});
        // The store is found by its tag, so this can run only once the controls above exist.
        setStore(Value::cellArray(0, 0));
        g::set(g::findobj("Tag", Value("tag_text_analysis")), "Value", Value::zeros(1, 14));
    }

    void setStore(const Value& store) { g::set(g::findobj("Tag", Value("hold_plot_data")), "UserData", store); }
    Value store() { return g::get(Handle(g::findobj("Tag", Value("hold_plot_data"))(1)), "UserData"); }
    // Rows {name, kind pair, record}, and the lobe list selecting `selected`.
    void records(const std::vector<Value>& rs, std::size_t selected) {
        // The heading takes entry 1 of the list, so store row r is entry r + 1: `selected` is 2
        // for the first record, and 1 selects none. The kind pair in column 2 is copied from the
        // record's own cell 3.
        Value s = Value::cellArray(rs.size(), 3);
        std::vector<Value> names{Value("Select Recorded Data")};
        for (std::size_t i = 0; i < rs.size(); ++i) {
            s.setCell(i + 1, 1, Value("record " + std::to_string(i + 1)));
            s.setCell(i + 1, 2, rs[i].cell(3));
            s.setCell(i + 1, 3, rs[i]);
            names.emplace_back("record " + std::to_string(i + 1));
        }
        setStore(s);
        select(selected);
        g::set(g::findobj("Tag", Value("lixtbox_lobe_analysis")), "String", Value::cellColumn(names));
    }
    void select(std::size_t entry) {
        g::set(g::findobj("Tag", Value("lixtbox_lobe_analysis")), "Value", Value(double(entry)));
    }

    // Calls the module without arguments, which opens its window, then looks for a figure with the
    // module's name as tag. Returns 0 when there is none, which is how the tests recognise a
    // refused opening.
    Handle open(const char* module) {
        platform::functions().call(module, 0, {});
        const Value f = g::findobj({Value("Type"), Value("figure"), Value("Tag"), Value(module)});
        return f.numel() ? Handle(f(1)) : Handle(0);
    }
    // The search stays inside the given figure, and the control must exist there, as the first
    // match is taken unchecked.
    Handle own(Handle fig, const char* tag) { return Handle(g::findobj({Value(fig), Value("Tag"), Value(tag)})(1)); }
    bool enabled(Handle fig, const char* tag) { return g::get(own(fig, tag), "Enable").str() == "on"; }
    std::string text(Handle fig, const char* tag) { return g::get(own(fig, tag), "String").str(); }
    // Types into a field and runs its callback, as the window does.
    void type(const char* module, Handle fig, const char* tag, const std::string& s) {
        // The text has to be in place before the callback runs, because the callback receives the
        // control and not the string.
        g::set(own(fig, tag), "String", Value(s));
        press(module, fig, tag, std::string(tag) + "_Callback");
    }
    void press(const char* module, Handle fig, const char* tag, const std::string& local) {
        // Passes the callback's name, the control, an empty event and the figure's guidata. The
        // guidata is fetched anew on each call, so a callback sees what the previous one stored.
        // Whether the control is enabled is not considered.
        platform::functions().call(module, 0, {Value(local), Value(own(fig, tag)), Value::zeros(0, 0), g::guidata(fig)});
    }
    Handle lobe = 0;
};

} // namespace samplingtest
