#include "solver/set_farfield_array.hpp"

#include "solver/apertureradiation.hpp"
#include "solver/observation_blocks.hpp"
#include "solver/feedradiation.hpp"
#include "solver/ptd_sup_radiada.hpp"
#include "solver/trian_farpo.hpp"

#include "feed/records.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <optional>

namespace solver {

namespace {

using detail::FieldRecords;

Eigen::Matrix3d analysisFrame(const platform::Value& analysis) {
    const platform::Value& f = feed::record_at(analysis, feed::analysis::kFrame);
    if (!f.isNumeric() || f.rows() != 3 || f.cols() != 3 || !f.isReal())
        TOVRA_RAISE("The analysis record holds no analysis frame (a 3 x 3 matrix).");
    return platform::toMatrix(f);
}

// The direct radiation of the feed for source i in the directions r.
Eigen::MatrixXcd feedTerm(const FarFieldInput& in, const FieldRecords& rec, std::size_t i, const Eigen::MatrixXd& r) {
    switch (in.feedKind) {
    case kFeedCosq:
    case kFeedCosqArray: return feedradiation(r, static_cast<int>(i), in.feeddata);
    case kFeedFile: {
        if (!in.sampledPattern) TOVRA_RAISE("The file-defined feed's pattern is not available.");
        Eigen::MatrixXcd E = in.sampledPattern(r);
        if (E.rows() != r.rows() || E.cols() != 3) TOVRA_RAISE("The file-defined feed's pattern has the wrong size.");
        // The sampled pattern stands at the origin; move it to the feed point.
        const Eigen::Vector3d F =
            feed::element_point(feed::record_at(in.feeddata, feed::feeddata::kElements), 1, feed::element::kFeed);
        const double pk = kTwoPi / rec.wavelength();
        const Eigen::VectorXd d = r * F;
        for (Eigen::Index k = 0; k < r.rows(); ++k) E.row(k) *= std::exp(cdouble(0.0, pk * d(k)));
        return E;
    }
    case kFeedAperture: return apertureradiation(r, "far_", in.surfacedata, in.feeddata);
    default: TOVRA_RAISE("No feed is defined, so its direct radiation (spill-over) cannot be added.");
    }
}

} // namespace

FarFieldOutput set_farfield_array_core(const FarFieldInput& in) {
    const Eigen::Matrix3d frame =
        in.cut == 1 || in.cut == 2 ? analysisFrame(in.analysis) : Eigen::Matrix3d(Eigen::Matrix3d::Identity());
    const FarGrid grid = farfield_grid(in.cut, in.ranges, frame);
    const FieldRecords rec(in.surfacedata, in.feeddata);
    const double c = rec.normalisation();
    const std::size_t nsurf = rec.surfaces();
    if (in.blockage && nsurf < 2) TOVRA_RAISE("The blockage term needs two or more surfaces.");
    if (in.spillover && (in.feedKind < kFeedCosq || in.feedKind > kFeedAperture))
        TOVRA_RAISE("No feed is defined, so its direct radiation (spill-over) cannot be added.");

    // Only directions in visible space are computed; the others keep a zero
    // field and so sit at the level floor.
    const Eigen::Index N = grid.r.rows();
    std::vector<Eigen::Index> rows;
    rows.reserve(static_cast<std::size_t>(N));
    for (Eigen::Index k = 0; k < N; ++k)
        if (grid.visible(k)) rows.push_back(k);
    const Eigen::Index Nv = static_cast<Eigen::Index>(rows.size());
    Eigen::MatrixXd r(Nv, 3);
    Eigen::VectorXd cth(Nv), sth(Nv), cph(Nv), sph(Nv);
    for (Eigen::Index q = 0; q < Nv; ++q) {
        const Eigen::Index k = rows[static_cast<std::size_t>(q)];
        r.row(q) = grid.r.row(k);
        cth(q) = grid.cth(k);
        sth(q) = grid.sth(k);
        cph(q) = grid.cph(k);
        sph(q) = grid.sph(k);
    }
    const bool turned = !grid.frame.isIdentity(0.0);

    // A surface's rim term corrects its own PO field, so it is radiated
    // directly exactly when that field is: every surface with spill-over on,
    // the last one alone without (the earlier surfaces then reach the far
    // field only through the currents they induce on the next, rim field
    // included).
    auto radiated = [&](std::size_t j) { return in.spillover || j == nsurf; };
    std::vector<std::optional<FieldRecords::Rim>> rims(nsurf);
    if (in.ptd)
        for (std::size_t j = 1; j <= nsurf; ++j)
            if (radiated(j)) rims[j - 1] = rec.rim(j);

    detail::FieldResult res;
    res.kind = 1;
    res.cut = in.cut;
    res.ranges = {in.ranges.u1, in.ranges.u2, in.ranges.nu, in.ranges.v1, in.ranges.v2, in.ranges.nv};
    res.polarisation = rec.polarisation();
    res.surfaces = nsurf;
    res.powerMatrix = feed::record_at(in.feeddata, feed::feeddata::kPowerMatrix);
    const double wl = rec.wavelength();

    // A large grid runs for many seconds: the progress dialog shows how far
    // it is and keeps the windows painted.
    std::size_t surfacePasses = 0;
    for (std::size_t j = 1; j <= nsurf; ++j) surfacePasses += radiated(j) ? 1 : 0;
    platform::ProgressScope progress("Calculating far fields", 0.0);
    detail::ObservationBlocks blocks(progress, Nv,
                                     rec.sources() * (surfacePasses + (in.spillover ? 1 : 0) + (in.blockage ? 1 : 0)));
    for (std::size_t i = 1; i <= rec.sources(); ++i) {
        Eigen::MatrixXcd Epo = Eigen::MatrixXcd::Zero(Nv, 3);
        if (Nv > 0) {
            for (std::size_t j = 1; j <= nsurf; ++j) {
                if (!radiated(j)) continue; // a term that is not added is not computed
                const FieldRecords::Incident inc = rec.incident(j, i, j);
                const Eigen::MatrixXd& P = rec.nodes(j);
                const Eigen::MatrixXd& T = rec.triangles(j);
                if (in.ptd) {
                    const FieldRecords::Rim& rim = *rims[j - 1];
                    blocks.pass([&](Eigen::Index b, Eigen::Index n) {
                        const Eigen::MatrixXd rb = r.middleRows(b, n);
                        Epo.middleRows(b, n) += trian_farpo(wl, P, T, inc.H, inc.p, rb);
                        Epo.middleRows(b, n) += ptd_sup_radiada_far(rim.ind_Te, rim.Aristas, P, T, inc.p, inc.H, rb, wl).E;
                    });
                } else {
                    const detail::Lit lit = detail::trimmed(T, inc);
                    blocks.pass([&](Eigen::Index b, Eigen::Index n) {
                        Epo.middleRows(b, n) += trian_farpo(wl, P, lit.T, lit.H, lit.p, r.middleRows(b, n));
                    });
                }
            }
            if (in.spillover)
                blocks.pass([&](Eigen::Index b, Eigen::Index n) {
                    Epo.middleRows(b, n) += feedTerm(in, rec, i, r.middleRows(b, n));
                });
            if (in.blockage) {
                const std::size_t s = nsurf - 1;
                const detail::Lit lit = detail::trimmed(rec.triangles(s), rec.incident(nsurf + 1, i, s));
                blocks.pass([&](Eigen::Index b, Eigen::Index n) {
                    Epo.middleRows(b, n) += trian_farpo(wl, rec.nodes(s), lit.T, lit.H, lit.p, r.middleRows(b, n));
                });
            }
        }
        // Cuts taken in a turned analysis frame are seen, polarisation
        // included, from that frame: the field goes back into its axes.
        if (turned) Epo = Epo * grid.frame.cast<cdouble>();
        Eigen::VectorXcd Eth(Nv), Eph(Nv);
        for (Eigen::Index q = 0; q < Nv; ++q) {
            Eth(q) = cth(q) * cph(q) * Epo(q, 0) + cth(q) * sph(q) * Epo(q, 1) - sth(q) * Epo(q, 2);
            Eph(q) = -sph(q) * Epo(q, 0) + cph(q) * Epo(q, 1);
        }
        const detail::Pair v = detail::farPair(Eth, Eph, cph, sph, rec.polarisation());
        detail::Pair full{Eigen::VectorXcd::Zero(N), Eigen::VectorXcd::Zero(N)};
        for (Eigen::Index q = 0; q < Nv; ++q) {
            full.E1(rows[static_cast<std::size_t>(q)]) = v.E1(q);
            full.E2(rows[static_cast<std::size_t>(q)]) = v.E2(q);
        }
        res.pairs.push_back(std::move(full));
    }

    const detail::TableOutput t = detail::fieldTable(in.analysis, res, true, c, [&](Eigen::Index k) {
        return "observation direction " + std::to_string(k + 1) + " of " + std::to_string(N) + " (" +
               platform::num2str(grid.r(k, 0)) + ", " + platform::num2str(grid.r(k, 1)) + ", " +
               platform::num2str(grid.r(k, 2)) + ")";
    });
    // The table of a large grid takes a while after the last block's move.
    progress.update(1.0);
    FarFieldOutput out;
    out.analysis = t.analysis;
    out.gaindbi = t.maxLevel;
    out.gaindbiText = platform::shownNumber(t.maxLevel); // shown, never read back
    return out;
}

} // namespace solver
