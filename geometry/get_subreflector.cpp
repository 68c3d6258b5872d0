/*
 * Computes subreflector points in closed form and checks afterwards that they are real ray hits.
 * Inputs arrive as Components; commonShape() settles one shape and expand() fills scalars up to
 * it, so the formulas run elementwise on equal arrays. In the constant-path and conic forms the
 * squared unknown cancels, which leaves one division per point but also admits false solutions.
 * raysMeetSubreflector() therefore tests the points with true distances or a side condition.
 */
#include "geometry/get_subreflector.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <initializer_list>

namespace geometry {

namespace {

// The shape every non-scalar component shares (1 x 1 when all are scalars).
struct Shape {
    Eigen::Index rows = 1, cols = 1;
};

Shape commonShape(std::initializer_list<const Component*> cs) {
    Shape s;
    bool found = false;
    for (const Component* c : cs) {
        // Scalars fit every shape and are skipped. Arrays must match exactly: 5 x 1 with 5 x 1
        // passes, 5 x 1 with 1 x 5 raises.
        if (c->isScalar()) continue;
        const auto& a = c->array();
        if (!found) {
            s = {a.rows(), a.cols()};
            found = true;
        } else if (a.rows() != s.rows || a.cols() != s.cols) {
            TOVRA_RAISE("Matrix dimensions must agree.");
        }
    }
    return s;
}

// Relies on commonShape() having accepted c for this shape, because an array is returned without
// another size check.
Eigen::ArrayXXd expand(const Component& c, const Shape& s) {
    if (c.isScalar()) return Eigen::ArrayXXd::Constant(s.rows, s.cols, c.array()(0, 0));
    return c.array();
}

} // namespace

ComponentPoints get_subreflector1(const Component& xm_, const Component& ym_, const Component& zm_,
                                  double xf, double yf, double zf, const Component& ray_length_) {
    const Shape s = commonShape({&xm_, &ym_, &zm_, &ray_length_});
    const Eigen::ArrayXXd xm = expand(xm_, s), ym = expand(ym_, s), zm = expand(zm_, s);
    // The path from z = 0 down to M is -zm, so ray_length + zm is what remains for M to S to F'.
    const Eigen::ArrayXXd length = expand(ray_length_, s) + zm;
    const double fs = std::sqrt(xf * xf + yf * yf + zf * zf);
    const Eigen::ArrayXXd ro2 = (xm.square() + ym.square()) + zm.square();
    const Eigen::ArrayXXd ro = ro2.sqrt();
    const Eigen::ArrayXXd fm = (xf * xm + yf * ym) + zf * zm;
    // Setting |SF'| = length - (1 - c)|M| and squaring cancels the square of 1 - c. For M = (0, 0,
    // -10), F' = (0, 0, -8) and ray_length 24, length is 14 and c = 1 - 96/120 = 0.2, so S = (0,
    // 0, -2) and the legs are 8 + 6 = 14.
    const Eigen::ArrayXXd c =
        1.0 - (0.5 * (((length.square() - ro2) - fs * fs) + 2.0 * fm)) / ((length * ro - ro2) + fm);
    return {xm * c, ym * c, zm * c};
}

ComponentPoints get_subreflector2(const Component& ix_, const Component& iy_, const Component& iz_,
                                  double xf, double yf, double zf, double dl) {
    const Shape s = commonShape({&ix_, &iy_, &iz_});
    const Eigen::ArrayXXd ix = expand(ix_, s), iy = expand(iy_, s), iz = expand(iz_, s);
    const Eigen::ArrayXXd fi = (ix * xf + iy * yf) + iz * zf;
    const double f2 = (xf * xf + yf * yf) + zf * zf;
    // With F' = (0, 0, -8), direction (0, 0, 1) and dl = 4, c = -24 / -4 = 6 and S = (0, 0, -2);
    // |S| = 2 matches |4 - 6|.
    const Eigen::ArrayXXd c = (0.5 * (dl * dl - f2)) / (dl + fi);
    return {xf + ix * c, yf + iy * c, zf + iz * c};
}

ComponentPoints get_subreflector3(const Component& xm_, const Component& ym_, const Component& zm_,
                                  const Component& x0_, const Component& y0_, const Component& z0_,
                                  const Component& rx_, const Component& ry_, const Component& rz_,
                                  const Component& raypath_) {
    const Shape s =
        commonShape({&xm_, &ym_, &zm_, &x0_, &y0_, &z0_, &rx_, &ry_, &rz_, &raypath_});
    const Eigen::ArrayXXd xm = expand(xm_, s), ym = expand(ym_, s), zm = expand(zm_, s);
    const Eigen::ArrayXXd rx = expand(rx_, s), ry = expand(ry_, s), rz = expand(rz_, s);
    const Eigen::ArrayXXd R0 = ((xm.square() + ym.square()) + zm.square()).sqrt();
    // M at the origin gives 0/0 here, and the NaN carries through to S.
    const Eigen::ArrayXXd ix = -xm / R0, iy = -ym / R0, iz = -zm / R0;
    const Eigen::ArrayXXd Or = (expand(x0_, s) * rx + expand(y0_, s) * ry) + expand(z0_, s) * rz;
    const Eigen::ArrayXXd ir = (ix * rx + iy * ry) + iz * rz;
    // The denominator reaches zero when the ray runs along r. With i = (0, 0, 1), r = (0, 0, -1),
    // P0 at the origin and raypath 4, c = 4 / 2 = 2.
    const Eigen::ArrayXXd c = (expand(raypath_, s) - Or) / (1.0 - ir);
    return {c * ix, c * iy, c * iz};
}

Eigen::Vector3d get_subreflector4(double ixtg, double iytg, double iztg, double xf, double yf,
                                  double zf, double raypath) {
    const double modF2 = (xf * xf + yf * yf) + zf * zf;
    const double Fr = (xf * ixtg + yf * iytg) + zf * iztg;
    // A negative c puts the point behind F', against the given direction; raypath + Fr = 0 gives a
    // non-finite result.
    const double c = 0.5 * ((raypath * raypath - modF2) / (raypath + Fr));
    return {xf + c * ixtg, yf + c * iytg, zf + c * iztg};
}

bool raysMeetSubreflector(const Component& xm_, const Component& ym_, const Component& zm_,
                          const ComponentPoints& s, bool constantPath, double xf, double yf, double zf,
                          double ray_length) {
    const Shape sh = commonShape({&xm_, &ym_, &zm_});
    const Eigen::ArrayXXd xm = expand(xm_, sh), ym = expand(ym_, sh), zm = expand(zm_, sh);
    if (s.xs.rows() != sh.rows || s.xs.cols() != sh.cols) TOVRA_RAISE("Matrix dimensions must agree.");
    // Rays without a finite point fail here, before the distances are formed.
    if (!s.xs.allFinite() || !s.ys.allFinite() || !s.zs.allFinite()) return false;
    if (constantPath) {
        const Eigen::ArrayXXd L = ray_length + zm;
        // Square roots expose false solutions: with M = (0, 0, -10), F' = (0, 0, -8) and
        // ray_length 11, the closed form gives S = (0, 0, -8.5), whose path is 1.5 + 0.5 = 2 while
        // L is 1.
        const Eigen::ArrayXXd path =
            ((xm - s.xs).square() + (ym - s.ys).square() + (zm - s.zs).square()).sqrt() +
            ((s.xs - xf).square() + (s.ys - yf).square() + (s.zs - zf).square()).sqrt();
        // The tolerance grows with the lengths involved, and the leading 1 keeps it above zero for
        // tiny ones. L = 14, |M| = 10 and |F'| = 8 give 33, hence 3.3e-8.
        const Eigen::ArrayXXd scale = 1 + L.abs() + (xm.square() + ym.square() + zm.square()).sqrt() +
                                      (std::abs(xf) + std::abs(yf) + std::abs(zf));
        return ((path - L).abs() <= 1e-9 * scale).all();
    }
    // The test is strict, so S = M fails. For M = (0, 0, -10), S = (0, 0, 2) gives -20 < 100 and
    // passes, while S = (0, 0, -12) gives 120 and fails.
    return (s.xs * xm + s.ys * ym + s.zs * zm < xm.square() + ym.square() + zm.square()).all();
}

} // namespace geometry
