// The lines of an axes: polylines clipped to the box, drawn whole or split
// into depth-sorted segments that keep their dash phase; their markers; the
// contour lines with their labels.
#include "platform/render/color.hpp"
#include "platform/render/contour.hpp"
#include "platform/render/paint/primitives.hpp"
#include "platform/text.hpp"

#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform::render::detail::primitives {

namespace {

// Liang-Barsky: the part [t0, t1] of the segment a-b inside the box.
bool clipSegment(const Vec3& a, const Vec3& b, const ClipBox& box, double& t0, double& t1) {
    t0 = 0;
    t1 = 1;
    const Vec3 d = b - a;
    for (int k = 0; k < 3; ++k) {
        for (int side = 0; side < 2; ++side) {
            const double p = side == 0 ? -d[k] : d[k];
            const double q = side == 0 ? a[k] - box.lo[k] : box.hi[k] - a[k];
            if (p == 0) {
                if (q < 0) return false;
                continue;
            }
            const double t = q / p;
            if (p < 0) {
                if (t > t1) return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0) return false;
                t1 = std::min(t1, t);
            }
        }
    }
    return t0 <= t1;
}

// ---- Lines ---------------------------------------------------------------

// The clipped pieces of a polyline given in normalised space; NaN points
// (non-finite) break the line.
std::vector<std::vector<Vec3>> clippedPieces(const std::vector<Vec3>& pts, const std::vector<char>& valid,
                                             const ClipBox& box) {
    std::vector<std::vector<Vec3>> out;
    std::vector<Vec3> cur;
    auto flush = [&] {
        if (cur.size() >= 2) out.push_back(std::move(cur));
        cur.clear();
    };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        if (!valid[i] || !valid[i + 1]) {
            flush();
            continue;
        }
        const Vec3& a = pts[i];
        const Vec3& b = pts[i + 1];
        if (box.inside(a) && box.inside(b)) {
            if (cur.empty()) cur.push_back(a);
            cur.push_back(b);
            continue;
        }
        double t0, t1;
        if (!clipSegment(a, b, box, t0, t1)) {
            flush();
            continue;
        }
        const Vec3 ca = a + t0 * (b - a);
        const Vec3 cb = a + t1 * (b - a);
        if (t0 > 0) flush();
        if (cur.empty()) cur.push_back(ca);
        cur.push_back(cb);
        if (t1 < 1) flush();
    }
    flush();
    return out;
}

int addPen(Frame& f, const QPen& pen) {
    f.pens.push_back(pen);
    return static_cast<int>(f.pens.size() - 1);
}

// A polyline in pixels, either drawn at once or split into depth-sorted
// segments that keep their dash phase.
void emitPolyline(Frame& f, QPainter& p, const std::vector<Vec3>& piece, int pen, std::uint32_t order) {
    if (!f.sorted) {
        // Points closer than half a pixel to the last one kept add nothing
        // to the picture (a long cut has many per pixel).
        QPolygonF poly;
        poly.reserve(static_cast<qsizetype>(piece.size()));
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const QPointF q = pix(f.proj, piece[i]);
            if (!poly.isEmpty() && i + 1 < piece.size()) {
                const QPointF d = q - poly.back();
                if (d.x() * d.x() + d.y() * d.y() < 0.25) continue;
            }
            poly << q;
        }
        QPen qp = f.pens[pen];
        p.setBrush(Qt::NoBrush);
        if (qp.widthF() <= 1.5 || poly.size() < 64) {
            p.setPen(qp);
            p.drawPolyline(poly);
            return;
        }
        // Wide polylines of many points are slow to stroke as one path;
        // single segments whose square ends overlap at the joints look the
        // same and draw far faster. Dashed ones keep their phase from segment
        // to segment.
        const bool dashed = qp.style() == Qt::CustomDashLine;
        if (!dashed) {
            qp.setCapStyle(Qt::SquareCap);
            p.setPen(qp);
            for (qsizetype i = 0; i + 1 < poly.size(); ++i) p.drawLine(poly[i], poly[i + 1]);
            return;
        }
        double along = 0;
        for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
            qp.setDashOffset(along / qp.widthF());
            p.setPen(qp);
            p.drawLine(poly[i], poly[i + 1]);
            const QPointF d = poly[i + 1] - poly[i];
            along += std::sqrt(d.x() * d.x() + d.y() * d.y());
        }
        return;
    }
    double along = 0;
    const double width = std::max(1.0, f.pens[pen].widthF());
    for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
        double d0, d1;
        SegDraw s;
        s.a = pix(f.proj, piece[i], &d0);
        s.b = pix(f.proj, piece[i + 1], &d1);
        s.pen = pen;
        s.dashOffset = along / width;
        along += std::hypot(s.b.x() - s.a.x(), s.b.y() - s.a.y());
        f.segs.push_back(s);
        f.keys.push_back({static_cast<float>((d0 + d1) / 2), order, static_cast<std::uint32_t>(f.segs.size() - 1), Kind::Segment});
    }
}

} // namespace

void addLine(Frame& f, QPainter& p, const Line& line, std::uint32_t order) {
    const std::size_t n = std::min(line.x.size(), line.y.size());
    if (n == 0) return;
    std::vector<Vec3> pts(n);
    std::vector<char> valid(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double z = line.z.empty() ? 0.0 : (i < line.z.size() ? line.z[i] : NAN);
        valid[i] = std::isfinite(line.x[i]) && std::isfinite(line.y[i]) && std::isfinite(z);
        pts[i] = valid[i] ? f.proj.view.toNormalised({line.x[i], line.y[i], z}) : Vec3::Zero();
    }
    if (line.lineStyle != LineStyle::None) {
        const int pen = addPen(f, linePen(toQColor(line.color), line.lineWidth, line.lineStyle));
        for (const auto& piece : clippedPieces(pts, valid, f.box)) emitPolyline(f, p, piece, pen, order);
    }
    if (line.marker != Marker::None) {
        MarkStyle st{line.marker, line.markerSize, line.lineWidth,
                     toQColor(line.markerEdgeColor.value_or(line.color)), std::nullopt};
        if (line.markerFaceColor) st.face = toQColor(*line.markerFaceColor);
        std::vector<QPointF> at;
        std::vector<double> depth;
        for (std::size_t i = 0; i < n; ++i) {
            if (!valid[i] || !f.box.inside(pts[i])) continue;
            double d;
            at.push_back(pix(f.proj, pts[i], &d));
            depth.push_back(d);
        }
        if (!f.sorted) {
            drawMarkRun(p, st, at);
        } else {
            f.markStyles.push_back(st);
            const int s = static_cast<int>(f.markStyles.size() - 1);
            for (std::size_t i = 0; i < at.size(); ++i) {
                f.marks.push_back({at[i], s});
                // Markers sit on their line: after its segments at the same depth.
                f.keys.push_back({static_cast<float>(depth[i]), order + 1, static_cast<std::uint32_t>(f.marks.size() - 1), Kind::Mark});
            }
        }
    }
}

// Many markers of one style: drawn once into a small image and stamped.
void drawMarkRun(QPainter& p, const MarkStyle& st, const std::vector<QPointF>& at) {
    if (at.empty()) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    if (at.size() < 64) {
        for (const auto& q : at) drawMarker(p, st.marker, q.x(), q.y(), st.size, st.lineWidth, st.edge, st.face);
        return;
    }
    const double extent = px(st.size) + 2 * std::max(1.0, px(st.lineWidth)) + 4;
    const int side = static_cast<int>(std::ceil(extent)) | 1;
    QImage sprite(side, side, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    {
        QPainter sp(&sprite);
        sp.setRenderHint(QPainter::Antialiasing, true);
        drawMarker(sp, st.marker, side / 2.0, side / 2.0, st.size, st.lineWidth, st.edge, st.face);
    }
    const double half = side / 2.0;
    // A stamp on the very pixel of the previous one changes nothing (dense
    // cuts put many samples on one pixel).
    QPoint last(INT_MIN, INT_MIN);
    for (const auto& q : at) {
        const QPoint to(static_cast<int>(std::lround(q.x() - half)), static_cast<int>(std::lround(q.y() - half)));
        if (to == last) continue;
        p.drawImage(to, sprite);
        last = to;
    }
}

// ---- Contours and images --------------------------------------------------

void addContours(Frame& f, QPainter& p, const ContourGroup& g, std::uint32_t order) {
    const double z = g.zPlane.value_or(0.0);
    const QFont labelFont = fontFor(g.labelFontSize, false);
    for (const auto& line : g.lines) {
        std::optional<QColor> color;
        if (g.lineColor) {
            color = toQColor(*g.lineColor);
        } else {
            color = f.scalarColor(line.level, 1);
        }
        if (!color || g.lineStyle == LineStyle::None) continue;
        std::vector<Vec3> pts;
        std::vector<char> valid;
        for (const auto& q : line.points) {
            const Vec3 d{q.x(), q.y(), z};
            valid.push_back(d.allFinite());
            pts.push_back(valid.back() ? f.proj.view.toNormalised(d) : Vec3::Zero());
        }
        const int pen = addPen(f, linePen(*color, g.lineWidth, g.lineStyle));
        for (const auto& piece : clippedPieces(pts, valid, f.box)) {
            if (!g.labels) {
                emitPolyline(f, p, piece, pen, order);
                continue;
            }
            // Labels go into gaps of the line, placed along it on screen.
            std::vector<Eigen::Vector2d> screen;
            std::vector<double> depth;
            for (const auto& n : piece) {
                double d;
                const QPointF q = pix(f.proj, n, &d);
                screen.emplace_back(q.x(), q.y());
                depth.push_back(d);
            }
            const std::string text = platform::shownNumber(line.level);
            const double width = textExtent(text, false, labelFont).width();
            const auto places = placeLabels(screen, width, px(144));
            for (const auto& lp : places)
                f.labels.push_back({text, QPointF(lp.centre.x(), lp.centre.y()), lp.angleDeg, QColor(0, 0, 0),
                                    g.labelFontSize});
            for (const auto& cut : cutArcs(screen, places)) {
                // Back to normalised points at the piece's depth, which is
                // the contour plane.
                std::vector<Vec3> back;
                const double d = depth.empty() ? 0 : depth.front();
                for (const auto& s : cut) back.push_back(f.proj.pixelToNorm(s.x(), s.y(), d));
                emitPolyline(f, p, back, pen, order);
            }
        }
    }
}

} // namespace platform::render::detail::primitives
