// The primitives an axes' children are gathered into before drawing, shared
// by the drawing files of the children; not part of the renderer's interface.
#pragma once

#include "platform/render/paint/internal.hpp"

#include <QBrush>
#include <QImage>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::render::detail::primitives {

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

inline ClipBox clipBox(const ResolvedAxes& v) {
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
    // Whether the filled faces of the object have room for their edges on
    // screen, decided for the object as a whole.
    bool edgesFit = true;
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

inline QPointF pix(const Projection& proj, const Vec3& n, double* depth = nullptr) {
    const Vec3 p = proj.normToPixel(n);
    if (depth) *depth = p.z();
    return {p.x(), p.y()};
}

// Lines and markers (lines.cpp).
void addLine(Frame& f, QPainter& p, const Line& line, std::uint32_t order);
void drawMarkRun(QPainter& p, const MarkStyle& st, const std::vector<QPointF>& at);
// Contour lines and their labels (lines.cpp).
void addContours(Frame& f, QPainter& p, const ContourGroup& g, std::uint32_t order);

// Patches, surfaces and images (faces.cpp).
std::optional<QColor> valueColor(const Frame& f, const Vec3& v, bool rgb, double alpha);
void addPatch(Frame& f, const Patch& patch, std::uint32_t order);
void addSurface(Frame& f, const Surface& s, std::uint32_t order);
void drawImage(QPainter& p, const Frame& f, const Image& im);

} // namespace platform::render::detail::primitives
