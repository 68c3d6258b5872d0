// A full project in the main window's holders: a dual geometry with complex
// incident fields, a two-element cos-q array with computed currents and its
// power matrix, and recorded far-field and near-field results.
#pragma once

#include "app/main_window.hpp"
#include "platform/value.hpp"

#include <complex>

namespace apptest {

// Builds fixed data from constants and stores it in the Value and UserData properties of
// main-window controls through app::mainSet. The two helpers return matrices and result records
// made from a seed, and the filling function nests them in local cell arrays before handing each
// one over. Nothing is random or read from outside, so repeated calls build equal data. Several
// values go to more than one control, so a change to one of them has to be made in its other
// places too.
inline platform::Value complexMatrix(std::size_t r, std::size_t c, double seed) {
    std::vector<double> re(r * c), im(r * c);
    for (std::size_t i = 0; i < r * c; ++i) {
        re[i] = seed + 0.1 * static_cast<double>(i);
        // The step of 1e-17 is close to the rounding limit of a double. With seed 2 the imaginary
        // part is -2/3, where entries 0 to 5 round to the same number and 6 to 8 land one last bit
        // nearer zero. Only an exact comparison tells them apart.
        im[i] = -seed / 3.0 + 1e-17 * static_cast<double>(i);
    }
    // Entries run down the columns: a 2 by 2 matrix with seed 0.5 has real parts 0.5 and 0.6 in
    // its first column, 0.7 and 0.8 in its second.
    return platform::Value::fromColumnMajor(r, c, std::move(re), std::move(im));
}

inline platform::Value analysisRecord(double kind, double cut, double seed) {
    using platform::Value;
    // The seven cells are told apart by position alone, so their order matters. The two complex
    // matrices use seed and seed + 1 and therefore differ.
    return Value::cellRow({Value::row({-0.5, 1.5, -1, 1}), Value::eye(3), Value::row({kind, cut}),
                           Value::row({0, 90, 181, 0, 0, 1}), Value::matrix({{30.1, 0.2, -20, 1.1}, {29.5, 0.3, -25, 1.2}}),
                           Value::cellRow({complexMatrix(2, 2, seed), complexMatrix(2, 2, seed + 1)}),
                           Value::row({1, 0.5})});
}

// Writes the project into the open main window's holders.
inline void fillDualProject() {
    using platform::Dims;
    using platform::Value;
    Value surface = Value::cellArray(2, 9);
    const std::size_t triangles[] = {3, 2};
    for (std::size_t i = 1; i <= 2; ++i) {
        // Cell indices start at 1, so i - 1 puts the second row at -0.9; the first gets a negative
        // zero, which compares equal to 0.
        surface.setCell(i, 1, Value::column({0, 0, -0.9 * static_cast<double>(i - 1)}));
        surface.setCell(i, 2, Value::eye(3));
        surface.setCell(i, 3, Value::column({0.5, 0, 0.1}));
        surface.setCell(i, 4, Value(0.61));
        surface.setCell(i, 5, Value(0.52));
        surface.setCell(i, 6, Value::matrix({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.25}}));
        // The plain array counts from 0, hence i - 1: row 1 gets a 3 by 3 matrix, row 2 a 2 by 3
        // one.
        surface.setCell(i, 7, Value::ones(triangles[i - 1], 3));
        surface.setCell(i, 8, Value::row({0.5, 0.25, 0.5}));
        surface.setCell(i, 9, Value::cellRow({Value::column({1, 2}), Value::matrix({{1, 2}, {2, 3}})}));
    }
    Value incident = Value::cellArray(Dims{3, 2, 2});
    for (std::size_t s = 1; s <= 3; ++s)
        for (std::size_t k = 1; k <= 2; ++k) {
            // The seeds run from 2 to 5 and repeat: (1, 2) and (2, 1) both use 3 and hold equal
            // matrices.
            incident.setCell(Dims{s, k, 1}, complexMatrix(3, 3, static_cast<double>(s + k)));
            incident.setCell(Dims{s, k, 2}, Value::matrix({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
        }
    // Equal in value to cells 1 to 3 of the first surface row.
    const Value back = Value::cellRow({Value::column({0, 0, 0}), Value::eye(3), Value::column({0.5, 0, 0.1})});
    app::mainSet("surfacedata", "UserData", Value::cellRow({surface, Value(2.0), incident, back}));
    app::mainSet("g_configure", "Value", Value(2.0));
    app::mainSet("g_configure", "UserData", Value("layout value"));
    app::mainSet("tag_dfeed", "UserData", Value::row({7, 8}));
    app::mainSet("text_properties", "UserData",
                 Value::cellRow({Value("1"), Value("0"), Value("1"), Value("1"), Value("0.9"), Value("2")}));
    app::mainSet("edit_surface", "UserData", Value::cellRow({Value(3.0), Value(1.0)}));

    Value elements = Value::cellArray(1, 30);
    for (std::size_t e = 1; e <= 2; ++e) {
        // Element e fills cells 10e + 1 to 10e + 10, so two elements need 30 cells and the first
        // ten are left as created. Only the position in cell b + 1 differs between the elements.
        const std::size_t b = 10 * e;
        elements.setCell(b + 1, Value::column({0.01 * static_cast<double>(e), 0, 0}));
        elements.setCell(b + 2, Value::eye(3));
        elements.setCell(b + 3, Value::column({0.5, 0, 0.1}));
        elements.setCell(b + 4, Value(0.61));
        elements.setCell(b + 5, Value(0.52));
        elements.setCell(b + 6, Value(std::complex<double>(3.2, 0.25)));
        elements.setCell(b + 7, Value::row({8.1, 7.9}));
        elements.setCell(b + 8, Value::row({-12, -12}));
        elements.setCell(b + 9, Value::matrix({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
        elements.setCell(b + 10, Value::cellRow({Value(0.0)}));
    }
    // Cells 5 to 10 are not set here.
    Value feeddata = Value::cellArray(1, 13);
    feeddata.setCell(1, Value(4.0));
    feeddata.setCell(2, Value(0.03));
    feeddata.setCell(3, Value(1.0));
    feeddata.setCell(4, Value(1.25));
    feeddata.setCell(11, elements);
    feeddata.setCell(12, Value(2.0));
    feeddata.setCell(13, complexMatrix(2, 2, 6.3));
    app::mainSet("feeddata", "UserData", feeddata);
    app::mainSet("tag_text_feed", "Value", Value(4.0));
    // These entries are text, not numbers: "0.030" stands beside the numeric 0.03 in feeddata cell
    // 2.
    app::mainSet("text_feed_g", "UserData",
                 Value::cellRow({Value("2"), Value("0.030"), Value("10"), Value("No"), Value("Linear X"), Value("GHz"),
                                 Value("m")}));
    app::mainSet("frame_feeds", "UserData", Value::cellRow({Value("10"), Value("4"), Value("8")}));
    // Carries the same elements array as feeddata cell 11.
    app::mainSet("edit_feed", "UserData", Value::cellRow({Value(4.0), Value(2.0), Value(1.0), elements}));
    app::mainSet("edit_options", "UserData", Value::cellRow({Value(0.0), Value(1.0)}));
    app::mainSet("checkboxPO", "Value", Value(0.0));
    app::mainSet("checkboxPTD", "Value", Value(1.0));

    Value store = Value::cellArray(2, 3);
    store.setCell(1, 1, Value("far cut"));
    // This pair repeats the kind and cut passed to analysisRecord for the same row; the second row
    // does likewise with 2 and 4.
    store.setCell(1, 2, Value::row({1, 1}));
    store.setCell(1, 3, analysisRecord(1, 1, 0.5));
    store.setCell(2, 1, Value("near plane"));
    store.setCell(2, 2, Value::row({2, 4}));
    store.setCell(2, 3, analysisRecord(2, 4, 1.5));
    app::mainSet("hold_plot_data", "UserData", store);
    // Same arguments as the second stored row, so the current result equals that recorded one.
    app::mainSet("pushanalysis", "UserData", analysisRecord(2, 4, 1.5));
    app::mainSet("pushtolerance", "UserData", Value::cellRow({Value(1.0)}));
}

} // namespace apptest
