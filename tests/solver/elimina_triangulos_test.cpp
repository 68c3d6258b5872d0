/*
 * Checks the trim that drops weakly lit triangles: a row survives only if its |H| is above a tenth
 * of the largest, and its triangle, direction and field must come through together, unchanged and
 * in input order.
 */
#include "solver/elimina_triangulos.hpp"

#include "helpers.hpp"

#include <gtest/gtest.h>

namespace {

using namespace solver_test;

struct TrimCase {
    const char* what;
    std::vector<double> magnitudes; // |H| of each triangle (field along x)
    std::vector<int> kept;          // 1-based rows that survive
};

TEST(EliminaTriangulos, KeepsTrianglesAboveMinus20dB) {
    // Comparisons with NaN are false, so such a row cannot pass the threshold, but it must also be
    // kept out of the maximum.
    const double nan = std::nan("");
    const TrimCase cases[] = {
        {"one lit triangle", {0.3}, {1}},
        {"exactly one tenth is dropped, just above survives", {1.0, 0.1, 0.1000001}, {1, 3}},
        {"zero field next to lit ones", {0.0, 2.0, 1.5}, {2, 3}},
        {"ties at the maximum", {4.0, 0.3, 4.0}, {1, 3}},
        {"zero everywhere keeps nothing", {0.0, 0.0}, {}},
        {"a NaN row never survives and does not hide the others", {nan, 1.0, 0.5}, {2, 3}},
    };
    for (const auto& c : cases) {
        const Eigen::Index m = static_cast<Eigen::Index>(c.magnitudes.size());
        Eigen::MatrixXd T(m, 3), Pi(m, 3);
        Eigen::MatrixXcd H(m, 3);
        for (Eigen::Index t = 0; t < m; ++t) {
            // T and Pi differ from row to row, so the exact comparisons below reveal a survivor
            // paired with the wrong data.
            T.row(t) << 3 * t + 1, 3 * t + 2, 3 * t + 3;
            Pi.row(t) << t, -t, 0.5;
            const double a = c.magnitudes[static_cast<std::size_t>(t)];
            // Purely imaginary along y, so a trim that looked at real parts would see no field.
            H.row(t) << 0, cd(0, a), 0;
        }
        const solver::TrimmedTriangles r = solver::elimina_triangulos(T, Pi, H);
        // Must stop the test on a mismatch, since the loop below indexes the result by the
        // expected count.
        ASSERT_EQ(r.Ts.rows(), static_cast<Eigen::Index>(c.kept.size())) << c.what;
        EXPECT_EQ(r.Ts.cols(), 3);
        for (std::size_t q = 0; q < c.kept.size(); ++q) {
            const Eigen::Index src = c.kept[q] - 1, dst = static_cast<Eigen::Index>(q);
            EXPECT_TRUE(r.Ts.row(dst) == T.row(src)) << c.what;
            EXPECT_TRUE(r.P_is.row(dst) == Pi.row(src)) << c.what;
            EXPECT_TRUE(r.H_is.row(dst) == H.row(src)) << c.what;
        }
    }
}

TEST(EliminaTriangulos, NoTriangles) {
    const auto r = solver::elimina_triangulos(Eigen::MatrixXd(0, 3), Eigen::MatrixXd(0, 3), Eigen::MatrixXcd(0, 3));
    EXPECT_EQ(r.Ts.rows(), 0);
    EXPECT_EQ(r.H_is.cols(), 3);
}

} // namespace
