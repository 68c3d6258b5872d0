/*
 * Recombines the stored unit-excitation fields of an array's sources with a new row of complex
 * weights, and rebuilds the field table and the two lobe curves from the sum.
 * change_excitation_core settles what the stored record decides (near or far field, co-polar
 * component, power matrix), hands the arithmetic to reexcite, then places the results in copies of
 * the records it was given. Unusable weights, fields or matrices raise inside reexcite before
 * those copies are made, so the caller's records stay as they were.
 */
#include "feed/change_excitation.hpp"

#include "feed/records.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace feed {

namespace {

using cdouble = std::complex<double>;
constexpr double kDeg = 0.017453292519943295; // pi / 180
constexpr double kFourPi = 12.566370614359172;

// The phase angle, with an exactly zero value at phase 0 whatever the signs
// of its zeros.
double phaseOf(cdouble z) {
    if (z.real() == 0.0 && z.imag() == 0.0) return 0.0;
    return std::atan2(z.imag(), z.real());
}

// max(20 log10(max(x, 1e-10)), -60), where a NaN x counts as below 1e-10.
double levelDb(double x) {
    // The negated test also catches NaN, which arises when all weights are zero: the scale is then
    // infinite, and infinity times a zero magnitude is NaN. std::max would pass that NaN through,
    // so it is replaced before the logarithm and the entry reads -60 dB.
    if (!(x >= 1e-10)) x = 1e-10;
    return std::max(20.0 * std::log10(x), -60.0);
}

// Both s and slot count from 1, so E2 of source 2 is read from cell 22. A row or a column is
// accepted and comes back as a column.
Eigen::VectorXcd sourceColumn(const platform::Value& unitField, std::size_t s, std::size_t slot) {
    const platform::Value& v = record_at(unitField, 10 * s + slot);
    if (!v.isNumeric() || v.isEmpty() || !v.isVector())
        TOVRA_RAISE("The excitation names more sources than the recorded result holds.");
    Eigen::VectorXcd c(static_cast<Eigen::Index>(v.numel()));
    for (std::size_t k = 0; k < v.numel(); ++k) c(static_cast<Eigen::Index>(k)) = v.complexAt(k + 1);
    return c;
}

platform::Value column(const Eigen::VectorXd& v) { return platform::fromMatrix(v); }

} // namespace

int copolar_component(int pol, int nSurfaces) {
    const bool two = nSurfaces == 2;
    if (pol == 1 || (pol == 3 && two) || (pol == 4 && !two)) return 1;
    return 2;
}

void record_excitation_basis(platform::Value& analysis, int copolar, const platform::Value& powerMatrix) {
    analysis.setCell(analysis::kCopolar, platform::Value(copolar));
    analysis.setCell(analysis::kPowerMatrix, powerMatrix);
}

Eigen::VectorXd unwrap(const Eigen::VectorXd& p) {
    Eigen::VectorXd out = p;
    const double twoPi = 2.0 * std::numbers::pi;
    double correction = 0.0;
    for (Eigen::Index k = 1; k < p.size(); ++k) {
        // Steps are measured on the input, while the correction accumulates over the output. For p
        // = (3, -3) the step of -6 wraps to 0.283, the correction becomes 6.283 and the second
        // entry 3.283.
        const double d = p(k) - p(k - 1);
        double dm = d + std::numbers::pi;
        dm = dm - std::floor(dm / twoPi) * twoPi - std::numbers::pi;
        // A rise of exactly pi wraps to -pi; giving it back its sign makes the correction zero, so
        // the entry stays put.
        if (dm == -std::numbers::pi && d > 0.0) dm = std::numbers::pi;
        if (std::fabs(d) >= std::numbers::pi) correction += dm - d;
        out(k) = p(k) + correction;
    }
    return out;
}

ReexcitedField reexcite(const platform::Value& unitField, const platform::Value& excitation,
                        const platform::Value& powerMatrix, int copolar, bool nearField, bool levels) {
    if (!excitation.isNumeric() || excitation.isEmpty() || excitation.ndims() != 2)
        TOVRA_RAISE("The excitation weights must be a row of numbers, one per source.");
    if (excitation.rows() != 1)
        TOVRA_RAISE("The excitation weights must be a row of numbers, one per source.");
    const std::size_t n = excitation.numel();

    // Every source is read and checked before anything is combined.
    std::vector<Eigen::VectorXcd> e1, e2;
    for (std::size_t s = 1; s <= n; ++s) {
        e1.push_back(sourceColumn(unitField, s, 1));
        e2.push_back(sourceColumn(unitField, s, 2));
        // The sums below add the columns element by element, so both components of each source
        // must match the first E1 in length.
        if (e1.back().size() != e1.front().size() || e2.back().size() != e1.front().size())
            TOVRA_RAISE("The recorded fields of the sources differ in length.");
    }
    Eigen::RowVectorXcd a(static_cast<Eigen::Index>(n));
    for (std::size_t s = 0; s < n; ++s) a(static_cast<Eigen::Index>(s)) = excitation.complexAt(s + 1);
    // The levels depend only on the ratios of the weights: dividing them by
    // their largest part keeps a P a^H and the sums in range for weights
    // of any size (3, 1e200 and 1e-200 give the same pattern).
    double largest = 0.0;
    for (Eigen::Index s = 0; s < a.size(); ++s) {
        if (!std::isfinite(a(s).real()) || !std::isfinite(a(s).imag()))
            TOVRA_RAISE("The excitation weight of source " + std::to_string(s + 1) + " is not a finite number.");
        largest = std::max({largest, std::abs(a(s).real()), std::abs(a(s).imag())});
    }
    // Part by part: Eigen's complex division squares the divisor, which
    // overflows for the very weights this scaling is for.
    if (largest > 0.0)
        for (Eigen::Index s = 0; s < a.size(); ++s) a(s) = cdouble(a(s).real() / largest, a(s).imag() / largest);

    double scale = 1.0;
    if (!nearField) {
        if (!powerMatrix.isNumeric() || powerMatrix.ndims() != 2 || powerMatrix.rows() != n ||
            powerMatrix.cols() != n)
            TOVRA_RAISE("The power matrix does not match the number of excitation weights.");
        const Eigen::MatrixXcd P = platform::toComplexMatrix(powerMatrix);
        // The power radiated with these weights: a P a^H.
        const cdouble q = (a * P * a.adjoint())(0, 0);
        // Scaling the weights by t scales q by t squared and the field by t, so t cancels. One
        // source of weight 1 with P = 4 pi gives a scale of 1.
        scale = std::sqrt(kFourPi / std::abs(q)); // |sqrt(4 pi / q)|
    }

    Eigen::VectorXcd E1 = a(0) * e1[0];
    Eigen::VectorXcd E2 = a(0) * e2[0];
    for (std::size_t s = 1; s < n; ++s) {
        E1 += a(static_cast<Eigen::Index>(s)) * e1[s];
        E2 += a(static_cast<Eigen::Index>(s)) * e2[s];
    }

    const Eigen::Index N = E1.size();
    Eigen::VectorXd m1(N), m2(N), ph1(N), ph2(N);
    for (Eigen::Index k = 0; k < N; ++k) {
        m1(k) = std::abs(E1(k));
        m2(k) = std::abs(E2(k));
        ph1(k) = phaseOf(E1(k));
        ph2(k) = phaseOf(E2(k));
    }
    if (nearField) {
        // Relative to the largest magnitude of either component.
        const double emax = std::max(N ? m1.maxCoeff() : 0.0, N ? m2.maxCoeff() : 0.0);
        // The strongest sample of either component thus reads 0 dB. A zero field makes the scale
        // infinite, which levelDb resolves to the floor.
        scale = 1.0 / emax;
    }
    Eigen::VectorXd l1(N), l2(N);
    for (Eigen::Index k = 0; k < N; ++k) {
        l1(k) = levelDb(scale * m1(k));
        l2(k) = levelDb(scale * m2(k));
    }

    const bool firstCo = copolar == 1;
    ReexcitedField out;
    out.table.resize(N, 4);
    out.table.col(0) = firstCo ? l1 : l2;
    out.table.col(1) = firstCo ? ph1 : ph2;
    out.table.col(2) = firstCo ? l2 : l1;
    out.table.col(3) = firstCo ? ph2 : ph1;
    if (levels) {
        out.curveCo = out.table.col(0);
        out.curveCross = out.table.col(2);
    } else {
        // The table keeps its wrapped phases in radians. The curves are unwrapped before the
        // conversion to degrees, because unwrap measures steps against pi.
        out.curveCo = unwrap(out.table.col(1)) / kDeg;
        out.curveCross = unwrap(out.table.col(3)) / kDeg;
    }
    return out;
}

ExcitationOutput change_excitation_core(const ExcitationInput& in) {
    const platform::Value& kindv = record_at(in.analysis, analysis::kKind);
    // Any value other than a leading 2 is treated as a far field, which then needs a matching
    // power matrix.
    const bool nearField = kindv.isNumeric() && !kindv.isEmpty() && kindv(1) == 2.0;

    const platform::Value& storedCo = record_at(in.analysis, analysis::kCopolar);
    int copolar = 0;
    if (storedCo.isNumeric() && storedCo.numel() == 1 && (storedCo.scalar() == 1.0 || storedCo.scalar() == 2.0))
        copolar = static_cast<int>(storedCo.scalar());
    else
        copolar = copolar_component(in.polarisation, in.nSurfaces);
    const platform::Value& storedP = record_at(in.analysis, analysis::kPowerMatrix);
    // This binds to one of two existing values without copying. An empty or non-numeric stored
    // matrix selects the argument instead; reexcite checks its size for a far field only.
    const platform::Value& P = storedP.isNumeric() && !storedP.isEmpty() ? storedP : in.coupledMatrix;

    ExcitationOutput out;
    out.field = reexcite(in.unitField, in.excitation, P, copolar, nearField, in.option == 1.0);
    out.analysis = in.analysis;
    out.analysis.setCell(analysis::kFieldTable, platform::fromMatrix(out.field.table));
    out.lobeCurve = in.lobeCurve;
    out.lobeCurve.setCell(1, column(out.field.curveCo));
    out.lobeCurve.setCell(2, column(out.field.curveCross));
    return out;
}

} // namespace feed
