/*
 * Turns a reflector design into the polylines of its side view, and fits a square window to
 * reported axis limits. Each line takes its z data first, as horizontal, and its x data second.
 * For a dual type, sketch_parabolic maps the sampled main profile and both rim points onto the
 * subreflector, and the edge rays and handles are built from those points. The secondary focus and
 * beam centre are recomputed here rather than passed in, so raypath must belong to the same
 * interfocal distance, eccentricity and tilt.
 */
#include "geometry/sketch.hpp"

#include "geometry/design_frame.hpp"
#include "geometry/get_subreflector.hpp"
#include "geometry/vector.hpp"

#include "platform/builtins.hpp"

#include <algorithm>
#include <cmath>

namespace geometry {

namespace {

SketchLine line(std::vector<double> h, std::vector<double> v, const char* lineSpec, const char* buttonDown = "") {
    return SketchLine{std::move(h), std::move(v), lineSpec, buttonDown};
}

std::vector<double> toVector(const Eigen::ArrayXXd& a) { return {a.data(), a.data() + a.size()}; }

} // namespace

std::vector<SketchLine> sketch_parabolic(const SketchInput& in) {
    const double f = in.focal, hoff = in.offset, dx = in.sizex;
    const std::vector<double> xm = platform::linspace(hoff - dx / 2, hoff + dx / 2, 51);
    std::vector<double> zm(xm.size());
    // The vertex lies at z = -f: with f = 1, x = 2 gives z = -1 + 4/4 = 0, level with the focus.
    for (std::size_t k = 0; k < xm.size(); ++k) zm[k] = -f + (xm[k] * xm[k]) / (4 * f);
    const double xmd = hoff - dx / 2, zmd = -f + xmd * xmd / (4 * f);
    const double xmu = hoff + dx / 2, zmu = -f + xmu * xmu / (4 * f);

    std::vector<SketchLine> out;
    // One plot call with three triplets: the profile, the focus as a star and
    // as a circle.
    out.push_back(line(zm, xm, "r"));
    out.push_back(line({0.0}, {0.0}, "*r"));
    out.push_back(line({0.0}, {0.0}, "or"));
    out.push_back(line({-f}, {0.0}, "ob", kHandleVertex));

    const int type = in.type;
    // Any other type is drawn as a single paraboloid, its edge rays meeting at the origin, before
    // the dual fields are read.
    if (type < 2 || type > 7) {
        out.push_back(line({zmu, 0.0, zmd}, {xmu, 0.0, xmd}, "g:"));
        out.push_back(line({zmd}, {xmd}, "ob", kHandleLowerEdge));
        out.push_back(line({zmu}, {xmu}, "ob", kHandleUpperEdge));
        return out;
    }

    const double fs = in.interfocal, e = in.eccen, rayLength = in.raypath;
    const double tilt = in.tiltDeg * kDeg;
    // The secondary focus F'.
    const double xf = -fs * std::sin(tilt), yf = 0.0, zf = -fs * std::cos(tilt);
    // These maps view xm and zm without copying, so neither vector may be resized or moved from
    // while they are in use.
    const Eigen::Map<const Eigen::ArrayXXd> xmRow(xm.data(), 1, static_cast<Eigen::Index>(xm.size()));
    const Eigen::Map<const Eigen::ArrayXXd> zmRow(zm.data(), 1, static_cast<Eigen::Index>(zm.size()));
    const Eigen::ArrayXXd zeros = Eigen::ArrayXXd::Zero(1, xmRow.cols());

    const bool paraboloidal = type == 6 || type == 7;
    ComponentPoints profile, up, down;
    Eigen::Vector3d Pu = Eigen::Vector3d::Zero(), Pd = Eigen::Vector3d::Zero(), Pf = Eigen::Vector3d::Zero();
    if (paraboloidal) {
        const double n = std::sqrt(xf * xf + yf * yf + zf * zf);
        const double rx = xf / n, ry = yf / n, rz = zf / n;
        profile = get_subreflector3(xmRow, zeros, zmRow, xf, yf, zf, rx, ry, rz, rayLength);
        up = get_subreflector3(xmu, 0.0, zmu, xf, yf, zf, rx, ry, rz, rayLength);
        down = get_subreflector3(xmd, 0.0, zmd, xf, yf, zf, rx, ry, rz, rayLength);
        const Eigen::Vector3d r(rx, ry, rz), F(xf, yf, zf);
        // Same rule as the feed point in set_subreflector_core: each rim point slides along r onto
        // the plane through F normal to r, and Pf is the middle of the two.
        Pu = repla(Eigen::Vector3d(up.xs(0, 0), up.ys(0, 0), up.zs(0, 0)), r, F, r);
        Pd = repla(Eigen::Vector3d(down.xs(0, 0), down.ys(0, 0), down.zs(0, 0)), r, F, r);
        Pf = (Pu + Pd) / 2;
    } else {
        profile = get_subreflector1(xmRow, zeros, zmRow, xf, yf, zf, rayLength);
        up = get_subreflector1(xmu, 0.0, zmu, xf, yf, zf, rayLength);
        down = get_subreflector1(xmd, 0.0, zmd, xf, yf, zf, rayLength);
    }
    const double xsu = up.xs(0, 0), zsu = up.zs(0, 0), xsd = down.xs(0, 0), zsd = down.zs(0, 0);

    // The subreflector vertex, from the tilt, the interfocal distance and the
    // eccentricity (products and quotients from left to right).
    double xvs = 0, zvs = 0;
    // The vertex lies fs/(2e) from the midpoint of the foci, towards the main focus for types 2
    // and 3 and away from it for 4 and 5. With fs = 0.9, e = 2 and no tilt the midpoint is z =
    // -0.45, giving -0.225 for type 2 and -0.675 for type 4.
    if (type == 2 || type == 3) {
        xvs = std::sin(tilt) * fs / 2 * (1 - e) / e;
        zvs = std::cos(tilt) * fs / 2 * (1 - e) / e;
    } else if (type == 4 || type == 5) {
        xvs = -std::sin(tilt) * fs / 2 * (1 + e) / e;
        zvs = -std::cos(tilt) * fs / 2 * (1 + e) / e;
    } else {
        const double u = std::sin(tilt) * fs, w = std::cos(tilt) * fs;
        const double modu = std::sqrt(u * u + w * w);
        // A paraboloid has no such formula in e, so the ray from F' towards the origin is traced
        // to the surface instead.
        const Eigen::Vector3d v = get_subreflector4(u / modu, 0.0, w / modu, -u, 0.0, -w, rayLength);
        xvs = v(0);
        zvs = v(2);
    }

    out.push_back(line(toVector(profile.zs), toVector(profile.xs), "r"));
    if (paraboloidal) {
        out.push_back(line({Pf(2)}, {Pf(0)}, "or"));
        // The returning rays run parallel to the axis, so they end at Pu and Pd instead of meeting
        // at F'.
        out.push_back(line({zmu, zsu, Pu(2), Pd(2), zsd, zmd}, {xmu, xsu, Pu(0), Pd(0), xsd, xmd}, "g:"));
    } else {
        out.push_back(line({zmu, zsu, zf, zsd, zmd}, {xmu, xsu, xf, xsd, xmd}, "g:"));
    }
    out.push_back(line({zf, 0.0}, {xf, 0.0}, "b:"));
    out.push_back(line({zvs}, {xvs}, "ob", kHandleSubVertex));
    out.push_back(line({zf}, {xf}, "ob", kHandleFeed));
    out.push_back(line({zmd}, {xmd}, "ob", kHandleLowerEdge));
    out.push_back(line({zmu}, {xmu}, "ob", kHandleUpperEdge));
    return out;
}

SketchWindow autoSketchWindow(const std::array<double, 4>& lim) {
    const double zmin = lim[0], zmax = lim[1], xmin = lim[2], xmax = lim[3];
    SketchWindow w;
    // The square covers the longer extent: a subreflector far along z (an
    // ellipsoid of small eccentricity) is as much of the design as the dish.
    w.size = std::max(xmax - xmin, zmax - zmin) * 1.2;
    // Limits {-3, 1, -1, 1} have extents 4 and 2, so the side is 4.8, xmin is -2.4 and zmin is -1
    // - 2.4 = -3.4.
    w.xmin = 0.5 * (xmax + xmin) - 0.5 * w.size;
    w.zmin = 0.5 * (zmax + zmin) - 0.5 * w.size;
    return w;
}

} // namespace geometry
