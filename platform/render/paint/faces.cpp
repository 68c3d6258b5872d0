// The faces of an axes (patches and surfaces) as polygons of the shared
// vertex pool, clipped to the box and coloured from their data or the
// colour map; and images.
#include "platform/render/color.hpp"
#include "platform/render/paint/primitives.hpp"

#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>

namespace platform::render::detail::primitives {

namespace {

// A polygon vertex with the colour value carried through clipping.
struct CVert {
    // Position in normalised space, the same space as the clip box.
    Vec3 n;
    // The colour datum in the form colorValue gives it: RGB in all three components, or a scalar
    // in x with y and z zero.
    Vec3 value;
};

// Sutherland-Hodgman against the six planes of the box.
std::vector<CVert> clipPolygon(std::vector<CVert> poly, const ClipBox& box) {
    // Each plane cuts what the previous one left, and both loops stop once nothing remains.
    for (int k = 0; k < 3 && !poly.empty(); ++k) {
        for (int side = 0; side < 2 && !poly.empty(); ++side) {
            // The limits count as inside, so a face lying exactly on a wall of the box is kept.
            auto in = [&](const CVert& v) { return side == 0 ? v.n[k] >= box.lo[k] : v.n[k] <= box.hi[k]; };
            const double plane = side == 0 ? box.lo[k] : box.hi[k];
            std::vector<CVert> out;
            for (std::size_t i = 0; i < poly.size(); ++i) {
                const CVert& a = poly[i];
                const CVert& b = poly[(i + 1) % poly.size()];
                const bool ia = in(a), ib = in(b);
                if (ia) out.push_back(a);
                if (ia != ib) {
                    // The two ends lie on different sides of the plane, so the divisor is not
                    // zero. With the plane at 1 and ends at 0.5 and 1.5, t is 0.5; values 2 and 4
                    // then give 3 at the cut.
                    const double t = (plane - a.n[k]) / (b.n[k] - a.n[k]);
                    out.push_back({a.n + t * (b.n - a.n), a.value + t * (b.value - a.value)});
                }
            }
            poly = std::move(out);
        }
    }
    return poly;
}

// ---- Faces ----------------------------------------------------------------

struct ColorSource {
    // What one row of the colour data belongs to; None means there is no usable data.
    enum class Per { None, Uniform, Face, Vertex } per = Per::None;
    bool rgb = false;
};

// Tells what the colour data describes from its shape alone: three columns are RGB, one is scalar,
// any other width is ignored. The row count then picks the owner, and the order of the tests
// settles ties: a tetrahedron has 4 vertices and 4 faces, so 4 rows are read per vertex with
// interpolated faces and per face otherwise.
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

// The row must exist; callers pass row 0, a face index or a vertex index according to src.per.
Vec3 colorValue(const Eigen::MatrixXd& cd, const ColorSource& src, Eigen::Index row) {
    if (src.rgb) return cd.row(row).transpose();
    return {cd(row, 0), 0, 0};
}

} // namespace

// RGB data always yields a colour; for a scalar the result is whatever the frame's map lookup
// gives, which may be empty.
std::optional<QColor> valueColor(const Frame& f, const Vec3& v, bool rgb, double alpha) {
    if (rgb) return toQColor(v, alpha);
    return f.scalarColor(v.x(), alpha);
}

namespace {

// Puts a vertex into the pool; returns its index.
std::uint32_t poolVertex(Frame& f, const Vec3& n, const Vec3& value) {
    // pts, depths and vals are parallel arrays: they must grow together, or the returned index
    // would not fit all three.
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
    // Stays -1 unless dataFill looks a scalar up in the colour map; fixed and RGB fills use
    // fillColor instead.
    int fillIndex = -1;
    QRgb edgeColor = 0;
};

// One face given by pool indices of its corners; `clip` holds the corners
// (normalised, with values) when some lie outside the box.
void addFace(Frame& f, const std::uint32_t* pool, std::size_t count, std::vector<CVert>* clip,
             const FaceColors& c, int style, std::uint32_t order) {
    // A face is a contiguous run in f.corners, so its start is noted before any corner is
    // appended.
    FaceDraw fd;
    fd.first = static_cast<std::uint32_t>(f.corners.size());
    // Two corners make a line with no area to fill; only its edge can show.
    fd.fill = count == 2 ? FillMode::None : c.fill;
    fd.fillColor = c.fillColor;
    fd.fillIndex = c.fillIndex;
    fd.edgeColor = c.edgeColor;
    fd.style = style;
    double depth = 0;
    if (clip) {
        // This empties the caller's vector, which is why both callers clear and refill it for
        // every clipped face.
        const std::vector<CVert> kept = clipPolygon(std::move(*clip), f.box);
        // Leaving here is harmless to the pool, since no vertex, corner or key has been appended
        // yet.
        if (kept.size() < 2) return;
        for (const auto& v : kept) {
            // Cut corners are new points, so a clipped face gets pool entries of its own instead
            // of sharing those of its neighbours.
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
    // The key holds the mean depth of the corners. It also needs the face's index, so the face is
    // stored first and the index taken as size minus one.
    depth /= fd.count;
    f.faces.push_back(fd);
    f.keys.push_back({static_cast<float>(depth), order, static_cast<std::uint32_t>(f.faces.size() - 1), Kind::Face});
}

// Called once per patch or surface; its faces share the returned index. The pen is black because
// the actual edge colour is kept with each face.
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

// Replaces the colour's own alpha instead of multiplying it, so callers can look colours up with
// alpha 1.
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
        // The callbacks run only in the mode that needs them, so faces with fixed or no edges
        // never pay for the lookup or the mean. An empty result means no edge.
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
    // Set before the datum is checked, so after a false return c must not be used; the callers
    // skip the face.
    c.fill = FillMode::Solid;
    if (rgb) {
        c.fillColor = toQColor(v, alpha).rgba();
        return true;
    }
    // A scalar is stored as a map index, not a colour. The alpha is not lost: it is in the face
    // style as faceAlpha.
    c.fillIndex = f.mapIndex(v.x());
    return c.fillIndex >= 0;
}

} // namespace

// Works in two passes: first all finite vertices go into the pool, then each face is checked,
// coloured and stored by reference to them. Only faces that reach outside the box add further
// vertices.
void addPatch(Frame& f, const Patch& patch, std::uint32_t order) {
    const Eigen::Index nv = patch.vertices.rows();
    const Eigen::Index nf = patch.faces.rows();
    if (nv == 0 || nf == 0) return;
    const bool interp = patch.faceColor.mode == Paint::Mode::Interp;
    const ColorSource src = colorSource(patch.colorData, nv, nf, interp);
    const bool perVertex = src.per == ColorSource::Per::Vertex;

    // Every vertex once into the pool; faces refer to them.
    std::vector<Vec3> nrm(static_cast<std::size_t>(nv));
    // nrm, in and slot mean something only where ok is set; the face loop drops a face with a bad
    // vertex before reading them.
    std::vector<char> ok(static_cast<std::size_t>(nv)), in(static_cast<std::size_t>(nv));
    std::vector<std::uint32_t> slot(static_cast<std::size_t>(nv), 0);
    // Room for the unclipped case. Clipping may add more, which is fine because everything refers
    // to the pool by index, not by pointer.
    f.pts.reserve(f.pts.size() + static_cast<std::size_t>(nv));
    f.depths.reserve(f.depths.size() + static_cast<std::size_t>(nv));
    f.vals.reserve(f.vals.size() + static_cast<std::size_t>(nv));
    f.corners.reserve(f.corners.size() + static_cast<std::size_t>(nf * patch.faces.cols()));
    f.faces.reserve(f.faces.size() + static_cast<std::size_t>(nf));
    f.keys.reserve(f.keys.size() + static_cast<std::size_t>(nf));
    for (Eigen::Index i = 0; i < nv; ++i) {
        // Vertices given with two columns lie in the plane z = 0.
        const double z = patch.vertices.cols() > 2 ? patch.vertices(i, 2) : 0.0;
        const Vec3 p{patch.vertices(i, 0), patch.vertices(i, 1), z};
        // A vertex with NaN or infinity gets no pool entry and takes only the faces using it with
        // it, not the whole patch.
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
            // Indices count from 0, so a row 4, 7, 2, -1 is a triangle.
            if (v < 0) break; // padding of a short face
            // The range test must come first, as it guards the read of ok[v].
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
        // At least two corners are known to exist here, so verts[0] is valid.
        if (perVertex) flatValue = colorValue(patch.colorData, src, verts[0]);

        FaceColors c;
        // Inside this switch, continue leaves the face undrawn, edges included, while break goes
        // on to the edge colour.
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
            // Interpolation needs a value at each vertex; with per-face or uniform data the face
            // falls back to one flat colour.
            if (perVertex) {
                c.fill = src.rgb ? FillMode::InterpRgb : FillMode::InterpScalar;
                if (!src.rgb) {
                    // One NaN corner makes the sum NaN, so a single test covers them all.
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
                // The mean is taken over the data, not the colours: scalar corners 0 and 10 give
                // the map's colour for 5.
                Vec3 sum = Vec3::Zero();
                for (int v : verts) sum += perVertex ? colorValue(patch.colorData, src, v) : flatValue;
                return valueColor(f, sum / static_cast<double>(verts.size()), src.rgb, 1);
            });
        // With neither fill nor visible edge the face would only cost storage.
        if (c.fill == FillMode::None && qAlpha(c.edgeColor) == 0) continue;
        if (allIn) {
            idx.clear();
            for (int v : verts) idx.push_back(slot[v]);
            addFace(f, idx.data(), idx.size(), nullptr, c, style, order);
        } else {
            clip.clear();
            // Values are copied out of the pool here because clipping interpolates them and then
            // appends the results as new vertices.
            for (int v : verts) clip.push_back({nrm[v], f.vals[slot[v]]});
            addFace(f, nullptr, 0, &clip, c, style, order);
        }
    }
}

// Follows the same two passes as addPatch, with the grid's cells as four-cornered faces and scalar
// colours only.
void addSurface(Frame& f, const Surface& s, std::uint32_t order) {
    const Eigen::Index m = s.z.rows();
    const Eigen::Index n = s.z.cols();
    // x, y and z must be full matrices of equal size with at least one cell; otherwise nothing is
    // drawn.
    if (m < 2 || n < 2 || s.x.rows() != m || s.x.cols() != n || s.y.rows() != m || s.y.cols() != n) return;
    // Without colour data of matching size, the height is the colour datum.
    const Eigen::MatrixXd& c = (s.c.rows() == m && s.c.cols() == n) ? s.c : s.z;
    const int style = addFaceStyle(f, s.faceAlpha, s.edgeColor, s.lineWidth, s.lineStyle);
    // Grid nodes into the pool, column by column.
    std::vector<Vec3> nrm(static_cast<std::size_t>(m * n));
    std::vector<char> ok(nrm.size()), in(nrm.size());
    std::vector<std::uint32_t> slot(nrm.size(), 0);
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < m; ++i) {
            // Column-major numbering: with m = 3, node i = 1, j = 2 is number 7. The cell loop
            // below relies on the same formula.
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
            // The corners go round the cell, so the outline does not cross itself: with m = 3 the
            // first cell is 0, 3, 4, 1.
            const std::size_t k[4] = {static_cast<std::size_t>(j * m + i), static_cast<std::size_t>((j + 1) * m + i),
                                      static_cast<std::size_t>((j + 1) * m + i + 1),
                                      static_cast<std::size_t>(j * m + i + 1)};
            // One non-finite node leaves a hole of the cells touching it.
            if (!ok[k[0]] || !ok[k[1]] || !ok[k[2]] || !ok[k[3]]) continue;
            // A flat cell takes the colour of its corner with the lowest i and j.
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
                // The pool holds each node's colour datum in x; a NaN at any corner drops the
                // cell.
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

namespace {

// Turns the image data into pixels of alpha 1. Those with no colour, or all of them when the data
// is too short, stay transparent.
QImage imageOf(const Image& im, const Frame& f) {
    QImage out(im.cols, im.rows, QImage::Format_ARGB32);
    const std::size_t plane = static_cast<std::size_t>(im.rows) * static_cast<std::size_t>(im.cols);
    const int m = static_cast<int>(f.map.rows());
    for (int r = 0; r < im.rows; ++r) {
        for (int c = 0; c < im.cols; ++c) {
            // Data is stored column by column, one channel plane after another: in a 2 by 3 image,
            // r = 1, c = 2 gives k = 5, with green at 11 and blue at 17.
            const std::size_t k = static_cast<std::size_t>(c) * static_cast<std::size_t>(im.rows) + static_cast<std::size_t>(r);
            QColor col(0, 0, 0, 0);
            if (im.channels == 3 && im.data.size() >= 3 * plane) {
                col = toQColor({im.data[k], im.data[k + plane], im.data[k + 2 * plane]});
            } else if (im.channels == 1 && im.data.size() >= plane) {
                const double v = im.data[k];
                if (im.scaled) {
                    if (auto q = f.scalarColor(v, 1)) col = *q;
                } else if (std::isfinite(v) && m > 0) {
                    // Unscaled values are map rows counted from 1, clamped to the map: with 64
                    // rows, 1.7 gives row 0, 0 also row 0, and 100 row 63.
                    const int i = std::clamp(static_cast<int>(std::floor(v)) - 1, 0, m - 1);
                    col = toQColor(f.map.row(i).transpose());
                }
            }
            out.setPixelColor(c, r, col);
        }
    }
    return out;
}

} // namespace

void drawImage(QPainter& p, const Frame& f, const Image& im) {
    // Also keeps the divisions by rows and cols below from dividing by zero.
    if (im.rows == 0 || im.cols == 0) return;
    // xData and yData hold the centres of the first and last pixels, so the outer borders lie half
    // a pixel further out. With xData 1 to 5 and 5 columns, dx is 1 and the image spans 0.5 to
    // 5.5. A single column or row is 1 unit wide.
    const double dx = im.cols > 1 ? (im.xData[1] - im.xData[0]) / (im.cols - 1) : 1;
    const double dy = im.rows > 1 ? (im.yData[1] - im.yData[0]) / (im.rows - 1) : 1;
    // Corners of the image's pixel grid: (0,0), (cols,0), (0,rows).
    auto corner = [&](double col, double row) {
        const Vec3 d{im.xData[0] - dx / 2 + col * dx, im.yData[0] - dy / 2 + row * dy, 0};
        const Vec3 q = f.proj.toPixel(d);
        return QPointF(q.x(), q.y());
    };
    const QPointF o = corner(0, 0), ex = corner(im.cols, 0), ey = corner(0, im.rows);
    // Three corners fix the affine map from image pixels to the screen. If the corners for column
    // 0 and column 4 lie 200 apart across the screen, each pixel is 50 wide. Reversed axes simply
    // give negative steps.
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
    // Must precede setTransform: the polygon is in the painter's coordinates as they are before
    // the image's own are added.
    p.setClipRegion(QRegion(boxPoly.toPolygon()), Qt::IntersectClip);
    p.setTransform(t, true);
    // Without smoothing, enlarged pixels stay sharp-edged cells instead of blending into each
    // other.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QPointF(0, 0), imageOf(im, f));
    p.restore();
}

} // namespace platform::render::detail::primitives
