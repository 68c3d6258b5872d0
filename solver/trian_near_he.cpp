/*
 * Sums the complete fields of small current elements, one per triangle, at a list of points. The
 * three entry points share one routine: it checks the sizes, then for each point computes the
 * radial factors of each triangle once and feeds them to a dipole term and a curl term. An
 * electric current gives E through the dipole term and H through the curl term, and a magnetic
 * current the other way round. Points run in parallel and write only their own rows.
 */
#include "solver/trian_near_he.hpp"

#include "platform/error.hpp"
#include "platform/thread_team.hpp"

#include <cmath>

namespace solver {

namespace {

// The radial factors of one triangle at one point.
struct Radial {
    double R[3];
    cdouble aux, G1, G2, ph;
};

// R points from the centroid c to the point q. For d = 1 and k = 1 the factors are aux = 1 + j, G1
// = -j, G2 = 2 + 3j and ph = exp(-j).
inline Radial radial(const double q[3], const double c[3], double k) {
    Radial r;
    for (int i = 0; i < 3; ++i) r.R[i] = q[i] - c[i];
    const double d = std::sqrt((r.R[0] * r.R[0] + r.R[1] * r.R[1]) + r.R[2] * r.R[2]);
    const double d3 = std::pow(d, 3.0), d5 = std::pow(d, 5.0);
    const double kd = k * d;
    r.aux = cdouble(1.0 / d3, kd / d3);
    r.G1 = cdouble((-1.0 + kd * kd) / d3, -kd / d3);
    r.G2 = cdouble((3.0 - kd * kd) / d5, (3.0 * k * d) / d5);
    r.ph = cdouble(std::cos(kd), -std::sin(kd));
    return r;
}

// c (X G1 + R (X . R) G2) ph A, component by component.
inline void addDipole(cdouble acc[3], const cdouble X[3], const Radial& r, cdouble c, double A) {
    // Plain product, no conjugate. For X along R the two terms add up to X (2 + 2 j kd) / d^3: the
    // (kd)^2 parts cancel, so an element has no 1/d field along its own axis.
    const cdouble q = (r.R[0] * X[0] + r.R[1] * X[1]) + r.R[2] * X[2];
    const cdouble g2q = r.G2 * q;
    for (int i = 0; i < 3; ++i) acc[i] += ((c * (X[i] * r.G1 + r.R[i] * g2q)) * r.ph) * A;
}

// s (R x X) aux ph A.
inline void addCurl(cdouble acc[3], const cdouble X[3], const Radial& r, double s, double A) {
    const cdouble cr[3] = {r.R[1] * X[2] - r.R[2] * X[1], r.R[2] * X[0] - r.R[0] * X[2],
                           r.R[0] * X[1] - r.R[1] * X[0]};
    const cdouble f = (r.aux * r.ph) * A;
    for (int i = 0; i < 3; ++i) acc[i] += (s * cr[i]) * f;
}

struct Inputs {
    Eigen::Index ntr, nob;
};

// Runs before the parallel loop, so that a size error is raised outside it. With no triangles the
// current and centroid sizes are not tested and the fields come out as zeros.
Inputs check(RealIn r_obs, RealIn Area, RealIn r_nc, ComplexIn X1, const Eigen::MatrixXcd* X2) {
    Inputs in{Area.size(), r_obs.rows()};
    if (in.nob > 0) detail::requireCols3(r_obs.cols());
    if (in.ntr > 0) {
        if (r_nc.rows() < in.ntr || r_nc.cols() < 3 || X1.rows() < in.ntr || X1.cols() < 3)
            TOVRA_RAISE("Index exceeds matrix dimensions.");
        if (X2 && (X2->rows() < in.ntr || X2->cols() < 3)) TOVRA_RAISE("Index exceeds matrix dimensions.");
        if (Area.rows() != 1 && Area.cols() != 1) TOVRA_RAISE("Index exceeds matrix dimensions.");
    }
    return in;
}

// Reads Area as a row or a column: element t of a 1 x 4 Area is (0, t), of a 4 x 1 Area (t, 0).
inline double areaAt(RealIn Area, Eigen::Index t) { return Area.rows() == 1 ? Area(0, t) : Area(t, 0); }

enum class Kind { J, M, JM };

NearHE nearCurrents(ComplexIn J, const Eigen::MatrixXcd* M, RealIn r_obs, double k, RealIn Area, RealIn r_nc,
                    Kind kind) {
    const Inputs in = check(r_obs, Area, r_nc, J, M);
    // The factors as held: cJ = (-eta j) / (4 pi k); cM = (-j) / (((4 pi k) 120) pi).
    const cdouble cJ(-0.0, -376.99111843077515 / (kFourPi * k));
    const cdouble cM(-0.0, -1.0 / (((kFourPi * k) * 120.0) * 3.141592653589793));
    NearHE out;
    out.H.resize(in.nob, 3);
    out.E.resize(in.nob, 3);
#pragma omp parallel for schedule(dynamic, 16) num_threads(platform::threadTeam())
    for (Eigen::Index p = 0; p < in.nob; ++p) {
        const double q[3] = {r_obs(p, 0), r_obs(p, 1), r_obs(p, 2)};
        // The JM case keeps the electric and magnetic contributions in separate sums and adds them
        // once at the end. Running them into one sum would round differently from adding the
        // results of the two single-kind calls.
        cdouble E1[3] = {}, E2[3] = {}, H1[3] = {}, H2[3] = {};
        for (Eigen::Index t = 0; t < in.ntr; ++t) {
            const double c[3] = {r_nc(t, 0), r_nc(t, 1), r_nc(t, 2)};
            const Radial r = radial(q, c, k);
            const double A = areaAt(Area, t);
            const cdouble X[3] = {J(t, 0), J(t, 1), J(t, 2)};
            switch (kind) {
            case Kind::J:
                addDipole(E1, X, r, cJ, A);
                addCurl(H1, X, r, -kInvFourPi, A);
                break;
            case Kind::M:
                // In this case the argument J carries the magnetic current and M is null.
                addDipole(H1, X, r, cM, A);
                addCurl(E1, X, r, kInvFourPi, A);
                break;
            case Kind::JM: {
                const cdouble Y[3] = {(*M)(t, 0), (*M)(t, 1), (*M)(t, 2)};
                addDipole(E1, X, r, cJ, A);
                addCurl(H2, X, r, -kInvFourPi, A);
                addDipole(H1, Y, r, cM, A);
                addCurl(E2, Y, r, kInvFourPi, A);
                break;
            }
            }
        }
        for (int i = 0; i < 3; ++i) {
            out.E(p, i) = kind == Kind::JM ? E1[i] + E2[i] : E1[i];
            out.H(p, i) = kind == Kind::JM ? H1[i] + H2[i] : H1[i];
        }
    }
    return out;
}

} // namespace

NearHE trian_near_he_j(ComplexIn J, RealIn r_obs, double beta, RealIn Area, RealIn r_nc) {
    return nearCurrents(J, nullptr, r_obs, beta, Area, r_nc, Kind::J);
}

NearHE trian_near_he_m(ComplexIn M, RealIn r_obs, double beta, RealIn Area, RealIn r_nc) {
    return nearCurrents(M, nullptr, r_obs, beta, Area, r_nc, Kind::M);
}

NearHE trian_near_he_jm(ComplexIn J, ComplexIn M, RealIn r_obs, double beta, RealIn Area, RealIn r_nc) {
    // nearCurrents takes the second current as a pointer to a plain matrix, null when there is
    // only one kind, so M is copied into one that lives through the call.
    const Eigen::MatrixXcd Mc = M;
    return nearCurrents(J, &Mc, r_obs, beta, Area, r_nc, Kind::JM);
}

} // namespace solver
