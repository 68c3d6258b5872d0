// The children of an axes. Faces (patches and surfaces) are drawn by the
// painter's algorithm: every face, line piece and marker becomes one
// primitive with the depth of its middle, and all are drawn from the back to
// the front, so translucent faces blend over what lies behind them. Without
// faces the children are drawn in creation order as whole polylines. Texts
// come last, on top. Everything but texts is clipped to the box.
#include "platform/render/color.hpp"
#include "platform/render/contour.hpp"
#include "platform/render/paint/internal.hpp"
#include "platform/text.hpp"

#include <QImage>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

namespace platform::render::detail {

namespace {

using Vec3 = Eigen::Vector3d;

// The box in normalised space, opened by a hair so that data on the limits
// (tight limits) stay in.
struct ClipBox {
    Vec3 lo, hi;
    bool inside(const Vec3& n) const {
        return n.x() >= lo.x() && n.x() <= hi.x() && n.y() >= lo.y() && n.y() <= hi.y() && n.z() >= lo.z() &&
               n.z() <= hi.z();
    }
};

ClipBox clipBox(const ResolvedAxes& v) {
    ClipBox b;
    b.lo = Vec3::Constant(INFINITY);
    b.hi = Vec3::Constant(-INFINITY);
    for (const auto& c : v.corners()) {
        b.lo = b.lo.cwiseMin(c);
        b.hi = b.hi.cwiseMax(c);
    }
    const Vec3 pad = (b.hi - b.lo) * 1e-9;
    b.lo -= pad;
    b.hi += pad;
    return b;
}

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

// A polygon vertex with the colour value carried through clipping.
struct CVert {
    Vec3 n;
    Vec3 value;
};

// Sutherland-Hodgman against the six planes of the box.
std::vector<CVert> clipPolygon(std::vector<CVert> poly, const ClipBox& box) {
    for (int k = 0; k < 3 && !poly.empty(); ++k) {
        for (int side = 0; side < 2 && !poly.empty(); ++side) {
            auto in = [&](const CVert& v) { return side == 0 ? v.n[k] >= box.lo[k] : v.n[k] <= box.hi[k]; };
            const double plane = side == 0 ? box.lo[k] : box.hi[k];
            std::vector<CVert> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const CVert& a = poly[i];
                const CVert& b = poly[(i + 1) % poly.size()];
                const bool ia = in(a), ib = in(b);
                if (ia) out.push_back(a);
                if (ia != ib) {
                    const double t = (plane - a.n[k]) / (b.n[k] - a.n[k]);
                    out.push_back({a.n + t * (b.n - a.n), a.value + t * (b.value - a.value)});
                }
            }
            poly = std::move(out);
        }
    }
    return poly;
}

enum class FillMode : std::uint8_t { None, Solid, InterpScalar, InterpRgb };

// A face: its corners are indices into the vertex pool, which faces share.
struct FaceDraw {
    std::uint32_t first = 0; // into Buffers::corners
    std::uint16_t count = 0;
    FillMode fill = FillMode::None;
    QRgb fillColor = 0; // Solid fill not from the map
    int fillIndex = -1; // Solid fill from the map: its row
    QRgb edgeColor = 0; // alpha 0: no edge
    int style = 0;      // into faceStyles
};

struct FaceStyle {
    double faceAlpha = 1;
    QPen edgePen;
};

struct SegDraw {
    QPointF a, b;
    int pen = 0;
    double dashOffset = 0;
};

struct MarkStyle {
    Marker marker = Marker::None;
    double size = 6;
    double lineWidth = 0.5;
    QColor edge;
    std::optional<QColor> face;
};

struct MarkDraw {
    QPointF p;
    int style = 0;
};

enum class Kind : std::uint8_t { Face, Segment, Mark, Image };

struct Key {
    float depth;
    std::uint32_t order;
    std::uint32_t index;
    Kind kind;
};

struct LabelDraw {
    std::string text;
    QPointF p;
    double angle;
    QColor color;
    double fontSize;
};

// The primitive buffers. They are kept from one picture to the next: a
// rotation redraws the same scene many times, and fresh buffers of this size
// cost more in page faults than the drawing itself.
struct Buffers {
    // The vertex pool: pixel, depth and colour value of every face corner.
    std::vector<QPointF> pts;
    std::vector<float> depths;
    std::vector<Vec3> vals;
    std::vector<std::uint32_t> corners;
    std::vector<FaceDraw> faces;
    std::vector<FaceStyle> faceStyles;
    std::vector<SegDraw> segs;
    std::vector<QPen> pens;
    std::vector<MarkDraw> marks;
    std::vector<MarkStyle> markStyles;
    std::vector<const Image*> images;
    std::vector<Key> keys;
    std::vector<LabelDraw> labels;

    void clear() {
        pts.clear();
        depths.clear();
        vals.clear();
        corners.clear();
        faces.clear();
        faceStyles.clear();
        segs.clear();
        pens.clear();
        marks.clear();
        markStyles.clear();
        images.clear();
        keys.clear();
        labels.clear();
    }
};

// Everything that is drawn, gathered from the children.
struct Frame {
    const Projection& proj;
    const Eigen::MatrixXd& map;
    std::array<double, 2> clim;
    ClipBox box;
    bool sorted = false; // faces present: depth-sorted primitives

    Buffers& buf;
    std::vector<QPointF>& pts;
    std::vector<float>& depths;
    std::vector<Vec3>& vals;
    std::vector<std::uint32_t>& corners;
    std::vector<FaceDraw>& faces;
    std::vector<FaceStyle>& faceStyles;
    std::vector<SegDraw>& segs;
    std::vector<QPen>& pens;
    std::vector<MarkDraw>& marks;
    std::vector<MarkStyle>& markStyles;
    std::vector<const Image*>& images;
    std::vector<Key>& keys;
    std::vector<LabelDraw>& labels;

    Frame(const Projection& p, const Eigen::MatrixXd& m, std::array<double, 2> c, Buffers& b)
        : proj(p), map(m), clim(c), box(clipBox(p.view)), buf(b), pts(b.pts), depths(b.depths), vals(b.vals),
          corners(b.corners), faces(b.faces),
          faceStyles(b.faceStyles), segs(b.segs), pens(b.pens), marks(b.marks), markStyles(b.markStyles),
          images(b.images), keys(b.keys), labels(b.labels) {
        buf.clear();
    }
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Brushes of the map's colours at one opacity, made once per picture.
    mutable double brushAlpha = -1;
    mutable std::vector<QBrush> brushes;
    int mapIndex(double v) const { return colormapIndex(v, clim[0], clim[1], static_cast<int>(map.rows())); }
    const QBrush* mapBrush(double v, double alpha) const { return brushAt(mapIndex(v), alpha); }
    const QBrush* brushAt(int i, double alpha) const {
        const int m = static_cast<int>(map.rows());
        if (i < 0 || i >= m) return nullptr;
        if (alpha != brushAlpha || static_cast<int>(brushes.size()) != m) {
            brushes.clear();
            for (int k = 0; k < m; ++k) brushes.emplace_back(toQColor(map.row(k).transpose(), alpha));
            brushAlpha = alpha;
        }
        return &brushes[static_cast<std::size_t>(i)];
    }

    std::optional<QColor> scalarColor(double v, double alpha) const {
        auto c = mapScalar(v, clim, map);
        if (!c) return std::nullopt;
        return toQColor(*c, alpha);
    }
};

QPointF pix(const Projection& proj, const Vec3& n, double* depth = nullptr) {
    const Vec3 p = proj.normToPixel(n);
    if (depth) *depth = p.z();
    return {p.x(), p.y()};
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

void drawMarkRun(QPainter& p, const MarkStyle& st, const std::vector<QPointF>& at);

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

// ---- Faces ----------------------------------------------------------------

struct ColorSource {
    enum class Per { None, Uniform, Face, Vertex } per = Per::None;
    bool rgb = false;
};

ColorSource colorSource(const Eigen::MatrixXd& cd, Eigen::Index nVertices, Eigen::Index nFaces, bool interp) {
    ColorSource s;
    if (cd.size() == 0) return s;
    s.rgb = cd.cols() == 3;
    if (!s.rgb && cd.cols() != 1) return s;
    const Eigen::Index r = cd.rows();
    if (interp && r == nVertices)
        s.per = ColorSource::Per::Vertex;
    else if (r == nFaces)
        s.per = ColorSource::Per::Face;
    else if (r == nVertices)
        s.per = ColorSource::Per::Vertex;
    else if (r == 1)
        s.per = ColorSource::Per::Uniform;
    return s;
}

Vec3 colorValue(const Eigen::MatrixXd& cd, const ColorSource& src, Eigen::Index row) {
    if (src.rgb) return cd.row(row).transpose();
    return {cd(row, 0), 0, 0};
}

std::optional<QColor> valueColor(const Frame& f, const Vec3& v, bool rgb, double alpha) {
    if (rgb) return toQColor(v, alpha);
    return f.scalarColor(v.x(), alpha);
}

// Puts a vertex into the pool; returns its index.
std::uint32_t poolVertex(Frame& f, const Vec3& n, const Vec3& value) {
    double d;
    f.pts.push_back(pix(f.proj, n, &d));
    f.depths.push_back(static_cast<float>(d));
    f.vals.push_back(value);
    return static_cast<std::uint32_t>(f.pts.size() - 1);
}

// The colours of one face, worked out before it is stored.
struct FaceColors {
    FillMode fill = FillMode::None;
    QRgb fillColor = 0;
    int fillIndex = -1;
    QRgb edgeColor = 0;
};

// One face given by pool indices of its corners; `clip` holds the corners
// (normalised, with values) when some lie outside the box.
void addFace(Frame& f, const std::uint32_t* pool, std::size_t count, std::vector<CVert>* clip,
             const FaceColors& c, int style, std::uint32_t order) {
    FaceDraw fd;
    fd.first = static_cast<std::uint32_t>(f.corners.size());
    fd.fill = count == 2 ? FillMode::None : c.fill;
    fd.fillColor = c.fillColor;
    fd.fillIndex = c.fillIndex;
    fd.edgeColor = c.edgeColor;
    fd.style = style;
    double depth = 0;
    if (clip) {
        const std::vector<CVert> kept = clipPolygon(std::move(*clip), f.box);
        if (kept.size() < 2) return;
        for (const auto& v : kept) {
            const std::uint32_t k = poolVertex(f, v.n, v.value);
            f.corners.push_back(k);
            depth += f.depths[k];
        }
        fd.count = static_cast<std::uint16_t>(std::min<std::size_t>(kept.size(), 65535));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            f.corners.push_back(pool[i]);
            depth += f.depths[pool[i]];
        }
        fd.count = static_cast<std::uint16_t>(std::min<std::size_t>(count, 65535));
    }
    depth /= fd.count;
    f.faces.push_back(fd);
    f.keys.push_back({static_cast<float>(depth), order, static_cast<std::uint32_t>(f.faces.size() - 1), Kind::Face});
}

int addFaceStyle(Frame& f, double faceAlpha, const Paint& edge, double widthPts, LineStyle style) {
    FaceStyle fs;
    fs.faceAlpha = faceAlpha;
    if (edge.mode != Paint::Mode::None && style != LineStyle::None) {
        fs.edgePen = linePen(QColor(0, 0, 0), widthPts, style);
    } else {
        fs.edgePen = QPen(Qt::NoPen);
    }
    f.faceStyles.push_back(fs);
    return static_cast<int>(f.faceStyles.size() - 1);
}

QRgb withAlpha(const QColor& c, double alpha) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return out.rgba();
}

// The edge colour of a face (alpha 0 for none). `flat` and `mean` give the
// face's own colour and the mean of its corners when the edges take them.
QRgb edgeColorFor(const Paint& edge, double edgeAlpha, LineStyle style, const std::function<std::optional<QColor>()>& flat,
                  const std::function<std::optional<QColor>()>& mean) {
    if (style == LineStyle::None) return 0;
    switch (edge.mode) {
    case Paint::Mode::None: return 0;
    case Paint::Mode::Fixed: return toQColor(edge.rgb, edgeAlpha).rgba();
    case Paint::Mode::Flat:
        if (auto c = flat()) return withAlpha(*c, edgeAlpha);
        return 0;
    case Paint::Mode::Interp:
        if (auto c = mean()) return withAlpha(*c, edgeAlpha);
        return 0;
    }
    return 0;
}

// The fill of a face whose colour is a datum: from the map (scalar) or as
// given (RGB). False when the datum is NaN: such faces are not drawn.
bool dataFill(const Frame& f, const Vec3& v, bool rgb, double alpha, FaceColors& c) {
    c.fill = FillMode::Solid;
    if (rgb) {
        c.fillColor = toQColor(v, alpha).rgba();
        return true;
    }
    c.fillIndex = f.mapIndex(v.x());
    return c.fillIndex >= 0;
}

void addPatch(Frame& f, const Patch& patch, std::uint32_t order) {
    const Eigen::Index nv = patch.vertices.rows();
    const Eigen::Index nf = patch.faces.rows();
    if (nv == 0 || nf == 0) return;
    const bool interp = patch.faceColor.mode == Paint::Mode::Interp;
    const ColorSource src = colorSource(patch.colorData, nv, nf, interp);
    const bool perVertex = src.per == ColorSource::Per::Vertex;

    // Every vertex once into the pool; faces refer to them.
    std::vector<Vec3> nrm(static_cast<std::size_t>(nv));
    std::vector<char> ok(static_cast<std::size_t>(nv)), in(static_cast<std::size_t>(nv));
    std::vector<std::uint32_t> slot(static_cast<std::size_t>(nv), 0);
    f.pts.reserve(f.pts.size() + static_cast<std::size_t>(nv));
    f.depths.reserve(f.depths.size() + static_cast<std::size_t>(nv));
    f.vals.reserve(f.vals.size() + static_cast<std::size_t>(nv));
    f.corners.reserve(f.corners.size() + static_cast<std::size_t>(nf * patch.faces.cols()));
    f.faces.reserve(f.faces.size() + static_cast<std::size_t>(nf));
    f.keys.reserve(f.keys.size() + static_cast<std::size_t>(nf));
    for (Eigen::Index i = 0; i < nv; ++i) {
        const double z = patch.vertices.cols() > 2 ? patch.vertices(i, 2) : 0.0;
        const Vec3 p{patch.vertices(i, 0), patch.vertices(i, 1), z};
        ok[i] = p.allFinite();
        if (!ok[i]) continue;
        nrm[i] = f.proj.view.toNormalised(p);
        in[i] = f.box.inside(nrm[i]);
        slot[i] = poolVertex(f, nrm[i], perVertex ? colorValue(patch.colorData, src, i) : Vec3::Zero());
    }
    const int style = addFaceStyle(f, patch.faceAlpha, patch.edgeColor, patch.lineWidth, patch.lineStyle);
    const double alpha = patch.faceAlpha;
    std::vector<std::uint32_t> idx;
    std::vector<int> verts;
    std::vector<CVert> clip;
    for (Eigen::Index fi = 0; fi < nf; ++fi) {
        verts.clear();
        bool bad = false;
        bool allIn = true;
        for (Eigen::Index k = 0; k < patch.faces.cols(); ++k) {
            const int v = patch.faces(fi, k);
            if (v < 0) break; // padding of a short face
            if (v >= nv || !ok[v]) {
                bad = true;
                break;
            }
            verts.push_back(v);
            allIn = allIn && in[v];
        }
        if (bad || verts.size() < 2) continue;

        // The face's own colour datum: the whole patch's, its own, or (flat
        // colouring of per-vertex data) its first corner's.
        Vec3 flatValue = Vec3::Zero();
        const bool haveFlat = src.per != ColorSource::Per::None;
        if (src.per == ColorSource::Per::Uniform) flatValue = colorValue(patch.colorData, src, 0);
        if (src.per == ColorSource::Per::Face) flatValue = colorValue(patch.colorData, src, fi);
        if (perVertex) flatValue = colorValue(patch.colorData, src, verts[0]);

        FaceColors c;
        switch (patch.faceColor.mode) {
        case Paint::Mode::None: break;
        case Paint::Mode::Fixed:
            c.fill = FillMode::Solid;
            c.fillColor = toQColor(patch.faceColor.rgb, alpha).rgba();
            break;
        case Paint::Mode::Flat:
            if (!haveFlat || !dataFill(f, flatValue, src.rgb, alpha, c)) continue;
            break;
        case Paint::Mode::Interp:
            if (perVertex) {
                c.fill = src.rgb ? FillMode::InterpRgb : FillMode::InterpScalar;
                if (!src.rgb) {
                    double sum = 0;
                    for (int v : verts) sum += patch.colorData(v, 0);
                    if (std::isnan(sum)) continue;
                }
            } else if (!haveFlat || !dataFill(f, flatValue, src.rgb, alpha, c)) {
                continue;
            }
            break;
        }
        c.edgeColor = edgeColorFor(
            patch.edgeColor, patch.edgeAlpha, patch.lineStyle,
            [&]() -> std::optional<QColor> { return haveFlat ? valueColor(f, flatValue, src.rgb, 1) : std::nullopt; },
            [&]() -> std::optional<QColor> {
                if (!haveFlat) return std::nullopt;
                Vec3 sum = Vec3::Zero();
                for (int v : verts) sum += perVertex ? colorValue(patch.colorData, src, v) : flatValue;
                return valueColor(f, sum / static_cast<double>(verts.size()), src.rgb, 1);
            });
        if (c.fill == FillMode::None && qAlpha(c.edgeColor) == 0) continue;
        if (allIn) {
            idx.clear();
            for (int v : verts) idx.push_back(slot[v]);
            addFace(f, idx.data(), idx.size(), nullptr, c, style, order);
        } else {
            clip.clear();
            for (int v : verts) clip.push_back({nrm[v], f.vals[slot[v]]});
            addFace(f, nullptr, 0, &clip, c, style, order);
        }
    }
}

void addSurface(Frame& f, const Surface& s, std::uint32_t order) {
    const Eigen::Index m = s.z.rows();
    const Eigen::Index n = s.z.cols();
    if (m < 2 || n < 2 || s.x.rows() != m || s.x.cols() != n || s.y.rows() != m || s.y.cols() != n) return;
    const Eigen::MatrixXd& c = (s.c.rows() == m && s.c.cols() == n) ? s.c : s.z;
    const int style = addFaceStyle(f, s.faceAlpha, s.edgeColor, s.lineWidth, s.lineStyle);
    // Grid nodes into the pool, column by column.
    std::vector<Vec3> nrm(static_cast<std::size_t>(m * n));
    std::vector<char> ok(nrm.size()), in(nrm.size());
    std::vector<std::uint32_t> slot(nrm.size(), 0);
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < m; ++i) {
            const std::size_t k = static_cast<std::size_t>(j * m + i);
            const Vec3 p{s.x(i, j), s.y(i, j), s.z(i, j)};
            ok[k] = p.allFinite();
            if (!ok[k]) continue;
            nrm[k] = f.proj.view.toNormalised(p);
            in[k] = f.box.inside(nrm[k]);
            slot[k] = poolVertex(f, nrm[k], {c(i, j), 0, 0});
        }
    std::vector<CVert> clip;
    for (Eigen::Index j = 0; j + 1 < n; ++j) {
        for (Eigen::Index i = 0; i + 1 < m; ++i) {
            const std::size_t k[4] = {static_cast<std::size_t>(j * m + i), static_cast<std::size_t>((j + 1) * m + i),
                                      static_cast<std::size_t>((j + 1) * m + i + 1),
                                      static_cast<std::size_t>(j * m + i + 1)};
            if (!ok[k[0]] || !ok[k[1]] || !ok[k[2]] || !ok[k[3]]) continue;
            const double flat = c(i, j);
            FaceColors fc;
            switch (s.faceColor.mode) {
            case Paint::Mode::None: break;
            case Paint::Mode::Fixed:
                fc.fill = FillMode::Solid;
                fc.fillColor = toQColor(s.faceColor.rgb, s.faceAlpha).rgba();
                break;
            case Paint::Mode::Flat:
                if (!dataFill(f, {flat, 0, 0}, false, s.faceAlpha, fc)) continue;
                break;
            case Paint::Mode::Interp:
                if (std::isnan(f.vals[slot[k[0]]].x() + f.vals[slot[k[1]]].x() + f.vals[slot[k[2]]].x() +
                               f.vals[slot[k[3]]].x()))
                    continue;
                fc.fill = FillMode::InterpScalar;
                break;
            }
            fc.edgeColor = edgeColorFor(
                s.edgeColor, s.edgeAlpha, s.lineStyle, [&] { return f.scalarColor(flat, 1); },
                [&] {
                    double sum = 0;
                    for (std::size_t q : k) sum += f.vals[slot[q]].x();
                    return f.scalarColor(sum / 4, 1);
                });
            if (fc.fill == FillMode::None && qAlpha(fc.edgeColor) == 0) continue;
            if (in[k[0]] && in[k[1]] && in[k[2]] && in[k[3]]) {
                const std::uint32_t idx[4] = {slot[k[0]], slot[k[1]], slot[k[2]], slot[k[3]]};
                addFace(f, idx, 4, nullptr, fc, style, order);
            } else {
                clip.clear();
                for (std::size_t q : k) clip.push_back({nrm[q], f.vals[slot[q]]});
                addFace(f, nullptr, 0, &clip, fc, style, order);
            }
        }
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

QImage imageOf(const Image& im, const Frame& f) {
    QImage out(im.cols, im.rows, QImage::Format_ARGB32);
    const std::size_t plane = static_cast<std::size_t>(im.rows) * static_cast<std::size_t>(im.cols);
    const int m = static_cast<int>(f.map.rows());
    for (int r = 0; r < im.rows; ++r) {
        for (int c = 0; c < im.cols; ++c) {
            const std::size_t k = static_cast<std::size_t>(c) * static_cast<std::size_t>(im.rows) + static_cast<std::size_t>(r);
            QColor col(0, 0, 0, 0);
            if (im.channels == 3 && im.data.size() >= 3 * plane) {
                col = toQColor({im.data[k], im.data[k + plane], im.data[k + 2 * plane]});
            } else if (im.channels == 1 && im.data.size() >= plane) {
                const double v = im.data[k];
                if (im.scaled) {
                    if (auto q = f.scalarColor(v, 1)) col = *q;
                } else if (std::isfinite(v) && m > 0) {
                    const int i = std::clamp(static_cast<int>(std::floor(v)) - 1, 0, m - 1);
                    col = toQColor(f.map.row(i).transpose());
                }
            }
            out.setPixelColor(c, r, col);
        }
    }
    return out;
}

void drawImage(QPainter& p, const Frame& f, const Image& im) {
    if (im.rows == 0 || im.cols == 0) return;
    const double dx = im.cols > 1 ? (im.xData[1] - im.xData[0]) / (im.cols - 1) : 1;
    const double dy = im.rows > 1 ? (im.yData[1] - im.yData[0]) / (im.rows - 1) : 1;
    // Corners of the image's pixel grid: (0,0), (cols,0), (0,rows).
    auto corner = [&](double col, double row) {
        const Vec3 d{im.xData[0] - dx / 2 + col * dx, im.yData[0] - dy / 2 + row * dy, 0};
        const Vec3 q = f.proj.toPixel(d);
        return QPointF(q.x(), q.y());
    };
    const QPointF o = corner(0, 0), ex = corner(im.cols, 0), ey = corner(0, im.rows);
    const QTransform t((ex.x() - o.x()) / im.cols, (ex.y() - o.y()) / im.cols, (ey.x() - o.x()) / im.rows,
                       (ey.y() - o.y()) / im.rows, o.x(), o.y());
    p.save();
    // Clip to the box's projection in 2-D views, where images live.
    QPolygonF boxPoly;
    const auto& v = f.proj.view;
    const Vec3 c0 = f.proj.toPixel({v.lo.x(), v.lo.y(), 0});
    const Vec3 c1 = f.proj.toPixel({v.hi.x(), v.lo.y(), 0});
    const Vec3 c2 = f.proj.toPixel({v.hi.x(), v.hi.y(), 0});
    const Vec3 c3 = f.proj.toPixel({v.lo.x(), v.hi.y(), 0});
    boxPoly << QPointF(c0.x(), c0.y()) << QPointF(c1.x(), c1.y()) << QPointF(c2.x(), c2.y()) << QPointF(c3.x(), c3.y());
    p.setClipRegion(QRegion(boxPoly.toPolygon()), Qt::IntersectClip);
    p.setTransform(t, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QPointF(0, 0), imageOf(im, f));
    p.restore();
}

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

// Whether a filled face is large enough on screen to show its colour between
// its edges. On a dense grid (a 181 x 361 map fills a few hundred pixels) the
// edges of cells a pixel or two across would cover every colour, so the
// edges of such cells are left out. The measure is the width of the face:
// 4 area / perimeter is the side of a square and twice the width of a thin
// strip; a face keeps its edges while that leaves two pen widths of colour.
bool roomForEdges(const QPointF* pts, int count, double penWidth) {
    if (count < 3) return true;
    double twiceArea = 0, perimeter = 0;
    for (int k = 0; k < count; ++k) {
        const QPointF& a = pts[k];
        const QPointF& b = pts[(k + 1) % count];
        twiceArea += a.x() * b.y() - b.x() * a.y();
        perimeter += std::hypot(b.x() - a.x(), b.y() - a.y());
    }
    if (!(perimeter > 0)) return false;
    const double width = 2 * std::abs(twiceArea) / perimeter;
    return width >= 3 * std::max(1.0, penWidth);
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
        (fd.fill == FillMode::None || roomForEdges(pts, fd.count, style.edgePen.widthF()))) {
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

void drawSorted(QPainter& p, Frame& f) {
    // Keys are unique by (order, kind, index), so the order of equal depths
    // is fixed without a stable sort.
    std::sort(f.keys.begin(), f.keys.end(), [](const Key& a, const Key& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.order != b.order) return a.order < b.order;
        if (a.kind != b.kind) return a.kind < b.kind;
        return a.index < b.index;
    });
    PainterState st{p};
    for (const Key& k : f.keys) {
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
    (void)figure;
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
    if (f.sorted) drawSorted(p, f);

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
