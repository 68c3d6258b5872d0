// The preview of the cos-q feed window: the level of the selected element's
// incident field on the first surface, the element positions and the aim
// line, drawn as objects of the model for the renderer.
#include "feed/array_access.hpp"
#include "feed/array_window.hpp"
#include "feed/records.hpp"

#include "geometry/mesh.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace feed {

namespace g = platform::graphics;
using platform::Value;
using aw::Handle;

namespace {

constexpr const char* kBarLink = "tovraColorbar";
constexpr const char* kBarPeer = "tovraColorbarPeer";

// A fresh high-level plot with hold off: everything the axes held goes (the
// title and labels stay, emptied), and the look returns to its defaults with
// a 3-D view.
void freshPlot(Handle ax) {
    std::vector<double> labels;
    for (const char* l : {"Title", "XLabel", "YLabel", "ZLabel"}) labels.push_back(g::get(ax, l).scalar());
    std::vector<double> kids;
    for (Handle k : g::allchild(ax))
        if (std::find(labels.begin(), labels.end(), k) == labels.end()) kids.push_back(k);
    g::deleteObjects(Value::column(kids));
    if (g::isappdata(ax, kBarLink)) {
        const Value bar = g::getappdata(ax, kBarLink);
        if (!bar.isEmpty() && g::isHandle(bar.scalar())) g::deleteObject(bar.scalar());
        g::rmappdata(ax, kBarLink);
    }
    for (const char* mode : {"XLimMode", "YLimMode", "ZLimMode", "CLimMode", "DataAspectRatioMode",
                             "PlotBoxAspectRatioMode", "CameraPositionMode", "CameraTargetMode",
                             "CameraUpVectorMode", "CameraViewAngleMode"})
        g::set(ax, mode, Value("auto"));
    for (const char* grid : {"XGrid", "YGrid", "ZGrid"}) g::set(ax, grid, Value("off"));
    g::set(ax, "View", Value::row({-37.5, 30}));
    for (double l : labels) g::set(l, "String", Value::emptyText());
}

Handle line3(Handle ax, const Eigen::Vector3d& a, const Eigen::Vector3d& b, const char* color, const char* style,
             const char* marker, bool segment) {
    const Value x = segment ? Value::row({a(0), b(0)}) : Value(a(0));
    const Value y = segment ? Value::row({a(1), b(1)}) : Value(a(1));
    const Value z = segment ? Value::row({a(2), b(2)}) : Value(a(2));
    return g::create("line", ax,
                     {Value("XData"), x, Value("YData"), y, Value("ZData"), z, Value("Color"), Value(color),
                      Value("LineStyle"), Value(style), Value("Marker"), Value(marker)});
}

// Display coordinates of a global point: (y, z, x).
Eigen::Vector3d display(const Eigen::Vector3d& p) { return {p(1), p(2), p(0)}; }

} // namespace

// The colour bar sits to the right of the axes, which leave room for it in
// the window's layout.
void aw::enable_colorbar(Handle ax) {
    const Handle fig = g::parentOf(ax);
    const Value p = g::positionIn(ax, "normalized");
    const Handle bar = g::create("axes", fig,
                                 {Value("Units"), Value("normalized"),
                                  Value("Position"), Value::row({p(1) + p(3) + 0.02, p(2), 0.06, p(4)}),
                                  Value("Box"), Value("on"), Value("Visible"), Value("on")});
    g::setappdata(bar, kBarPeer, Value(ax));
    g::setappdata(ax, kBarLink, Value(bar));
    g::set(bar, "Visible", Value("on"));
    g::set(bar, "FontSize", Value(8.0));
    Value pos = g::get(bar, "Position");
    pos.set(3, 0.025);
    g::set(bar, "Position", pos);
    g::set(bar, "Tag", Value("Colorbar1"));
    g::axes(ax);
}

namespace {

void axisMode(Handle ax, const char* mode) {
    if (std::string(mode) == "equal") {
        g::set(ax, "DataAspectRatio", Value::row({1, 1, 1}));
        g::set(ax, "PlotBoxAspectRatioMode", Value("auto"));
    } else {
        g::set(ax, "PlotBoxAspectRatio", Value::row({1, 1, 1}));
        g::set(ax, "DataAspectRatioMode", Value("auto"));
    }
}

} // namespace

namespace aw {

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

    freshPlot(ax);
    // The first node, unmapped, as the fresh plot's one point.
    line3(ax, P.row(0).transpose(), P.row(0).transpose(), "b", "-", "none", false);
    Eigen::MatrixXd vertices(P.rows(), 3);
    vertices.col(0) = P.col(1);
    vertices.col(1) = P.col(2);
    vertices.col(2) = P.col(0);
    g::create("patch", ax,
              {Value("Vertices"), platform::fromMatrix(vertices), Value("Faces"),
               platform::fromMatrix(T.leftCols(3).cast<double>()), Value("FaceVertexCData"),
               platform::fromMatrix(level), Value("FaceColor"), Value("flat"), Value("EdgeColor"),
               Value("black")});
    enable_colorbar(ax);
    for (int i = 1; i <= n; ++i) {
        if (i == s) continue;
        const Eigen::Vector3d f = display(element_point(cell, static_cast<std::size_t>(i), element::kFeed));
        line3(ax, f, f, "b", "none", "o", false);
    }
    const Eigen::Vector3d f = display(element_point(cell, static_cast<std::size_t>(s), element::kFeed));
    const Eigen::Vector3d t = display(element_point(cell, static_cast<std::size_t>(s), element::kTarget));
    line3(ax, f, f, "r", "none", "o", false);
    line3(ax, f, t, "r", "-.", "none", true);
    for (const char* grid : {"XGrid", "YGrid", "ZGrid"}) g::set(ax, grid, Value("on"));
    axisMode(ax, "square");
    axisMode(ax, "equal");
    g::set(ax, "NextPlot", Value("replace"));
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
