/*
 * Places a feed element at a point, aims it at another and derives its cos-q exponents from the
 * edge tapers wanted at the rim of the first surface. Both entry points go through place() and
 * differ only in the element they address and where the tapers come from. The steps depend on each
 * other: the frame gives the axis, the axis gives the rim half-angles, and angles and tapers give
 * the exponents and the gain constant. The elements record is written only after these have passed
 * their checks.
 */
#include "feed/set_position.hpp"

#include "feed/f_cosq.hpp"
#include "feed/records.hpp"
#include "geometry/x_reference_frame.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace feed {

namespace {

// Angle between z_f and the vector from the feed to a node, in [0, pi].
double angleFromAxis(const Eigen::Vector3d& node, const Eigen::Vector3d& feed, const Eigen::Vector3d& zf) {
    const Eigen::Vector3d v = node - feed;
    // Dividing by both lengths means zf need not be a unit vector. A node at the feed point gives
    // 0/0, and the NaN passes both clamps unchanged into the result.
    double c = v.dot(zf) / (v.norm() * zf.norm());
    // A ratio a rounding error beyond +-1 is the boundary value, not an
    // angle with an imaginary part.
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c);
}

// Index of the first candidate with the extreme value of column `col`.
Eigen::Index firstExtreme(const Nodes& p, const std::vector<Eigen::Index>& cand, int col, bool largest) {
    // The candidate list must not be empty; rim_half_angles checks this before calling.
    Eigen::Index best = cand.front();
    for (Eigen::Index k : cand) {
        const double v = p(k, col);
        // The strict comparison keeps the earliest node when several share the extreme value.
        if (largest ? v > p(best, col) : v < p(best, col)) best = k;
    }
    return best;
}

void checkHalfAngle(double th, const char* plane) {
    // Written as a negated range so that a NaN angle is refused as well. At a half-angle of 0 the
    // cosine is 1 and the taper is 0 dB for every exponent, so no exponent could be found from it.
    if (!(th > 0.0 && th <= std::numbers::pi / 2))
        TOVRA_RAISE(std::string("The rim of the first surface is seen from the feed under a half-angle of 0 "
                                "or of more than 90 degrees in the ") +
                    plane + " plane. Move the feed point or the aim point.");
}

PositionOutput place(const PositionInput& in, int k, const Eigen::Vector2d& tapers) {
    const Eigen::Matrix3d frame = aim_frame(in.feed, in.target);
    // The third column of the frame is z_f, the axis from which the rim angles are measured.
    const RimAngles rim = rim_half_angles(in.nodes, in.feed, frame.col(2));
    checkHalfAngle(rim.thoff, "offset");
    checkHalfAngle(rim.thtra, "transverse");

    PositionOutput out;
    out.frame = frame;
    out.thoff = rim.thoff;
    out.thtra = rim.thtra;
    out.qoff = exponent_from_taper(tapers(0), rim.thoff);
    out.qtra = exponent_from_taper(tapers(1), rim.thtra);
    if (!std::isfinite(out.qoff) || !std::isfinite(out.qtra))
        TOVRA_RAISE("The edge tapers of element " + std::to_string(k) + " give no finite cos-q exponent.");
    out.gcons = gain_constant(out.qoff, out.qtra);

    const auto i = static_cast<std::size_t>(k);
    platform::Value cellv = in.elements;
    // The record receives position, frame, aim point, half-angles, gain and tapers; the exponents
    // are returned in the output only.
    cellv.setCell(element::cell(i, element::kFeed), platform::fromMatrix(in.feed));
    cellv.setCell(element::cell(i, element::kFrame), platform::fromMatrix(frame));
    cellv.setCell(element::cell(i, element::kTarget), platform::fromMatrix(in.target));
    cellv.setCell(element::cell(i, element::kThetaOff), platform::Value(rim.thoff));
    cellv.setCell(element::cell(i, element::kThetaTra), platform::Value(rim.thtra));
    cellv.setCell(element::cell(i, element::kGain), out.gcons.imag() == 0.0 ? platform::Value(out.gcons.real())
                                                                            : platform::Value(out.gcons));
    // tp refers into cellv, so both tapers must be set before cellv is moved out. A slot that
    // holds something other than numbers is first replaced by a fresh value.
    platform::Value& tp = cellv.cellMut(element::cell(i, element::kTapers));
    if (!tp.isNumeric()) tp = platform::Value();
    tp.set(1, tapers(0));
    tp.set(2, tapers(1));
    out.elements = std::move(cellv);
    return out;
}

} // namespace

Eigen::Matrix3d aim_frame(const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    // The feed window's own words: they tell the user what to do about it.
    if (feed.allFinite() && feed == target) TOVRA_RAISE("The aim point coincides with the feed point. Move one of them.");
    return geometry::aimFrame(feed, target);
}

RimAngles rim_half_angles(const Nodes& p, const Eigen::Vector3d& feed, const Eigen::Vector3d& zf) {
    // This test comes first because the largest and smallest coefficient of an empty matrix are
    // not defined.
    if (p.rows() == 0) TOVRA_RAISE("The first surface has no nodes.");
    const double xmax = p.col(0).maxCoeff(), xmin = p.col(0).minCoeff();
    const double ymax = p.col(1).maxCoeff(), ymin = p.col(1).minCoeff();
    const double xm = (xmax + xmin) / 2.0, ym = (ymax + ymin) / 2.0;

    std::vector<Eigen::Index> transverse, offset;
    // The bands pick nodes near the two planes through the middle of the surface. For a centred
    // dish with x and y from -1 to 1, xm is 0 and the transverse band is x from -0.1 to 0.1.
    const double tlo = -std::fabs(xm - 0.1 * ymax), thi = std::fabs(xm + 0.1 * ymax);
    const double olo = -std::fabs(ym - 0.1 * xmax), ohi = std::fabs(ym + 0.1 * xmax);
    for (Eigen::Index k = 0; k < p.rows(); ++k) {
        // The transverse plane is selected by x and searched along y, the offset plane the other
        // way round. A node near the centre can be in both lists.
        if (p(k, 0) >= tlo && p(k, 0) <= thi) transverse.push_back(k);
        if (p(k, 1) >= olo && p(k, 1) <= ohi) offset.push_back(k);
    }
    if (offset.empty()) TOVRA_RAISE("No rim point of the first surface lies in the offset plane.");
    if (transverse.empty()) TOVRA_RAISE("No rim point of the first surface lies in the transverse plane.");

    auto angle = [&](Eigen::Index k) { return angleFromAxis(p.row(k).transpose(), feed, zf); };
    RimAngles r;
    // fmin ignores a NaN angle (a rim node at the feed point itself), as the
    // array run time's min does.
    r.thoff = std::fmin(angle(firstExtreme(p, offset, 0, true)), angle(firstExtreme(p, offset, 0, false)));
    // The smaller of the two edge angles is kept: edges seen at 40 and 50 degrees give 40.
    r.thtra = std::fmin(angle(firstExtreme(p, transverse, 1, true)), angle(firstExtreme(p, transverse, 1, false)));
    return r;
}

PositionOutput set_position_core(const PositionInput& in) {
    if (in.element < 1) TOVRA_RAISE("The selected element does not exist.");
    // Reuses the tapers already stored for this element, so moving it keeps its edge illumination
    // while the exponents change with the new angles.
    const Eigen::Vector2d tapers = element_pair(in.elements, static_cast<std::size_t>(in.element), element::kTapers);
    return place(in, in.element, tapers);
}

PositionOutput set_new_position_core(const PositionInput& in) {
    // Always addresses element 1 with 12 dB in both planes and does not look at in.element. By the
    // law -20 q log10(cos theta), 12 dB at 60 degrees corresponds to an exponent of about 1.99.
    return place(in, 1, Eigen::Vector2d(12.0, 12.0));
}

} // namespace feed
