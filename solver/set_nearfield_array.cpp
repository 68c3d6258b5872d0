/*
 * Computes the near field of each feed source at the requested points and turns it into the table
 * and record of the analysis. Points and records are read and checked first, so a bad request
 * fails before any integral runs. For each source a fresh N x 3 matrix gathers the Cartesian
 * field: surface and blockage terms are added block by block over the points, the feed's own term
 * for the whole set at once. The matrix is then reduced to a polarisation pair, and the pairs of
 * all sources go together to fieldTable. Surfaces and sources are counted from 1, matrix rows from
 * 0.
 */
#include "solver/set_nearfield_array.hpp"

#include "solver/apertureradiation.hpp"
#include "solver/observation_blocks.hpp"
#include "solver/feedradiation.hpp"
#include "solver/trian_nearpo.hpp"

#include "feed/records.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <cmath>

namespace solver {

namespace {

using detail::FieldRecords;

// Turns the zero-based row into the number a user counts by: k = 0 of 50 rows reads "observation
// point 1 of 50", followed by its coordinates.
std::string pointName(const Eigen::MatrixXd& Pcp, Eigen::Index k) {
    return "observation point " + std::to_string(k + 1) + " of " + std::to_string(Pcp.rows()) + " (" +
           platform::num2str(Pcp(k, 0)) + ", " + platform::num2str(Pcp(k, 1)) + ", " + platform::num2str(Pcp(k, 2)) +
           ")";
}

// A far-zone pattern referred to the feed point F, carried to the points as
// one spherical wave from F: pattern(direction from F) exp(-j k R) / R.
template <typename Pattern>
Eigen::MatrixXcd sphericalWave(const Eigen::MatrixXd& Pcp, const Eigen::Vector3d& F, double k, std::size_t element,
                               Pattern pattern) {
    const Eigen::Index n = Pcp.rows();
    Eigen::MatrixXd runit(n, 3);
    Eigen::VectorXd rmag(n);
    for (Eigen::Index q = 0; q < n; ++q) {
        const double d[3] = {Pcp(q, 0) - F(0), Pcp(q, 1) - F(1), Pcp(q, 2) - F(2)};
        rmag(q) = std::sqrt((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
        // Only exact coincidence is refused, because the direction and 1 / R would both divide by
        // zero. A point merely close to F passes and gets a large field.
        if (rmag(q) == 0.0)
            TOVRA_RAISE("The " + pointName(Pcp, q) + " lies at the feed point of element " + std::to_string(element) +
                        ", where its direct field is not defined.");
        for (int c = 0; c < 3; ++c) runit(q, c) = d[c] / rmag(q);
    }
    // The pattern is called once with all unit directions and must answer with one row of three
    // components per direction; the size check protects the row-by-row scaling below.
    Eigen::MatrixXcd E = pattern(runit);
    if (E.rows() != n || E.cols() != 3) TOVRA_RAISE("The feed pattern has the wrong size.");
    // With wavelength 1 and R = 2.25, k R is 4.5 pi, so the row is multiplied by -j / 2.25.
    for (Eigen::Index q = 0; q < n; ++q) E.row(q) *= std::exp(cdouble(0.0, -k * rmag(q))) / rmag(q);
    return E;
}

Eigen::MatrixXcd feedTerm(const NearFieldInput& in, const FieldRecords& rec, std::size_t i, const Eigen::MatrixXd& Pcp) {
    const double k = kTwoPi / rec.wavelength();
    switch (in.feedKind) {
    case kFeedCosq:
    case kFeedCosqArray: {
        const CosqElement el = cosqElement(in.feeddata, static_cast<int>(i));
        // The pattern referred to the element's own feed point: no position phase.
        CosqElement atOrigin = el;
        // sphericalWave measures R from el.feed, so the path from the element is already in its
        // phase; leaving the position in the element would count it twice.
        atOrigin.feed.setZero();
        return sphericalWave(Pcp, el.feed, k, i, [&](const Eigen::MatrixXd& u) {
            return feedradiation(u, rec.wavelength(), rec.polarisation(), atOrigin);
        });
    }
    case kFeedFile: {
        if (!in.sampledPattern) TOVRA_RAISE("The file-defined feed's pattern is not available.");
        const Eigen::Vector3d F =
            feed::element_point(feed::record_at(in.feeddata, feed::feeddata::kElements), i, feed::element::kFeed);
        return sphericalWave(Pcp, F, k, i, in.sampledPattern);
    }
    // The aperture currents give a field at the points themselves, so this term bypasses
    // sphericalWave, and the source index plays no part in it.
    case kFeedAperture: return apertureradiation(Pcp, "near", in.surfacedata, in.feeddata);
    default: TOVRA_RAISE("No feed is defined, so its direct radiation (spill-over) cannot be added.");
    }
}

} // namespace

NearFieldOutput set_nearfield_array_core(const NearFieldInput& in) {
    const Eigen::MatrixXd Pcp = nearfield_points(in.cut, in.ranges);
    const FieldRecords rec(in.surfacedata, in.feeddata);
    const std::size_t nsurf = rec.surfaces();
    const int pol = rec.polarisation();
    // Blockage radiates from surface nsurf - 1, which with a single surface would be number 0,
    // outside the one-based numbering.
    if (in.blockage && nsurf < 2) TOVRA_RAISE("The blockage term needs two or more surfaces.");
    // Tested here although feedTerm has its own default case, so that a missing feed is reported
    // before the surface integrals of the first source are spent.
    if (in.spillover && (in.feedKind < kFeedCosq || in.feedKind > kFeedAperture))
        TOVRA_RAISE("No feed is defined, so its direct radiation (spill-over) cannot be added.");
    double xc = 0, yc = 0;
    if (pol == 3 || pol == 4) {
        const platform::Value& box = feed::record_at(in.analysis, feed::analysis::kApertureBox);
        if (!box.isNumeric() || box.numel() < 4 || !box.isReal())
            TOVRA_RAISE("The analysis record holds no aperture box, about whose centre the circular components are "
                        "taken: define the geometry again.");
        // The box is [xmin xmax ymin ymax], read with one-based indices: [-2 4 -1 1] gives the
        // centre (1, 0).
        xc = (box(1) + box(2)) / 2;
        yc = (box(3) + box(4)) / 2;
    }

    detail::FieldResult res;
    res.kind = 2;
    res.cut = in.cut;
    const NearRanges& q = in.ranges;
    res.ranges = {q.x1, q.x2, q.nx, q.y1, q.y2, q.ny, q.z1, q.z2, q.nz};
    res.polarisation = pol;
    res.surfaces = nsurf;
    res.powerMatrix = feed::record_at(in.feeddata, feed::feeddata::kPowerMatrix);
    const double wl = rec.wavelength();
    const Eigen::Index N = Pcp.rows();

    // Azimuth of each point about the axis through the aperture-box centre.
    Eigen::VectorXcd turnBack, turnOn;
    // The azimuth depends on the points alone, so both phase factors are computed once and shared
    // by all sources.
    if (pol == 3 || pol == 4) {
        turnBack.resize(N);
        turnOn.resize(N);
        for (Eigen::Index k = 0; k < N; ++k) {
            const double dx = Pcp(k, 0) - xc, dy = Pcp(k, 1) - yc;
            // atan2 heeds the sign of zero and can return pi for a negative zero dx, so a point on
            // the axis is given azimuth 0 explicitly.
            const double phin = dx == 0.0 && dy == 0.0 ? 0.0 : std::atan2(dy, dx);
            turnBack(k) = std::exp(cdouble(0.0, -phin));
            turnOn(k) = std::exp(cdouble(0.0, phin));
        }
    }

    // A large plane runs for many seconds: the progress dialog shows how far
    // it is and keeps the windows painted.
    const std::size_t surfacePasses = in.spillover ? nsurf : 1;
    platform::ProgressScope progress("Calculating near fields", 0.0);
    // The step count must follow the calls made in the loop below: 2 sources, 3 surfaces,
    // spill-over and blockage give 2 * (3 + 1 + 1) = 10, and with both options off 2 * 1 = 2.
    detail::ObservationBlocks blocks(progress, N,
                                     rec.sources() * (surfacePasses + (in.spillover ? 1 : 0) + (in.blockage ? 1 : 0)));
    for (std::size_t i = 1; i <= rec.sources(); ++i) {
        Eigen::MatrixXcd Epo = Eigen::MatrixXcd::Zero(N, 3);
        for (std::size_t j = 1; j <= nsurf; ++j) {
            if (!in.spillover && j != nsurf) continue; // not added, so not computed
            // Trimming is done once per surface and source, outside the blocks, so that every
            // block of points integrates over the same triangles.
            const detail::Lit lit = detail::trimmed(rec.triangles(j), rec.incident(j, i, j));
            blocks.pass([&](Eigen::Index b, Eigen::Index n) {
                Epo.middleRows(b, n) += trian_nearpo(wl, rec.nodes(j), lit.T, lit.H, lit.p, Pcp.middleRows(b, n)).E;
            });
        }
        if (in.spillover) blocks.whole([&] { Epo += feedTerm(in, rec, i, Pcp); });
        if (in.blockage) {
            const std::size_t s = nsurf - 1;
            // The back field is stored in row nsurf + 1 but belongs to the triangles of surface
            // nsurf - 1: with 3 surfaces, row 4 lights surface 2.
            const detail::Lit lit = detail::trimmed(rec.triangles(s), rec.incident(nsurf + 1, i, s));
            blocks.pass([&](Eigen::Index b, Eigen::Index n) {
                Epo.middleRows(b, n) += trian_nearpo(wl, rec.nodes(s), lit.T, lit.H, lit.p, Pcp.middleRows(b, n)).E;
            });
        }
        detail::Pair v;
        if (pol == 1 || pol == 2) {
            v.E1 = Epo.col(0);
            v.E2 = Epo.col(1);
        } else {
            const cdouble j(0.0, 1.0);
            const double s2 = std::sqrt(2.0);
            v.E1.resize(N);
            v.E2.resize(N);
            // Relies on code 3 or 4, for which the phase factors were sized above. For Ex = 1, Ey
            // = j at azimuth 0, E1 is (1 + 1) / sqrt 2 = sqrt 2 and E2 is 0.
            for (Eigen::Index k = 0; k < N; ++k) {
                v.E1(k) = (Epo(k, 0) - j * Epo(k, 1)) * turnBack(k) / s2;
                v.E2(k) = (Epo(k, 0) + j * Epo(k, 1)) * turnOn(k) / s2;
            }
        }
        res.pairs.push_back(std::move(v));
    }

    const detail::TableOutput t =
        detail::fieldTable(in.analysis, res, false, 1.0, [&](Eigen::Index k) { return pointName(Pcp, k); });
    // The table of a large grid takes a while after the last block's move.
    progress.update(1.0);
    return {t.analysis};
}

} // namespace solver
