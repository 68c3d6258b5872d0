/*
 * Turns an axes into limits, a camera basis and a pixel scale, and maps pixels back to data. The
 * finite extents of the children pass through autoLimits into resolveAxes, which fixes the centre,
 * sign and aspect of normalised space before it places the camera there. makeProjection then
 * measures the box corners along the camera's right and up vectors to find scale and offset, and
 * currentPoint runs that mapping backwards. No state is kept between calls, so a Projection
 * describes the axes as they were when it was made and has to be made again after a change.
 */
#include "platform/render/view.hpp"

#include "platform/render/ticks.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::render {

namespace {

// Radians in one degree: multiplying by it gives radians, dividing by it gives degrees.
constexpr double kDeg = std::numbers::pi / 180;
// The automatic view angle: the angle under which the camera, at its
// automatic distance, sees the sphere around the box.
constexpr double kDefaultViewAngle = 6.6086;

// The first finite value on an axis sets both ends. Starting from the zeros of Extents would pull
// zero into the range, so that data from 5 to 7 would read 0 to 7.
struct Accumulator {
    Extents e;
    void add(int axis, double v) {
        if (!std::isfinite(v)) return;
        if (!e.any[axis]) {
            e.lo[axis] = e.hi[axis] = v;
            e.any[axis] = true;
        } else {
            e.lo[axis] = std::min(e.lo[axis], v);
            e.hi[axis] = std::max(e.hi[axis], v);
        }
    }
    void addAll(int axis, const double* v, Eigen::Index n) {
        for (Eigen::Index i = 0; i < n; ++i) add(axis, v[i]);
    }
};

// Starts inverted, so the first finite value sets both ends and a range that received nothing is
// still recognised by hi < lo.
struct ColorRange {
    double lo = INFINITY, hi = -INFINITY;
    void add(double v) {
        if (std::isnan(v) || std::isinf(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

bool mapped(const Paint& p) { return p.mode == Paint::Mode::Flat || p.mode == Paint::Mode::Interp; }

} // namespace

Extents dataExtents(const Axes& axes) {
    Accumulator acc;
    for (const Item& item : axes.children) {
        if (const auto* l = std::get_if<Line>(&item)) {
            if (!l->visible) continue;
            // A point counts only when all its coordinates are finite: it is
            // not drawn otherwise.
            const std::size_t n = std::min(l->x.size(), l->y.size());
            for (std::size_t i = 0; i < n; ++i) {
                // A line without z lies in the plane z = 0. Where z is shorter than x and y, the
                // missing values become NaN and the test below drops those points: five x and y
                // with three z count as three points.
                const double z = l->z.empty() ? 0.0 : (i < l->z.size() ? l->z[i] : NAN);
                if (!std::isfinite(l->x[i]) || !std::isfinite(l->y[i]) || !std::isfinite(z)) continue;
                acc.add(0, l->x[i]);
                acc.add(1, l->y[i]);
                acc.add(2, z);
            }
        } else if (const auto* p = std::get_if<Patch>(&item)) {
            if (!p->visible || p->vertices.rows() == 0) continue;
            // Every row counts, whether or not a face uses the vertex. Two columns mean a flat
            // patch at z = 0.
            for (Eigen::Index i = 0; i < p->vertices.rows(); ++i) {
                const double z = p->vertices.cols() > 2 ? p->vertices(i, 2) : 0.0;
                if (!std::isfinite(p->vertices(i, 0)) || !std::isfinite(p->vertices(i, 1)) || !std::isfinite(z))
                    continue;
                acc.add(0, p->vertices(i, 0));
                acc.add(1, p->vertices(i, 1));
                acc.add(2, z);
            }
        } else if (const auto* s = std::get_if<Surface>(&item)) {
            if (!s->visible) continue;
            // Unlike a line's points, the coordinates count one by one: a grid point whose z is
            // NaN still widens x and y.
            acc.addAll(0, s->x.data(), s->x.size());
            acc.addAll(1, s->y.data(), s->y.size());
            acc.addAll(2, s->z.data(), s->z.size());
        } else if (const auto* c = std::get_if<ContourGroup>(&item)) {
            if (!c->visible) continue;
            for (const auto& line : c->lines)
                for (const auto& pt : line.points) {
                    acc.add(0, pt.x());
                    acc.add(1, pt.y());
                }
            // A group without lines adds no z, so it cannot pull the plane's height into the
            // limits.
            if (!c->lines.empty()) acc.add(2, c->zPlane.value_or(0.0));
        } else if (const auto* im = std::get_if<Image>(&item)) {
            if (!im->visible || im->rows == 0 || im->cols == 0) continue;
            // The image covers whole pixels: half a pixel beyond the centres.
            const double dx = im->cols > 1 ? (im->xData[1] - im->xData[0]) / (im->cols - 1) : 1;
            const double dy = im->rows > 1 ? (im->yData[1] - im->yData[0]) / (im->rows - 1) : 1;
            // xData holds the centres of the first and last columns: 1 and 4 over four columns
            // give dx = 1 and extents 0.5 to 4.5. Descending centres make dx negative, and the two
            // ends still come out right because add sorts them.
            acc.add(0, im->xData[0] - dx / 2);
            acc.add(0, im->xData[1] + dx / 2);
            acc.add(1, im->yData[0] - dy / 2);
            acc.add(1, im->yData[1] + dy / 2);
            acc.add(2, 0);
        }
    }
    return acc.e;
}

std::array<double, 2> colorLimits(const Axes& axes) {
    if (axes.colorLimits) return *axes.colorLimits;
    ColorRange r;
    for (const Item& item : axes.children) {
        if (const auto* p = std::get_if<Patch>(&item)) {
            if (!p->visible || p->colorData.cols() != 1) continue;
            if (!mapped(p->faceColor) && !mapped(p->edgeColor)) continue;
            for (Eigen::Index i = 0; i < p->colorData.size(); ++i) r.add(p->colorData.data()[i]);
        } else if (const auto* s = std::get_if<Surface>(&item)) {
            if (!s->visible || (!mapped(s->faceColor) && !mapped(s->edgeColor))) continue;
            // A surface without colour data of its own is coloured by its heights.
            const Eigen::MatrixXd& c = s->c.size() ? s->c : s->z;
            for (Eigen::Index i = 0; i < c.size(); ++i) r.add(c.data()[i]);
        } else if (const auto* g = std::get_if<ContourGroup>(&item)) {
            if (!g->visible || g->lineColor) continue;
            // The range of the contoured data, where known, takes precedence over the levels.
            if (g->dataRange) {
                r.add((*g->dataRange)[0]);
                r.add((*g->dataRange)[1]);
            } else {
                for (double v : g->levels) r.add(v);
            }
        } else if (const auto* im = std::get_if<Image>(&item)) {
            if (!im->visible || !im->scaled || im->channels != 1) continue;
            for (double v : im->data) r.add(v);
        }
    }
    // Negated so that the untouched range, +infinity to -infinity, lands here.
    if (!(r.hi >= r.lo)) return {0, 1};
    if (r.hi == r.lo) return {r.lo - 1, r.hi + 1};
    return {r.lo, r.hi};
}

// Undoes the back vector of viewBasis: (1, -1, 0) gives azimuth 45 and elevation 0. The elevation
// stays within -90 to 90, so a view over the top at 100 degrees reads as 80 with the azimuth
// turned by 180.
std::array<double, 2> viewFromDirection(const Eigen::Vector3d& d) {
    return {std::atan2(d.x(), -d.y()) / kDeg, std::atan2(d.z(), std::hypot(d.x(), d.y())) / kDeg};
}

Eigen::Vector3d ResolvedAxes::toNormalised(const Eigen::Vector3d& p) const {
    return sign.cwiseProduct(p - centre).cwiseQuotient(aspect);
}

// Multiplying by the sign undoes itself, as its parts are 1 or -1.
Eigen::Vector3d ResolvedAxes::toData(const Eigen::Vector3d& n) const {
    return centre + sign.cwiseProduct(n).cwiseProduct(aspect);
}

std::array<Eigen::Vector3d, 8> ResolvedAxes::corners() const {
    std::array<Eigen::Vector3d, 8> out;
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the ends: k = 5 is high x, low y, high z. These are data ends, so on
        // a reversed axis the high end has the negative normalised coordinate.
        const Eigen::Vector3d p{(k & 1) ? hi.x() : lo.x(), (k & 2) ? hi.y() : lo.y(), (k & 4) ? hi.z() : lo.z()};
        out[k] = toNormalised(p);
    }
    return out;
}

// True from above and from below, with a tilt of about 0.0026 degrees allowed.
bool ResolvedAxes::topView() const { return std::abs(back.z()) > 1 - 1e-9; }

// The axis is 0, 1 or 2; it also indexes the extents.
std::array<double, 2> axisLimits(const Axes& axes, int axis) {
    const AxisSpec& lineSpec = axis == 0 ? axes.x : axis == 1 ? axes.y : axes.z;
    if (lineSpec.limits) {
        // A pair of equal limits {3, 3} becomes 2 to 4, and a descending {5, 2} becomes 2 to 5.
        auto l = *lineSpec.limits;
        // Limits must span something; a degenerate pair is opened as the
        // automatic rule opens a single value.
        if (!(l[1] > l[0])) return autoLimits(std::min(l[0], l[1]), std::max(l[0], l[1]), true);
        return l;
    }
    const Extents e = dataExtents(axes);
    return autoLimits(e.lo[axis], e.hi[axis], e.any[axis]);
}

namespace {

// Sine and cosine of degrees, exact at multiples of 90 so that the plain
// views (view(2), side views) have exact axes and equal CurrentPoint rows.
double sind(double d) {
    const double r = std::fmod(d, 360.0);
    if (std::fmod(r, 90.0) == 0) {
        // fmod keeps the sign of d, so q runs from -3 to 3: 270 gives 3 and -1, while -270 gives
        // -3 and 1.
        const int q = static_cast<int>(r / 90) % 4;
        return (q == 1 || q == -3) ? 1 : (q == 3 || q == -1) ? -1 : 0;
    }
    return std::sin(d * kDeg);
}

// The shift by 90 keeps the exact values: cosd(90) is sind(180), exactly 0.
double cosd(double d) { return sind(d + 90); }

// The basis of a view given by azimuth and elevation. The elevation is not
// limited: past 90 degrees the camera goes over the top and the picture is
// upside down.
void viewBasis(double az, double el, Eigen::Vector3d& right, Eigen::Vector3d& up, Eigen::Vector3d& back) {
    const double sa = sind(az), ca = cosd(az), se = sind(el), ce = cosd(el);
    // The right vector has no z part, so the horizon stays level. Azimuth 0 and elevation 90 give
    // right = x, up = y, back = z, the plain 2-D plot; elevation 0 puts the camera on the -y side.
    right = {ca, sa, 0};
    up = {-se * sa, se * ca, ce};
    back = {ce * sa, -ce * ca, se};
}

} // namespace

// The order matters: toNormalised needs centre, sign and aspect, and the target, the corners and
// the camera distance all go through it.
ResolvedAxes resolveAxes(const Axes& axes) {
    ResolvedAxes r;
    Extents ext;
    bool haveExtents = false;
    for (int k = 0; k < 3; ++k) {
        const AxisSpec& lineSpec = k == 0 ? axes.x : k == 1 ? axes.y : axes.z;
        std::array<double, 2> l;
        if (lineSpec.limits) {
            l = axisLimits(axes, k);
        } else {
            // The children are walked at most once for the three axes, and not at all when every
            // limit is set.
            if (!haveExtents) {
                ext = dataExtents(axes);
                haveExtents = true;
            }
            l = autoLimits(ext.lo[k], ext.hi[k], ext.any[k]);
        }
        r.lo[k] = l[0];
        r.hi[k] = l[1];
        r.sign[k] = lineSpec.reverse ? -1 : 1;
    }
    r.centre = (r.lo + r.hi) / 2;
    const Eigen::Vector3d range = r.hi - r.lo;
    // With limits 0 to 10, 0 to 2 and 0 to 2, the automatic aspect is (5, 1, 1), and each
    // normalised side runs from -1 to 1. A set aspect with a part that is not positive is passed
    // over, since toNormalised divides by it.
    if (axes.dataAspect && axes.dataAspect->minCoeff() > 0) {
        r.aspect = *axes.dataAspect;
    } else {
        // Automatic: each axis spans the same length, the box is a cube.
        r.aspect = range / range.minCoeff();
    }

    const Camera& cam = axes.camera;
    // Setting any of these ends the stretching, even to the value the automatic rule would give.
    r.stretch = !axes.dataAspect && !axes.squareBox && !cam.position && !cam.target && !cam.up && !cam.viewAngle;
    r.viewAngleAuto = !cam.viewAngle;
    r.cameraTarget = cam.target ? *cam.target : r.centre;
    r.targetN = r.toNormalised(r.cameraTarget);

    double rt = 0; // radius of the sphere around the target that holds the box
    for (const auto& c : r.corners()) rt = std::max(rt, (c - r.targetN).norm());
    // For a cube of half side 1 seen about its centre, rt is 1.732 and the distance about 30.
    const double autoDistance = rt / std::tan(kDefaultViewAngle / 2 * kDeg);

    Eigen::Vector3d vr, vu, vb;
    viewBasis(axes.azimuth, axes.elevation, vr, vu, vb);
    // Directions take the sign and aspect but no shift by the centre, unlike points.
    auto dirToData = [&](const Eigen::Vector3d& n) { return r.sign.cwiseProduct(n).cwiseProduct(r.aspect); };
    auto dirToNorm = [&](const Eigen::Vector3d& d) { return r.sign.cwiseProduct(d).cwiseQuotient(r.aspect); };

    if (cam.position || cam.up) {
        Eigen::Vector3d back = vb;
        if (cam.position) {
            // The direction is measured in normalised space. A camera placed on its target has
            // none, and the view angles' direction stays.
            const Eigen::Vector3d d = r.toNormalised(*cam.position) - r.targetN;
            if (d.norm() > 0) back = d.normalized();
        }
        // This is a hint that need not be perpendicular to the view; the cross products below
        // straighten it. Looking along z, z itself cannot be the hint, so the up of the view
        // angles is used.
        Eigen::Vector3d upN;
        if (cam.up) {
            upN = dirToNorm(*cam.up);
        } else if (std::abs(back.z()) < 1 - 1e-12) {
            upN = {0, 0, 1};
        } else {
            upN = vu;
        }
        Eigen::Vector3d right = upN.cross(back);
        // An up vector along the line of sight leaves no cross product to normalise.
        if (right.norm() < 1e-12) right = vr;
        r.right = right.normalized();
        r.up = back.cross(r.right).normalized();
        r.back = back;
        r.distance = cam.position ? (r.toNormalised(*cam.position) - r.targetN).norm() : autoDistance;
        // A zero distance would be divided by in the view angle below and in the fixed-angle scale
        // of makeProjection.
        if (r.distance <= 0) r.distance = autoDistance;
        if (cam.position) {
            const auto v = viewFromDirection(r.back);
            r.azimuth = v[0];
            r.elevation = v[1];
        } else {
            r.azimuth = axes.azimuth;
            r.elevation = axes.elevation;
        }
    } else {
        r.right = vr;
        r.up = vu;
        r.back = vb;
        r.distance = autoDistance;
        r.azimuth = axes.azimuth;
        r.elevation = axes.elevation;
    }

    // Properties that were set are reported as given; the automatic position is carried back from
    // normalised space to data units.
    r.cameraPosition = cam.position ? *cam.position : r.toData(r.targetN + r.distance * r.back);
    if (cam.up) {
        r.cameraUp = *cam.up;
    } else if (std::abs(r.back.z()) < 1 - 1e-12) {
        // The automatic up vector reads as z (or -z upside down); written
        // back it gives the same picture.
        r.cameraUp = {0, 0, r.up.z() < 0 ? -1.0 : 1.0};
    } else {
        // Looking along z, the up vector on the screen lies in the x-y plane, and a reversed axis
        // flips its part there.
        r.cameraUp = dirToData(r.up).normalized();
    }
    // At the automatic distance this gives back kDefaultViewAngle; a camera twice as far reads
    // about 3.3 degrees.
    r.cameraViewAngle = cam.viewAngle ? *cam.viewAngle : 2 * std::atan(rt / r.distance) / kDeg;
    return r;
}

PixelRect positionRect(const std::array<double, 4>& position, double figureWidth, double figureHeight) {
    PixelRect rect;
    rect.left = position[0] * figureWidth;
    // The position counts from the bottom and pixels from the top: bottom 0.2 and height 0.7 in a
    // figure 400 high give top 40.
    rect.top = (1 - position[1] - position[3]) * figureHeight;
    rect.width = position[2] * figureWidth;
    rect.height = position[3] * figureHeight;
    return rect;
}

// Reverses normToPixel; v is taken as oy - py because pixel y runs downwards. The scales must not
// be zero.
Eigen::Vector3d Projection::pixelToNorm(double px, double py, double depth) const {
    const double u = (px - ox) / sx;
    const double v = (oy - py) / sy;
    return view.targetN + u * view.right + v * view.up + depth * view.back;
}

Projection makeProjection(const Axes& axes, double figureWidth, double figureHeight) {
    Projection p;
    p.view = resolveAxes(axes);
    p.rect = positionRect(axes.position, figureWidth, figureHeight);
    const ResolvedAxes& v = p.view;
    double umin = INFINITY, umax = -INFINITY, vmin = INFINITY, vmax = -INFINITY;
    for (const auto& c : v.corners()) {
        const Eigen::Vector3d r = c - v.targetN;
        umin = std::min(umin, r.dot(v.right));
        umax = std::max(umax, r.dot(v.right));
        vmin = std::min(vmin, r.dot(v.up));
        vmax = std::max(vmax, r.dot(v.up));
    }
    // The floors keep the scales finite and nonzero when the box projects to a line or the
    // rectangle has no size.
    const double du = std::max(umax - umin, 1e-12);
    const double dv = std::max(vmax - vmin, 1e-12);
    const double w = std::max(p.rect.width, 1e-9);
    const double h = std::max(p.rect.height, 1e-9);
    if (v.stretch) {
        p.sx = w / du;
        p.sy = h / dv;
        // Puts the leftmost corner on the left edge, and the line below puts the topmost on the
        // top edge.
        p.ox = p.rect.left - umin * p.sx;
        p.oy = p.rect.top + vmax * p.sy;
    } else if (v.viewAngleAuto) {
        // The tighter direction decides: a box 2 by 2 in a rectangle 300 by 200 gets 100 pixels
        // per unit. The offsets then centre the projected box, which need not centre the target.
        p.sx = p.sy = std::min(w / du, h / dv);
        p.ox = p.rect.left + w / 2 - p.sx * (umin + umax) / 2;
        p.oy = p.rect.top + h / 2 + p.sy * (vmin + vmax) / 2;
    } else {
        // An angle of 0 would divide by zero, and the tangent grows without bound towards 180. The
        // clamp affects the scale alone; the view keeps the angle as set.
        const double angle = std::clamp(v.cameraViewAngle, 1e-6, 179.0);
        // The angle spans the shorter side at the target: 90 degrees from distance 10 sees 20
        // units, so 200 pixels give 10 per unit. The target sits in the middle, and the box may
        // reach past the rectangle.
        p.sx = p.sy = std::min(w, h) / (2 * v.distance * std::tan(angle / 2 * kDeg));
        p.ox = p.rect.left + w / 2;
        p.oy = p.rect.top + h / 2;
    }
    return p;
}

Eigen::Matrix<double, 2, 3> currentPoint(const Projection& p, double px, double py) {
    double dmin = INFINITY, dmax = -INFINITY;
    for (const auto& c : p.view.corners()) {
        const double d = p.view.depth(c);
        dmin = std::min(dmin, d);
        dmax = std::max(dmax, d);
    }
    Eigen::Matrix<double, 2, 3> out;
    // Depth grows towards the viewer, so the largest is the front point. Nothing is clipped: a
    // pointer beside the box gives points outside the limits.
    out.row(0) = p.view.toData(p.pixelToNorm(px, py, dmax)).transpose();
    out.row(1) = p.view.toData(p.pixelToNorm(px, py, dmin)).transpose();
    return out;
}

} // namespace platform::render
