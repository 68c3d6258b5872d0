// The preview of the cos-q feed window: the level of the selected element's
// incident field on the first surface, the element positions and the aim
// line, drawn as objects of the model for the renderer.
#include "feed/array_access.hpp"
#include "feed/array_window.hpp"
#include "feed/horn_blockage.hpp"
#include "feed/records.hpp"

#include "geometry/mesh.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <numbers>
#include <vector>
#include <string>

namespace feed {

namespace g = platform::graphics;
using platform::Value;
using aw::Handle;

namespace {

namespace plt = platform::plotting;

// One plot3 point or segment in display coordinates (global y, z, x).
void plotDisplay(Handle ax, const Eigen::Vector3d& a, const Eigen::Vector3d& b, const char* lineSpec) {
    plt::plot3(ax, {Value::row({a(1), b(1)}), Value::row({a(2), b(2)}), Value::row({a(0), b(0)}), Value(lineSpec)});
}
void plotDisplay(Handle ax, const Eigen::Vector3d& a, const char* lineSpec) {
    plt::plot3(ax, {Value(a(1)), Value(a(2)), Value(a(0)), Value(lineSpec)});
}

} // namespace

void aw::enable_colorbar(Handle ax) {
    const Handle bar = plt::colorbar(ax);
    g::set(bar, "Visible", Value("on"));
    g::set(bar, "FontSize", Value(8.0));
    Value pos = g::get(bar, "Position");
    pos.set(3, 0.025);
    g::set(bar, "Position", pos);
    g::set(bar, "Tag", Value("Colorbar1"));
}

namespace aw {

void drawBlockingEllipses(Handle ax, const Value& cell, int n) {
    g::deleteObjects(g::findobj({Value(ax), Value("Tag"), Value("blocking_ellipse")}));
    const Value hold = g::get(ax, "NextPlot");
    g::set(ax, "NextPlot", Value("add"));
    constexpr int kPoints = 73; // every 5 degrees, the first point again at the end
    for (int i = 1; i <= n; ++i) {
        const auto m = stored_ellipse(record_at(cell, element::cell(static_cast<std::size_t>(i), element::kBlockage)));
        if (!m) continue;
        std::vector<double> x(kPoints), y(kPoints), z(kPoints);
        for (int k = 0; k < kPoints; ++k) {
            const double t = 2.0 * std::numbers::pi * k / (kPoints - 1);
            const Eigen::Vector3d p = m->col(0) + std::cos(t) * m->col(1) + std::sin(t) * m->col(2);
            x[k] = p(1);
            y[k] = p(2);
            z[k] = p(0);
        }
        plt::plot3(ax, {Value::row(x), Value::row(y), Value::row(z), Value("m-"), Value("LineWidth"), Value(2.0),
                        Value("Tag"), Value("blocking_ellipse")});
    }
    g::set(ax, "NextPlot", hold);
}

void drawPreview(Handle ax, const Nodes& P, const Triangles& T, const Fields& H, const Value& cell, int s, int n) {
    if (H.rows() != T.rows()) TOVRA_RAISE("The preview needs one field row per triangle.");
    // Levels in dB relative to the strongest triangle, floored at -20 dB
    // (also where the whole field is zero: 0/0 is no level at all).
    const Eigen::Index m = T.rows();
    Eigen::VectorXd a(m);
    for (Eigen::Index t = 0; t < m; ++t)
        a(t) = std::sqrt(std::norm(H(t, 0)) + std::norm(H(t, 1)) + std::norm(H(t, 2)));
    double hamax = 0.0;
    for (Eigen::Index t = 0; t < m; ++t) hamax = std::fmax(hamax, a(t));
    Eigen::VectorXd level(m);
    for (Eigen::Index t = 0; t < m; ++t) {
        const double db = 20.0 * std::log10(std::fmax(a(t), 1e-6 * hamax) / hamax);
        level(t) = std::fmax(db, -20.0);
    }

    // A fresh plot (hold off) clears the previous preview; its one point is
    // the first node, unmapped.
    plt::hold(ax, "off");
    plt::plot3(ax, {Value(P(0, 0)), Value(P(0, 1)), Value(P(0, 2))});
    plt::hold(ax, "on");
    Eigen::MatrixXd vertices(P.rows(), 3);
    vertices.col(0) = P.col(1);
    vertices.col(1) = P.col(2);
    vertices.col(2) = P.col(0);
    plt::patch(ax, {Value("Vertices"), platform::fromMatrix(vertices), Value("Faces"),
                    platform::fromMatrix(T.leftCols(3).cast<double>()), Value("FaceVertexCData"),
                    platform::fromMatrix(level), Value("FaceColor"), Value("flat"), Value("EdgeColor"),
                    Value("black")});
    enable_colorbar(ax);
    plt::hold(ax, "on");
    for (int i = 1; i <= n; ++i)
        if (i != s) plotDisplay(ax, element_point(cell, static_cast<std::size_t>(i), element::kFeed), "bo");
    const Eigen::Vector3d f = element_point(cell, static_cast<std::size_t>(s), element::kFeed);
    const Eigen::Vector3d t = element_point(cell, static_cast<std::size_t>(s), element::kTarget);
    plotDisplay(ax, f, "ro");
    plotDisplay(ax, f, t, "r-.");
    drawBlockingEllipses(ax, cell, n);
    plt::grid(ax);
    plt::axis(ax, {Value("square")});
    plt::axis(ax, {Value("equal")});
    plt::hold(ax, "off");
}

} // namespace aw

void plot_cosqfig_feed(const Value& P, const Value& T, const Value& Hi) {
    const geometry::Nodes nodes = geometry::nodesFromValue(P);
    if (nodes.rows() == 0) TOVRA_RAISE("The preview needs the nodes of the first surface.");
    const Triangles tri = geometry::trianglesFromValue(T, nodes.rows()).cast<Eigen::Index>();
    const Eigen::MatrixXcd h = platform::toComplexMatrix(Hi);
    if (h.cols() != 3) TOVRA_RAISE("The preview needs a field of three components per triangle.");
    const Fields H = h;
    const auto s = aw::elementNumber(platform::str2num(aw::text("array_nelements")), 1 << 30);
    if (!s) TOVRA_RAISE("The selected element does not exist.");
    const Value cell = aw::elementCell();
    // No count (or none that is a whole number) marks no other element.
    const auto n = aw::elementNumber(aw::get("n_source", "UserData"), 1 << 30);
    aw::drawPreview(g::gca(), nodes, tri, H, cell, *s, n.value_or(0));
}

} // namespace feed
