// The array excitation editor and the magnitude/phase switch: new weights
// recombine the stored per-source fields, checked against fields the drivers
// compute directly and against the array factor.
#include "fixture.hpp"

#include "../solver/antenna_fixture.hpp"

#include "platform/eigen.hpp"

#include <cmath>
#include <complex>
#include <numbers>

using namespace lobetest;
using solver_test::Antenna;

namespace {

constexpr double kPi = std::numbers::pi;
using cd = std::complex<double>;

// The far field of an antenna on a phi = 30 degree cut, its feed normalised
// consistently with its power matrix (cn = sqrt(4 pi / sum P)).
Value computed(Antenna a, const Eigen::MatrixXcd& P) {
    a.feeddata.setCell(13, platform::fromMatrix(P));
    a.feeddata.setCell(4, Value(std::sqrt(4 * kPi / P.sum().real())));
    solver::FarFieldInput in = solver_test::farCutRequest(a);
    in.spillover = true;
    return solver::set_farfield_array_core(in).analysis;
}

// Levels agree to 1e-9 dB above the floor, phases to 1e-9 rad.
::testing::AssertionResult sameTable(const Value& got, const Value& want) {
    const Eigen::MatrixXd a = platform::toMatrix(got), b = platform::toMatrix(want);
    if (a.rows() != b.rows() || a.cols() != 4) return ::testing::AssertionFailure() << "shape";
    for (Eigen::Index k = 0; k < a.rows(); ++k)
        for (int c : {0, 2}) {
            if (std::abs(a(k, c) - b(k, c)) > 1e-9)
                return ::testing::AssertionFailure() << "level row " << k << " col " << c << ": " << a(k, c) << " vs "
                                                     << b(k, c);
            if (b(k, c) > -59 && std::abs(std::remainder(a(k, c + 1) - b(k, c + 1), 2 * kPi)) > 1e-9)
                return ::testing::AssertionFailure() << "phase row " << k << " col " << c + 1;
        }
    return ::testing::AssertionSuccess();
}

class ExcitationTest : public LobeWindowTest {
public:
    void show(const Value& analysis, const Value& feed) {
        setMain("pushanalysis", "UserData", analysis);
        setMain("feeddata", "UserData", feed);
        open();
        lobe_analysis::init_lobe_analysis();
    }
    Value fieldTable() { return current().cell(5); }
};

TEST_F(ExcitationTest, TwoElementWeightsGiveEachElementAloneAndBoth) {
    Eigen::Matrix2cd P;
    P << 2.0, cd(0.3, 0.1), cd(0.3, -0.1), 2.5;
    const Antenna two(2, 2);
    const Value both = computed(two, P);
    // Element 1 alone, computed directly by the drivers as a one-source feed.
    const Value alone = computed(Antenna(2, 1), P.topLeftCorner(1, 1));
    Antenna feed = two;
    feed.feeddata.setCell(13, platform::fromMatrix(P));
    show(both, feed.feeddata);
    ASSERT_EQ(num("ln_2"), 2);
    ASSERT_TRUE(type("re_2", "0"));
    EXPECT_EQ(current().cell(7), Value::row({1, 0}));
    EXPECT_TRUE(sameTable(fieldTable(), alone.cell(5)));
    // The curves on display are the recombined levels.
    EXPECT_EQ(platform::toMatrix(get("a_lobe", "UserData").cell(1)), platform::toMatrix(fieldTable()).col(0));
    ASSERT_TRUE(type("re_2", "1"));
    EXPECT_TRUE(sameTable(fieldTable(), both.cell(5)));
}

// Only the ratios of the weights count: a single source weighted 3, 1e200
// or 1e-200 shows the pattern the drivers computed with weight 1. A part
// that is not finite, or weights that would all be zero, are refused with a
// message and the row keeps the weight it had.
TEST_F(ExcitationTest, AnyWeightGivesTheSamePatternAndWeightsThatRadiateNothingAreRefused) {
    const Eigen::MatrixXcd P = Eigen::MatrixXcd::Constant(1, 1, 2.0);
    const Antenna one(2, 1);
    const Value computedOne = computed(one, P);
    Antenna feed = one;
    feed.feeddata.setCell(13, platform::fromMatrix(P));
    show(computedOne, feed.feeddata);
    for (const char* w : {"3", "1e200", "1e-200", "1e308"}) {
        SCOPED_TRACE(w);
        ASSERT_TRUE(type("re_1", w));
        EXPECT_TRUE(sameTable(fieldTable(), computedOne.cell(5)));
        EXPECT_TRUE(platform::toMatrix(fieldTable()).allFinite());
    }
    ASSERT_TRUE(type("ie_1", "1e308")); // 1e308 + 1e308i: |w| beyond the largest double
    EXPECT_TRUE(platform::toMatrix(fieldTable()).allFinite());
    for (int c : {0, 2})
        EXPECT_LT((platform::toMatrix(fieldTable()).col(c) - platform::toMatrix(computedOne.cell(5)).col(c)).cwiseAbs().maxCoeff(), 1e-9);
    ASSERT_TRUE(type("ie_1", "0"));
    ASSERT_TRUE(type("re_1", "1e-200"));
    EXPECT_TRUE(errors().empty());
    std::size_t messages = 0;
    for (const auto& [tag, text] : std::vector<std::pair<const char*, const char*>>{
             {"re_1", "Inf"}, {"re_1", "1e999"}, {"ie_1", "NaN"}, {"ie_1", "-Inf"}, {"re_1", "Inf+1i"}}) {
        SCOPED_TRACE(std::string(tag) + " " + text);
        const Value before = current();
        ASSERT_TRUE(type(tag, text));
        ASSERT_EQ(errors().size(), ++messages);
        EXPECT_NE(errors().back().info.message.find("must be a finite number"), std::string::npos);
        EXPECT_EQ(current(), before);
        EXPECT_EQ(str(tag), tag[0] == 'r' ? "1e-200" : "0");
    }
    const Value before = current();
    ASSERT_TRUE(type("re_1", "0"));
    ASSERT_EQ(errors().size(), ++messages);
    EXPECT_NE(errors().back().info.message.find("would radiate nothing"), std::string::npos);
    EXPECT_EQ(current(), before);
    EXPECT_EQ(str("re_1"), "1e-200");
    EXPECT_EQ(num("rs_1"), 1e-200);
}

// Four isotropic sources half a wavelength apart along x, seen on the
// phi = 0 cut: weights with a phase step beta per element turn the beam to
// sin(theta0) = -beta / (k d), where the array factor peaks.
TEST_F(ExcitationTest, LinearPhaseProgressionSteersTheBeamWhereTheArrayFactorSays) {
    const std::size_t n = 1801, sources = 4;
    const double kd = kPi; // d = lambda / 2
    Value unit = Value::cellArray(1, 10 * sources + 2);
    Value elements = Value::cellArray(1, 10 * sources + 10);
    for (std::size_t s = 1; s <= sources; ++s) {
        Eigen::VectorXcd e1(n), e2(n);
        for (std::size_t k = 0; k < n; ++k) {
            const double th = (-90.0 + 0.1 * double(k)) * kPi / 180;
            e1(Eigen::Index(k)) = std::exp(cd(0, kd * double(s - 1) * std::sin(th)));
            e2(Eigen::Index(k)) = 1e-3 * e1(Eigen::Index(k));
        }
        unit.setCell(10 * s + 1, platform::fromMatrix(e1));
        unit.setCell(10 * s + 2, platform::fromMatrix(e2));
        elements.setCell(10 * s + 1, Value::column({0.5 * double(s - 1), 0, 0}));
    }
    Value record = farRecord(1, {0, 0, 1, -90, 90, double(n)}, Value::zeros(n, 4));
    record.setCell(6, unit);
    record.setCell(7, Value::ones(1, sources));
    record.setCell(8, Value(1.0));
    record.setCell(9, platform::fromMatrix(Eigen::MatrixXd(4 * kPi * Eigen::MatrixXd::Identity(4, 4))));
    Value feed = Value::cellArray(1, 13);
    feed.setCell(11, elements);
    feed.setCell(12, Value(double(sources)));
    show(record, feed);
    const double beta = -kPi / 4;
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(type("re_" + std::to_string(k), platform::num2str(std::cos((k - 1) * beta))));
        ASSERT_TRUE(type("ie_" + std::to_string(k), platform::num2str(std::sin((k - 1) * beta))));
    }
    const Eigen::MatrixXd t = platform::toMatrix(fieldTable());
    Eigen::Index peak = 0;
    t.col(0).maxCoeff(&peak);
    const double theta0 = std::asin(-beta / kd) * 180 / kPi; // 14.4775 degrees
    // Within one sample of the grid (0.1 degree).
    EXPECT_NEAR(-90.0 + 0.1 * double(peak), theta0, 0.1);
    // Isotropic elements half a wavelength apart couple no power (P = 4 pi I),
    // so the steered beam has the directivity of four elements: 10 log10(4).
    EXPECT_NEAR(t(peak, 0), 10 * std::log10(4.0), 1e-3);
}

TEST_F(ExcitationTest, CoAndCrossPolarColumnsStayForEveryPolarisationCode) {
    for (int pol = 1; pol <= 4; ++pol)
        for (std::size_t surfaces : {1u, 2u}) {
            SCOPED_TRACE("code " + std::to_string(pol) + ", " + std::to_string(surfaces) + " surfaces");
            g::deleteObjects(g::findobj("Tag", Value("lobe_analysis")));
            const Antenna a(surfaces, 2, pol);
            const Eigen::MatrixXcd P = Eigen::MatrixXcd::Identity(2, 2);
            const Value record = computed(a, P);
            Antenna feed = a;
            feed.feeddata.setCell(13, platform::fromMatrix(P));
            show(record, feed.feeddata);
            ASSERT_TRUE(type("re_1", "1")); // the weights as they were
            EXPECT_TRUE(sameTable(fieldTable(), record.cell(5)));
        }
}

TEST_F(ExcitationTest, OlderRecordsUseTodaysMatrixOnlyWhenItFitsTheirSources) {
    const Eigen::MatrixXcd P = Eigen::MatrixXcd::Identity(2, 2);
    const Antenna two(2, 2);
    Value record = computed(two, P);
    Value older = Value::cellArray(1, 7);
    for (std::size_t i = 1; i <= 7; ++i) older.setCell(i, record.cell(i));
    Antenna feed = two;
    feed.feeddata.setCell(13, platform::fromMatrix(P));
    // Without its co-polar choice the record follows today's feed and geometry.
    setMain("surfacedata", "UserData", two.surfacedata);
    show(older, feed.feeddata);
    ASSERT_TRUE(type("re_1", "1"));
    EXPECT_TRUE(sameTable(fieldTable(), record.cell(5)));
    EXPECT_TRUE(errors().empty());
    // Today's feed has three sources: the record is not renormalised with it.
    feed.feeddata.setCell(13, Value::eye(3));
    setMain("feeddata", "UserData", feed.feeddata);
    const Value before = current();
    ASSERT_TRUE(type("re_1", "0.5"));
    EXPECT_EQ(current(), before);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].info.message.find("computed with 2 sources"), std::string::npos);
    EXPECT_EQ(num("rs_1"), 1) << "the row is left as it was";
}

TEST_F(ExcitationTest, RecordsWithoutSourceFieldsAreRefusedAndTheControlsStay) {
    show(farRecord(1, {0, 0, 1, -90, 90, 5}, table(5)), Value::cellArray(1, 13));
    ASSERT_TRUE(press("radiomag_l"));
    EXPECT_EQ(num("radiomag_l"), 1);
    EXPECT_EQ(num("radiophase_l"), 0);
    ASSERT_TRUE(type("re_1", "2"));
    EXPECT_EQ(current().cell(7), Value(1.0));
    EXPECT_EQ(num("rs_1"), 1);
    EXPECT_EQ(errors().size(), 2u);
}

// An interpolated record (one source, no feed data of its own) shows its
// table's own phases and cannot be re-excited.
TEST_F(ExcitationTest, SingleSourceRecordsWithoutFeedDataShowTheirTable) {
    Value record = farRecord(1, {0, 0, 1, -90, 90, 3}, Value::matrix({{10, 3.0, -5, 0}, {12, -3.0, -6, 0.5}, {9, 3.1, -7, 1}}));
    Value unit = Value::cellArray(1, 12);
    unit.setCell(11, Value::column({1, 2, 3}));
    unit.setCell(12, Value::column({1, 1, 1}));
    record.setCell(6, unit);
    show(record, Value::cellArray(1, 13));
    set("radiofieldman_l", "Value", Value(1.0));
    set("radiofieldauto_l", "Value", Value(0.0));
    lobe_analysis::enable_axisfield_l();
    ASSERT_TRUE(press("radiophase_l"));
    EXPECT_EQ(num("radiomag_l"), 0);
    EXPECT_EQ(str("textdbdegs_l"), "Ordinate (degs)");
    EXPECT_EQ(num("radiofieldauto_l"), 1);
    EXPECT_EQ(str("yminfield_l", "Visible"), "off");
    // Unwrapped: 3, -3 + 2 pi, 3.1.
    const Eigen::MatrixXd co = platform::toMatrix(get("a_lobe", "UserData").cell(1));
    EXPECT_NEAR(co(0), 3.0 * 180 / kPi, 1e-9);
    EXPECT_NEAR(co(1), (2 * kPi - 3.0) * 180 / kPi, 1e-9);
    EXPECT_NEAR(co(2), 3.1 * 180 / kPi, 1e-9);
    ASSERT_TRUE(press("radiophase_l"));
    EXPECT_EQ(num("radiomag_l"), 1);
    EXPECT_EQ(str("textdbdegs_l"), "Ordinate (dB)");
    EXPECT_EQ(platform::toMatrix(get("a_lobe", "UserData").cell(2)), Eigen::Vector3d(-5, -6, -7));
    EXPECT_TRUE(errors().empty());
    ASSERT_TRUE(type("re_1", "2"));
    EXPECT_EQ(current(), record);
    EXPECT_EQ(errors().size(), 1u);
}

struct EntryCase {
    const char* tag;  // the control the user changes
    const char* text; // typed, or a slider value
    double slider;
    const char* shows;  // the edit's text afterwards
    double sliderAfter; // its part's slider afterwards
    cd weight;          // the weight of the row's source
};

TEST_F(ExcitationTest, EntriesOfAPartAndTheirDefaults) {
    const Eigen::MatrixXcd P = Eigen::MatrixXcd::Identity(2, 2);
    const Antenna two(2, 2);
    Antenna feed = two;
    feed.feeddata.setCell(13, platform::fromMatrix(P));
    show(computed(two, P), feed.feeddata);
    const std::vector<EntryCase> cases{
        {"re_2", "", 0, "1", 1, {1, 0}},          {"ie_2", "abc", 0, "0", 0, {1, 0}},
        {"ie_2", "1 2", 0, "0", 0, {1, 0}},       {"re_2", "2.50", 0, "2.50", 2.5, {2.5, 0}},
        {"ie_2", "-0.5", 0, "-0.5", -0.5, {2.5, -0.5}}, {"re_2", "1+2i", 0, "1+2i", 1, {1, 1.5}},
        {"rs_2", nullptr, 0.25, "0.25", 0.25, {0.25, -0.5}}, {"is_2", nullptr, 3, "3", 3, {0.25, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + (c.text ? c.text : platform::num2str(c.slider)));
        if (c.text) ASSERT_TRUE(type(c.tag, c.text));
        else ASSERT_TRUE(slide(c.tag, c.slider));
        const std::string edit = std::string(c.tag[0] == 'r' ? "re_2" : "ie_2");
        const std::string slider = std::string(c.tag[0] == 'r' ? "rs_2" : "is_2");
        EXPECT_EQ(str(edit), c.shows);
        EXPECT_EQ(num(slider), c.sliderAfter);
        const Value w = current().cell(7);
        EXPECT_EQ(w.complexAt(1), cd(1, 0));
        EXPECT_NEAR(std::abs(w.complexAt(2) - c.weight), 0, 1e-12);
        EXPECT_EQ(w.numel(), 2u);
    }
    // The other part's field, when it holds no number, takes its default too.
    set("ie_2", "String", Value("x"));
    set("is_2", "Value", Value(1.5));
    ASSERT_TRUE(type("re_2", "3"));
    EXPECT_EQ(str("ie_2"), "0");
    EXPECT_EQ(num("is_2"), 0);
    EXPECT_EQ(current().cell(7).complexAt(2), cd(3, 0));
    EXPECT_TRUE(errors().empty());
    // A row on a source the result does not have changes nothing.
    set("ln_2", "Value", Value(3.0));
    const Value before = current();
    ASSERT_TRUE(type("re_2", "5"));
    EXPECT_EQ(current(), before);
    EXPECT_EQ(errors().size(), 1u);
}

TEST_F(ExcitationTest, ChoosingASourceShowsItsPlaceAndWeightAndChangesNothing) {
    Value unit = Value::cellArray(1, 42);
    for (std::size_t s = 1; s <= 4; ++s) {
        unit.setCell(10 * s + 1, Value::column({1, 2}));
        unit.setCell(10 * s + 2, Value::column({0, 1}));
    }
    Value record = farRecord(1, {0, 0, 1, -90, 90, 2}, Value::zeros(2, 4));
    record.setCell(6, unit);
    Value w = Value::complexZeros(1, 4);
    w.set(1, 1, cd(1, 0));
    w.set(1, 2, cd(0.5, -0.25));
    w.set(1, 3, cd(-1, 2));
    record.setCell(7, w);
    Value elements = Value::cellArray(1, 50);
    for (std::size_t s = 1; s <= 4; ++s) elements.setCell(10 * s + 1, Value::column({0.1 * double(s), -0.25, 3}));
    Value feed = Value::cellArray(1, 13);
    feed.setCell(11, elements);
    feed.setCell(12, Value(4.0));
    show(record, feed);
    ASSERT_TRUE(choose("ln_1", 3));
    EXPECT_EQ(str("lx_1"), "0.3");
    EXPECT_EQ(str("ly_1"), "-0.25");
    EXPECT_EQ(str("lz_1"), "3");
    EXPECT_EQ(str("re_1"), "-1");
    EXPECT_EQ(num("rs_1"), -1);
    EXPECT_EQ(str("ie_1"), "2");
    EXPECT_EQ(num("is_1"), 2);
    EXPECT_EQ(current(), record);
    // A selection that is no number falls back to the row's own source.
    set("ln_3", "Value", Value::zeros(0, 0));
    platform::functions().call("lobe_analysis", 0,
                               {Value("ln_3_Callback"), Value(own("ln_3")), Value::zeros(0, 0), g::guidata(window())});
    EXPECT_EQ(num("ln_3"), 3);
    EXPECT_EQ(str("re_3"), "-1");
}

} // namespace
