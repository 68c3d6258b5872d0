/*
 * Checks the power matrix of a feed and the normalisation factor drawn from it. Feed records are
 * built by hand from short element lists and given to acoplo_core, and the entries it returns are
 * compared with direct calls of solve_integral for the same pairs of elements. Further cases
 * compare runs with different thread counts, follow the progress dialog and feed in spoiled
 * records. Where a recorder is installed with setProgress, the previous reporter has to be put
 * back before the recorder goes out of scope.
 */
#include "feed/acoplo.hpp"
#include "feed/records.hpp"
#include "feed/solve_integral.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/progress.hpp"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using feed::element::cell;
using platform::Value;

// Position, orientation and the pair of exponents of one element, in the order the brace lists
// below rely on.
struct Element {
    Eigen::Vector3d r;
    Eigen::Matrix3d frame;
    Eigen::Vector2d q;
};

// Turns by b about z first and then by a about y, both in radians. The turned z axis is (sin a, 0,
// cos a) whatever b is: tilted(0.2, 0.0) points it to about (0.199, 0, 0.980).
Eigen::Matrix3d tilted(double a, double b) {
    return (Eigen::AngleAxisd(a, Eigen::Vector3d::UnitY()) * Eigen::AngleAxisd(b, Eigen::Vector3d::UnitZ()))
        .toRotationMatrix();
}

// A feed record of twelve elements, as the feed window's OK leaves it.
Value feedRecord(const std::vector<Element>& es, double lambda, int pol) {
    // Ten cells per element and ten more, so three elements give 40. Cell numbers count from 1,
    // hence the loop from 1 and the es[i - 1].
    Value cellv = Value::cellArray(1, 10 * es.size() + 10);
    for (std::size_t i = 1; i <= es.size(); ++i) {
        cellv.setCell(cell(i, 1), platform::fromMatrix(es[i - 1].r));
        cellv.setCell(cell(i, 2), platform::fromMatrix(es[i - 1].frame));
        cellv.setCell(cell(i, 7), Value::row({es[i - 1].q(0), es[i - 1].q(1)}));
    }
    Value fd = Value::cellArray(1, 12);
    fd.setCell(1, Value(4));
    fd.setCell(2, Value(lambda));
    fd.setCell(3, Value(pol));
    fd.setCell(8, Value(1));
    fd.setCell(11, cellv);
    fd.setCell(12, Value(static_cast<double>(es.size())));
    return fd;
}

const std::vector<Element> kThree = {
    {{0.0, 0.0, 0.0}, Eigen::Matrix3d::Identity(), {9.6, 9.6}},
    {{0.7, 0.0, 0.1}, tilted(0.2, 0.0), {6.0, 12.0}},
    {{-0.3, 0.55, 0.0}, tilted(-0.1, 0.8), {3.5, 3.5}},
};

TEST(PowerMatrix, SingleElement) {
    const std::vector<Element> one = {{{0.1, 0.2, 0.3}, tilted(0.3, 0.4), {9.604707335581317, 22.21055464188239}}};
    const Value fd = feedRecord(one, 0.5, 1);
    const auto out = feed::acoplo_core(fd);
    ASSERT_EQ(out.A.rows(), 1);
    const auto own = feed::solve_integral(one[0].r, one[0].r, one[0].frame, one[0].frame, one[0].q, one[0].q, 0.5, 1);
    // Exact equality is meant: a single element leaves one integral, of the element with itself,
    // computed from the same arguments.
    EXPECT_EQ(out.A(0, 0), own);
    EXPECT_EQ(out.A(0, 0).imag(), 0.0);
    EXPECT_EQ(out.cn, std::sqrt(4 * std::numbers::pi / own.real()));
    // The record grows to thirteen elements; only 4 and 13 change.
    ASSERT_EQ(out.feeddata.numel(), 13u);
    EXPECT_EQ(out.feeddata.cell(4), Value(out.cn));
    EXPECT_TRUE(out.feeddata.cell(13).isReal());
    EXPECT_EQ(out.feeddata.cell(13).scalar(), own.real());
    for (std::size_t k : {1u, 2u, 3u, 5u, 8u, 11u, 12u}) EXPECT_EQ(out.feeddata.cell(k), fd.cell(k)) << k;
}

TEST(PowerMatrix, EntriesAreTheIntegralsOfEachOrderedPair) {
    const auto out = feed::acoplo_core(feedRecord(kThree, 1.0, 3));
    ASSERT_EQ(out.A.rows(), 3);
    std::complex<double> sum = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const auto& a = kThree[static_cast<std::size_t>(i)];
            const auto& b = kThree[static_cast<std::size_t>(j)];
            const auto want = feed::solve_integral(a.r, b.r, a.frame, b.frame, a.q, b.q, 1.0, 3);
            // The bound is relative and allows for rounding: one entry of a pair is the exact
            // conjugate of the other, while a direct integral with the elements swapped may differ
            // in the last digits.
            EXPECT_NEAR(std::abs(out.A(i, j) - want), 0.0, 1e-14 * std::abs(want)) << i << "," << j;
            // Hermitian by construction.
            EXPECT_EQ(out.A(j, i), std::conj(out.A(i, j)));
            // All nine entries are added; the imaginary parts of conjugate pairs cancel, leaving
            // the real total that cn is taken from.
            sum += out.A(i, j);
        }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(out.A(i, i).imag(), 0.0);
    // Elements this close couple noticeably.
    EXPECT_GT(std::abs(out.A(0, 1)), 1e-3 * out.A(0, 0).real());
    EXPECT_NEAR(out.cn, std::sqrt(4 * std::numbers::pi / sum.real()), 1e-15);
    // A precision of 0.0 makes isApprox demand exact equality.
    EXPECT_TRUE(out.A.isApprox(platform::toComplexMatrix(out.feeddata.cell(13)), 0.0));
}

TEST(PowerMatrix, ResultDoesNotDependOnTheThreadCount) {
    const Value fd = feedRecord(kThree, 0.8, 1);
    // Kept so that the thread setting, which is global, is put back for the last run and for later
    // tests.
    const int before = omp_get_max_threads();
    omp_set_num_threads(1);
    const auto one = feed::acoplo_core(fd);
    omp_set_num_threads(3);
    const auto three = feed::acoplo_core(fd);
    omp_set_num_threads(before);
    const auto all = feed::acoplo_core(fd);
    // Compared bit for bit, so a sum whose order of addition varied with the threads would show
    // here.
    EXPECT_EQ(one.A, three.A);
    EXPECT_EQ(one.A, all.A);
    EXPECT_EQ(one.cn, all.cn);
}

// The fraction given to open goes into the same list as the updates, so fractions.front() is the
// opening value.
class RecordingProgress : public platform::ProgressReporter {
public:
    void open(const std::string& message, double fraction) override {
        messages.push_back(message);
        fractions.push_back(fraction);
        ++opened;
    }
    void update(double fraction) override { fractions.push_back(fraction); }
    void close() override { ++closed; }
    std::vector<std::string> messages;
    std::vector<double> fractions;
    int opened = 0, closed = 0;
};

TEST(PowerMatrix, ShowsItsProgressAndClosesTheDialog) {
    RecordingProgress rec;
    platform::ProgressReporter* previous = platform::setProgress(&rec);
    feed::acoplo_core(feedRecord({kThree[0], kThree[1]}, 1.0, 2));
    // Put back before the checks, because a failing ASSERT leaves the function at once and rec is
    // a local object.
    platform::setProgress(previous);
    ASSERT_EQ(rec.messages, std::vector<std::string>{"Calculating Power Matrix"});
    EXPECT_EQ(rec.opened, 1);
    EXPECT_EQ(rec.closed, 1);
    ASSERT_GE(rec.fractions.size(), 2u);
    EXPECT_EQ(rec.fractions.front(), 0.0);
    EXPECT_EQ(rec.fractions.back(), 1.0);
    for (std::size_t k = 1; k < rec.fractions.size(); ++k) EXPECT_GE(rec.fractions[k], rec.fractions[k - 1]);
}

TEST(PowerMatrix, RefusedRecordsAreNotIntegrated) {
    RecordingProgress rec;
    platform::ProgressReporter* previous = platform::setProgress(&rec);
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        void (*spoil)(Value&);
    };
    const Case cases[] = {
        {"no elements", [](Value& fd) { fd.setCell(12, Value(0.0)); }},
        {"more elements than placed", [](Value& fd) { fd.setCell(12, Value(5.0)); }},
        {"polarisation 0", [](Value& fd) { fd.setCell(3, Value(0.0)); }},
        {"wavelength 0", [](Value& fd) { fd.setCell(2, Value(0.0)); }},
        {"exponents missing", [](Value& fd) {
             Value c = fd.cell(11);
             // Replaces the pair of exponents of one element with a single number.
             c.setCell(27, Value(3.0));
             fd.setCell(11, c);
         }},
        {"record too short", [](Value& fd) { fd = Value::cellRow({Value(4), Value(1.0), Value(1)}); }},
    };
    for (const auto& c : cases) {
        Value fd = feedRecord(kThree, 1.0, 1);
        c.spoil(fd);
        EXPECT_THROW(feed::acoplo_core(fd), platform::RuntimeError) << c.name;
    }
    platform::setProgress(previous);
    // Holds both when a record is refused before the dialog opens and when the dialog is closed on
    // the way out of the exception.
    EXPECT_EQ(rec.opened, rec.closed);
}

} // namespace
