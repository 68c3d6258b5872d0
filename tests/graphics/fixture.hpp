// A stand-in main window carrying the holders the graphics window reads, and
// far-field records built from small known tables.
#pragma once

#include "graphics/plot_all.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"

#include "../support/analysis_records.hpp"
#include "../support/main_window_fixture.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace graphicstest {

namespace g = platform::graphics;
using platform::Value;
using Handle = g::Handle;

using testsupport::farRecord;

// A u-v map over the square of direction cosines -0.5..0.5, u fastest: a
// co-polar bowl of 25 dBi at the centre, the cross-polar 30 dB or so lower.
inline Value uvRecord(std::size_t nu, std::size_t nv) {
    // Four columns of n values stacked end to end, as fromColumnMajor expects: co-polar level, u,
    // cross-polar level, v. Both nu and nv must be at least 2, or the divisions by nu - 1 and nv -
    // 1 below yield NaN.
    std::vector<double> t(4 * nu * nv);
    const std::size_t n = nu * nv;
    for (std::size_t j = 0; j < nv; ++j)
        for (std::size_t i = 0; i < nu; ++i) {
            const double u = -0.5 + double(i) / double(nu - 1), v = -0.5 + double(j) / double(nv - 1);
            const std::size_t k = j * nu + i;
            // 25 at the centre and 25 - 40 * 0.5 = 5 at the corners, so the peak falls on a grid
            // node only when nu and nv are both odd.
            t[k] = 25 - 40 * (u * u + v * v);
            t[n + k] = u;
            t[2 * n + k] = -5 - 10 * u * u;
            t[3 * n + k] = v;
        }
    // The ranges are first value, last value and count for u, then the same for v; the counts must
    // multiply to the n rows of the table.
    return farRecord(3, {-0.5, 0.5, double(nu), -0.5, 0.5, double(nv)}, Value::fromColumnMajor(n, 4, t));
}

// A paraboloid-like main lobe: co-polar gain g0 (dBi) on axis, falling with
// theta; cross-polar 30 dB below; phases that wrap.
inline Value lobeTable(const std::vector<double>& thetaDeg, double g0) {
    const std::size_t n = thetaDeg.size();
    std::vector<double> t(4 * n);
    for (std::size_t k = 0; k < n; ++k) {
        const double x = thetaDeg[k] * 0.4;
        // sin(x)/x is 0/0 on axis, so its limit 1 is used there. At theta = 5, x = 2 and s =
        // 0.455, about 6.8 dB below g0.
        const double s = std::abs(x) < 1e-9 ? 1.0 : std::sin(x) / x;
        // The floor of 1e-4 stops the nulls at 80 dB below g0 instead of letting the logarithm run
        // to minus infinity.
        const double lvl = g0 + 20 * std::log10(std::max(std::abs(s), 1e-4));
        t[k] = lvl;
        t[n + k] = 3.0 * std::sin(thetaDeg[k] * 0.1);
        t[2 * n + k] = lvl - 30 - 0.1 * std::abs(thetaDeg[k]);
        t[3 * n + k] = -2.0;
    }
    return Value::fromColumnMajor(n, 4, t);
}

// n evenly spaced values with both ends included: range(-90, 90, 5) gives -90, -45, 0, 45, 90. It
// runs downwards when a > b; n = 1 divides zero by zero, so use at least 2.
inline std::vector<double> range(double a, double b, std::size_t n) {
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) out[k] = a + (b - a) * double(k) / double(n - 1);
    return out;
}

// Tests put their input into tagged controls of the hidden main figure with setMain(), computed()
// or geometry(), then call open() and inspect the window tagged figure1 through own(), get() and
// axes(). The two figures are searched separately, so a tag is looked up in one of them only.
class GraphicsTest : public testsupport::MainWindowFixture {
public:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // open() and click() reach plot_all by name through the function table, so the
        // registration has to come before either of them.
        graphics::registerGraphicsFunctions();
        main = g::figure({Value("Tag"), Value("tovra"), Value("Visible"), Value("off")});
        // These controls must exist before the setMain() calls below, which find them by tag.
        for (const char* tag : {"tag_plot", "tag_text_analysis", "tag_text_feed", "get_analysis", "pushanalysis",
                                "hold_plot_data", "surfacedata", "feeddata", "g_configure"})
            g::create("uicontrol", main, {Value("Tag"), Value(tag), Value("Style"), Value("text")});
        setMain("tag_plot", "Value", Value(1.0));
        // One availability flag per analysis kind, indexed from 1 by the kind; computed() and
        // geometry() switch single entries on.
        setMain("tag_text_analysis", "Value", Value::zeros(1, 14));
        setMain("tag_text_analysis", "UserData", Value::zeros(0, 0));
        setMain("tag_text_feed", "Value", Value(0.0));
        setMain("get_analysis", "Value", Value(1.0));
        setMain("hold_plot_data", "UserData", Value::zeros(0, 0));
        // Cell 2 is the number of surfaces, the same place geometry() uses; cell 1 stays empty
        // until a test supplies geometry.
        Value surfaces = Value::cellArray(1, 2);
        surfaces.setCell(2, Value(1.0));
        setMain("surfacedata", "UserData", surfaces);
    }

    void setMainPublic(const char* tag, const char* prop, const Value& v) { setMain(tag, prop, v); }
    void setMain(const char* tag, const char* prop, const Value& v) {
        g::set(g::findobj({Value(main), Value("Tag"), Value(tag)}), prop, v);
    }
    Value getMain(const char* tag, const char* prop) {
        // Takes the first match, so the tag must belong to a control that SetUp() created under
        // main.
        return g::get(Handle(g::findobj({Value(main), Value("Tag"), Value(tag)})(1)), prop);
    }

    // As an analysis OK step does: keep the record, make it current, mark
    // its kind available and ask for it.
    void computed(int kind, const Value& record) {
        Value kept = getMain("tag_text_analysis", "UserData");
        // SetUp() leaves a plain empty matrix here, so the first record needs a cell array to go
        // into; it then grows as records are added.
        if (!kept.isCell()) kept = Value::cellArray(0, 0);
        // Kinds 3 to 6 fill row 1 from column 1, later kinds fill row 2 from column 1: kind 3 goes
        // to (1, 1), kind 7 to (2, 1), kind 10 to (2, 4). A kind below 3 has no column.
        kept.setCell(std::size_t(kind <= 6 ? kind - 2 : kind - 6), kind <= 6 ? 1 : 2, record);
        setMain("tag_text_analysis", "UserData", kept);
        setMain("pushanalysis", "UserData", record);
        Value flags = getMain("tag_text_analysis", "Value");
        // Only this kind's flag changes, so kinds computed earlier stay available.
        flags.set(std::size_t(kind), 1.0);
        setMain("tag_text_analysis", "Value", flags);
        setMain("tag_plot", "Value", Value(double(kind)));
    }

    // Uses whatever tag_plot and the data holders contain at this moment. A test may change them
    // and call it again to have the window redrawn for the new choice.
    Handle open() {
        const auto r = platform::functions().call("plot_all", 1, {});
        return r.at(0).scalar();
    }

    // Needs open() first, since figure1 does not exist before it.
    Value own(const char* tag) { return g::findobj({Value(g::findobj("Tag", Value("figure1"))), Value("Tag"), Value(tag)}); }
    Value get(const char* tag, const char* prop) { return g::get(Handle(own(tag)(1)), prop); }
    void set(const char* tag, const char* prop, const Value& v) { g::set(own(tag), prop, v); }
    std::string str(const char* tag, const char* prop = "String") { return get(tag, prop).str(); }
    Handle axes() { return own("Plot")(1); }

    // Runs a local callback as a control of the window does.
    void click(const char* tag, const std::string& local) {
        const Handle h = own(tag)(1);
        const Handle f = g::findobj("Tag", Value("figure1"))(1);
        // The arguments are the callback's name, the control, empty event data and the figure's
        // guidata. The control's Value is not touched, so a test that imitates a toggle must set()
        // the new state before it clicks.
        platform::functions().call("plot_all", 0, {Value(local), Value(h), Value::zeros(0, 0), g::guidata(f)});
    }

    // Looks at direct children only and keeps their order, newest first, so element 0 is the
    // object drawn last.
    std::vector<Handle> ofType(Handle ax, const char* type) {
        std::vector<Handle> out;
        for (Handle h : g::children(ax))
            if (g::type(h) == type) out.push_back(h);
        return out;
    }

};

// Reads the cells in linear order, and each must hold text. Anything that is not a cell array
// gives an empty list, the same result as an empty cell array.
inline std::vector<std::string> cellTexts(const Value& v) {
    std::vector<std::string> out;
    if (!v.isCell()) return out;
    for (std::size_t i = 1; i <= v.numel(); ++i) out.push_back(v.cell(i).str());
    return out;
}

} // namespace graphicstest

namespace graphicstest {

// A flat square of 2 x 2 cells (8 triangles, 9 nodes) at height x = h.
inline Value squareNodes(double h) {
    std::vector<double> p;
    std::vector<double> xs, ys, zs;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // Nodes run y fastest: node j * 3 + i + 1 lies at y = i - 1, z = j - 1, so node 5 is
            // the centre (h, 0, 0). squareTriangles() relies on this numbering.
            xs.push_back(h);
            ys.push_back(i - 1.0);
            zs.push_back(j - 1.0);
        }
    p.insert(p.end(), xs.begin(), xs.end());
    p.insert(p.end(), ys.begin(), ys.end());
    p.insert(p.end(), zs.begin(), zs.end());
    return Value::fromColumnMajor(9, 3, p);
}

inline Value squareTriangles() {
    std::vector<std::array<double, 4>> rows;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            // The 1-based node at the cell's low y, low z corner. For i = j = 1 it is 5, and the
            // cell splits into triangles 5, 6, 8 and 6, 9, 8.
            const double a = j * 3 + i + 1;
            rows.push_back({a, a + 1, a + 3, 0});
            rows.push_back({a + 1, a + 4, a + 3, 0});
        }
    std::vector<double> t(rows.size() * 4);
    // Turns the list of rows into the column-by-column order fromColumnMajor takes. The fourth
    // column is 0 throughout and names no node.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < 4; ++c) t[c * rows.size() + r] = rows[r][c];
    return Value::fromColumnMajor(rows.size(), 4, t);
}

// Geometry of `nSurf` squares and a feed of `nSour` sources whose incident
// fields have `rows` rows (8 matches the triangles).
inline void geometry(GraphicsTest& t, std::size_t nSurf, std::size_t nSour, std::size_t rows = 8) {
    Value surface = Value::cellArray(nSurf, 7);
    for (std::size_t k = 1; k <= nSurf; ++k) {
        surface.setCell(k, 2, Value::eye(3));
        // Surface k lies at x = k, which lets a test tell from a patch's vertices which surface it
        // shows.
        surface.setCell(k, 6, squareNodes(double(k)));
        surface.setCell(k, 7, squareTriangles());
    }
    // One row more than there are surfaces and two pages, but only page 1 of the first nSurf rows
    // is filled below; the other cells stay empty.
    Value incident = Value::cellArray(platform::Dims{nSurf + 1, nSour, 2});
    for (std::size_t j = 1; j <= nSurf; ++j)
        for (std::size_t s = 1; s <= nSour; ++s) {
            Value h = Value::complexZeros(rows, 3);
            // The field grows with the triangle number, so row 8 is the strongest and row 1 lies
            // 20 * log10(1 / 8) = -18.06 dB below it, whatever the source.
            for (std::size_t r = 1; r <= rows; ++r) h.set(r, 1, platform::cdouble(double(r) * double(s), 0));
            incident.setCell(platform::Dims{j, s, 1}, h);
        }
    Value data = Value::cellArray(1, 3);
    data.setCell(1, surface);
    data.setCell(2, Value(double(nSurf)));
    data.setCell(3, incident);
    t.setMainPublic("surfacedata", "UserData", data);
    // Source i owns cells 10 * i + 1 and 10 * i + 3, hence the length: two sources use 11, 13, 21
    // and 23 of 23 cells. The two points of a source are 2 apart along x.
    Value elements = Value::cellArray(1, 10 * nSour + 3);
    for (std::size_t i = 1; i <= nSour; ++i) {
        elements.setCell(10 * i + 1, Value::column({0, double(i), 0}));
        elements.setCell(10 * i + 3, Value::column({2, double(i), 0}));
    }
    Value feed = Value::cellArray(1, 12);
    feed.setCell(11, elements);
    feed.setCell(12, Value(double(nSour)));
    t.setMainPublic("feeddata", "UserData", feed);
    t.setMainPublic("tag_text_feed", "Value", Value(1.0));
    t.setMainPublic("g_configure", "Value", Value(1.0));
    // As the summary refreshes do once geometry and currents exist.
    Value flags = t.getMain("tag_text_analysis", "Value");
    // Read, changed and written back, so that flags set by an earlier computed() survive.
    flags.set(1, 1.0);
    flags.set(2, 1.0);
    t.setMainPublic("tag_text_analysis", "Value", flags);
}

} // namespace graphicstest
