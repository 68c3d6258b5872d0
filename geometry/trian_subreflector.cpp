/*
 * Carries a main-reflector mesh over to the subreflector of a dual system. The window's values and
 * the stored design are first reduced to a mapping in radians, with the type already checked. The
 * mesh function then picks the paraboloidal or the conic formula by type, maps all nodes in one
 * call and either returns a complete mesh or raises an error.
 */
#include "geometry/trian_subreflector.hpp"

#include "geometry/design_frame.hpp"
#include "geometry/get_subreflector.hpp"
#include "geometry/set_subreflector.hpp"

#include "platform/error.hpp"

#include <cmath>

namespace geometry {

Mesh trian_subreflector(const Nodes& P, const Triangles& T, const SubreflectorMapping& m) {
    if (P.cols() != 3) TOVRA_RAISE("A node table must have three columns (x, y, z).");
    if (T.cols() != 3 && T.size() != 0) TOVRA_RAISE("A triangle table must have three columns.");
    if (m.type == SubreflectorType::None)
        TOVRA_RAISE("A single paraboloid has no subreflector to mesh.");

    // Component rows of all nodes, mapped in one call.
    const Eigen::ArrayXXd xm = P.col(0).transpose().array();
    const Eigen::ArrayXXd ym = P.col(1).transpose().array();
    const Eigen::ArrayXXd zm = P.col(2).transpose().array();
    ComponentPoints s;
    bool met = true;
    if (isParaboloidal(m.type)) {
        requireFinite({m.fs, m.tilt, m.raypath}, "The subreflector design must be finite numbers.");
        if (m.fs == 0) TOVRA_RAISE("The interfocal distance must be nonzero.");
        // F' lies at distance |fs| from the origin, turned by the tilt in the xz plane: fs = 2 and
        // tilt = 0 give F' = (0, 0, -2) and the axis (0, 0, -1). A zero fs would make the axis
        // 0/0, hence the check above.
        const double xf = -m.fs * std::sin(m.tilt), yf = 0.0, zf = -m.fs * std::cos(m.tilt);
        const double n = std::sqrt(xf * xf + yf * yf + zf * zf);
        s = get_subreflector3(xm, ym, zm, xf, yf, zf, xf / n, yf / n, zf / n, m.raypath);
        met = raysMeetSubreflector(xm, ym, zm, s, false);
    } else {
        s = get_subreflector1(xm, ym, zm, m.feed(0), m.feed(1), m.feed(2), m.raypath);
        met = raysMeetSubreflector(xm, ym, zm, s, true, m.feed(0), m.feed(1), m.feed(2), m.raypath);
    }

    Mesh out;
    out.P.resize(P.rows(), 3);
    out.P.col(0) = s.xs.matrix().transpose();
    out.P.col(1) = s.ys.matrix().transpose();
    out.P.col(2) = s.zs.matrix().transpose();
    // One failing node refuses the whole mesh. Finite coordinates are not enough; the ray test
    // must hold as well.
    if (!out.P.allFinite() || !met)
        TOVRA_RAISE("The subreflector cannot be meshed: some rays from the main reflector do not "
                    "meet it in front of the reflector.");
    out.T.resize(T.rows(), 3);
    if (T.rows() > 0) {
        // Row (4, 7, 9) becomes (4, 9, 7); the node numbers stay valid because out.P keeps the row
        // order of P.
        out.T.col(0) = T.col(0);
        out.T.col(1) = T.col(2);
        out.T.col(2) = T.col(1);
    }
    return out;
}

SubreflectorMapping subreflectorMapping(const TrianSubreflectorInput& in) {
    const auto type = subreflectorTypeFromCode(in.popsubreflector);
    if (!type || *type == SubreflectorType::None)
        TOVRA_RAISE("The geometry has no subreflector to mesh.");
    const Datart d = datartFromValue(in.datart);
    SubreflectorMapping m;
    m.type = *type;
    m.raypath = d.raypath;
    m.feed = d.feed;
    // Conic types leave fs and tilt at zero, as their branch of the mapping reads feed instead.
    if (isParaboloidal(m.type)) {
        m.fs = in.interfocal;
        m.tilt = kDeg * in.tiltfocal;
    }
    return m;
}

Mesh trian_subreflector_core(const Nodes& P, const Triangles& T, const TrianSubreflectorInput& in) {
    return trian_subreflector(P, T, subreflectorMapping(in));
}

} // namespace geometry
