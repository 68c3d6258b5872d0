// The children of an axes. Faces (patches and surfaces) are drawn by the
// painter's algorithm: every face, line piece and marker becomes one
// primitive with the depth of its middle, and all are drawn from the back to
// the front, so translucent faces blend over what lies behind them. Without
// faces the children are drawn in creation order as whole polylines. Texts
// come last, on top. Everything but texts is clipped to the box.
#include "platform/render/color.hpp"
#include "platform/render/paint/primitives.hpp"

#include <QPaintEngine>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

namespace platform::render::detail {

using namespace primitives;

namespace {

// ---- Drawing the gathered primitives --------------------------------------

void fillTriangle(QPainter& p, const Frame& f, const QPointF& a, const QPointF& b, const QPointF& c,
                  const Vec3& va, const Vec3& vb, const Vec3& vc, bool rgb, double alpha, int depth) {
    auto len2 = [](const QPointF& u, const QPointF& v) {
        const double dx = u.x() - v.x(), dy = u.y() - v.y();
        return dx * dx + dy * dy;
    };
    const double longest = std::max({len2(a, b), len2(b, c), len2(c, a)});
    // Small on screen, or the corners of nearly one colour: the mean colour
    // is all the eye can tell.
    bool uniform = false;
    if (!rgb) {
        const int m = static_cast<int>(f.map.rows());
        const int ia = colormapIndex(va.x(), f.clim[0], f.clim[1], m);
        const int ib = colormapIndex(vb.x(), f.clim[0], f.clim[1], m);
        const int ic = colormapIndex(vc.x(), f.clim[0], f.clim[1], m);
        uniform = std::max({ia, ib, ic}) - std::min({ia, ib, ic}) <= 1;
    } else {
        uniform = std::max({(va - vb).cwiseAbs().maxCoeff(), (vb - vc).cwiseAbs().maxCoeff(),
                            (vc - va).cwiseAbs().maxCoeff()}) < 4.0 / 255;
    }
    if (uniform || longest <= 36 || depth <= 0) {
        const QPointF t[3] = {a, b, c};
        if (!rgb) {
            if (const QBrush* br = f.mapBrush((va.x() + vb.x() + vc.x()) / 3, alpha)) {
                p.setBrush(*br);
                p.drawConvexPolygon(t, 3);
            }
        } else if (auto col = valueColor(f, (va + vb + vc) / 3, rgb, alpha)) {
            p.setBrush(*col);
            p.drawConvexPolygon(t, 3);
        }
        return;
    }
    const QPointF ab = (a + b) / 2, bc = (b + c) / 2, ca = (c + a) / 2;
    const Vec3 vab = (va + vb) / 2, vbc = (vb + vc) / 2, vca = (vc + va) / 2;
    fillTriangle(p, f, a, ab, ca, va, vab, vca, rgb, alpha, depth - 1);
    fillTriangle(p, f, ab, b, bc, vab, vb, vbc, rgb, alpha, depth - 1);
    fillTriangle(p, f, ca, bc, c, vca, vbc, vc, rgb, alpha, depth - 1);
    fillTriangle(p, f, ab, bc, ca, vab, vbc, vca, rgb, alpha, depth - 1);
}

struct PainterState {
    QPainter& p;
    int aa = -1;
    void antialias(bool on) {
        if (aa != static_cast<int>(on)) {
            p.setRenderHint(QPainter::Antialiasing, on);
            aa = on;
        }
    }
};

// Whether the filled faces of an object are large enough on screen to show
// their colours between their edges. On a dense grid (a 181 x 361 map fills
// a few hundred pixels) the edges of cells a pixel or two across would cover
// every colour, so such an object is drawn without its edges. The measure of
// a face is its width: 4 area / perimeter is the side of a square and twice
// the width of a thin strip; a face has room while that leaves two pen
// widths of colour. The object's median face decides for all its faces: a
// rule per face, with faces about that size, left a band of the mesh (the
// triangles of one sector of a ring mesh, narrower on screen than the
// others) without edges and lighter than the rest.
double faceWidth(const QPointF* pts, int count) {
    double twiceArea = 0, perimeter = 0;
    for (int k = 0; k < count; ++k) {
        const QPointF& a = pts[k];
        const QPointF& b = pts[(k + 1) % count];
        twiceArea += a.x() * b.y() - b.x() * a.y();
        perimeter += std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    if (!(perimeter > 0)) return 0;
    return 2 * std::abs(twiceArea) / perimeter;
}

void decideEdges(Frame& f) {
    std::vector<std::vector<float>> widths(f.faceStyles.size());
    std::vector<QPointF> pts;
    for (const FaceDraw& fd : f.faces) {
        if (fd.fill == FillMode::None || fd.count < 3 || qAlpha(fd.edgeColor) == 0) continue;
        pts.resize(fd.count);
        for (int k = 0; k < fd.count; ++k) pts[k] = f.pts[f.corners[fd.first + k]];
        widths[static_cast<std::size_t>(fd.style)].push_back(static_cast<float>(faceWidth(pts.data(), fd.count)));
    }
    for (std::size_t s = 0; s < widths.size(); ++s) {
        auto& w = widths[s];
        if (w.empty()) continue;
        const auto mid = w.begin() + static_cast<std::ptrdiff_t>(w.size() / 2);
        std::nth_element(w.begin(), mid, w.end());
        f.faceStyles[s].edgesFit = *mid >= 3 * std::max(1.0, f.faceStyles[s].edgePen.widthF());
    }
}

void drawFace(PainterState& st, const Frame& f, const FaceDraw& fd) {
    QPainter& p = st.p;
    QPointF local[8];
    std::vector<QPointF> many;
    QPointF* pts = local;
    if (fd.count > 8) {
        many.resize(fd.count);
        pts = many.data();
    }
    const std::uint32_t* ci = f.corners.data() + fd.first;
    for (int k = 0; k < fd.count; ++k) pts[k] = f.pts[ci[k]];
    const FaceStyle& style = f.faceStyles[fd.style];
    if (fd.fill != FillMode::None) {
        st.antialias(false);
        p.setPen(Qt::NoPen);
        if (fd.fill == FillMode::Solid) {
            if (fd.fillIndex >= 0) {
                p.setBrush(*f.brushAt(fd.fillIndex, style.faceAlpha));
            } else {
                p.setBrush(QColor::fromRgba(fd.fillColor));
            }
            if (fd.count == 3)
                p.drawConvexPolygon(pts, 3);
            else
                p.drawPolygon(pts, fd.count);
        } else {
            const bool rgb = fd.fill == FillMode::InterpRgb;
            const Vec3& v0 = f.vals[ci[0]];
            for (int k = 1; k + 1 < fd.count; ++k)
                fillTriangle(p, f, pts[0], pts[k], pts[k + 1], v0, f.vals[ci[k]], f.vals[ci[k + 1]], rgb,
                             style.faceAlpha, 6);
        }
    }
    if (qAlpha(fd.edgeColor) != 0 && style.edgePen.style() != Qt::NoPen &&
        (fd.fill == FillMode::None || fd.count < 3 || style.edgesFit)) {
        st.antialias(true);
        QPen pen = style.edgePen;
        pen.setColor(QColor::fromRgba(fd.edgeColor));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (fd.count == 2)
            p.drawLine(pts[0], pts[1]);
        else
            p.drawPolygon(pts, fd.count);
    }
}

void drawKey(PainterState& st, const Frame& f, const Key& k) {
    QPainter& p = st.p;
    switch (k.kind) {
    case Kind::Face: drawFace(st, f, f.faces[k.index]); break;
    case Kind::Segment: {
        st.antialias(true);
        const SegDraw& s = f.segs[k.index];
        QPen pen = f.pens[s.pen];
        if (pen.style() == Qt::CustomDashLine) pen.setDashOffset(s.dashOffset);
        p.setPen(pen);
        p.drawLine(s.a, s.b);
        break;
    }
    case Kind::Mark: {
        st.antialias(true);
        const MarkDraw& m = f.marks[k.index];
        const MarkStyle& ms = f.markStyles[m.style];
        drawMarker(p, ms.marker, m.p.x(), m.p.y(), ms.size, ms.lineWidth, ms.edge, ms.face);
        break;
    }
    case Kind::Image:
        st.aa = -1;
        drawImage(p, f, *f.images[k.index]);
        break;
    }
}

// ---- Dense objects in vector files ----------------------------------------
//
// A vector file (SVG, PDF) stores every face as an element: a dense map of
// some hundred thousand cells becomes hundreds of megabytes that no viewer
// opens quickly. Its faces are therefore painted into one image, which the
// file holds in their place; what lies behind the first of them and in front
// of the last stays vector. The image keeps the depth order exactly: every
// primitive from the first face of a dense object to its last in the sorted
// order goes into it, whatever its kind, so that a line partly hidden by the
// surface is hidden in the file as on screen; only the line pieces and
// markers that nothing after them covers are drawn as vectors over it.

// An object is dense from this many faces on: below it a file of vectors is
// at most about half a megabyte per object.
constexpr std::size_t kDenseFaces = 4096;
// The image has the screen's pixels, on the screen's pixel grid: the faces
// are filled without antialiasing, a pixel wholly or not at all, so a spike
// or a ragged side of a pattern less than a pixel wide covers on screen what
// it covers in the file, and hides the box edge and the grid drawn before
// it. Painted at twice the screen's scale, the faces covered parts of such
// a pixel, and what lies behind showed through where the screen hides it
// (the stored image doubles the screen's pixels, see bandPicture).
// At most this many pixels, for a figure far larger than a screen.
constexpr double kRasterPixels = 4096.0 * 4096.0;

bool vectorDevice(const QPainter& p) {
    const QPaintEngine* e = p.paintEngine();
    return e && (e->type() == QPaintEngine::SVG || e->type() == QPaintEngine::Pdf);
}

// The range [first, last] of sorted keys from the first face of a dense
// object to the last; empty (first > last) when no object is dense.
std::pair<std::size_t, std::size_t> denseBand(const Frame& f) {
    std::vector<std::size_t> facesOf;
    for (const Key& k : f.keys) {
        if (k.kind != Kind::Face) continue;
        if (k.order >= facesOf.size()) facesOf.resize(k.order + 1, 0);
        ++facesOf[k.order];
    }
    auto dense = [&](const Key& k) { return k.kind == Kind::Face && facesOf[k.order] >= kDenseFaces; };
    std::size_t first = f.keys.size(), last = 0;
    for (std::size_t i = 0; i < f.keys.size(); ++i) {
        if (!dense(f.keys[i])) continue;
        first = std::min(first, i);
        last = i;
    }
    return {first, last};
}

// The box on screen, in the painter's coordinates: everything but text is
// clipped to it.
QRectF boxOnScreen(const Frame& f) {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Vec3& c : f.proj.view.corners()) {
        const QPointF q = pix(f.proj, c);
        x0 = std::min(x0, q.x()), y0 = std::min(y0, q.y());
        x1 = std::max(x1, q.x()), y1 = std::max(y1, q.y());
    }
    if (!(x1 >= x0) || !(y1 >= y0)) return {};
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Where a primitive may change pixels, antialiasing included.
QRectF boundsOf(const Frame& f, const Key& k) {
    auto around = [](QPointF a, QPointF b, double pad) {
        return QRectF(QPointF(std::min(a.x(), b.x()) - pad, std::min(a.y(), b.y()) - pad),
                      QPointF(std::max(a.x(), b.x()) + pad, std::max(a.y(), b.y()) + pad));
    };
    switch (k.kind) {
    case Kind::Face: {
        const FaceDraw& fd = f.faces[k.index];
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (int c = 0; c < fd.count; ++c) {
            const QPointF& q = f.pts[f.corners[fd.first + c]];
            x0 = std::min(x0, q.x()), y0 = std::min(y0, q.y());
            x1 = std::max(x1, q.x()), y1 = std::max(y1, q.y());
        }
        return around({x0, y0}, {x1, y1}, f.faceStyles[fd.style].edgePen.widthF() + 1.5);
    }
    case Kind::Segment: {
        const SegDraw& sg = f.segs[k.index];
        return around(sg.a, sg.b, f.pens[sg.pen].widthF() + 1.5);
    }
    case Kind::Mark: {
        const MarkDraw& m = f.marks[k.index];
        const MarkStyle& ms = f.markStyles[m.style];
        return around(m.p, m.p, px(ms.size + ms.lineWidth) + 1.5);
    }
    case Kind::Image: break;
    }
    return QRectF(-1e9, -1e9, 2e9, 2e9);
}

// Cells of a few pixels over the box, marked where a primitive may draw.
class Coverage {
public:
    explicit Coverage(const QRectF& area)
        : origin_(area.topLeft()), cols_(std::max(1, static_cast<int>(std::ceil(area.width() / kCell)))),
          rows_(std::max(1, static_cast<int>(std::ceil(area.height() / kCell)))),
          cells_(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), 0) {}
    bool hits(const QRectF& r) const {
        bool any = false;
        walk(r, [&](std::size_t c) { any = any || cells_[c]; });
        return any;
    }
    void add(const QRectF& r) {
        walk(r, [&](std::size_t c) { cells_[c] = 1; });
    }

private:
    static constexpr double kCell = 4;
    template <class F> void walk(const QRectF& r, F&& f) const {
        const int c0 = cell(r.left() - origin_.x(), cols_), c1 = cell(r.right() - origin_.x(), cols_);
        const int r0 = cell(r.top() - origin_.y(), rows_), r1 = cell(r.bottom() - origin_.y(), rows_);
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) f(static_cast<std::size_t>(y) * cols_ + x);
    }
    static int cell(double v, int n) {
        if (!(v > 0)) return 0;
        return static_cast<int>(std::min<double>(n - 1, std::floor(v / kCell)));
    }
    QPointF origin_;
    int cols_, rows_;
    std::vector<char> cells_;
};

// The lines and markers of the band that nothing later in it covers on
// screen: they can be drawn as vectors over the image instead of in it (a
// line above a surface seen in 3-D lies in the middle of its depth range).
std::vector<char> liftedOutOfBand(const Frame& f, std::size_t first, std::size_t last, const QRectF& area) {
    std::vector<char> lifted(last - first + 1, 0);
    Coverage later(area);
    for (std::size_t i = last + 1; i-- > first;) {
        const Key& k = f.keys[i];
        const QRectF r = boundsOf(f, k);
        if ((k.kind == Kind::Segment || k.kind == Kind::Mark) && !later.hits(r)) {
            lifted[i - first] = 1;
            continue;
        }
        later.add(r);
    }
    return lifted;
}

// The image the file holds in place of the band: where the band draws,
// the pixel of the screen, opaque (the band over what the screen drew
// before it); elsewhere transparent, the vectors behind showing, with the
// colour of the screen's pixel for a viewer that smooths it. A pixel the
// band only partly covers (an antialiased line, a translucent face) is
// thus the screen's blend, not the band's over what a viewer draws of the
// box edge behind it, which it rasterises otherwise. The pixels next to the
// band are the screen's too: a viewer may place the image a pixel off
// (poppler draws it one pixel larger than its size), and the vectors
// behind would show at the band's border where the screen shows the
// surface. Each pixel is stored
// as two by two: a viewer shrinking it to the drawing's size averages them
// back to the screen's pixel, where at its own size some (poppler)
// interpolate it with a half-pixel offset, half covering the thin parts.
QImage bandPicture(const QImage& band, QImage behind, bool doubled) {
    {
        QPainter over(&behind);
        over.drawImage(0, 0, band);
    }
    QImage out = behind.convertToFormat(QImage::Format_ARGB32);
    const int w = out.width(), h = out.height();
    auto drawn = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && qAlpha(reinterpret_cast<const QRgb*>(band.constScanLine(y))[x]);
    };
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = drawn(x + dx, y + dy);
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), near ? 255 : 0);
        }
    }
    if (!doubled) return out;
    // By hand: Qt's scaling gives premultiplied pixels, which drop the
    // colour of the transparent ones.
    QImage twice(out.size() * 2, QImage::Format_ARGB32);
    if (twice.isNull()) return out;
    for (int y = 0; y < twice.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(out.constScanLine(y / 2));
        auto* to = reinterpret_cast<QRgb*>(twice.scanLine(y));
        for (int x = 0; x < twice.width(); ++x) to[x] = from[x / 2];
    }
    return twice;
}

// Paints the keys [first, last] into an image over the box on screen and
// draws it in their place; false, with nothing drawn, when there is no room
// for the image. `behind` paints what the screen draws before the band.
bool drawRasterBand(QPainter& p, const Frame& f, std::size_t first, std::size_t last,
                    const std::vector<char>& lifted, const std::function<void(QPainter&)>& behind) {
    // The margin holds the pens and markers on the box's edges.
    const QRectF area = boxOnScreen(f);
    if (area.isNull()) return false;
    const QTransform toDevice = p.transform();
    QRectF onDevice = toDevice.mapRect(area.adjusted(-24, -24, 24, 24));
    if (const QPaintDevice* d = p.device()) onDevice &= QRectF(0, 0, d->width(), d->height());
    const QRect target = onDevice.toAlignedRect();
    if (target.isEmpty()) return true; // off the page: nothing to show
    // A figure far larger than a screen gets fewer pixels than its own.
    const double pixels = double(target.width()) * target.height();
    const double scale = std::min(1.0, std::sqrt(kRasterPixels / pixels));
    const QSize size(static_cast<int>(std::ceil(target.width() * scale)),
                     static_cast<int>(std::ceil(target.height() * scale)));
    const QTransform toLayer =
        toDevice * QTransform::fromTranslate(-target.x(), -target.y()) * QTransform::fromScale(scale, scale);
    auto layer = [&](const std::function<void(QPainter&)>& paint) {
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        if (img.isNull()) return img;
        img.fill(Qt::transparent);
        QPainter lp(&img);
        lp.setTransform(toLayer);
        lp.setRenderHint(QPainter::Antialiasing, true);
        paint(lp);
        return img;
    };
    const QImage band = layer([&](QPainter& lp) {
        PainterState st{lp};
        for (std::size_t i = first; i <= last; ++i)
            if (!lifted[i - first]) drawKey(st, f, f.keys[i]);
    });
    const QImage under = layer(behind);
    if (band.isNull() || under.isNull()) return false;
    const QImage picture = bandPicture(band, under, 4 * pixels <= kRasterPixels);
    if (picture.isNull()) return false;
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The PDF writer would store the colours as JPEG, whose blocks smear
    // the transparent pixels' colour over the thin parts next to them.
    p.setRenderHint(QPainter::LosslessImageRendering, true);
    p.drawImage(QRectF(target), picture);
    p.restore();
    return true;
}

// `behind` paints what the screen shows under the axes' children: the
// figure's colour and the axes' walls, grid and box.
void drawSorted(QPainter& p, Frame& f, const std::function<void(QPainter&)>& behind) {
    // Keys are unique by (order, kind, index), so the order of equal depths
    // is fixed without a stable sort.
    std::sort(f.keys.begin(), f.keys.end(), [](const Key& a, const Key& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.order != b.order) return a.order < b.order;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.index < b.index;
    });
    auto [first, last] = vectorDevice(p) ? denseBand(f) : std::pair<std::size_t, std::size_t>{f.keys.size(), 0};
    PainterState st{p};
    for (std::size_t i = 0; i < f.keys.size(); ++i) {
        if (i == first) {
            const std::vector<char> lifted = liftedOutOfBand(f, first, last, boxOnScreen(f).adjusted(-24, -24, 24, 24));
            const std::size_t before = first;
            auto under = [&](QPainter& lp) {
                behind(lp);
                PainterState ls{lp};
                for (std::size_t j = 0; j < before; ++j) drawKey(ls, f, f.keys[j]);
            };
            if (drawRasterBand(p, f, first, last, lifted, under)) {
                st.aa = -1;
                for (std::size_t j = first; j <= last; ++j)
                    if (lifted[j - first]) drawKey(st, f, f.keys[j]);
                i = last;
                continue;
            }
        }
        drawKey(st, f, f.keys[i]);
    }
}

bool hasFaces(const Axes& axes) {
    for (const Item& item : axes.children) {
        if (const auto* pa = std::get_if<Patch>(&item); pa && pa->visible && pa->faces.rows() > 0) return true;
        if (const auto* s = std::get_if<Surface>(&item); s && s->visible && s->z.size() > 0) return true;
    }
    return false;
}

} // namespace

void drawChildren(QPainter& p, const Figure& figure, const Axes& axes, const Projection& proj,
                  const Eigen::MatrixXd& colormap) {
    static thread_local Buffers buffers;
    Frame f(proj, colormap, colorLimits(axes), buffers);
    f.sorted = hasFaces(axes);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    std::uint32_t order = 0;
    for (const Item& item : axes.children) {
        order += 2;
        if (const auto* l = std::get_if<Line>(&item)) {
            if (l->visible) addLine(f, p, *l, order);
        } else if (const auto* pa = std::get_if<Patch>(&item)) {
            if (pa->visible) addPatch(f, *pa, order);
        } else if (const auto* s = std::get_if<Surface>(&item)) {
            if (s->visible) addSurface(f, *s, order);
        } else if (const auto* g = std::get_if<ContourGroup>(&item)) {
            if (g->visible) addContours(f, p, *g, order);
        } else if (const auto* im = std::get_if<Image>(&item)) {
            if (!im->visible) continue;
            if (!f.sorted) {
                drawImage(p, f, *im);
                p.setRenderHint(QPainter::Antialiasing, true);
            } else {
                f.images.push_back(im);
                const Vec3 c{(im->xData[0] + im->xData[1]) / 2, (im->yData[0] + im->yData[1]) / 2, 0};
                f.keys.push_back({static_cast<float>(proj.toPixel(c).z()), order, static_cast<std::uint32_t>(f.images.size() - 1), Kind::Image});
            }
        }
    }
    if (f.sorted) {
        decideEdges(f);
        drawSorted(p, f, [&](QPainter& lp) {
            lp.fillRect(QRectF(-1e6, -1e6, 2e6, 2e6), toQColor(figure.color));
            drawAxesDecorations(lp, axes, proj);
        });
    }

    // Texts on top: the contour labels, then the text objects.
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& l : f.labels)
        drawText(p, l.p.x(), l.p.y(), l.text, false, fontFor(l.fontSize, false), l.color, HAlign::Center,
                 VAlign::Middle, -l.angle);
    for (const Item& item : axes.children) {
        const auto* t = std::get_if<Text>(&item);
        if (!t || !t->visible || !t->position.allFinite()) continue;
        const Vec3 q = proj.toPixel(t->position);
        drawText(p, q.x(), q.y(), t->string, t->tex, fontFor(t->fontSize, t->bold), toQColor(t->color), t->hAlign,
                 t->vAlign, t->rotation);
    }
    p.restore();
}

} // namespace platform::render::detail
