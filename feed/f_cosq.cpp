/*
 * Evaluates cos-q element patterns over a list of directions and holds two formulas that tie the
 * exponents to gain and taper. efield_cosq_feed_core unpacks one element of the feed record and
 * passes it to f_cosq, which fills one output row per direction.
 */
#include "feed/f_cosq.hpp"

#include "feed/records.hpp"
#include "platform/error.hpp"
#include "platform/thread_team.hpp"

namespace feed {

Fields f_cosq(const Directions& p_i, const Eigen::Matrix3d& axis, double qx, double qy, int pol) {
    // Checked before the loop, because an exception must not leave an OpenMP parallel region.
    if (pol < 1 || pol > 4) TOVRA_RAISE("The polarisation code must be 1, 2, 3 or 4.");
    const CosqElement e{axis, qx, qy, pol};
    const Eigen::Index n = p_i.rows();
    Fields out(n, 3);
#pragma omp parallel for schedule(static) if (n > 8192) num_threads(platform::threadTeam())
    for (Eigen::Index r = 0; r < n; ++r) {
        const Eigen::Vector3d u = p_i.row(r).transpose();
        out.row(r) = cosq_field(e, u).transpose();
    }
    return out;
}

Fields efield_cosq_feed_core(const Directions& p_i, const platform::Value& feeddata_record, int n) {
    if (n < 1) TOVRA_RAISE("The selected element does not exist.");
    const int pol = polarisation_code(record_at(feeddata_record, feeddata::kPolarisation));
    const platform::Value& elements = record_at(feeddata_record, feeddata::kElements);
    const auto i = static_cast<std::size_t>(n);
    const Eigen::Matrix3d axis = element_frame(elements, i);
    const Eigen::Vector2d q = element_pair(elements, i, element::kExponents);
    return f_cosq(p_i, axis, q(0), q(1), pol);
}

cdouble gain_constant(double qoff, double qtra) {
    const double radicand = 1.0 / (2.0 * qoff + 1.0) + 1.0 / (2.0 * qtra + 1.0);
    if (!(radicand < 0.0)) return 2.0 / std::sqrt(radicand);
    return 2.0 / std::sqrt(cdouble(radicand, 0.0));
}

double exponent_from_taper(double taper, double theta) {
    // theta is in radians, strictly between 0 and pi/2. A 10 dB taper at 60 degrees gives 10 /
    // 6.02 = 1.66.
    return -taper / (20.0 * std::log10(std::cos(theta)));
}

} // namespace feed
