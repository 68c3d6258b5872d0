/*
 * Turns a typed request into a whole array of observation directions or points, one row each. Both
 * builders first refuse bad kinds, non-finite ranges, bad counts and oversized grids, so nothing
 * large is allocated for a request that fails. Single-angle far cuts are built from their angles
 * in the analysis frame and then turned to global axes; the two-axis far grids are built in global
 * axes, and their angles are recovered from the finished rows by anglesFromRows. Near-field points
 * come from one triple loop that serves all six kinds.
 */
#include "solver/observation_grid.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace solver {

namespace {

constexpr double kDeg = 0.017453292519943295; // pi / 180

void requireFinite(std::initializer_list<double> values, const char* what) {
    for (double x : values)
        if (!std::isfinite(x)) TOVRA_RAISE(std::string(what) + " must be finite numbers.");
}

void requireCount(double n, const char* axis) {
    // The negated comparison also refuses NaN. Infinity equals its own floor and would pass the
    // first two tests, so it needs the third.
    if (!(n >= 1.0) || n != std::floor(n) || !std::isfinite(n))
        TOVRA_RAISE(std::string("The number of points of the ") + axis + " must be a whole number of at least 1 (" +
                    platform::num2str(n) + " was given).");
}

void requireRowCount(double rows) {
    // The callers multiply the counts as doubles and call this before casting to an index, so a
    // huge request is refused here and cannot overflow an integer product.
    if (rows > kMaxObservationRows)
        TOVRA_RAISE("The request has " + platform::num2str(rows) + " observation points; at most " +
                    platform::num2str(kMaxObservationRows) + " can be computed at once.");
}

Eigen::VectorXd samples(double a, double b, double n) {
    const std::vector<double> s = platform::linspace(a, b, n);
    // The map only views s; returning a VectorXd copies the values out before s is destroyed.
    return Eigen::Map<const Eigen::VectorXd>(s.data(), static_cast<Eigen::Index>(s.size()));
}

// Angles of rows given in global axes (u-v and X-symmetry grids).
void anglesFromRows(FarGrid& g) {
    const Eigen::Index n = g.r.rows();
    g.cth.resize(n);
    g.sth.resize(n);
    g.cph.resize(n);
    g.sph.resize(n);
    for (Eigen::Index k = 0; k < n; ++k) {
        // A row along the z axis has x = y = 0, for which atan2 gives 0, so phi is 0 there.
        const double ph = std::atan2(g.r(k, 1), g.r(k, 0));
        g.sph(k) = std::sin(ph);
        g.cph(k) = std::cos(ph);
        // Outside visible space the third component may exceed 1; those rows
        // carry no field, and their angles are kept real.
        const double c = g.r(k, 2);
        // Without the fmin, a third component above 1 would make acos return NaN. Such a row gets
        // sth = 0, while cth keeps the raw component.
        g.sth(k) = std::sin(std::acos(std::fmin(c, 1.0)));
        g.cth(k) = c;
    }
}

} // namespace

FarGrid farfield_grid(int cut, const FarRanges& q, const Eigen::Matrix3d& frame) {
    if (cut < 1 || cut > 4) TOVRA_RAISE("The far-field cut kind must be 1, 2, 3 or 4.");
    requireFinite({q.u1, q.u2, q.nu, q.v1, q.v2, q.nv}, "The far-field ranges");
    requireCount(q.nu, "first axis");
    requireCount(q.nv, "second axis");

    FarGrid g;
    if (cut == 1 || cut == 2) {
        // Only the sampled axis sets the number of rows. The count of the other axis is not used
        // here, but it has already had to pass requireCount.
        requireRowCount(cut == 1 ? q.nv : q.nu);
        if (!frame.allFinite() || (frame.transpose() * frame - Eigen::Matrix3d::Identity()).cwiseAbs().maxCoeff() > 1e-9)
            TOVRA_RAISE("The analysis frame must have three orthonormal columns.");
        Eigen::VectorXd th, ph;
        if (cut == 1) {
            th = samples(q.v1 * kDeg, q.v2 * kDeg, q.nv);
            ph = Eigen::VectorXd::Constant(th.size(), q.u2 * kDeg);
        } else {
            ph = samples(q.u1 * kDeg, q.u2 * kDeg, q.nu);
            th = Eigen::VectorXd::Constant(ph.size(), q.v2 * kDeg);
        }
        // The angles stay those of the cut in the frame; only the directions in r are turned,
        // which is why the frame is returned with them.
        g.cth = th.array().cos();
        g.sth = th.array().sin();
        g.cph = ph.array().cos();
        g.sph = ph.array().sin();
        Eigen::MatrixXd local(th.size(), 3);
        local.col(0) = g.cph.cwiseProduct(g.sth);
        local.col(1) = g.sph.cwiseProduct(g.sth);
        local.col(2) = g.cth;
        g.r = local * frame.transpose(); // row p becomes (F p)^T
        g.frame = frame;
        g.visible.setConstant(th.size(), true);
        return g;
    }

    requireRowCount(q.nu * q.nv);
    const Eigen::Index nu = static_cast<Eigen::Index>(q.nu), nv = static_cast<Eigen::Index>(q.nv);
    g.r.resize(nu * nv, 3);
    g.visible.setConstant(nu * nv, true);
    if (cut == 3) {
        const Eigen::VectorXd u = samples(q.u1, q.u2, q.nu), v = samples(q.v1, q.v2, q.nv);
        for (Eigen::Index j = 0; j < nv; ++j)
            for (Eigen::Index i = 0; i < nu; ++i) {
                const Eigen::Index k = i + j * nu;
                g.r(k, 0) = u(i);
                g.r(k, 1) = v(j);
                // For example u = v = 0.8 gives w = -0.28: the third component becomes sqrt(0.28),
                // about 0.529, and the row is marked not visible. The row is kept so that k = i +
                // j * nu still holds for the whole grid. A point on the rim, such as u = 1, v = 0,
                // has w = 0 and counts as visible.
                const double w = 1.0 - u(i) * u(i) - v(j) * v(j);
                g.r(k, 2) = std::sqrt(std::fabs(w));
                g.visible(k) = w >= 0.0;
            }
    } else {
        const Eigen::VectorXd beta = samples(q.v1 * kDeg, q.v2 * kDeg, q.nv);
        const Eigen::VectorXd alpha = samples(q.u1 * kDeg, q.u2 * kDeg, q.nu);
        for (Eigen::Index j = 0; j < nv; ++j)
            for (Eigen::Index i = 0; i < nu; ++i) {
                const Eigen::Index k = i + j * nu;
                // Beta is measured from the x axis and alpha turns about it from y towards z: beta
                // = 90 and alpha = 90 degrees point along +z.
                g.r(k, 0) = std::cos(beta(j));
                g.r(k, 1) = std::cos(alpha(i)) * std::sin(beta(j));
                g.r(k, 2) = std::sin(alpha(i)) * std::sin(beta(j));
            }
    }
    anglesFromRows(g);
    return g;
}

Eigen::MatrixXd nearfield_points(int cut, const NearRanges& q) {
    if (cut < 1 || cut > 6) TOVRA_RAISE("The near-field cut kind must be a number from 1 to 6.");
    requireFinite({q.x1, q.x2, q.nx, q.y1, q.y2, q.ny, q.z1, q.z2, q.nz}, "The near-field ranges");
    requireCount(q.nx, "x axis");
    requireCount(q.ny, "y axis");
    requireCount(q.nz, "z axis");
    // Which axes each kind samples (x, y, z).
    static constexpr bool kSampled[6][3] = {{false, true, false}, {true, false, false}, {false, false, true},
                                            {true, true, false},  {true, false, true}, {false, true, true}};
    const double counts[3] = {q.nx, q.ny, q.nz};
    static const char* const kAxis[3] = {"x", "y", "z"};
    // Cut 4, for example, has the row {true, true, false}, so a request with nz = 2 is refused and
    // not silently cut to one plane.
    for (int a = 0; a < 3; ++a)
        if (!kSampled[cut - 1][a] && counts[a] != 1.0)
            TOVRA_RAISE(std::string("This near-field cut holds the ") + kAxis[a] +
                        " coordinate at one value (its end value): its number of points must be 1, not " +
                        platform::num2str(counts[a]) + ".");
    requireRowCount(q.nx * q.ny * q.nz);

    const Eigen::VectorXd x = samples(q.x1, q.x2, q.nx), y = samples(q.y1, q.y2, q.ny), z = samples(q.z1, q.z2, q.nz);
    // Held axes have one sample, so x outermost, then y, then z gives every
    // kind its order: y fastest on the XY plane, z fastest on the others.
    Eigen::MatrixXd P(x.size() * y.size() * z.size(), 3);
    // With cut 4, nx = 2 and ny = 3, the rows run (x1,y1), (x1,y2), (x1,y3), (x2,y1) and so on: p
    // simply counts on.
    Eigen::Index p = 0;
    for (Eigen::Index j = 0; j < x.size(); ++j)
        for (Eigen::Index i = 0; i < y.size(); ++i)
            for (Eigen::Index k = 0; k < z.size(); ++k) P.row(p++) << x(j), y(i), z(k);
    return P;
}

} // namespace solver
