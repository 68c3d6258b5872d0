/*
 * Turns mesh tables and field values into the vertices, faces and colours of a patch, and draws
 * the patch and its colour bar. normalisedRadius gives radii that displayOrder can scale nodes by;
 * those nodes and the faces from firstThreeColumns or gridTriangles have the form fieldPatch
 * takes. Tables are stored by column, so with n rows the second column starts at offset n.
 */
#include "graphics/plot_pieces.hpp"

#include "platform/render/plotting.hpp"

#include <algorithm>

namespace graphics {

namespace g = platform::graphics;
namespace p = platform::plotting;

// A radius list whose length differs from the row count is ignored and 1 is used. Node (1, 2, 3)
// with radius 0.5 becomes (1, 1.5, 0.5).
Value displayOrder(const Value& P, const std::vector<double>& radius) {
    const std::size_t n = P.rows();
    if (P.cols() < 3) return Value::zeros(0, 3);
    std::vector<double> v(3 * n);
    const std::vector<double>& src = P.real();
    for (std::size_t k = 0; k < n; ++k) {
        const double r = radius.size() == n ? radius[k] : 1.0;
        v[k] = src[n + k] * r;
        v[n + k] = src[2 * n + k] * r;
        v[2 * n + k] = src[k] * r;
    }
    return Value::fromColumnMajor(n, 3, v);
}

Value firstThreeColumns(const Value& T) {
    const std::size_t m = T.rows();
    const std::size_t cols = std::min<std::size_t>(3, T.cols());
    // Storage by column makes the wanted columns one leading run of m * cols values.
    std::vector<double> f(T.real().begin(), T.real().begin() + std::ptrdiff_t(m * cols));
    return Value::fromColumnMajor(m, cols, f);
}

const Value& surfaceCell(const Value& surface, std::size_t row, std::size_t col) {
    // Static, so that the reference returned for an absent cell outlives the call.
    static const Value empty = Value::zeros(0, 0);
    if (!surface.isCell() || surface.rows() < row || surface.cols() < col) return empty;
    return surface.cell(row, col);
}

std::vector<double> normalisedRadius(const std::vector<double>& values) {
    if (values.empty()) return {};
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double span = *hi - *lo;
    // Values -20, -10, 0 give 0, 0.5, 1; with no spread the ones filled in here stay.
    std::vector<double> out(values.size(), 1.0);
    if (span > 0)
        for (std::size_t k = 0; k < values.size(); ++k) out[k] = (values[k] - *lo) / span;
    return out;
}

Handle fieldPatch(Handle ax, const Value& vertices, const Value& faces, const std::vector<double>& colours,
                  const char* tag) {
    std::vector<Value> pairs{Value("Vertices"),       vertices,
                             Value("Faces"),          faces,
                             Value("FaceVertexCData"), Value::column(colours),
                             Value("FaceColor"),      Value("interp"),
                             Value("FaceAlpha"),      Value(0.8),
                             Value("EdgeColor"),      Value("none"),
                             Value("FaceLighting"),   Value("gouraud")};
    if (tag && *tag) {
        pairs.emplace_back("Tag");
        pairs.emplace_back(tag);
    }
    return p::patch(ax, pairs);
}

Value gridTriangles(std::size_t n1, std::size_t n2) {
    // Leaving early also keeps n1 - 1 from wrapping round when a count is 0. For n1 = 2, n2 = 3
    // the first cell has a = 1, c = 4 and gives (1, 4, 2) and (2, 4, 5).
    if (n1 < 2 || n2 < 2) return Value::zeros(0, 3);
    const std::size_t m = 2 * (n1 - 1) * (n2 - 1);
    std::vector<double> t(3 * m);
    std::size_t row = 0;
    auto put = [&](double a, double b, double c) {
        t[row] = a;
        t[m + row] = b;
        t[2 * m + row] = c;
        ++row;
    };
    for (std::size_t i = 1; i < n1; ++i) {
        for (std::size_t j = 1; j < n2; ++j) {
            const double a = double((i - 1) * n2 + j);
            const double c = double(i * n2 + j);
            put(a, c, a + 1);
            put(a + 1, c, c + 1);
        }
    }
    return Value::fromColumnMajor(m, 3, std::move(t));
}

Handle styledColorbar(Handle ax, double width, const char* tag) {
    const Handle bar = p::colorbar(ax);
    g::set(bar, "Visible", Value("on"));
    g::set(bar, "FontSize", Value(8.0));
    // Only the third element, the width, is changed, so the other elements of the position are
    // written back as read.
    Value si = g::get(bar, "Position");
    si.set(3, width);
    g::set(bar, "Position", si);
    g::set(bar, "Tag", Value(tag));
    return bar;
}

} // namespace graphics
