// The axes around the data: background, grid, box, ticks with their labels,
// axis labels and the title. A plain 2-D view (seen along z, x or y across)
// is laid out as a plot: ticks inside, labels below and to the left. Any
// other view draws the 3-D box: the back walls coloured and gridded, ticks
// and labels along the outer edges.
#include "platform/render/paint/internal.hpp"
#include "platform/render/ticks.hpp"

#include <cmath>

namespace platform::render::detail {

namespace {

using Vec3 = Eigen::Vector3d;

const AxisSpec& lineSpec(const Axes& a, int k) { return k == 0 ? a.x : k == 1 ? a.y : a.z; }

QPointF toPoint(const Vec3& v) { return {v.x(), v.y()}; }

// A point of the box given per axis as 0 (lower limit), 1 (upper) or a
// data value t on axis `along`.
Vec3 boxPoint(const ResolvedAxes& v, int along, double t, const std::array<int, 3>& ends) {
    Vec3 d;
    for (int k = 0; k < 3; ++k) d[k] = ends[k] ? v.hi[k] : v.lo[k];
    if (along >= 0) d[along] = t;
    return d;
}

// Outward normal, in normalised space, of the wall where axis k sits at its
// lower (end 0) or upper (end 1) limit.
Vec3 wallNormal(const ResolvedAxes& v, int k, int end) {
    Vec3 n = Vec3::Zero();
    n[k] = (end ? 1.0 : -1.0) * v.sign[k];
    return n;
}

bool backWall(const ResolvedAxes& v, int k, int end) { return wallNormal(v, k, end).dot(v.back) <= 1e-9; }

bool edgeOn(const ResolvedAxes& v, int k) { return std::abs(v.back[k]) < 1e-9; }

struct Edge {
    int axis;
    std::array<int, 3> ends; // the other two axes' ends; ends[axis] unused
    QPointF a, b;            // projected ends (lower and upper limit of the axis)
};

Edge makeEdge(const Projection& proj, int axis, int e1, int e2) {
    Edge e;
    e.axis = axis;
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    e.ends = {0, 0, 0};
    e.ends[o1] = e1;
    e.ends[o2] = e2;
    e.a = toPoint(proj.toPixel(boxPoint(proj.view, axis, proj.view.lo[axis], e.ends)));
    e.b = toPoint(proj.toPixel(boxPoint(proj.view, axis, proj.view.hi[axis], e.ends)));
    return e;
}

// The edge of an axis that carries its ticks in a 3-D view: an outline edge
// of the box (between a back and a front wall), the lowest on screen for x
// and y, the leftmost for z.
Edge tickEdge(const Projection& proj, int axis) {
    const ResolvedAxes& v = proj.view;
    const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
    std::vector<Edge> all, outline;
    for (int e1 = 0; e1 < 2; ++e1)
        for (int e2 = 0; e2 < 2; ++e2) {
            Edge e = makeEdge(proj, axis, e1, e2);
            all.push_back(e);
            if (backWall(v, o1, e1) != backWall(v, o2, e2)) outline.push_back(e);
        }
    const auto& cands = outline.empty() ? all : outline;
    auto score = [&](const Edge& e) {
        const double mx = (e.a.x() + e.b.x()) / 2, my = (e.a.y() + e.b.y()) / 2;
        return axis == 2 ? std::make_pair(mx, -my) : std::make_pair(-my, mx);
    };
    const Edge* best = &cands.front();
    for (const auto& e : cands) {
        const auto s = score(e), b = score(*best);
        if (s.first < b.first - 0.5 || (std::abs(s.first - b.first) <= 0.5 && s.second < b.second - 0.5)) best = &e;
    }
    return *best;
}

QColor axisColor(const Axes& a, int k) { return toQColor(lineSpec(a, k).color); }

QPen thinPen(const QColor& c, double widthPts) {
    QPen pen(c);
    pen.setWidthF(std::max(1.0, px(widthPts)));
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

QPen gridPen(const QColor& c) {
    QPen pen(c);
    pen.setWidthF(1);
    pen.setDashPattern({1, 3});
    // Flat: the screen draws a one-pixel pen's dashes as they are, while
    // SVG and PDF viewers grow every dash by a square cap's half width at
    // both ends, which turned the dots into dashes twice as long.
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

int maxIntervals(double lengthPx, bool horizontal) {
    const double spacing = horizontal ? 50 : 35;
    return std::clamp(static_cast<int>(lengthPx / spacing), 1, 10);
}

std::string exponentLabel(int e) { return "\\times10^{" + std::to_string(e) + "}"; }

struct Rect2 {
    double l, t, r, b;
};

Rect2 projectedBounds(const Projection& proj) {
    Rect2 out{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const auto& c : proj.view.corners()) {
        const Vec3 q = proj.normToPixel(c);
        out.l = std::min(out.l, q.x());
        out.r = std::max(out.r, q.x());
        out.t = std::min(out.t, q.y());
        out.b = std::max(out.b, q.y());
    }
    return out;
}

// ---- The plain 2-D plot ----------------------------------------------------

// In a 2-D view: which data axis runs across the screen (0 x, 1 y) and which
// up it, or -1 when the view is not a plain 2-D one.
bool plain2D(const ResolvedAxes& v, int& across, int& upward) {
    for (int k = 0; k < 3; ++k) {
        if (std::abs(v.back[k]) < 1 - 1e-9) continue;
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        if (std::abs(std::abs(v.right[a]) - 1) < 1e-9) {
            across = a;
            upward = b;
            return true;
        }
        if (std::abs(std::abs(v.right[b]) - 1) < 1e-9) {
            across = b;
            upward = a;
            return true;
        }
    }
    return false;
}

void draw2D(QPainter& p, const Axes& axes, const Projection& proj, int across, int upward) {
    const ResolvedAxes& v = proj.view;
    const Rect2 r = projectedBounds(proj);
    const QRectF box(QPointF(r.l, r.t), QPointF(r.r, r.b));
    const int depthAxis = 3 - across - upward;
    const QFont font = fontFor(axes.fontSize, false);
    if (axes.color) p.fillRect(box, toQColor(*axes.color));

    // Screen position of a value on the across or upward axis.
    auto screen = [&](int k, double t) {
        std::array<int, 3> ends{0, 0, 0};
        Vec3 d = boxPoint(v, k, t, ends);
        d[depthAxis] = v.lo[depthAxis];
        return proj.toPixel(d);
    };
    const double tickLen = 0.01 * std::max(box.width(), box.height());

    struct AxisTicks {
        std::vector<double> values;
        TickLabels labels;
    };
    AxisTicks t[2];
    const int ks[2] = {across, upward};
    for (int i = 0; i < 2; ++i) {
        const int k = ks[i];
        t[i].values = ticks(v.lo[k], v.hi[k], maxIntervals(i == 0 ? box.width() : box.height(), i == 0));
        t[i].labels = tickLabels(t[i].values);
    }

    // Grid under the data.
    for (int i = 0; i < 2; ++i) {
        const int k = ks[i];
        if (!lineSpec(axes, k).grid) continue;
        p.setPen(gridPen(axisColor(axes, k)));
        for (double val : t[i].values) {
            const Vec3 q = screen(k, val);
            if (i == 0)
                p.drawLine(QPointF(q.x(), box.top()), QPointF(q.x(), box.bottom()));
            else
                p.drawLine(QPointF(box.left(), q.y()), QPointF(box.right(), q.y()));
        }
    }

    // Axis lines: bottom and left, all four with the box.
    p.setBrush(Qt::NoBrush);
    p.setPen(thinPen(axisColor(axes, across), axes.lineWidth));
    p.drawLine(box.bottomLeft(), box.bottomRight());
    if (axes.box) p.drawLine(box.topLeft(), box.topRight());
    p.setPen(thinPen(axisColor(axes, upward), axes.lineWidth));
    p.drawLine(box.bottomLeft(), box.topLeft());
    if (axes.box) p.drawLine(box.bottomRight(), box.topRight());

    // Ticks point inwards; the box repeats them on the far side.
    double labelBottom = box.bottom();
    double labelLeft = box.left();
    for (int i = 0; i < 2; ++i) {
        const int k = ks[i];
        const QColor col = axisColor(axes, k);
        p.setPen(thinPen(col, axes.lineWidth));
        for (std::size_t n = 0; n < t[i].values.size(); ++n) {
            const Vec3 q = screen(k, t[i].values[n]);
            if (i == 0) {
                p.drawLine(QPointF(q.x(), box.bottom()), QPointF(q.x(), box.bottom() - tickLen));
                if (axes.box) p.drawLine(QPointF(q.x(), box.top()), QPointF(q.x(), box.top() + tickLen));
                drawText(p, q.x(), box.bottom() + 3, t[i].labels.labels[n], false, font, col, HAlign::Center,
                         VAlign::Top);
                labelBottom = std::max(labelBottom, box.bottom() + 3 + textExtent("0", false, font).height());
            } else {
                p.drawLine(QPointF(box.left(), q.y()), QPointF(box.left() + tickLen, q.y()));
                if (axes.box) p.drawLine(QPointF(box.right(), q.y()), QPointF(box.right() - tickLen, q.y()));
                drawText(p, box.left() - 4, q.y(), t[i].labels.labels[n], false, font, col, HAlign::Right,
                         VAlign::Middle);
                labelLeft = std::min(labelLeft,
                                     box.left() - 4 - textExtent(t[i].labels.labels[n], false, font).width());
            }
        }
        if (t[i].labels.exponent != 0) {
            const std::string e = exponentLabel(t[i].labels.exponent);
            if (i == 0)
                drawText(p, box.right(), labelBottom + 2, e, true, font, col, HAlign::Right, VAlign::Top);
            else
                drawText(p, box.left(), box.top() - 2, e, true, font, col, HAlign::Left, VAlign::Bottom);
        }
    }

    // Axis labels outside the tick labels.
    const Label& lx = lineSpec(axes, across).label;
    if (lx.visible && !lx.text.empty())
        drawText(p, box.center().x(), labelBottom + 2, lx.text, true, fontFor(lx.fontSize, lx.bold),
                 toQColor(lx.color.value_or(lineSpec(axes, across).color)), HAlign::Center, VAlign::Top);
    const Label& ly = lineSpec(axes, upward).label;
    if (ly.visible && !ly.text.empty())
        drawText(p, labelLeft - 4, box.center().y(), ly.text, true, fontFor(ly.fontSize, ly.bold),
                 toQColor(ly.color.value_or(lineSpec(axes, upward).color)), HAlign::Center, VAlign::Bottom, 90);
}

// ---- The 3-D box -------------------------------------------------------------

void draw3D(QPainter& p, const Axes& axes, const Projection& proj) {
    const ResolvedAxes& v = proj.view;
    const QFont font = fontFor(axes.fontSize, false);
    auto P = [&](const Vec3& d) { return toPoint(proj.toPixel(d)); };

    // Back walls: filled, then gridded.
    for (int k = 0; k < 3; ++k) {
        for (int end = 0; end < 2; ++end) {
            if (!backWall(v, k, end) || edgeOn(v, k)) continue;
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            std::array<int, 3> e{0, 0, 0};
            e[k] = end;
            QPolygonF wall;
            for (auto [ea, eb] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                e[a] = ea;
                e[b] = eb;
                wall << P(boxPoint(v, -1, 0, e));
            }
            if (axes.color) {
                p.setPen(Qt::NoPen);
                p.setBrush(toQColor(*axes.color));
                p.drawPolygon(wall);
            }
        }
    }
    std::array<std::vector<double>, 3> tv;
    std::array<Edge, 3> edges;
    for (int k = 0; k < 3; ++k) {
        edges[k] = tickEdge(proj, k);
        const double len = std::hypot(edges[k].b.x() - edges[k].a.x(), edges[k].b.y() - edges[k].a.y());
        // Slanted edges carry labels beside each other, not along: denser.
        if (len >= 20) tv[k] = ticks(v.lo[k], v.hi[k], maxIntervals(len, false));
    }
    for (int k = 0; k < 3; ++k) {
        if (!lineSpec(axes, k).grid) continue;
        p.setPen(gridPen(axisColor(axes, k)));
        // A grid line of axis k on each back wall that contains direction k.
        for (int w = 0; w < 3; ++w) {
            if (w == k || edgeOn(v, w)) continue;
            const int end = backWall(v, w, 0) ? 0 : 1;
            const int other = 3 - k - w;
            for (double t : tv[k]) {
                std::array<int, 3> e{0, 0, 0};
                e[w] = end;
                e[other] = 0;
                const QPointF a = P(boxPoint(v, k, t, e));
                e[other] = 1;
                const QPointF b = P(boxPoint(v, k, t, e));
                p.drawLine(a, b);
            }
        }
    }

    // Box edges: the three tick edges, or all twelve with the box on.
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 3; ++k) {
        p.setPen(thinPen(axisColor(axes, k), axes.lineWidth));
        if (axes.box) {
            for (int e1 = 0; e1 < 2; ++e1)
                for (int e2 = 0; e2 < 2; ++e2) {
                    const Edge e = makeEdge(proj, k, e1, e2);
                    p.drawLine(e.a, e.b);
                }
        } else {
            p.drawLine(edges[k].a, edges[k].b);
        }
    }

    // Ticks and labels, pushed away from the middle of the box.
    const Rect2 r = projectedBounds(proj);
    const QPointF mid((r.l + r.r) / 2, (r.t + r.b) / 2);
    const double tickLen = 0.015 * std::max(r.r - r.l, r.b - r.t);
    for (int k = 0; k < 3; ++k) {
        const Edge& e = edges[k];
        QPointF out = (e.a + e.b) / 2 - mid;
        const double on = std::hypot(out.x(), out.y());
        out = on > 1e-9 ? out / on : QPointF(0, 1);
        const QColor col = axisColor(axes, k);
        const TickLabels labels = tickLabels(tv[k]);
        HAlign h = HAlign::Center;
        VAlign va = VAlign::Middle;
        if (std::abs(out.x()) > std::abs(out.y()) * 1.5) {
            h = out.x() < 0 ? HAlign::Right : HAlign::Left;
        } else {
            va = out.y() > 0 ? VAlign::Top : VAlign::Bottom;
            if (std::abs(out.x()) > 0.3) h = out.x() < 0 ? HAlign::Right : HAlign::Left;
        }
        double extent = 0;
        p.setPen(thinPen(col, axes.lineWidth));
        for (std::size_t n = 0; n < tv[k].size(); ++n) {
            const QPointF q = P(boxPoint(v, k, tv[k][n], e.ends));
            p.drawLine(q, q + out * tickLen);
            const QPointF at = q + out * (tickLen + 3);
            drawText(p, at.x(), at.y(), labels.labels[n], false, font, col, h, va);
            const QSizeF s = textExtent(labels.labels[n], false, font);
            extent = std::max(extent, std::abs(out.x()) * s.width() + std::abs(out.y()) * s.height());
        }
        if (labels.exponent != 0) {
            const QPointF at = e.b + out * (tickLen + 3 + extent + 2);
            drawText(p, at.x(), at.y(), exponentLabel(labels.exponent), true, font, col, h, va);
        }
        const Label& lab = lineSpec(axes, k).label;
        if (lab.visible && !lab.text.empty()) {
            const QPointF at = (e.a + e.b) / 2 + out * (tickLen + 6 + extent);
            const QFont lf = fontFor(lab.fontSize, lab.bold);
            const QColor lc = toQColor(lab.color.value_or(lineSpec(axes, k).color));
            if (k == 2) {
                // Turned upright; it stands beside the edge, away from the box.
                drawText(p, at.x(), at.y(), lab.text, true, lf, lc, HAlign::Center,
                         out.x() <= 0 ? VAlign::Bottom : VAlign::Top, 90);
            } else {
                drawText(p, at.x(), at.y(), lab.text, true, lf, lc, h, va);
            }
        }
    }
}

} // namespace

void drawAxesDecorations(QPainter& p, const Axes& axes, const Projection& proj) {
    if (!axes.visible) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    int across = 0, upward = 1;
    if (plain2D(proj.view, across, upward))
        draw2D(p, axes, proj, across, upward);
    else
        draw3D(p, axes, proj);
    p.restore();
}

void drawTitle(QPainter& p, const Axes& axes, const Projection& proj) {
    const Label& t = axes.title;
    if (!t.visible || t.text.empty()) return;
    const Rect2 r = projectedBounds(proj);
    const double top = std::min(r.t, proj.rect.top);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    drawText(p, proj.rect.left + proj.rect.width / 2, top - 4, t.text, true, fontFor(t.fontSize, t.bold),
             toQColor(t.color.value_or(Rgb{0, 0, 0})), HAlign::Center, VAlign::Bottom);
    p.restore();
}

} // namespace platform::render::detail
