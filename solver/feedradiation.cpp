/*
 * Evaluates the far field of one cos-q feed element in a set of directions. The record-based call
 * reads the element's feed point, frame and exponents, then the wavelength and polarisation, and
 * passes them to the numeric one. There each direction is resolved in the element's frame, the
 * pattern is formed in that frame, and the result is turned back to global axes and given the
 * phase of the feed position.
 */
#include "solver/feedradiation.hpp"

#include "feed/records.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>

namespace solver {

CosqElement cosqElement(const platform::Value& feeddata, int n) {
    namespace el = feed::element;
    const platform::Value& d = feeddata.cell(feed::feeddata::kElements);
    // Checked before the cast, since a negative number would become a huge unsigned index.
    if (n < 1) TOVRA_RAISE("Index exceeds matrix dimensions.");
    const std::size_t i = static_cast<std::size_t>(n);
    CosqElement e;
    e.feed = platform::toVector3(d.cell(el::cell(i, el::kFeed)));
    const Eigen::MatrixXd f = platform::toMatrix(d.cell(el::cell(i, el::kFrame)));
    if (f.rows() != 3 || f.cols() != 3) TOVRA_RAISE("Matrix dimensions must agree.");
    e.frame = f;
    const platform::Value& qq = d.cell(el::cell(i, el::kExponents));
    // The exponent of the x_f z_f plane is stored first, and reading is 1-based.
    e.qOff = qq(1);
    e.qTra = qq(2);
    return e;
}

Eigen::MatrixXcd feedradiation(RealIn p_i, double wavelength, int pol, const CosqElement& el) {
    // Also catches the 0 that the record-based overload passes for an invalid code, even when
    // there are no directions.
    if (pol < 1 || pol > 4) TOVRA_RAISE("Undefined function or variable 'E'.");
    const Eigen::Index n = p_i.rows();
    if (n > 0) detail::requireCols3(p_i.cols());
    const Eigen::Vector3d xf = el.frame.col(0), yf = el.frame.col(1), zf = el.frame.col(2);
    const double pk = kTwoPi / wavelength;
    const double s2 = std::sqrt(2.0);
    const cdouble j(0.0, 1.0);
    Eigen::MatrixXcd Es(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double p[3] = {p_i(i, 0), p_i(i, 1), p_i(i, 2)};
        const double vx = (p[0] * xf(0) + p[1] * xf(1)) + p[2] * xf(2);
        const double vy = (p[0] * yf(0) + p[1] * yf(1)) + p[2] * yf(2);
        const double cthi = (p[0] * zf(0) + p[1] * zf(1)) + p[2] * zf(2);
        cdouble E[3] = {0.0, 0.0, 0.0};
        // NaN is tested first because cthi > 0.0 is false for it, and the row would otherwise come
        // out as zero.
        if (std::isnan(cthi)) {
            E[0] = E[1] = E[2] = std::nan("");
        } else if (cthi > 0.0) {
            // Just beyond 1 the polar angle is complex (j acosh), as the array
            // run time gives it, and so is its sine.
            const cdouble thi = detail::acosReal(cthi);
            const cdouble sthi = thi.imag() == 0.0 ? cdouble(std::sin(thi.real())) : std::sin(thi);
            const double phi = std::atan2(vy, vx);
            const double cphi = std::cos(phi), sphi = std::sin(phi);
            const double cqx = std::pow(cthi, el.qOff), cqy = std::pow(cthi, el.qTra);
            switch (pol) {
            case 1:
                // For cthi = 0.5, phi = 0 and qOff = 1 this gives E = (0.25, 0, -0.433), of
                // magnitude 0.5, which is cqx. On the axis the squared cosine and sine add to 1,
                // so E is (1, 0, 0) whatever phi is.
                E[0] = ((cphi * cphi) * cthi) * cqx + (sphi * sphi) * cqy;
                E[1] = ((cphi * cthi) * sphi) * cqx - (cphi * sphi) * cqy;
                E[2] = -(cphi * sthi) * cqx;
                break;
            case 2:
                E[0] = ((sphi * cphi) * cthi) * cqy - (cphi * sphi) * cqx;
                E[1] = ((sphi * cthi) * sphi) * cqy + (cphi * cphi) * cqx;
                E[2] = -(sphi * sthi) * cqy;
                break;
            default: {
                const double sgn = pol == 3 ? 1.0 : -1.0;
                E[0] = cthi * cphi - sgn * j * sphi;
                E[1] = cthi * sphi + sgn * j * cphi;
                E[2] = -sthi;
                // The phase factor in phi cancels the one carried by E[0] and E[1], so on the axis
                // code 3 gives (1, j, 0) / sqrt(2) for any azimuth; without it the axis value
                // would depend on phi.
                const cdouble f = (cqx * (cphi + sgn * j * sphi)) / s2;
                for (auto& c : E) c *= f;
            }
            }
        }
        // Behind the element (z_f . p_i <= 0) the row stays exactly 0.
        const double ph = ((pk * p[0]) * el.feed(0) + (pk * p[1]) * el.feed(1)) + (pk * p[2]) * el.feed(2);
        const cdouble desf(std::cos(ph), std::sin(ph));
        for (int c = 0; c < 3; ++c) Es(i, c) = ((E[0] * xf(c) + E[1] * yf(c)) + E[2] * zf(c)) * desf;
    }
    return Es;
}

Eigen::MatrixXcd feedradiation(RealIn p_i, int radiation, const platform::Value& feeddata) {
    const CosqElement el = cosqElement(feeddata, radiation);
    const double wave = feeddata.cell(feed::feeddata::kWavelength).scalar();
    const double code = feeddata.cell(feed::feeddata::kPolarisation).scalar();
    // A code other than 1 to 4 sets no field.
    const int pol = code >= 1.0 && code <= 4.0 && code == std::floor(code) ? static_cast<int>(code) : 0;
    return feedradiation(p_i, wave, pol, el);
}

} // namespace solver
