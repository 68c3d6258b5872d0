#include "geometry/set_subreflector.hpp"

#include "geometry/design_frame.hpp"
#include "geometry/get_subreflector.hpp"
#include "geometry/vector.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <numbers>
#include <vector>

namespace geometry {

using platform::Value;

namespace {

// One main-reflector point in the offset plane.
Eigen::Vector3d mainPoint(double x, double f) { return {x, 0.0, -f + x * x / (4 * f)}; }

// Where the ray from the main-reflector point M through the main focus meets
// the subreflector: the constant-path rule for the conic types, the
// paraboloid rule (reference point `feed`, axis r) for the paraboloidal ones.
Eigen::Vector3d mapPoint(const SubreflectorDesign& d, const Eigen::Vector3d& M) {
    ComponentPoints s;
    const Eigen::Vector3d& F = isParaboloidal(d.type) ? d.feed : d.secondaryFocus;
    if (isParaboloidal(d.type))
        s = get_subreflector3(M(0), M(1), M(2), F(0), F(1), F(2), d.axis(0), d.axis(1), d.axis(2),
                              d.raypath);
    else
        s = get_subreflector1(M(0), M(1), M(2), F(0), F(1), F(2), d.raypath);
    return {s.xs(0, 0), s.ys(0, 0), s.zs(0, 0)};
}

// Angles at the feed point of the two rim points, from +z towards +x. The
// subreflector subtends less than a half turn, so when the two directions lie
// on either side of -z (where atan2 jumps from +pi to -pi) one angle is taken
// a full turn on: their difference is then the subtended angle and their mean
// the aim, not the direction opposite to it.
void rimAngles(const Eigen::Vector3d& feed, const Eigen::Vector3d& Su, const Eigen::Vector3d& Sd,
               double& thu, double& thd) {
    thu = std::atan2(Su(0) - feed(0), Su(2) - feed(2));
    thd = std::atan2(Sd(0) - feed(0), Sd(2) - feed(2));
    if (thu - thd > std::numbers::pi) thd += 2 * std::numbers::pi;
    else if (thd - thu > std::numbers::pi) thd -= 2 * std::numbers::pi;
}

void refuse(const char* message) { TOVRA_RAISE(message); }

const char* const kBehind =
    "The subreflector cannot be built for these parameters: some rays of the main reflector "
    "would meet it behind the reflector or not at all.";

// Points of the main reflector mapped onto the subreflector, as the design
// maps them.
ComponentPoints mapPoints(const SubreflectorDesign& d, const Eigen::ArrayXXd& xm, const Eigen::ArrayXXd& ym,
                          const Eigen::ArrayXXd& zm) {
    const Eigen::Vector3d& F = d.secondaryFocus;
    if (isParaboloidal(d.type))
        return get_subreflector3(xm, ym, zm, F(0), F(1), F(2), d.axis(0), d.axis(1), d.axis(2), d.raypath);
    return get_subreflector1(xm, ym, zm, F(0), F(1), F(2), d.raypath);
}

// The closed forms also solve their squared relation where the subreflector
// would lie behind the main reflector or off the constant path; such a
// design is no reflector system.
void requireRaysMeet(const SubreflectorDesign& d, const Eigen::ArrayXXd& xm, const Eigen::ArrayXXd& ym,
                     const Eigen::ArrayXXd& zm, const ComponentPoints& s) {
    const Eigen::Vector3d& F = d.secondaryFocus;
    if (!raysMeetSubreflector(xm, ym, zm, s, !isParaboloidal(d.type), F(0), F(1), F(2), d.raypath))
        refuse(kBehind);
}

} // namespace

SetSubreflectorResult set_subreflector_core(const SetSubreflectorInput& in) {
    const auto parsed = subreflectorTypeFromName(in.type);
    if (!parsed) TOVRA_RAISE("Unknown subreflector type \"" + in.type + "\".");
    const SubreflectorType type = *parsed;
    const bool conf = isParaboloidal(type);

    const double fs = in.fs, e = in.e, tilt = in.tilt;
    const double f = in.focal, hoff = in.offset, dx = in.sizex, dy = in.sizey;
    const double M = in.magnification;
    requireFinite({fs, e, tilt, f, hoff, dx, dy},
                  "The reflector and subreflector parameters must be finite numbers.");
    if (f == 0) refuse("The focal length must be nonzero.");
    if (fs == 0) refuse("The interfocal distance must be nonzero.");
    if (!(e > 0)) refuse("The eccentricity must be a positive number.");
    if (!conf && e == 1)
        refuse("An eccentricity of 1 gives no hyperboloid or ellipsoid: choose another "
               "eccentricity or a paraboloidal subreflector.");
    if (conf && !(M > 0 && std::isfinite(M))) refuse("The magnification must be a positive number.");

    SetSubreflectorResult r;
    SubreflectorDesign& d = r.design;
    d.type = type;
    r.interfocal = fs;
    r.tiltfocal = tilt / kDeg;
    r.eccen = e;

    r.popreflector = isCassegrainFamily(type) ? 3 : 4;
    r.popsubreflector = static_cast<int>(type);
    switch (type) {
    case SubreflectorType::Cass:
        r.magnification = (e + 1) / (e - 1);
        d.raypath = 2 * f + fs / e;
        break;
    case SubreflectorType::CassInv:
        r.magnification = (e - 1) / (e + 1);
        d.raypath = 2 * f - fs / e;
        break;
    case SubreflectorType::CassConf:
        d.raypath = fs - (2 * f) / M;
        break;
    case SubreflectorType::Greg:
        r.magnification = (1 + e) / (1 - e);
        d.raypath = 2 * f + fs / e;
        break;
    case SubreflectorType::GregInv:
        r.magnification = (1 - e) / (1 + e);
        d.raypath = 2 * f + fs / e;
        break;
    case SubreflectorType::GregConf:
        d.raypath = fs + (2 * f) / M;
        break;
    case SubreflectorType::None:
        break;
    }
    d.dl = type == SubreflectorType::CassInv ? (-fs) / e : fs / e;
    r.raypath = d.raypath;
    const bool inverseGregorian = type == SubreflectorType::GregInv;
    r.sliderMin = inverseGregorian ? 130 : -50;
    r.sliderMax = inverseGregorian ? 230 : 50;
    r.sliderValue = tilt / kDeg;

    // Feed point and the offset-plane rim rays.
    d.secondaryFocus = {-fs * std::sin(tilt), 0.0, -fs * std::cos(tilt)};
    d.feed = d.secondaryFocus;
    const Eigen::Vector3d mu = mainPoint(hoff + dx / 2, f);
    const Eigen::Vector3d md = mainPoint(hoff - dx / 2, f);
    if (conf) {
        const Eigen::Vector3d& F = d.secondaryFocus;
        d.axis = F / std::sqrt(F(0) * F(0) + F(1) * F(1) + F(2) * F(2));
        d.Su = mapPoint(d, mu);
        d.Sd = mapPoint(d, md);
        // Each rim point moved along the axis onto the plane through F'
        // normal to it: the beam the subreflector sends out is centred there.
        d.Pu = repla(d.Su, d.axis, F, d.axis);
        d.Pd = repla(d.Sd, d.axis, F, d.axis);
        d.feed = (d.Pu + d.Pd) / 2;
    } else {
        d.Su = mapPoint(d, mu);
        d.Sd = mapPoint(d, md);
    }
    const Eigen::Vector3d& feed = d.feed;
    const Eigen::Vector3d& Su = d.Su;
    const Eigen::Vector3d& Sd = d.Sd;
    {
        // Across the aperture in the offset plane, rim points included.
        const std::vector<double> xs = platform::linspace(hoff - dx / 2, hoff + dx / 2, 51);
        const Eigen::ArrayXXd xm =
            Eigen::Map<const Eigen::ArrayXXd>(xs.data(), 1, static_cast<Eigen::Index>(xs.size()));
        const Eigen::ArrayXXd ym = Eigen::ArrayXXd::Zero(1, xm.cols());
        const Eigen::ArrayXXd zm = -f + xm.square() / (4 * f);
        requireRaysMeet(d, xm, ym, zm, mapPoints(d, xm, ym, zm));
    }

    rimAngles(feed, Su, Sd, d.thu, d.thd);
    d.thsub = std::abs(d.thu - d.thd);
    d.dish = std::sqrt((Su(0) - Sd(0)) * (Su(0) - Sd(0)) + (Su(2) - Sd(2)) * (Su(2) - Sd(2)));
    d.sizex = std::abs((Su(0) - Sd(0)) * std::cos(tilt) - (Su(2) - Sd(2)) * std::sin(tilt));
    r.sizexsub = d.sizex;
    r.sizedishsub = d.dish;
    r.subanglesub = d.thsub / kDeg;

    const Eigen::Vector3d Sc((Su(0) + Sd(0)) / 2, (Su(1) + Sd(1)) / 2, (Su(2) + Sd(2)) / 2);
    const Eigen::Vector3d Sa = Su - Sc;

    // Aim: the bisector of the two rim rays at the feed.
    d.thsubtg = (d.thu + d.thd) / 2;
    const double ixtg = std::sin(d.thsubtg), iztg = std::cos(d.thsubtg);
    if (conf) {
        d.aim = get_subreflector4(ixtg, 0.0, iztg, feed(0), feed(1), feed(2), d.raypath);
    } else {
        const ComponentPoints s =
            get_subreflector2(ixtg, 0.0, iztg, feed(0), feed(1), feed(2), d.dl);
        d.aim = {s.xs(0, 0), s.ys(0, 0), s.zs(0, 0)};
    }
    d.thtg = -std::atan(d.aim(0) / d.aim(2));
    d.xmtg = std::sin(d.thtg) * 2 * f / (1 + std::cos(d.thtg));
    r.target = d.xmtg;

    // Transverse plane: the offset-plane rule with dy in place of dx.
    {
        const Eigen::Vector3d tu = mapPoint(d, mainPoint(hoff + dy / 2, f));
        const Eigen::Vector3d td = mapPoint(d, mainPoint(hoff - dy / 2, f));
        double thu = 0, thd = 0;
        rimAngles(feed, tu, td, thu, thd);
        d.thsubt = std::abs(thu - thd);
        requireFinite({tu.sum(), td.sum()},
                      "The subreflector cannot be built: a rim ray of the main reflector does not "
                      "meet it.");
        const Eigen::Vector3d a = mainPoint(hoff + dy / 2, f), b = mainPoint(hoff - dy / 2, f);
        const Eigen::ArrayXXd xm = (Eigen::ArrayXXd(1, 2) << a(0), b(0)).finished();
        const Eigen::ArrayXXd zm = (Eigen::ArrayXXd(1, 2) << a(2), b(2)).finished();
        requireRaysMeet(d, xm, Eigen::ArrayXXd::Zero(1, 2), zm, mapPoints(d, xm, Eigen::ArrayXXd::Zero(1, 2), zm));
    }
    r.subanglesubt = d.thsubt / kDeg;

    // Transverse size: the +y half of the main rim mapped onto the subreflector.
    {
        const std::vector<double> angles = platform::linspace(0, std::numbers::pi, 181);
        const Eigen::ArrayXXd fi =
            Eigen::Map<const Eigen::ArrayXXd>(angles.data(), 1, static_cast<Eigen::Index>(angles.size()));
        const Eigen::ArrayXXd xm = hoff + 0.5 * dx * fi.cos();
        const Eigen::ArrayXXd ym = 0.5 * dy * fi.sin();
        const Eigen::ArrayXXd zm = -f + (xm.square() + ym.square()) / (4 * f);
        const ComponentPoints s =
            conf ? get_subreflector3(xm, ym, zm, feed(0), feed(1), feed(2), d.axis(0), d.axis(1),
                                     d.axis(2), d.raypath)
                 : get_subreflector1(xm, ym, zm, feed(0), feed(1), feed(2), d.raypath);
        if (!s.xs.allFinite() || !s.ys.allFinite() || !s.zs.allFinite())
            refuse("The subreflector cannot be built: a rim ray of the main reflector does not "
                   "meet it.");
        requireRaysMeet(d, xm, ym, zm, mapPoints(d, xm, ym, zm));
        d.sizey = 2 * s.ys.abs().maxCoeff();
    }
    r.sizeysub = d.sizey;
    const Eigen::Vector3d Sb(0.0, d.sizey / 2, 0.0);

    r.datart = datartValue({d.raypath, d.dl, feed});

    DesignRow& row = d.row;
    row.feed = feed;
    // An aim across the reflector axis: keep the y_f of the aims with a
    // positive z component.
    row.frame = feedFrame(Eigen::Vector3d(ixtg, 0.0, iztg), Eigen::Vector3d(0.0, 1.0, 0.0));
    row.target = d.aim;
    row.halfAngleOffset = d.thsub / 2;
    row.halfAngleTransverse = d.thsubt / 2;
    row.ellipse = {Sc, Sa, Sb};

    // What the window reads back for the aim offset: `offset` and `sizex`
    // as read above, and `target` as just written (the field keeps it exactly).
    r.editmizugutch = (hoff - r.target) / dx * 100;

    requireFinite({d.raypath, d.dl, feed.sum(), Su.sum(), Sd.sum(), d.thsub, d.thsubt, d.dish,
                   d.sizex, d.sizey, d.aim.sum(), d.xmtg, row.frame.sum(), r.editmizugutch,
                   r.magnification.value_or(0.0)},
                  "The subreflector has no finite design for these parameters.");
    if (d.aim == feed) refuse("The aim point of the feed coincides with the feed point.");

    r.surfacedata = withDesignRow(in.surfacedata, 1, row, in.c_blockage_sub == 0);
    return r;
}

Value datartValue(const Datart& d) {
    return Value::cellRow({Value(d.raypath), Value(d.dl), Value::column({d.feed(0), d.feed(1), d.feed(2)})});
}

Datart datartFromValue(const Value& v) {
    const char* missing =
        "The subreflector design is missing or damaged: design the dual system again.";
    if (!v.isCell() || v.numel() < 3) refuse(missing);
    const Value& rp = v.cell(1);
    const Value& dl = v.cell(2);
    const Value& fp = v.cell(3);
    auto isNumbers = [](const Value& x, std::size_t n) {
        return x.isDouble() && x.isReal() && x.numel() == n;
    };
    if (!isNumbers(rp, 1) || !isNumbers(dl, 1) || !isNumbers(fp, 3)) refuse(missing);
    Datart d{rp.scalar(), dl.scalar(), {fp(1), fp(2), fp(3)}};
    if (!std::isfinite(d.raypath) || !d.feed.allFinite()) refuse(missing);
    return d;
}

std::optional<SetSubreflectorCall> update_subreflector_core(const UpdateSubreflectorInput& in) {
    const auto type = subreflectorTypeFromCode(in.popsubreflector);
    if (!type || *type == SubreflectorType::None) return std::nullopt;
    return SetSubreflectorCall{in.interfocal, in.eccen, kDeg * in.tiltfocal,
                               std::string(subreflectorTypeName(*type))};
}

} // namespace geometry
