// Legends and colour bars.
#include "platform/render/paint/internal.hpp"
#include "platform/render/ticks.hpp"

#include <cmath>

namespace platform::render::detail {

namespace {

// Pixel points along the axes' lines, every few pixels, for finding the
// emptiest place.
std::vector<QPointF> dataPoints(const Axes& axes, const Projection& proj) {
    std::vector<QPointF> out;
    for (const Item& item : axes.children) {
        const auto* l = std::get_if<Line>(&item);
        if (!l || !l->visible) continue;
        // When x and y differ in length, only the samples both of them have are used.
        const std::size_t n = std::min(l->x.size(), l->y.size());
        bool havePrev = false;
        QPointF prev;
        // The cap is shared by all lines and tested once per sample, so the points filled in for
        // the last sample can run slightly past it.
        for (std::size_t i = 0; i < n && out.size() < 200000; ++i) {
            // An empty z puts the line in the plane z = 0. A z that is merely too short yields
            // NAN, which the finite test below turns into a gap.
            const double z = l->z.empty() ? 0.0 : (i < l->z.size() ? l->z[i] : NAN);
            const Eigen::Vector3d d{l->x[i], l->y[i], z};
            // A gap also forgets the previous point, so no points are filled in across it.
            if (!d.allFinite()) {
                havePrev = false;
                continue;
            }
            const Eigen::Vector3d q = proj.toPixel(d);
            const QPointF pt(q.x(), q.y());
            const QPointF step = pt - prev;
            // Squared pixels, so the limit of 9 below means 3 pixels. A skipped point doesn't
            // become prev, so many tiny steps still add up until one is kept.
            const double len2 = step.x() * step.x() + step.y() * step.y();
            // Points within a few pixels of the last one add nothing.
            if (havePrev && len2 < 9) continue;
            if (havePrev && l->lineStyle != LineStyle::None) {
                // A 40 pixel step gives steps = 10 and adds 9 points 4 pixels apart; the end point
                // is pushed separately. Without these, a long segment between two distant samples
                // would look like empty space.
                const int steps = std::min(2000, static_cast<int>(std::sqrt(len2) / 4));
                for (int s = 1; s < steps; ++s) out.push_back(prev + step * (static_cast<double>(s) / steps));
            }
            out.push_back(pt);
            prev = pt;
            havePrev = true;
        }
    }
    return out;
}

} // namespace

void drawLegend(QPainter& p, const Axes& axes, const Projection& proj) {
    if (!axes.legend || !axes.legend->visible || axes.legend->entries.empty()) return;
    const Legend& lg = *axes.legend;
    const QFont font = fontFor(lg.fontSize, false);
    const double pad = 5, sample = 28, gap = 5;
    double textW = 0, rowH = 0;
    for (const auto& e : lg.entries) {
        const QSizeF s = textExtent(e.text, true, font);
        textW = std::max(textW, s.width());
        // Every row gets the height of the tallest text or marker, so the rows can be stepped
        // evenly.
        rowH = std::max({rowH, s.height(), px(e.markerSize)});
    }
    rowH += 2;
    // With textW = 60 this is 5 + 28 + 5 + 60 + 5 = 103 pixels.
    const double w = pad + sample + gap + textW + pad;
    const double h = pad + rowH * static_cast<double>(lg.entries.size()) + pad;

    // Inside the plot box, a little off its edges.
    const PixelRect& r = proj.rect;
    const double m = 6;
    const QRectF ne(r.left + r.width - m - w, r.top + m, w, h);
    const QRectF nw(r.left + m, r.top + m, w, h);
    const QRectF sw(r.left + m, r.top + r.height - m - h, w, h);
    const QRectF se(r.left + r.width - m - w, r.top + r.height - m - h, w, h);
    // Stays in force for a location the switch doesn't know.
    QRectF box = ne;
    switch (lg.location) {
    case 1: box = ne; break;
    case 2: box = nw; break;
    case 3: box = sw; break;
    case 4: box = se; break;
    // Outside the plot box, to its right and level with its top.
    case -1: box = QRectF(r.left + r.width + m, r.top, w, h); break;
    case 0: {
        const std::vector<QPointF> pts = dataPoints(axes, proj);
        // Order is preference: only a strictly smaller count replaces the best so far, so ties go
        // to the earlier place, and with no points at all the north-east corner wins.
        const QRectF cands[] = {ne,
                                nw,
                                sw,
                                se,
                                QRectF(r.left + (r.width - w) / 2, r.top + m, w, h),
                                QRectF(r.left + (r.width - w) / 2, r.top + r.height - m - h, w, h),
                                QRectF(r.left + m, r.top + (r.height - h) / 2, w, h),
                                QRectF(r.left + r.width - m - w, r.top + (r.height - h) / 2, w, h)};
        std::size_t best = 0;
        std::size_t bestCount = SIZE_MAX;
        for (std::size_t c = 0; c < std::size(cands); ++c) {
            std::size_t count = 0;
            // The margin also counts points that would nearly touch the frame.
            const QRectF grown = cands[c].adjusted(-3, -3, 3, 3);
            for (const auto& q : pts)
                if (grown.contains(q)) ++count;
            if (count < bestCount) {
                bestCount = count;
                best = c;
            }
        }
        box = cands[best];
        break;
    }
    default: break;
    }

    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(box);
    p.setRenderHint(QPainter::Antialiasing, true);
    // y is the centre line of the current row; swatch, line, marker and text are all aligned on
    // it.
    double y = box.top() + pad + rowH / 2;
    for (const auto& e : lg.entries) {
        const double x0 = box.left() + pad, x1 = x0 + sample;
        if (e.kind == LegendEntry::Kind::Patch) {
            QPen pen = e.lineStyle == LineStyle::None ? QPen(Qt::NoPen) : linePen(toQColor(e.color), e.lineWidth, e.lineStyle);
            p.setPen(pen);
            p.setBrush(e.faceColor ? QBrush(toQColor(*e.faceColor)) : QBrush(Qt::NoBrush));
            p.drawRect(QRectF(x0 + 4, y - rowH * 0.35, sample - 8, rowH * 0.7));
        } else {
            if (e.lineStyle != LineStyle::None) {
                p.setPen(linePen(toQColor(e.color), e.lineWidth, e.lineStyle));
                p.drawLine(QPointF(x0, y), QPointF(x1, y));
            }
            // Drawn after the line so that it lies on top, at the middle of the sample.
            if (e.marker != Marker::None)
                drawMarker(p, e.marker, (x0 + x1) / 2, y, e.markerSize, e.lineWidth, toQColor(e.color), std::nullopt);
        }
        drawText(p, x1 + gap, y, e.text, true, font, QColor(0, 0, 0), HAlign::Left, VAlign::Middle);
        y += rowH;
    }
    p.restore();
}

void drawColorbar(QPainter& p, const Colorbar& bar, const Eigen::MatrixXd& colormap, double figureWidth,
                  double figureHeight) {
    if (!bar.visible) return;
    const PixelRect r = positionRect(bar.position, figureWidth, figureHeight);
    if (r.width <= 0 || r.height <= 0) return;
    const int m = static_cast<int>(colormap.rows());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // The map runs upwards from the lower colour limit.
    for (int i = 0; i < m; ++i) {
        // Pixel y grows downwards, hence the 1 - ...: with 4 rows and a height of 100, row 0
        // covers 75 to 100 below the top and row 3 covers 0 to 25.
        const double y0 = r.top + r.height * (1 - static_cast<double>(i + 1) / m);
        const double y1 = r.top + r.height * (1 - static_cast<double>(i) / m);
        // The extra half pixel overlaps the band below, already painted, so no seam shows between
        // them.
        p.fillRect(QRectF(r.left, y0, r.width, y1 - y0 + 0.5), toQColor(colormap.row(i).transpose()));
    }
    const QColor col = toQColor(bar.color);
    p.setPen(QPen(col, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(r.left, r.top, r.width, r.height));
    double lo = bar.limits[0], hi = bar.limits[1];
    // Equal limits would make the division by hi - lo below fail; 3 and 3 become 2 and 4.
    if (!(hi > lo)) {
        lo -= 1;
        hi += 1;
    }
    // One per 30 pixels of height, within 1 to 10: a bar 200 pixels high asks for 6.
    const std::vector<double> tv = ticks(lo, hi, std::clamp(static_cast<int>(r.height / 30), 1, 10));
    const TickLabels labels = tickLabels(tv);
    const QFont font = fontFor(bar.fontSize, false);
    const double tick = std::max(2.0, r.width * 0.2);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t k = 0; k < tv.size(); ++k) {
        // For limits 0 and 10, a tick at 2.5 lies three quarters of the way down.
        const double y = r.top + r.height * (1 - (tv[k] - lo) / (hi - lo));
        p.setPen(QPen(col, 1));
        p.drawLine(QPointF(r.left, y), QPointF(r.left + tick, y));
        p.drawLine(QPointF(r.left + r.width, y), QPointF(r.left + r.width - tick, y));
        drawText(p, r.left + r.width + 4, y, labels.labels[k], false, font, col, HAlign::Left, VAlign::Middle);
    }
    // A common power of ten is written once above the bar, as TeX, unlike the plain tick labels.
    if (labels.exponent != 0)
        drawText(p, r.left, r.top - 2, "\\times10^{" + std::to_string(labels.exponent) + "}", true, font, col,
                 HAlign::Left, VAlign::Bottom);
    p.restore();
}

} // namespace platform::render::detail
