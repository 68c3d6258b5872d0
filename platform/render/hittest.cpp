/*
 * Projects the children of an axes to pixels and tests the pointer against the results, so
 * distances and tolerances are in pixels whatever the view. hitTest walks the axes from the last
 * to the first and stops at the first one that has a hit child or whose plot box holds the
 * pointer. Within one axes, Tester answers whether a shape is hit and at what depth, and Best
 * gathers these answers and keeps the winner. Tester's normalised box must be filled from the
 * view's corners before inBox is called.
 */
#include "platform/render/hittest.hpp"

#include "platform/render/view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::render {

namespace {

using Vec3 = Eigen::Vector3d;

// Drops a perpendicular from the pointer to the segment and clamps its foot t to [0, 1], so beyond
// an end the distance is to that end. With a = (0, 0), b = (10, 0) and the pointer at (4, 3), t is
// 0.4 and the distance 3. A segment of no length gives t = 0, which avoids dividing by zero. The
// caller needs t to interpolate the depth.
double segmentDistance(double px, double py, const Vec3& a, const Vec3& b, double& t) {
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    t = len2 > 0 ? std::clamp(((px - a.x()) * dx + (py - a.y()) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (a.x() + t * dx), py - (a.y() + t * dy));
}

// Even-odd rule: every edge that crosses the pointer's row to its right flips the answer. Testing
// y > py on both ends counts a vertex lying exactly on the row once per side it belongs to, and it
// skips horizontal edges, whose division would be by zero.
bool insidePolygon(double px, double py, const std::vector<Vec3>& poly) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec3& a = poly[i];
        const Vec3& b = poly[j];
        if ((a.y() > py) != (b.y() > py) && px < (b.x() - a.x()) * (py - a.y()) / (b.y() - a.y()) + a.x()) in = !in;
    }
    return in;
}

// Keeps the winning hit: a greater depth is nearer to the viewer. Depths within 1e-9 count as
// equal and go to the later child, so offers from child 4 and then child 2 at the same depth leave
// child 4 in place.
struct Best {
    bool found = false;
    double depth = 0;
    std::size_t order = 0;
    ObjectId id = 0;
    void offer(double d, std::size_t o, ObjectId i) {
        if (!found || d > depth + 1e-9 || (std::abs(d - depth) <= 1e-9 && o >= order)) {
            found = true;
            depth = d;
            order = o;
            id = i;
        }
    }
};

struct Tester {
    const Projection& proj;
    double px, py, tol;
    Vec3 lo, hi; // normalised box

    // The padding of a billionth of the box size keeps points that lie exactly on a limit from
    // being lost to rounding in the normalisation.
    bool inBox(const Vec3& n) const {
        const Vec3 pad = (hi - lo) * 1e-9;
        return (n.array() >= (lo - pad).array()).all() && (n.array() <= (hi + pad).array()).all();
    }

    // Depth of the nearest hit on a polyline (pixels with depth), if any.
    std::optional<double> polyline(const std::vector<Vec3>& pts, const std::vector<char>& shown, double width) const {
        std::optional<double> out;
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            // A segment needs both its ends shown, so a NaN in the data breaks the line here as a
            // gap.
            if (!shown[i] || !shown[i + 1]) continue;
            double t;
            if (segmentDistance(px, py, pts[i], pts[i + 1], t) <= width / 2 + tol) {
                const double d = pts[i].z() + t * (pts[i + 1].z() - pts[i].z());
                if (!out || d > *out) out = d;
            }
        }
        return out;
    }

    // The face is tried before the outline and has no tolerance; the outline reaches out by half
    // its width plus the tolerance. A face hit reports the mean depth of the corners, an outline
    // hit the depth at the nearest point of the segment. Two points have no face and can be hit by
    // their outline alone.
    std::optional<double> polygon(const std::vector<Vec3>& pts, bool filled, bool edged, double width) const {
        if (pts.size() < 2) return std::nullopt;
        double mean = 0;
        for (const auto& p : pts) mean += p.z();
        mean /= static_cast<double>(pts.size());
        if (filled && pts.size() >= 3 && insidePolygon(px, py, pts)) return mean;
        if (edged) {
            std::vector<Vec3> ring = pts;
            ring.push_back(pts.front());
            std::vector<char> shown(ring.size(), 1);
            if (auto d = polyline(ring, shown, width)) return d;
        }
        return std::nullopt;
    }
};

} // namespace

std::optional<Hit> hitTest(const Figure& figure, double figureWidth, double figureHeight, double px, double py,
                           double tolerance) {
    for (std::size_t ai = figure.axes.size(); ai-- > 0;) {
        const Axes& axes = figure.axes[ai];
        const Projection proj = makeProjection(axes, figureWidth, figureHeight);
        Tester t{proj, px, py, tolerance, Vec3::Constant(INFINITY), Vec3::Constant(-INFINITY)};
        for (const auto& c : proj.view.corners()) {
            t.lo = t.lo.cwiseMin(c);
            t.hi = t.hi.cwiseMax(c);
        }
        Best best;
        // The upright rectangle around the projected box, used further down when no child is hit.
        // The top is the smallest y because pixel rows count downwards.
        double boxL = INFINITY, boxR = -INFINITY, boxT = INFINITY, boxB = -INFINITY;
        for (const auto& c : proj.view.corners()) {
            const Vec3 q = proj.normToPixel(c);
            boxL = std::min(boxL, q.x());
            boxR = std::max(boxR, q.x());
            boxT = std::min(boxT, q.y());
            boxB = std::max(boxB, q.y());
        }
        for (std::size_t ci = 0; ci < axes.children.size(); ++ci) {
            const Item& item = axes.children[ci];
            if (const auto* l = std::get_if<Line>(&item)) {
                if (!l->visible) continue;
                const std::size_t n = std::min(l->x.size(), l->y.size());
                std::vector<Vec3> pts(n);
                std::vector<char> shown(n);
                for (std::size_t i = 0; i < n; ++i) {
                    // No ZData puts the line in the plane z = 0. A ZData shorter than the line
                    // gives NaN for the remaining points, which hides them.
                    const double z = l->z.empty() ? 0.0 : (i < l->z.size() ? l->z[i] : NAN);
                    const Vec3 d{l->x[i], l->y[i], z};
                    shown[i] = d.allFinite() && t.inBox(proj.view.toNormalised(d));
                    // The entry of a non-finite point stays unset, so pts[i] must not be read
                    // unless shown[i] holds.
                    if (d.allFinite()) pts[i] = proj.toPixel(d);
                }
                if (l->marker != Marker::None) {
                    const double r = l->markerSize * kPixelsPerPoint / 2 + tolerance;
                    for (std::size_t i = 0; i < n; ++i)
                        if (shown[i] && std::hypot(pts[i].x() - px, pts[i].y() - py) <= r) best.offer(pts[i].z(), ci, l->id);
                }
                if (l->lineStyle != LineStyle::None)
                    if (auto d = t.polyline(pts, shown, std::max(1.0, l->lineWidth * kPixelsPerPoint))) best.offer(*d, ci, l->id);
            } else if (const auto* p = std::get_if<Patch>(&item)) {
                if (!p->visible) continue;
                const bool filled = p->faceColor.mode != Paint::Mode::None;
                const bool edged = p->edgeColor.mode != Paint::Mode::None && p->lineStyle != LineStyle::None;
                std::vector<Vec3> poly;
                for (Eigen::Index f = 0; f < p->faces.rows(); ++f) {
                    poly.clear();
                    bool ok = true;
                    for (Eigen::Index k = 0; k < p->faces.cols(); ++k) {
                        const int v = p->faces(f, k);
                        // A negative index is the padding of a short face: the row 0 1 2 -1 is a
                        // triangle. An index past the last vertex, or a vertex that is not finite,
                        // drops the whole face instead.
                        if (v < 0) break;
                        if (v >= p->vertices.rows()) {
                            ok = false;
                            break;
                        }
                        const Vec3 d{p->vertices(v, 0), p->vertices(v, 1), p->vertices.cols() > 2 ? p->vertices(v, 2) : 0.0};
                        if (!d.allFinite()) {
                            ok = false;
                            break;
                        }
                        poly.push_back(proj.toPixel(d));
                    }
                    if (!ok) continue;
                    if (auto d = t.polygon(poly, filled, edged, p->lineWidth * kPixelsPerPoint)) best.offer(*d, ci, p->id);
                }
            } else if (const auto* s = std::get_if<Surface>(&item)) {
                if (!s->visible || s->x.rows() != s->z.rows() || s->y.rows() != s->z.rows() ||
                    s->x.cols() != s->z.cols() || s->y.cols() != s->z.cols())
                    continue;
                const bool filled = s->faceColor.mode != Paint::Mode::None;
                const bool edged = s->edgeColor.mode != Paint::Mode::None && s->lineStyle != LineStyle::None;
                for (Eigen::Index j = 0; j + 1 < s->z.cols(); ++j)
                    for (Eigen::Index i = 0; i + 1 < s->z.rows(); ++i) {
                        std::vector<Vec3> poly;
                        // The corners run around the cell, not row by row, as the polygon test
                        // needs a ring that does not cross itself. A cell with a non-finite corner
                        // ends up with fewer than four points and is skipped.
                        for (auto [a, b] : {std::pair{i, j}, {i, j + 1}, {i + 1, j + 1}, {i + 1, j}}) {
                            const Vec3 d{s->x(a, b), s->y(a, b), s->z(a, b)};
                            if (d.allFinite()) poly.push_back(proj.toPixel(d));
                        }
                        if (poly.size() < 4) continue;
                        if (auto d = t.polygon(poly, filled, edged, s->lineWidth * kPixelsPerPoint)) best.offer(*d, ci, s->id);
                    }
            } else if (const auto* g = std::get_if<ContourGroup>(&item)) {
                if (!g->visible) continue;
                for (const auto& line : g->lines) {
                    std::vector<Vec3> pts;
                    for (const auto& q : line.points) pts.push_back(proj.toPixel({q.x(), q.y(), g->zPlane.value_or(0.0)}));
                    std::vector<char> shown(pts.size(), 1);
                    if (auto d = t.polyline(pts, shown, std::max(1.0, g->lineWidth * kPixelsPerPoint))) best.offer(*d, ci, g->id);
                }
            } else if (const auto* tx = std::get_if<Text>(&item)) {
                if (!tx->visible || !tx->position.allFinite() || tx->string.empty()) continue;
                // The text's box, estimated from its size: no font is at
                // hand here.
                const Vec3 q = proj.toPixel(tx->position);
                const double h = tx->fontSize * kPixelsPerPoint * 1.2;
                const double w = tx->fontSize * kPixelsPerPoint * 0.6 * static_cast<double>(tx->string.size());
                double x0 = tx->hAlign == HAlign::Left ? 0 : tx->hAlign == HAlign::Center ? -w / 2 : -w;
                double y0 = tx->vAlign == VAlign::Top ? 0 : tx->vAlign == VAlign::Bottom || tx->vAlign == VAlign::Baseline ? -h : -h / 2;
                // Pixel rows count downwards, so a counter-clockwise rotation has a negative angle
                // here. Turning the pointer back by that angle about the anchor allows a plain
                // rectangle test: at a rotation of 90, a pointer 20 pixels above the anchor (dy =
                // -20) gets rx = 20, that is 20 pixels along the text.
                const double a = -tx->rotation * std::numbers::pi / 180;
                const double dx = px - q.x(), dy = py - q.y();
                const double rx = dx * std::cos(-a) - dy * std::sin(-a), ry = dx * std::sin(-a) + dy * std::cos(-a);
                if (rx >= x0 - tolerance && rx <= x0 + w + tolerance && ry >= y0 - tolerance && ry <= y0 + h + tolerance)
                    best.offer(q.z(), ci, tx->id);
            } else if (const auto* im = std::get_if<Image>(&item)) {
                if (!im->visible || im->rows == 0 || im->cols == 0) continue;
                // xData and yData hold the centres of the first and last cells, so the outline
                // lies half a cell further out. Four columns over {1, 4} have a pitch of 1 and
                // cover 0.5 to 4.5. A single column or row takes a pitch of 1.
                const double dx = im->cols > 1 ? (im->xData[1] - im->xData[0]) / (im->cols - 1) : 1;
                const double dy = im->rows > 1 ? (im->yData[1] - im->yData[0]) / (im->rows - 1) : 1;
                std::vector<Vec3> poly;
                for (auto [c, r] : {std::pair{0, 0}, {im->cols, 0}, {im->cols, im->rows}, {0, im->rows}})
                    poly.push_back(proj.toPixel({im->xData[0] - dx / 2 + c * dx, im->yData[0] - dy / 2 + r * dy, 0}));
                if (auto d = t.polygon(poly, true, false, 0)) best.offer(*d, ci, im->id);
            }
        }
        // Children come before the plot box, so one that reaches outside the box can still be hit
        // there.
        if (best.found) return Hit{ai, axes.id, best.id};
        if (px >= boxL && px <= boxR && py >= boxT && py <= boxB) return Hit{ai, axes.id, 0};
    }
    return std::nullopt;
}

} // namespace platform::render
