/*
 * Checks how the recorded unit fields of single sources are summed under new weights and turned
 * into a table of levels and phases and two curves. The random fields and power matrix come from
 * recorded, and unitField lays them out as the cell that reexcite reads. Most expected values are
 * computed here from the same fields, so few fixed numbers are needed. The tests first take
 * reexcite, the unwrapping and the co-polar rule by themselves, then change_excitation_core, which
 * draws these inputs from an analysis record and puts the results back into its table and the
 * curve cells.
 */
#include "feed/change_excitation.hpp"
#include "feed/records.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <complex>
#include <numbers>
#include <random>

namespace {

using cd = std::complex<double>;
using feed::ExcitationInput;
using feed::reexcite;
using platform::Value;

constexpr double kPi = std::numbers::pi;

// Per-source unit fields (E1, E2 of n sources at N points) laid out like the
// element cell, and a Hermitian positive definite power matrix.
struct Recorded {
    std::vector<Eigen::VectorXcd> e1, e2;
    Eigen::MatrixXcd P;
    Value unitField() const {
        // Source s, counted from 1, owns the ten cells from 10 s + 1, of which the first two are
        // filled. Three sources need 40 cells and fill 11, 12, 21, 22, 31 and 32; cells 1 to 10
        // belong to no source.
        Value c = Value::cellArray(1, 10 * e1.size() + 10);
        for (std::size_t s = 1; s <= e1.size(); ++s) {
            c.setCell(10 * s + 1, platform::fromMatrix(e1[s - 1]));
            c.setCell(10 * s + 2, platform::fromMatrix(e2[s - 1]));
        }
        return c;
    }
};

Recorded recorded(int n, int N, unsigned seed = 7) {
    // A fixed seed repeats the data from run to run. The normal distribution may still give other
    // numbers with another standard library, so tests must derive their expectations from the
    // returned fields and not from literals.
    std::mt19937 gen(seed);
    std::normal_distribution<double> g;
    Recorded r;
    for (int s = 0; s < n; ++s) {
        Eigen::VectorXcd a(N), b(N);
        for (int k = 0; k < N; ++k) {
            a(k) = cd(g(gen), g(gen));
            // The second component is ten times weaker, so the two differ clearly in level and a
            // swap of them would show.
            b(k) = 0.1 * cd(g(gen), g(gen));
        }
        r.e1.push_back(a);
        r.e2.push_back(b);
    }
    Eigen::MatrixXcd B(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) B(i, j) = cd(g(gen), g(gen));
    // B times its adjoint is Hermitian but could be nearly singular. Adding the identity lifts
    // each eigenvalue to at least 1, so the power w P w^H is positive for any nonzero weights and
    // can be divided by.
    r.P = B * B.adjoint() + Eigen::MatrixXcd::Identity(n, n);
    return r;
}

Value weights(std::initializer_list<cd> w) {
    // The weights must be a row; reexcite refuses a column.
    Eigen::RowVectorXcd r(static_cast<Eigen::Index>(w.size()));
    Eigen::Index k = 0;
    for (cd x : w) r(k++) = x;
    return platform::fromMatrix(r);
}

// Brings an angle difference into -pi to pi, so that phases a full turn apart compare as equal.
double wrapped(double a) { return std::remainder(a, 2 * kPi); }

TEST(Reexcitation, FirstSourceAloneEqualsWeightsOneZeroZero) {
    const Recorded r = recorded(3, 40);
    // The last three arguments are the co-polar component (1 or 2), whether levels are relative to
    // the field maximum as for a near field, and whether the curves carry levels or phases.
    const auto all = reexcite(r.unitField(), weights({1, 0, 0}), platform::fromMatrix(r.P), 1, false, true);
    Recorded first;
    first.e1 = {r.e1[0]};
    first.e2 = {r.e2[0]};
    // With weights 1, 0, 0 the power w P w^H is just P11, so the one-source case must get this
    // corner of the matrix to have the same normalisation.
    const Eigen::MatrixXcd P11 = r.P.topLeftCorner(1, 1);
    const auto alone = reexcite(first.unitField(), weights({1}), platform::fromMatrix(P11), 1, false, true);
    EXPECT_TRUE(all.table.isApprox(alone.table, 1e-15));
    EXPECT_TRUE(all.curveCo.isApprox(alone.curveCo, 1e-15));
}

TEST(Reexcitation, UnitWeightsGiveTheFeedsOwnNormalisation) {
    const Recorded r = recorded(3, 25);
    const auto out = reexcite(r.unitField(), weights({1, 1, 1}), platform::fromMatrix(r.P), 1, false, true);
    // With all weights 1 the power is the sum of all matrix entries. It is real because the
    // entries of a Hermitian matrix pair up as conjugates, so taking the real part only drops
    // rounding.
    const double cn = std::sqrt(4 * kPi / r.P.sum().real());
    for (Eigen::Index k = 0; k < 25; ++k) {
        const cd e1 = r.e1[0](k) + r.e1[1](k) + r.e1[2](k);
        const cd e2 = r.e2[0](k) + r.e2[1](k) + r.e2[2](k);
        // The table's columns are co-polar level and phase, then cross-polar level and phase;
        // levels stop at -60.
        EXPECT_NEAR(out.table(k, 0), std::max(20 * std::log10(cn * std::abs(e1)), -60.0), 1e-12);
        EXPECT_NEAR(out.table(k, 1), std::arg(e1), 1e-15);
        EXPECT_NEAR(out.table(k, 2), std::max(20 * std::log10(cn * std::abs(e2)), -60.0), 1e-12);
        EXPECT_NEAR(out.table(k, 3), std::arg(e2), 1e-15);
    }
    EXPECT_EQ(out.curveCo, out.table.col(0));
    EXPECT_EQ(out.curveCross, out.table.col(2));
}

TEST(Reexcitation, CommonFactorShiftsPhasesOnly) {
    struct Case {
        const char* name;
        int n;
        cd factor;
    };
    // The first factor has modulus 2.5 and phase 0.7. The second has both parts negative, phase
    // about -1.79, which tests another quadrant.
    const Case cases[] = {{"one source", 1, cd(2.5 * std::cos(0.7), 2.5 * std::sin(0.7))},
                          {"three sources", 3, cd(-0.2, -0.9)}};
    for (const auto& c : cases) {
        const Recorded r = recorded(c.n, 30, 11);
        const Value P = platform::fromMatrix(r.P);
        const Value base = c.n == 1 ? weights({1}) : weights({1, cd(0.5, 0.5), -2});
        Value scaled = base;
        for (std::size_t s = 1; s <= base.numel(); ++s) scaled.set(1, s, base.complexAt(s) * c.factor);
        const auto a = reexcite(r.unitField(), base, P, 1, false, true);
        const auto b = reexcite(r.unitField(), scaled, P, 1, false, true);
        for (Eigen::Index k = 0; k < 30; ++k) {
            EXPECT_NEAR(a.table(k, 0), b.table(k, 0), 1e-12) << c.name;
            EXPECT_NEAR(a.table(k, 2), b.table(k, 2), 1e-12) << c.name;
            // The plain difference can be off by a full turn: phase 3.0 shifted by 0.7 reads 3.7 -
            // 2 pi = -2.583, and -2.583 - 3.0 - 0.7 is -2 pi, which wraps to 0.
            for (int col : {1, 3}) EXPECT_NEAR(wrapped(b.table(k, col) - a.table(k, col) - std::arg(c.factor)), 0.0, 1e-12);
        }
    }
}

// The levels depend only on the ratios of the weights: 3, 1e200 and 1e-200
// on one source, or a pair near the largest double, give the levels of the
// weight 1, whose normalisation is sqrt(4 pi / P11).
TEST(Reexcitation, AnyCommonFactorGivesTheSameLevels) {
    const Recorded r = recorded(2, 16, 5);
    Recorded first;
    first.e1 = {r.e1[0]};
    first.e2 = {r.e2[0]};
    const Value P11 = platform::fromMatrix(Eigen::MatrixXcd(r.P.topLeftCorner(1, 1)));
    const double cn = std::sqrt(4 * kPi / r.P(0, 0).real());
    // The power is quadratic in the weights: 1e200 squared overflows and 1e-200 squared becomes 0.
    // Equal levels are only possible if the weights are scaled before they are squared. 1e-320 is
    // a subnormal number, which also strains the scaling itself.
    for (const double w : {1.0, 3.0, 1e200, 1e-200, 1e-320}) {
        for (const bool near : {false, true}) {
            const auto out = reexcite(first.unitField(), weights({w}), P11, 1, near, true);
            double emax = 0;
            // The near-field reference is the largest magnitude over both components and all
            // points, not one maximum for each component.
            for (Eigen::Index k = 0; k < 16; ++k) emax = std::max({emax, std::abs(r.e1[0](k)), std::abs(r.e2[0](k))});
            for (Eigen::Index k = 0; k < 16; ++k) {
                const double c = near ? 1 / emax : cn;
                EXPECT_NEAR(out.table(k, 0), std::max(20 * std::log10(c * std::abs(r.e1[0](k))), -60.0), 1e-9)
                    << "weight " << w << (near ? " near" : " far");
                EXPECT_NEAR(out.table(k, 1), std::arg(r.e1[0](k)), 1e-12) << "weight " << w;
            }
        }
    }
    const Value P = platform::fromMatrix(r.P);
    const auto unit = reexcite(r.unitField(), weights({1, cd(0, 1)}), P, 1, false, true);
    // 1.7e308 is just below the largest double, so even adding two such terms would overflow. The
    // ratio of the weights is that of the pair above, hence the same table.
    const auto huge = reexcite(r.unitField(), weights({1.7e308, cd(0, 1.7e308)}), P, 1, false, true);
    EXPECT_TRUE(huge.table.allFinite());
    EXPECT_LT((unit.table - huge.table).cwiseAbs().maxCoeff(), 1e-9);
}

TEST(Reexcitation, RefusesAWeightThatIsNotFinite) {
    const Recorded r = recorded(2, 4);
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity in the real part, in the imaginary part, and a NaN. The bad weight comes second, so
    // the message must count sources from 1 to name source 2.
    for (const cd w : {cd(inf, 0), cd(0, -inf), cd(std::nan(""), 0)}) {
        try {
            reexcite(r.unitField(), weights({1, w}), platform::fromMatrix(r.P), 1, false, true);
            ADD_FAILURE() << "a weight " << w << " was used";
        } catch (const platform::RuntimeError& e) {
            EXPECT_STREQ(e.what(), "The excitation weight of source 2 is not a finite number.");
        }
    }
}

TEST(Reexcitation, ZeroWeightsReadMinusSixtyWithPhaseZero) {
    const Recorded r = recorded(2, 12);
    for (bool levels : {true, false}) {
        // The negative zero matters: the argument of -0.0 + 0.0i is pi by the usual rules, yet the
        // phase of a vanished field has to read 0.
        const auto out = reexcite(r.unitField(), weights({0, cd(-0.0, 0.0)}), platform::fromMatrix(r.P), 1, false, levels);
        for (Eigen::Index k = 0; k < 12; ++k) {
            EXPECT_EQ(out.table(k, 0), -60.0);
            EXPECT_EQ(out.table(k, 2), -60.0);
            EXPECT_EQ(out.table(k, 1), 0.0);
            EXPECT_EQ(out.table(k, 3), 0.0);
            // The curves follow the last argument, so a zero field gives -60 as a level but 0 as a
            // phase.
            EXPECT_EQ(out.curveCo(k), levels ? -60.0 : 0.0);
            EXPECT_EQ(out.curveCross(k), levels ? -60.0 : 0.0);
        }
    }
}

TEST(Reexcitation, LevelsAreFlooredAtMinusSixty) {
    // With P = 4 pi the normalisation is 1, so levels are 20 log10 |E|.
    Recorded r;
    // The four values give 0, then -80 raised to -60, then minus infinity raised to -60, and -40
    // with a phase of pi/2.
    r.e1 = {(Eigen::VectorXcd(4) << 1.0, 1e-4, 0.0, cd(0, 1e-2)).finished()};
    r.e2 = {(Eigen::VectorXcd(4) << 0.0, 0.0, 0.0, 0.0).finished()};
    const Value P(4 * kPi);
    const auto out = reexcite(r.unitField(), weights({1}), P, 1, false, true);
    EXPECT_NEAR(out.table(0, 0), 0.0, 1e-14);
    EXPECT_EQ(out.table(1, 0), -60.0);
    EXPECT_EQ(out.table(2, 0), -60.0);
    EXPECT_NEAR(out.table(3, 0), -40.0, 1e-12);
    EXPECT_NEAR(out.table(3, 1), kPi / 2, 1e-15);
}

TEST(Reexcitation, PhaseCurveIsUnwrappedInDegrees) {
    Recorded r;
    // The phases are 179 and -179 degrees. The step of -358 is taken as +2, so the curve goes on
    // to 181 instead of falling back.
    const double a = 179.0 * kPi / 180.0;
    r.e1 = {(Eigen::VectorXcd(3) << std::polar(1.0, a), std::polar(1.0, -a), std::polar(1.0, -a + 0.5)).finished()};
    r.e2 = {(Eigen::VectorXcd(3) << 1.0, 1.0, 1.0).finished()};
    const auto out = reexcite(r.unitField(), weights({1}), Value(4 * kPi), 1, false, false);
    // The table keeps the wrapped radians; the curve follows the sequence.
    EXPECT_NEAR(out.table(0, 1), 3.12414, 1e-5);
    EXPECT_NEAR(out.table(1, 1), -3.12414, 1e-5);
    EXPECT_NEAR(out.curveCo(0), 179.0, 1e-12);
    EXPECT_NEAR(out.curveCo(1), 181.0, 1e-12);
    EXPECT_NEAR(out.curveCo(2), 181.0 + 0.5 * 180.0 / kPi, 1e-12);
    // The cross-polar field is real and positive, so its phase is 0 throughout.
    EXPECT_EQ(out.curveCross, Eigen::VectorXd::Zero(3));
}

TEST(Reexcitation, UnwrapTable) {
    struct Case {
        std::vector<double> in, out;
    };
    const double p = kPi;
    // In the third case the step from 3 to -3 is -6, beyond pi, so 2 pi is added and 3.283
    // follows. The step back to 3 is +6 and takes that turn off again. Empty and single inputs
    // come back as they are.
    const Case cases[] = {
        {{}, {}},
        {{1.0}, {1.0}},
        {{0.0, 3.0, -3.0, 3.0}, {0.0, 3.0, 2 * p - 3.0, 3.0}},
        {{3.0, -3.0, -3.0 + 3.1}, {3.0, 2 * p - 3.0, 2 * p + 0.1}},
        {{0.0, p}, {0.0, p}},        // a step of exactly pi is kept
        {{0.0, 7.0}, {0.0, 7.0 - 2 * p}},
    };
    for (const auto& c : cases) {
        const Eigen::VectorXd got = feed::unwrap(Eigen::Map<const Eigen::VectorXd>(c.in.data(), static_cast<Eigen::Index>(c.in.size())));
        ASSERT_EQ(got.size(), static_cast<Eigen::Index>(c.out.size()));
        for (Eigen::Index k = 0; k < got.size(); ++k) EXPECT_NEAR(got(k), c.out[static_cast<std::size_t>(k)], 1e-14);
    }
}

TEST(Reexcitation, CopolarComponentRule) {
    struct Case {
        int pol, nSurfaces, component;
    };
    // Polarisations 1 and 2 name their component whatever the number of surfaces. For 3 and 4 it
    // depends on that number: two surfaces give 1 and 2, one or three surfaces the reverse.
    const Case cases[] = {{1, 1, 1}, {1, 2, 1}, {2, 1, 2}, {2, 2, 2}, {3, 2, 1},
                          {3, 1, 2}, {3, 3, 2}, {4, 1, 1}, {4, 3, 1}, {4, 2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(feed::copolar_component(c.pol, c.nSurfaces), c.component) << c.pol << " " << c.nSurfaces;
}

TEST(Reexcitation, RefusesMismatchedInput) {
    const Recorded r = recorded(2, 5);
    const Value P = platform::fromMatrix(r.P);
    struct Case {
        const char* name;
        Value w, P;
    };
    // Each case breaks a single rule. The three weights come with a fitting 3 by 3 matrix, so only
    // the two recorded sources can cause the refusal.
    const Case cases[] = {
        {"more weights than sources", weights({1, 1, 1}), platform::fromMatrix(Eigen::MatrixXcd::Identity(3, 3))},
        {"weights as a column", Value::column({1, 1}), P},
        {"no weights", Value(), P},
        {"matrix of another size", weights({1, 1}), Value(1.0)},
    };
    for (const auto& c : cases)
        EXPECT_THROW(reexcite(r.unitField(), c.w, c.P, 1, false, true), platform::RuntimeError) << c.name;
}

// An analysis record of seven elements as the drivers write it.
Value analysisRecord(const Recorded& r, double kind) {
    // The first number in cell 3 is the kind: 1 normalises by the power, 2 by the field maximum.
    // The -1 in cell 5 is overwritten by the new table. With seven cells the record carries no
    // excitation basis of its own.
    Value a = Value::cellArray(1, 7);
    a.setCell(3, Value::row({kind, 1}));
    a.setCell(5, Value(-1.0));
    a.setCell(6, r.unitField());
    a.setCell(7, weights({1, 1}));
    return a;
}

Value lobeCurve(std::size_t cells) {
    Value c = Value::cellArray(1, cells);
    // Each cell holds its own index, so a cell that was moved or overwritten is noticed.
    for (std::size_t k = 1; k <= cells; ++k) c.setCell(k, Value(static_cast<double>(k)));
    return c;
}

TEST(ChangeExcitation, RewritesTheTableAndTheTwoCurveCells) {
    const Recorded r = recorded(2, 9);
    ExcitationInput in;
    in.analysis = analysisRecord(r, 1);
    in.unitField = in.analysis.cell(6);
    in.excitation = weights({1, cd(0, 1)});
    in.coupledMatrix = platform::fromMatrix(r.P);
    in.option = 1;
    in.lobeCurve = lobeCurve(8);
    in.polarisation = 2; // E2 co-polar
    in.nSurfaces = 1;
    const auto out = feed::change_excitation_core(in);
    // Polarisation 2 selects component 2, and option 1 corresponds to curves that show levels.
    const auto want = reexcite(in.unitField, in.excitation, in.coupledMatrix, 2, false, true);
    EXPECT_EQ(out.analysis.cell(5), platform::fromMatrix(want.table));
    EXPECT_EQ(out.lobeCurve.cell(1), platform::fromMatrix(want.curveCo));
    EXPECT_EQ(out.lobeCurve.cell(2), platform::fromMatrix(want.curveCross));
    for (std::size_t k = 3; k <= 8; ++k) EXPECT_EQ(out.lobeCurve.cell(k), Value(static_cast<double>(k)));
    // Cell 7 is among these: the record keeps its weights of 1 and 1 although others were applied.
    for (std::size_t k : {1u, 2u, 3u, 4u, 6u, 7u}) EXPECT_EQ(out.analysis.cell(k), in.analysis.cell(k));
    // Co-polar from E2: its level column is the E2 sum's.
    const cd e2 = r.e2[0](0) + cd(0, 1) * r.e2[1](0);
    // The weights are a row vector, so the power is w P w^H with the adjoint on the right. Putting
    // it on the left would conjugate the weights' part in the sum.
    const double q = (platform::toComplexMatrix(in.excitation) * r.P * platform::toComplexMatrix(in.excitation).adjoint())(0, 0).real();
    EXPECT_NEAR(out.field.table(0, 0), 20 * std::log10(std::sqrt(4 * kPi / q) * std::abs(e2)), 1e-12);
}

TEST(ChangeExcitation, ARecordedResultKeepsItsOwnFeed) {
    // The record carries its co-polar choice and the power matrix it was
    // computed with; today's feed (other code, other matrix) is not used.
    const Recorded r = recorded(2, 6);
    ExcitationInput in;
    in.analysis = analysisRecord(r, 1);
    // Adds cells 8 and 9, the co-polar component and the power matrix, which then take precedence
    // over the input's own polarisation and matrix.
    feed::record_excitation_basis(in.analysis, 1, platform::fromMatrix(r.P));
    in.unitField = in.analysis.cell(6);
    in.excitation = weights({1, -1});
    // A 3 by 3 matrix does not fit two weights, so using it by mistake would throw and not just
    // give slightly different levels.
    in.coupledMatrix = platform::fromMatrix(Eigen::MatrixXcd::Identity(3, 3)); // a later feed of three
    in.polarisation = 2;
    in.lobeCurve = lobeCurve(8);
    const auto out = feed::change_excitation_core(in);
    const auto want = reexcite(in.unitField, in.excitation, platform::fromMatrix(r.P), 1, false, true);
    EXPECT_EQ(out.field.table, want.table);
    EXPECT_EQ(out.analysis.cell(8), Value(1.0));
    EXPECT_EQ(out.analysis.cell(9), platform::fromMatrix(r.P));
}

TEST(ChangeExcitation, NearFieldLevelsAreRelativeToTheNewMaximum) {
    const Recorded r = recorded(2, 20);
    // Option and number of surfaces keep their defaults here; kind 2 in the record is what
    // switches to the field maximum.
    ExcitationInput in;
    in.analysis = analysisRecord(r, 2);
    in.unitField = in.analysis.cell(6);
    in.excitation = weights({cd(0.3, 0.1), 2});
    in.coupledMatrix = platform::fromMatrix(r.P);
    in.lobeCurve = lobeCurve(11);
    const auto out = feed::change_excitation_core(in);
    double emax = 0.0;
    std::vector<cd> e1(20), e2(20);
    for (int k = 0; k < 20; ++k) {
        e1[k] = cd(0.3, 0.1) * r.e1[0](k) + 2.0 * r.e1[1](k);
        e2[k] = cd(0.3, 0.1) * r.e2[0](k) + 2.0 * r.e2[1](k);
        emax = std::max({emax, std::abs(e1[k]), std::abs(e2[k])});
    }
    // The co-polar column itself reaches 0 because the second component was made ten times weaker,
    // so the overall maximum lies in the first.
    EXPECT_NEAR(out.field.table.col(0).maxCoeff(), 0.0, 1e-14);
    for (int k = 0; k < 20; ++k) {
        EXPECT_NEAR(out.field.table(k, 0), std::max(20 * std::log10(std::abs(e1[k]) / emax), -60.0), 1e-12);
        EXPECT_NEAR(out.field.table(k, 2), std::max(20 * std::log10(std::abs(e2[k]) / emax), -60.0), 1e-12);
    }
    // All weights zero: -60 everywhere, not NaN.
    in.excitation = weights({0, 0});
    const auto zero = feed::change_excitation_core(in);
    EXPECT_EQ(zero.field.table.col(0), Eigen::VectorXd::Constant(20, -60.0));
    EXPECT_EQ(zero.lobeCurve.numel(), 11u);
}

} // namespace
