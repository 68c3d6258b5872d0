/*
 * Binds geometry routines to names in the function table, converting between the table's generic
 * values and the matrices, scalars and meshes the C++ code takes. A call passes through arg(),
 * which checks that the argument exists, then through real(), complex(), scalar() or count(),
 * which check kind and size, and the result goes back through toValue(), points() or
 * meshResults(). The converters raise on bad input, so a routine starts only after its arguments
 * have been converted.
 */
#include "geometry/functions.hpp"
#include "geometry/tolerance.hpp"

#include "geometry/file_surface_window.hpp"
#include "geometry/get_subreflector.hpp"
#include "geometry/mesh.hpp"
#include "geometry/parabolic_window.hpp"
#include "geometry/rectangulotsb.hpp"
#include "geometry/trian_parabolic.hpp"
#include "geometry/trianedge.hpp"
#include "geometry/vector.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <cmath>
#include <limits>

namespace geometry {

using platform::Args;
using platform::Results;
using platform::Value;

namespace {

// The reference points into args and is valid only as long as args is.
const Value& arg(const Args& args, std::size_t k) {
    if (k >= args.size()) TOVRA_RAISE("Not enough input arguments.");
    return args[k];
}

bool isComplex(const Value& v) { return v.isDouble() && !v.isReal(); }

Eigen::MatrixXd real(const Args& args, std::size_t k) {
    const Value& v = arg(args, k);
    // Cells and structs are refused here, before the numeric conversion sees them.
    if (v.isCell() || v.isStruct()) TOVRA_RAISE("Undefined function for input arguments of type 'cell'.");
    return platform::toMatrix(v);
}

Eigen::MatrixXcd complex(const Args& args, std::size_t k) {
    const Value& v = arg(args, k);
    if (v.isCell() || v.isStruct()) TOVRA_RAISE("Undefined function for input arguments of type 'cell'.");
    return platform::toComplexMatrix(v);
}

double scalar(const Args& args, std::size_t k) {
    const Eigen::MatrixXd m = real(args, k);
    // An empty matrix has size 0 and is refused just like one with several elements.
    if (m.size() != 1) TOVRA_RAISE("Inner matrix dimensions must agree.");
    return m(0, 0);
}

int count(const Args& args, std::size_t k) {
    const double x = scalar(args, k);
    // NaN fails the equality and 2.5 differs from its floor, so both raise. Infinity equals its
    // own floor and is stopped by the range test, which also keeps the cast to int defined.
    if (!(x == std::floor(x)) || std::abs(x) > std::numeric_limits<int>::max())
        TOVRA_RAISE("The number of rings must be a positive whole number.");
    return static_cast<int>(x);
}

template <typename M>
Value toValue(const M& m) {
    Value v = platform::fromMatrix(m);
    // Results of the complex branches come through here too; real ones skip the call.
    if (!v.isReal()) v.dropZeroImag();
    return v;
}

// The order xs, ys, zs is the order of the three results a caller receives.
Results points(const ComponentPoints& s) {
    return {platform::fromMatrix(s.xs.matrix()), platform::fromMatrix(s.ys.matrix()),
            platform::fromMatrix(s.zs.matrix())};
}

// Nodes come first and triangles second, for both meshers that use this.
Results meshResults(const Mesh& m) { return {nodesToValue(m.P), trianglesToValue(m.T)}; }

} // namespace

void registerGeometryFunctions(platform::FunctionTable& table) {
    // The bodies in this function leave their int parameter unnamed and return their full result
    // list whatever it holds.
    table.add({"vdot", 2, 1,
               [](int, const Args& a) -> Results {
                   // One complex operand is enough to convert both, since the two matrices must
                   // share a scalar type; the real branch is used when neither is complex.
                   if (isComplex(arg(a, 0)) || isComplex(arg(a, 1))) return {toValue(vdot(complex(a, 0), complex(a, 1)))};
                   return {toValue(vdot(real(a, 0), real(a, 1)))};
               },
               3, 1});
    table.add({"vmag", 1, 1,
               [](int, const Args& a) -> Results {
                   if (isComplex(arg(a, 0))) return {toValue(vmag(complex(a, 0)))};
                   return {toValue(vmag(real(a, 0)))};
               },
               3, 1});
    table.add({"vnorm", 1, 1,
               [](int, const Args& a) -> Results {
                   if (isComplex(arg(a, 0))) return {toValue(vnorm(complex(a, 0)))};
                   return {toValue(vnorm(real(a, 0)))};
               },
               3, 1});
    table.add({"repla", 4, 1,
               [](int, const Args& a) -> Results {
                   // C++ leaves the order in which these conversions run open, so with two bad
                   // arguments it is not fixed which error is raised.
                   return {toValue(repla(real(a, 0), real(a, 1), real(a, 2), real(a, 3)))};
               },
               5, 1});
    table.add({"get_subreflector1", 7, 3,
               [](int, const Args& a) -> Results {
                   // Arguments 3 to 5, the point F', must be single numbers, while the path length
                   // in argument 6 may be an array with one value per point.
                   return points(get_subreflector1(real(a, 0), real(a, 1), real(a, 2), scalar(a, 3),
                                                   scalar(a, 4), scalar(a, 5), real(a, 6)));
               },
               5, 1});
    table.add({"get_subreflector2", 7, 3,
               [](int, const Args& a) -> Results {
                   // Unlike the entry above, the last argument is a single number shared by all
                   // rays.
                   return points(get_subreflector2(real(a, 0), real(a, 1), real(a, 2), scalar(a, 3),
                                                   scalar(a, 4), scalar(a, 5), scalar(a, 6)));
               },
               2, 1});
    table.add({"get_subreflector3", 10, 3,
               [](int, const Args& a) -> Results {
                   // All ten inputs may be arrays; a 1 x 1 matrix turns into a scalar Component
                   // and applies to every point.
                   return points(get_subreflector3(real(a, 0), real(a, 1), real(a, 2), real(a, 3),
                                                   real(a, 4), real(a, 5), real(a, 6), real(a, 7),
                                                   real(a, 8), real(a, 9)));
               },
               1, 1});
    table.add({"get_subreflector4", 7, 3,
               [](int, const Args& a) -> Results {
                   // Handles one ray, so all seven inputs must be single numbers and the three
                   // results are plain scalars.
                   const Eigen::Vector3d s =
                       get_subreflector4(scalar(a, 0), scalar(a, 1), scalar(a, 2), scalar(a, 3),
                                         scalar(a, 4), scalar(a, 5), scalar(a, 6));
                   return {Value(s(0)), Value(s(1)), Value(s(2))};
               },
               1, 1});
    table.add({"trian_parabolic", 5, 2,
               [](int, const Args& a) -> Results {
                   // The ring count goes through count(), so 4 is accepted and 4.5 raises before
                   // meshing starts.
                   return meshResults(trian_parabolic(scalar(a, 0), scalar(a, 1), scalar(a, 2),
                                                      scalar(a, 3), count(a, 4)));
               },
               2, 1});
    table.add({"trianedge", 2, 2,
               [](int, const Args& a) -> Results {
                   // Only the row count of the first argument is used, not its coordinates; the
                   // triangle conversion and the rim search must get the same n.
                   const Eigen::Index n = static_cast<Eigen::Index>(arg(a, 0).rows());
                   const RimEdges rim = trianedge(n, trianglesFromValue(arg(a, 1), n));
                   return {rimTrianglesToValue(rim), rimEdgesToValue(rim)};
               },
               1, 2});
    table.add({"rectangulotsb", 4, 2,
               [](int, const Args& a) -> Results {
                   return meshResults(
                       rectangulotsb(scalar(a, 0), scalar(a, 1), scalar(a, 2), scalar(a, 3)));
               },
               1, 1});
    // The window, file-surface and tolerance functions go into the same table, so one call to this
    // function registers them too.
    registerGeometryWindowFunctions(table);
    registerFileSurfaceFunctions(table);
    registerToleranceFunctions(table);
}

} // namespace geometry
