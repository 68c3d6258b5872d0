// Closed-form points where rays meet the subreflector of a dual system, in
// the design frame: the main paraboloid's focus is the origin, its axis +z,
// lengths in the project's length unit.
//
// Points and directions travel as three component arrays (x, y, z) of one
// common shape; a 1 x 1 component applies to every point (y = 0 for points
// in the offset plane). Nothing is checked: a ray that misses the surface
// gives infinite or not-a-number coordinates by IEEE arithmetic, which the
// design routines test for before they store anything.
#pragma once

#include <Eigen/Dense>

namespace geometry {

// One component array; implicitly built from a number or any Eigen array or
// matrix, so a caller writes get_subreflector1(xm, 0.0, zm, ...).
class Component {
public:
    Component(double x) : a_(Eigen::ArrayXXd::Constant(1, 1, x)) {} // NOLINT(google-explicit-constructor)
    template <typename D>
    Component(const Eigen::DenseBase<D>& a) : a_(a.derived().array()) {} // NOLINT(google-explicit-constructor)

    const Eigen::ArrayXXd& array() const { return a_; }
    bool isScalar() const { return a_.rows() == 1 && a_.cols() == 1; }

private:
    Eigen::ArrayXXd a_;
};

struct ComponentPoints {
    Eigen::ArrayXXd xs, ys, zs;
};

// Subreflector of constant path length (hyperboloid or ellipsoid with foci at
// the origin and F'): S = c M on the line from the main-reflector point M
// through the origin, such that the path from the aperture plane z = 0 down
// to M, on to S and to F' is `ray_length`.
ComponentPoints get_subreflector1(const Component& xm, const Component& ym, const Component& zm,
                                  double xf, double yf, double zf, const Component& ray_length);

// Conic with foci at the origin and F': S = F' + c i on the ray from F' along
// the direction i, with |S| = |dl - c|. The direction is used as given; the
// rule holds for unit directions.
ComponentPoints get_subreflector2(const Component& ix, const Component& iy, const Component& iz,
                                  double xf, double yf, double zf, double dl);

// Paraboloid with its focus at the origin and its axis along r: S = c i with
// i = -M/|M|, c = (raypath - P0.r) / (1 - i.r). Every input may be an array.
ComponentPoints get_subreflector3(const Component& xm, const Component& ym, const Component& zm,
                                  const Component& x0, const Component& y0, const Component& z0,
                                  const Component& rx, const Component& ry, const Component& rz,
                                  const Component& raypath);

// Whether every mapped point S is where the ray from its main-reflector point
// M really meets the subreflector. The closed forms solve a squared relation,
// which also holds at points behind the main reflector and on the wrong side
// of the path; such a design has no subreflector for that ray. Constant-path
// rule (get_subreflector1, with its F' and `ray_length`): |MS| + |SF'| equals
// ray_length + zm. Paraboloid rule (get_subreflector3, constantPath false):
// S lies in front of M, S.M < |M|^2.
bool raysMeetSubreflector(const Component& xm, const Component& ym, const Component& zm,
                          const ComponentPoints& s, bool constantPath, double xf = 0, double yf = 0,
                          double zf = 0, double ray_length = 0);

// The rule of get_subreflector2 with `raypath` in place of `dl`, for one ray.
Eigen::Vector3d get_subreflector4(double ixtg, double iytg, double iztg, double xf, double yf,
                                  double zf, double raypath);

} // namespace geometry
