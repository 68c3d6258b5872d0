#include "solver/set_sumhfield.hpp"

#include "solver/ptd_sup_radiada.hpp"
#include "solver/set_blocknear.hpp"
#include "solver/trian_nearpo.hpp"

#include "feed/records.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/progress.hpp"

#include <cmath>
#include <optional>
#include <string>

namespace solver {

namespace {

enum class FeedKind { CosqOrFile, Aperture };

struct SurfaceGeometry {
    Eigen::MatrixXd P, T, Pc, normal;
};

SurfaceGeometry surfaceGeometry(const platform::Value& surface, std::size_t row, bool normals) {
    SurfaceGeometry g;
    g.P = platform::toMatrix(surface.cell(row, geometry::surface_col::kNode));
    g.T = platform::toMatrix(surface.cell(row, geometry::surface_col::kTriangle));
    const Eigen::Index m = g.T.rows();
    if (m > 0) detail::requireCols3(g.P.cols());
    const std::vector<int> idx = detail::nodeIndices(g.T, g.P.rows());
    g.Pc.resize(m, 3);
    if (normals) g.normal.resize(m, 3);
    for (Eigen::Index t = 0; t < m; ++t) {
        const Eigen::Index i1 = idx[static_cast<std::size_t>(3 * t)], i2 = idx[static_cast<std::size_t>(3 * t + 1)],
                           i3 = idx[static_cast<std::size_t>(3 * t + 2)];
        double e1[3], e2[3];
        for (int c = 0; c < 3; ++c) {
            g.Pc(t, c) = ((g.P(i1, c) + g.P(i2, c)) + g.P(i3, c)) / 3.0;
            e1[c] = g.P(i2, c) - g.P(i1, c);
            e2[c] = g.P(i3, c) - g.P(i1, c);
        }
        if (!normals) continue;
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        const double len = std::sqrt((n[0] * n[0] + n[1] * n[1]) + n[2] * n[2]);
        for (int c = 0; c < 3; ++c) g.normal(t, c) = n[c] / len;
    }
    return g;
}

// Keeps the rows whose power arrives against the observing normal (d < 0).
Eigen::MatrixXcd litTest(const Eigen::MatrixXcd& H, const Eigen::MatrixXd& poyn, const Eigen::MatrixXd& normal) {
    Eigen::MatrixXcd out = H;
    for (Eigen::Index m = 0; m < H.rows(); ++m) {
        const double d = (poyn(m, 0) * normal(m, 0) + poyn(m, 1) * normal(m, 1)) + poyn(m, 2) * normal(m, 2);
        const double f = d < 0.0 ? 1.0 : 0.0;
        out.row(m) *= f;
    }
    return out;
}

// Whether the power arriving at a surface meets it only from behind: some
// row's direction of travel runs along its normal (d > 0) and none against
// it. Rows that no power reaches (the zero direction) count neither way, so
// a surface left dark by its source is not taken for one facing away.
bool facesAway(const Eigen::MatrixXd& dir, const Eigen::MatrixXd& normal) {
    bool back = false;
    for (Eigen::Index m = 0; m < dir.rows(); ++m) {
        const double d = (dir(m, 0) * normal(m, 0) + dir(m, 1) * normal(m, 1)) + dir(m, 2) * normal(m, 2);
        if (d < 0.0) return false;
        if (d > 0.0) back = true;
    }
    return back;
}

double fraction(double value) { return std::ceil(100.0 * value) / 100.0; }

std::string num(std::size_t n) { return std::to_string(n); }

std::size_t count(const platform::Value& v) {
    const double x = v.scalar();
    if (!(x >= 0.0) || x != std::floor(x) || x > 1e9) TOVRA_RAISE("Index exceeds matrix dimensions.");
    return static_cast<std::size_t>(x);
}

class Solver {
public:
    Solver(const platform::Value& surfacedata, const platform::Value& feeddata, const SolverHooks& hooks)
        : rec_(surfacedata), feed_(feeddata), hooks_(hooks) {
        surface_ = rec_.cell(geometry::surfacedata::kSurface);
        nsurf_ = count(rec_.cell(geometry::surfacedata::kCount));
        incident_ = rec_.cell(geometry::surfacedata::kIncident);
        wavelength_ = feed_.cell(feed::feeddata::kWavelength).scalar();
        elements_ = feed_.cell(feed::feeddata::kElements);
        nsource_ = count(feed_.cell(feed::feeddata::kSources));
    }

    platform::Value run(FeedKind kind) {
        // Surface 1 lit from behind by a feed has no current anywhere: said
        // here, at the feed's OK, before any far field is computed from it.
        // Surface 1 is built once, normals included, for the check and for
        // its passes as the radiating surface and (with two) the observing one.
        std::optional<SurfaceGeometry> first;
        if (nsurf_ >= 1 && (nsource_ >= 1 || nsurf_ >= 2)) first = surfaceGeometry(surface_, 1, true);
        auto geometry = [&](std::size_t j, bool normals, SurfaceGeometry& built) -> const SurfaceGeometry& {
            if (j == 1) return *first;
            built = surfaceGeometry(surface_, j, normals);
            return built;
        };
        if (nsurf_ >= 1 && nsource_ >= 1) {
            for (std::size_t s = 1; s <= nsource_; ++s) {
                const std::string feed = nsource_ > 1 ? "feed element " + num(s) : std::string("the feed");
                const Eigen::MatrixXd p_i = platform::toMatrix(incident_.cell(platform::Dims{1, s, 2}));
                // The feed windows compute this row; a surface they cannot
                // represent (a file-defined one may hold any finite
                // coordinates) is refused here, before anything is built on it.
                if (!p_i.allFinite() ||
                    !platform::toComplexMatrix(incident_.cell(platform::Dims{1, s, 1})).allFinite())
                    TOVRA_RAISE("The field of " + feed +
                                " on surface 1 is not a finite number: the surface is too small, too large or too "
                                "near the feed point for its field to be computed in double precision.");
                if (p_i.rows() != first->normal.rows() || p_i.cols() != 3) continue; // the kernels say what is wrong
                if (facesAway(p_i, first->normal))
                    TOVRA_RAISE("Surface 1 faces away from " + feed +
                                ": the feed sees only the back of its triangles, so none of them is lit. Reverse the "
                                "node order of its triangles, or put the feed on the side their normals point to.");
            }
        }
        platform::ProgressScope progress("Calculating PO fields", 0.0);
        double value = 0.0;
        for (std::size_t i = 1; i < nsurf_; ++i) {
            SurfaceGeometry radBuilt, obsBuilt;
            const SurfaceGeometry& rad = geometry(i, false, radBuilt);
            const SurfaceGeometry& obs = geometry(i + 1, true, obsBuilt);
            std::vector<Eigen::Matrix3d> ellipses;
            for (std::size_t e = 1; e <= nsource_; ++e) {
                // The blockage cell: {flag, -, blocking ellipse [centre a b]}.
                const platform::Value& blockage = elements_.cell(feed::element::cell(e, feed::element::kBlockage));
                if (blockage.cell(1).scalar() != 0.0) {
                    const Eigen::MatrixXd m = platform::toMatrix(blockage.cell(3));
                    if (m.rows() != 3 || m.cols() != 3) TOVRA_RAISE("Matrix dimensions must agree.");
                    ellipses.emplace_back(m);
                }
            }
            const PairWeights blo = blockageWeights(rad.Pc, obs.Pc, ellipses);
            progress.reopen("PO Fields- Blockage Space, Surface Rad. :" + num(i) + ", Surface Obs. :" + num(i + 1),
                            fraction(value));
            for (std::size_t s = 1; s <= nsource_; ++s) {
                step(rad, obs, blo, i, i + 1, s, i + 1, true);
                progress.update(static_cast<double>(s) / static_cast<double>(nsource_));
                store();
                value = static_cast<double>((i - 1) * nsource_ + s) / static_cast<double>((nsurf_ - 1) * nsource_);
                progress.reopen("PO Fields- Feed :" + num(s) + ", Surface Rad. :" + num(i) + ", Surface Obs. :" +
                                    num(i + 1),
                                fraction(value));
            }
        }
        if (nsurf_ >= 2) {
            // The last surface back onto the one before it, without blockage.
            SurfaceGeometry radBuilt, obsBuilt;
            const SurfaceGeometry& rad = geometry(nsurf_, false, radBuilt);
            const SurfaceGeometry& obs = geometry(nsurf_ - 1, true, obsBuilt);
            const PairWeights blo(static_cast<std::size_t>(rad.T.rows()), static_cast<std::size_t>(obs.T.rows()));
            // The last dialog stays up, full, for this pass; its bar is
            // moved after each source all the same, so the windows repaint
            // and the input made meanwhile is taken then.
            for (std::size_t s = 1; s <= nsource_; ++s) {
                step(rad, obs, blo, nsurf_, nsurf_ - 1, s, nsurf_ + 1, false);
                store();
                progress.update(fraction(value));
            }
            if (kind == FeedKind::CosqOrFile && hooks_.storeFeeddata) hooks_.storeFeeddata(feed_);
        }
        return rec_;
    }

private:
    // `forward`: surface o is the next one of the chain, which must be lit;
    // the back field (last surface onto the one before) may light nothing.
    void step(const SurfaceGeometry& rad, const SurfaceGeometry& obs, const PairWeights& blo, std::size_t r,
              std::size_t o, std::size_t s, std::size_t row, bool forward) {
        const Eigen::MatrixXcd Hi = platform::toComplexMatrix(incident_.cell(platform::Dims{r, s, 1}));
        const Eigen::MatrixXd p_i = platform::toMatrix(incident_.cell(platform::Dims{r, s, 2}));
        const FieldsEHP po = trian_nearpo_array(wavelength_, rad.P, rad.T, Hi, p_i, obs.Pc, blo);
        if (forward && facesAway(po.Poyn, obs.normal))
            TOVRA_RAISE("Surface " + num(o) + " faces away from surface " + num(r) + ": the field of surface " + num(r) +
                        " reaches only the back of its triangles, so none of them is lit. Reverse the node order of "
                        "its triangles.");
        Eigen::MatrixXcd Hpo = litTest(po.H, po.Poyn, obs.normal);
        if (hooks_.ptdOn && hooks_.ptdOn()) {
            const platform::Value& rim = surface_.cell(r, geometry::surface_col::kRim);
            const Eigen::MatrixXd ind_Te = platform::toMatrix(rim.cell(1));
            const Eigen::MatrixXd Aristas = platform::toMatrix(rim.cell(2));
            const FieldsEHP ptd = ptd_sup_radiada_near(ind_Te, Aristas, rad.P, rad.T, p_i, Hi, obs.Pc, wavelength_);
            Hpo += litTest(ptd.H, ptd.Poyn, obs.normal);
        }
        // The directions are stored beside the field and give the next
        // surface its phases: neither may hold a number that is not finite.
        if (!Hpo.allFinite() || !po.Poyn.allFinite())
            TOVRA_RAISE("The field that surface " + num(r) + " radiates onto surface " + num(o) +
                        " for feed source " + num(s) + " is not a finite number.");
        incident_.setCell(platform::Dims{row, s, 1}, platform::fromMatrix(Hpo));
        incident_.setCell(platform::Dims{row, s, 2}, platform::fromMatrix(po.Poyn));
    }

    void store() {
        rec_.setCell(geometry::surfacedata::kIncident, incident_);
        if (hooks_.storeSurfacedata) hooks_.storeSurfacedata(rec_);
    }

    platform::Value rec_, feed_;
    const SolverHooks& hooks_;
    platform::Value surface_, incident_, elements_;
    std::size_t nsurf_ = 0, nsource_ = 0;
    double wavelength_ = 0;
};

} // namespace

platform::Value set_sumhfield(const platform::Value& surfacedata, const platform::Value& feeddata,
                              const SolverHooks& hooks) {
    return Solver(surfacedata, feeddata, hooks).run(FeedKind::CosqOrFile);
}

platform::Value set_sumhfield_aperture(const platform::Value& surfacedata, const platform::Value& feeddata,
                                       const SolverHooks& hooks) {
    return Solver(surfacedata, feeddata, hooks).run(FeedKind::Aperture);
}

} // namespace solver
