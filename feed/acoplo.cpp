/*
 * Turns a feed record into its mutual power matrix and normalisation factor. The elements are
 * first gathered into two parallel vectors, positions and cos-q data, and refused if a number is
 * not finite. A callback over those vectors gives mutual_power an element's field in a direction;
 * the finished matrix is then summed, turned into the factor and stored with it in the returned
 * record.
 */
#include "feed/acoplo.hpp"

#include "feed/f_cosq.hpp"
#include "feed/records.hpp"
#include "feed/solve_integral.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/progress.hpp"

#include <cmath>
#include <vector>

namespace feed {

AcoploOutput acoplo_core(const platform::Value& fd) {
    const double lambda = record_scalar(record_at(fd, feeddata::kWavelength), "wavelength");
    // The negated test also refuses NaN, which a test for lambda <= 0 would let through.
    if (!(lambda > 0.0)) TOVRA_RAISE("The wavelength must be a positive number.");
    const int pol = polarisation_code(record_at(fd, feeddata::kPolarisation));
    const int n = record_integer(record_at(fd, feeddata::kSources), "number of feed elements");
    if (n < 1) TOVRA_RAISE("The feed has no elements.");
    const platform::Value& elements = record_at(fd, feeddata::kElements);

    std::vector<CosqElement> cosq;
    std::vector<Eigen::Vector3d> positions;
    for (int i = 1; i <= n; ++i) {
        const auto si = static_cast<std::size_t>(i);
        positions.push_back(element_point(elements, si, element::kFeed));
        const Eigen::Vector2d q = element_pair(elements, si, element::kExponents);
        cosq.push_back(CosqElement{element_frame(elements, si), q(0), q(1), pol});
        if (!positions.back().allFinite() || !cosq.back().frame.allFinite() || !q.allFinite())
            TOVRA_RAISE("Element " + std::to_string(i) + " is not placed: its position, frame or exponents are not finite.");
    }

    AcoploOutput out;
    {
        platform::ProgressScope dialog("Calculating Power Matrix", 0.0);
        const auto pattern = [&](int e, const Eigen::Vector3d& u) {
            // Here e counts from 0, as the vectors do, while the record counts from 1: element 1
            // is e = 0.
            return cosq_field(cosq[static_cast<std::size_t>(e)], u);
        };
        out.A = mutual_power(pattern, positions, lambda, [&](double f) { dialog.update(f); });
    }

    // Column sums, then their sum.
    std::complex<double> prad = 0.0;
    for (Eigen::Index c = 0; c < out.A.cols(); ++c) {
        std::complex<double> col = 0.0;
        for (Eigen::Index r = 0; r < out.A.rows(); ++r) col += out.A(r, c);
        prad += col;
    }
    // Tested before the division: zero, NaN or infinite power would give an infinite, NaN or zero
    // factor.
    if (!(prad.real() > 0.0) || !std::isfinite(prad.real()))
        TOVRA_RAISE("The feed radiates no power with unit excitations; its normalisation cannot be formed.");
    // The constant is 4 pi: a total power of pi gives cn = 2.
    out.cn = std::sqrt(12.566370614359172 / prad.real());

    out.feeddata = fd;
    out.feeddata.setCell(feeddata::kNormalisation, platform::Value(out.cn));
    platform::Value a = platform::fromMatrix(out.A);
    a.dropZeroImag();
    out.feeddata.setCell(feeddata::kPowerMatrix, std::move(a));
    return out;
}

} // namespace feed
