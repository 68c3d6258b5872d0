/*
 * Makes the radiation kernels callable by name on array values. Each table entry pairs a name and
 * its argument and result counts with a lambda that reads arguments by zero-based position,
 * converts them through the small helpers at the top, calls one kernel and wraps what comes back
 * as values. The kernels therefore see only Eigen matrices, vectors and scalars. Positions carry
 * all the meaning here: the order of the reads and of the returned list is the calling convention
 * of the named function.
 */
#include "solver/register_functions.hpp"

#include "solver/elimina_triangulos.hpp"
#include "solver/ptd_parche_radiada.hpp"
#include "solver/ptd_sup_radiada.hpp"
#include "solver/set_blocknear.hpp"
#include "solver/trian_far_j.hpp"
#include "solver/trian_farpo.hpp"
#include "solver/trian_i.hpp"
#include "solver/trian_near_he.hpp"
#include "solver/trian_nearpo.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"

namespace solver {

namespace {

using platform::Args;
using platform::Results;
using platform::Value;

// Too few arguments are caught here, at the first missing one that a lambda reads, so every helper
// must go through this function instead of indexing the list itself. The result refers into the
// argument list and lives no longer than it.
const Value& arg(const Args& a, std::size_t i) {
    if (i >= a.size()) TOVRA_RAISE("Not enough input arguments.");
    return a[i];
}
Eigen::MatrixXd real(const Args& a, std::size_t i) { return platform::toMatrix(arg(a, i)); }
Eigen::MatrixXcd cplx(const Args& a, std::size_t i) { return platform::toComplexMatrix(arg(a, i)); }
double scalar(const Args& a, std::size_t i) { return arg(a, i).scalar(); }
Eigen::Vector3d vec3(const Args& a, std::size_t i) { return platform::toVector3(arg(a, i)); }
// Only the element count is checked, so a row and a column both pass. The argument position i
// counts from 0, whereas complexAt counts elements from 1.
Eigen::Vector3cd cvec3(const Args& a, std::size_t i) {
    const Value& v = arg(a, i);
    if (v.numel() != 3) TOVRA_RAISE("A 3-element vector was expected.");
    return {v.complexAt(1), v.complexAt(2), v.complexAt(3)};
}
template <typename M>
Value out(const M& m) {
    Value v = platform::fromMatrix(m);
    v.dropZeroImag();
    return v;
}
// Fixes the result order for every kernel returning FieldsEHP: E first, then H, then the Poynting
// directions.
Results ehp(const FieldsEHP& f) { return {out(f.E), out(f.H), out(f.Poyn)}; }

} // namespace

// The lambdas ignore their first parameter, so a kernel computes its full set of results however
// many the caller takes.
void registerSolverFunctions(platform::FunctionTable& t) {
    // The kernel's result goes straight into a Value here, so dropZeroImag is called by hand, the
    // step that out() takes for matrices.
    t.add({"trian_i", 2, 1, [](int, const Args& a) -> Results {
               Value v(trian_i(scalar(a, 0), scalar(a, 1)));
               v.dropZeroImag();
               return {v};
           }, 6});
    t.add({"trian_farpo", 6, 1, [](int, const Args& a) -> Results {
               return {out(trian_farpo(scalar(a, 0), real(a, 1), real(a, 2), cplx(a, 3), real(a, 4), real(a, 5)))};
           }, 11});
    t.add({"elimina_triangulos", 3, 3, [](int, const Args& a) -> Results {
               const TrimmedTriangles r = elimina_triangulos(real(a, 0), real(a, 1), cplx(a, 2));
               return {out(r.Ts), out(r.P_is), out(r.H_is)};
           }, 1});
    t.add({"trian_nearpo", 6, 3, [](int, const Args& a) -> Results {
               return ehp(trian_nearpo(scalar(a, 0), real(a, 1), real(a, 2), cplx(a, 3), real(a, 4), real(a, 5)));
           }, 16});
    t.add({"trian_nearpo_array", 7, 3, [](int, const Args& a) -> Results {
               return ehp(trian_nearpo_array(scalar(a, 0), real(a, 1), real(a, 2), cplx(a, 3), real(a, 4), real(a, 5),
                                             real(a, 6)));
           }, 16});
    // Argument 5, the directions, is a matrix with one row per direction and sits between the
    // incident direction and the complex magnetic field, both of which must be 3-vectors.
    t.add({"ptd_parche_radiada", 9, 1, [](int, const Args& a) -> Results {
               return {out(ptd_parche_radiada(vec3(a, 0), vec3(a, 1), vec3(a, 2), vec3(a, 3), vec3(a, 4), real(a, 5),
                                              cvec3(a, 6), scalar(a, 7), scalar(a, 8)))};
           }, 3});
    t.add({"ptd_sup_radiada_far", 8, 3, [](int, const Args& a) -> Results {
               return ehp(ptd_sup_radiada_far(real(a, 0), real(a, 1), real(a, 2), real(a, 3), real(a, 4), cplx(a, 5),
                                              real(a, 6), scalar(a, 7)));
           }, 1});
    t.add({"ptd_sup_radiada_near", 8, 3, [](int, const Args& a) -> Results {
               return ehp(ptd_sup_radiada_near(real(a, 0), real(a, 1), real(a, 2), real(a, 3), real(a, 4), cplx(a, 5),
                                               real(a, 6), scalar(a, 7)));
           }, 1});
    // The far kernels return E before H, the reverse of the trian_near_he entries below.
    t.add({"trian_far_j", 5, 2, [](int, const Args& a) -> Results {
               const FarEH f = trian_far_j(real(a, 0), real(a, 1), cplx(a, 2), real(a, 3), scalar(a, 4));
               return {out(f.E), out(f.H)};
           }, 1});
    t.add({"trian_far_m", 5, 2, [](int, const Args& a) -> Results {
               const FarEH f = trian_far_m(real(a, 0), real(a, 1), cplx(a, 2), real(a, 3), scalar(a, 4));
               return {out(f.E), out(f.H)};
           }, 1});
    // H comes before E here, so results cannot be swapped by position with those of trian_far_j.
    t.add({"trian_near_he_j", 5, 2, [](int, const Args& a) -> Results {
               const NearHE f = trian_near_he_j(cplx(a, 0), real(a, 1), scalar(a, 2), real(a, 3), real(a, 4));
               return {out(f.H), out(f.E)};
           }, 1});
    t.add({"trian_near_he_m", 5, 2, [](int, const Args& a) -> Results {
               const NearHE f = trian_near_he_m(cplx(a, 0), real(a, 1), scalar(a, 2), real(a, 3), real(a, 4));
               return {out(f.H), out(f.E)};
           }, 1});
    // Two complex matrices lead the list, which shifts the points, scalar and remaining matrices
    // one place later than in the single-current entries.
    t.add({"trian_near_he_jm", 6, 2, [](int, const Args& a) -> Results {
               const NearHE f =
                   trian_near_he_jm(cplx(a, 0), cplx(a, 1), real(a, 2), scalar(a, 3), real(a, 4), real(a, 5));
               return {out(f.H), out(f.E)};
           }, 1});
    t.add({"set_blocknear", 3, 1, [](int, const Args& a) -> Results {
               const Eigen::MatrixXd e = real(a, 2);
               // The shape must be checked before the conversion to the fixed-size Matrix3d,
               // because Eigen guards a size mismatch there only with a debug assertion.
               if (e.rows() != 3 || e.cols() != 3) TOVRA_RAISE("Matrix dimensions must agree.");
               return {out(set_blocknear(real(a, 0), real(a, 1), Eigen::Matrix3d(e)))};
           }, 13});
}

} // namespace solver
