#include "feed/sampled_feed.hpp"

#include "feed/f_cosq.hpp"

#include "platform/error.hpp"
#include "platform/text.hpp"
#include "tovra_paths.hpp"

#include "../support/comma_locale.hpp"
#include "../support/in_child.hpp"
#include "../support/text_pieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <numbers>
#include <string>

#include <unistd.h>

namespace {

using feed::cdouble;
constexpr double kPi = std::numbers::pi;

// Rows of a pattern file from a co-polar and a cross-polar function of
// (theta, phi) in degrees: nph cuts at (k - 1) 360 / nph, theta from th0 in
// steps of dth.
using Pattern = std::function<cdouble(double thDeg, double phDeg)>;
Eigen::MatrixXd patternRows(int nph, int nth, double th0, double dth, const Pattern& co, const Pattern& cross) {
    Eigen::MatrixXd rows(nph * nth, 6);
    for (int k = 0; k < nph; ++k)
        for (int i = 0; i < nth; ++i) {
            const double ph = 360.0 * k / nph, th = th0 + i * dth;
            const cdouble a = co(th, ph), b = cross(th, ph);
            rows.row(k * nth + i) << ph, th, 20 * std::log10(std::max(std::abs(a), 1e-15)), std::arg(a),
                20 * std::log10(std::max(std::abs(b), 1e-15)), std::arg(b);
        }
    return rows;
}

cdouble none(double, double) { return 0.0; }

Eigen::Vector3d direction(double thDeg, double phDeg) {
    const double t = thDeg * kPi / 180, p = phDeg * kPi / 180;
    return {std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t)};
}

TEST(FeedPatternFile, ReadsRowsCommentsAndWarnings) {
    const std::string text = "// a measured horn\n// second comment\nfeedfile= anything after the marker\n"
                             "0 0 -1 0.5 -30 0\n// a comment between data lines\n"
                             "0,5,-2,0.25,-31,0.1\n0\t10\t-3\t0\t-32\t0\t99\nendfeedfile; trailing text\n"
                             "not read at all\n";
    const feed::FeedPatternFile f = feed::read_feed_pattern(text);
    ASSERT_EQ(f.rows.rows(), 3);
    EXPECT_EQ(f.warnings, 1);
    EXPECT_EQ(f.rows(1, 1), 5);
    EXPECT_EQ(f.rows(1, 3), 0.25);
    EXPECT_EQ(f.rows(2, 4), -32);
    // CR LF line ends read the same.
    EXPECT_EQ(feed::read_feed_pattern("feedfile=\r\n1 2 3 4 5 6\r\nendfeedfile;\r\n").rows.rows(), 1);
}

// A file that does not begin as a pattern is of another kind
// (NotAFeedPatternFile); every other refusal is of a damaged pattern.
TEST(FeedPatternFile, RefusesDamagedFiles) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "must begin with \"feedfile=\""},
        {"// only comments\n", "must begin with \"feedfile=\""},
        {" feedfile=\n0 0 0 0 0 0\nendfeedfile;\n", "must begin with \"feedfile=\""},
        {"feedfile\n0 0 0 0 0 0\nendfeedfile;\n", "must begin with \"feedfile=\""},
        {"\nfeedfile=\n0 0 0 0 0 0\nendfeedfile;\n", "must begin with \"feedfile=\""},
        {"feedfile=\n0 0 0 0 0 0\n", "end line \"endfeedfile;\" is missing"},
        {"feedfile=\n0 0 0 0 0\nendfeedfile;\n", "damaged at line 2: it holds 5 numbers; 6 are needed"},
        {"feedfile=\n0 0 0 0 0 0\n\nendfeedfile;\n", "damaged at line 3: an empty or one-character line among the data."},
        {"feedfile=\n0 0 0 0 0 0\n7\nendfeedfile;\n", "damaged at line 3: an empty or one-character line among the data."},
        {"feedfile=\n0 0 0 0 0 0\n   \nendfeedfile;\n", "damaged at line 3: not a list of numbers."},
        {"feedfile=\n0 0 0 0 zero 0\nendfeedfile;\n", "damaged at line 2: not a list of numbers."},
        {"feedfile=\n0 0 0 Inf 0 0\nendfeedfile;\n", "damaged at line 2: not a list of numbers."},
        {"feedfile=\n0 0 0 1+2i 0 0\nendfeedfile;\n", "damaged at line 2"},
        {"feedfile=\nendfeedfile;\n", "holds no data rows"},
        {"feedfile=\n0 0 0 0 0 0\nendfeedfile\n", "damaged at line 3"},
        // Numbers as written: names, arithmetic and run-together columns
        // are refused, not read as something else.
        {"feedfile=\n0 0 0 pi 0 0\nendfeedfile;\n", "damaged at line 2"},
        {"feedfile=\n0 0 0 0 0 0 7 pi\nendfeedfile;\n", "damaged at line 2"},
        {"feedfile=\n// c\n0 0 1+2 0 0 0\nendfeedfile;\n", "damaged at line 3"},
        {"feedfile=\n0 10 -3.500-0.200 -30 0 0\nendfeedfile;\n", "damaged at line 2"},
        {"feedfile=\n0 0 0 0 1e999 0\nendfeedfile;\n", "line 2: a value is not finite"},
        {"feedfile=\n0 0 0 0 0 0\n0 -5 0 0 0 0\nendfeedfile;\n", "line 3: theta -5 lies outside 0 to 180"},
        {"feedfile=\n0 180.5 0 0 0 0\nendfeedfile;\n", "line 2: theta 180.5 lies outside 0 to 180"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        try {
            feed::read_feed_pattern(text);
            ADD_FAILURE() << "accepted";
        } catch (const platform::RuntimeError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
            EXPECT_EQ(dynamic_cast<const feed::NotAFeedPatternFile*>(&e) != nullptr,
                      std::string_view(message).starts_with("must begin"))
                << e.what();
        }
    }
}

TEST(FeedPatternFile, WriterRoundTripsAndGridIsDerived) {
    const Eigen::MatrixXd rows =
        patternRows(3, 4, 0, 5, [](double t, double p) { return std::polar(1 + 0.001 * t, 0.01 * p); }, none);
    const feed::FeedPatternFile back = feed::read_feed_pattern(feed::feed_pattern_text(rows, "test"));
    ASSERT_EQ(back.rows.rows(), 12);
    EXPECT_EQ(back.rows, rows);
    const feed::FeedGrid g = feed::feed_grid(back.rows);
    EXPECT_EQ(g.nph, 3);
    EXPECT_EQ(g.nth, 4);
    EXPECT_EQ(g.dthDeg, 5);
}

// A user whose locale writes decimal commas gets the same file, and reads
// it back as it was written.
TEST(FeedPatternFile, WrittenAndReadBackUnderACommaLocale) {
    Eigen::MatrixXd rows(3, 6);
    rows << 0, 0, -0.75, 0.5, -30.25, 0.125, //
        0, 2.5, -1.5, 0.25, -31.5, -0.1,     //
        0, 5, -3.125, 0, -32, 1e-3;
    testsupport::CommaLocale comma;
    const std::string text = feed::feed_pattern_text(rows);
    EXPECT_NE(text.find("\n0 0 -0.75 0.5 -30.25 0.125\n"), std::string::npos) << text;
    const feed::FeedPatternFile back = feed::read_feed_pattern(text);
    EXPECT_EQ(back.warnings, 0);
    EXPECT_EQ(back.rows, rows);
}

// Cut k is placed at (k - 1) 360 / Nph; a file whose phi values say
// otherwise is refused at the first line that disagrees.
TEST(FeedPatternFile, PhiValuesMustMatchTheCutsTheyArePlacedAt) {
    auto file = [](std::initializer_list<double> phis) {
        std::string t = "feedfile=\n// two points per cut\n";
        for (double ph : phis)
            for (int th : {0, 10}) t += platform::shortestText(ph) + " " + std::to_string(th) + " 0 0 -300 0\n";
        return t + "endfeedfile;\n";
    };
    auto refusal = [](const std::string& text) -> std::string {
        try {
            feed::read_feed_pattern(text);
        } catch (const platform::RuntimeError& e) {
            return e.what();
        }
        return "";
    };
    // Accepted: the full turn, rounded phi values, phi written below 0.
    EXPECT_EQ(refusal(file({0, 90, 180, 270})), "");
    EXPECT_EQ(refusal(file({0, 51.43, 102.86, 154.29, 205.71, 257.14, 308.57})), "");
    EXPECT_EQ(refusal(file({0, 90, 180, -90})), "");
    // Refused, naming the line of the first cut that disagrees.
    EXPECT_EQ(refusal(file({0, 45, 90, 135, 180})),
              "The feed pattern file is damaged at line 5: its 5 cuts lie every 72 degrees from phi 0, so cut 2 "
              "lies at phi 72, not at 45.");
    EXPECT_NE(refusal(file({10, 100, 190, 280})).find("line 3:"), std::string::npos);
    EXPECT_NE(refusal(file({0, 90, 0, 90})).find("line 7:"), std::string::npos);
    EXPECT_NE(refusal(file({0, 90, 180, 270, 360})).find("line 5:"), std::string::npos);
    // A single cut serves every phi, wherever the file says it lies.
    EXPECT_EQ(refusal(file({45})), "");
}

// |E| = cos^8 theta radiates the power pattern cos^16 theta, whose peak
// directivity is 2 (16 + 1) = 34, 15.315 dBi. Written as a file over the
// hemisphere in 1-degree steps, the file's gain is that to 0.01 dB; the same
// pattern written as a cut from -90 to 90 is refused at its first negative
// theta, where it once counted its negative half as negative power.
TEST(FeedPatternFile, CosEightPatternGivesItsTrueGain) {
    auto level = [](int th) { return th == 90 || th == -90 ? -300.0 : 160 * std::log10(std::cos(th * kPi / 180)); };
    std::string hemisphere = "feedfile=\n";
    for (int ph : {0, 90, 180, 270})
        for (int th = 0; th <= 90; ++th)
            hemisphere += std::to_string(ph) + " " + std::to_string(th) + " " + platform::shortestText(level(th)) +
                          " 0 -300 0\n";
    const feed::FeedPatternFile f = feed::read_feed_pattern(hemisphere + "endfeedfile;\n");
    const feed::FeedGrid g = feed::feed_grid(f.rows);
    ASSERT_EQ(g.nph, 4);
    ASSERT_EQ(g.nth, 91);
    const feed::SampledPower p = feed::sampled_power(feed::sampled_pattern(f.rows, g.nph, g.nth));
    EXPECT_NEAR(10 * std::log10(p.gain), 15.315, 0.01);
    EXPECT_NEAR(10 * std::log10(p.gain), 10 * std::log10(34.0), 0.01);

    std::string measured = "// a cut from -90 to 90, the negative half 0.1 dB lower\nfeedfile=\n";
    for (int ph : {0, 90})
        for (int th = -90; th <= 90; ++th)
            measured += std::to_string(ph) + " " + std::to_string(th) + " " +
                        platform::shortestText(level(th) - (th < 0 ? 0.1 : 0)) + " 0 -300 0\n";
    try {
        feed::read_feed_pattern(measured + "endfeedfile;\n");
        ADD_FAILURE() << "a cut from -90 to 90 was read";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("line 3: theta -90 lies outside 0 to 180 degrees"), std::string::npos)
            << e.what();
    }
}

// Levels beyond the range of numbers are said to overflow, not to radiate
// nothing; levels far below any reference still give their gain.
TEST(SampledPower, OverflowingLevelsAreSaidToOverflow) {
    const Eigen::MatrixXd rows = patternRows(4, 10, 0, 10, [](double t, double) { return std::pow(std::cos(t * kPi / 180), 6); }, none);
    Eigen::MatrixXd high = rows, low = rows;
    for (int c : {2, 4}) {
        high.col(c).array() += 3200; // |E|^2 near 1e320
        low.col(c).array() -= 2000;
    }
    try {
        feed::sampled_power(feed::sampled_pattern(high, 4, 10));
        ADD_FAILURE() << "an overflowing pattern gave a power";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("overflow"), std::string::npos) << e.what();
    }
    const double reference = feed::sampled_power(feed::sampled_pattern(rows, 4, 10)).gain;
    EXPECT_NEAR(feed::sampled_power(feed::sampled_pattern(low, 4, 10)).gain / reference, 1.0, 1e-12);
}

TEST(SampledPattern, RefusesGridsThatDoNotFit) {
    const Eigen::MatrixXd rows = patternRows(4, 19, 0, 5, [](double, double) { return 1.0; }, none);
    EXPECT_THROW(feed::sampled_pattern(rows.topRows(75), 4, 19), platform::RuntimeError);
    EXPECT_THROW(feed::sampled_pattern(rows.topRows(8), 4, 2), platform::RuntimeError);
    Eigen::MatrixXd uneven = rows;
    uneven(20, 1) += 1; // a theta of cut 2 off the first cut's grid
    EXPECT_THROW(feed::sampled_pattern(uneven, 4, 19), platform::RuntimeError);
    EXPECT_NO_THROW(feed::sampled_pattern(rows, 4, 19));
}

// |E| = cos^q theta (1 + a cos phi) on the hemisphere radiates
// P = 2 pi (1 + a^2 / 2) / (2 q + 1); its peak directivity is
// 4 pi (1 + a)^2 / P. The phi sum is exact for cuts at (k - 1) 360 / Nph
// (harmonics below Nph), so only the theta rule's error remains.
TEST(SampledPower, MatchesTheClosedFormOfACosQPattern) {
    for (const double q : {1.0, 4.0, 10.0})
        for (const double a : {0.0, 0.5})
            for (const int nph : {4, 36}) {
                SCOPED_TRACE(testing::Message() << "q=" << q << " a=" << a << " nph=" << nph);
                const Eigen::MatrixXd rows = patternRows(
                    nph, 46, 0, 2,
                    [q, a](double t, double p) {
                        return std::pow(std::cos(t * kPi / 180), q) * (1 + a * std::cos(p * kPi / 180));
                    },
                    none);
                const feed::SampledPower s = feed::sampled_power(feed::sampled_pattern(rows, nph, 46));
                const double P = 2 * kPi * (1 + a * a / 2) / (2 * q + 1);
                EXPECT_NEAR(s.power / P, 1.0, 2e-4);
                EXPECT_NEAR(s.gain / (4 * kPi * (1 + a) * (1 + a) / P), 1.0, 2e-4);
                EXPECT_NEAR(s.normalisation, std::sqrt(4 * kPi / s.power), 1e-12);
            }
}

TEST(EfieldSampled, SamplesComeBackOnTheirOwnDirections) {
    const int nph = 4, nth = 10;
    auto co = [](double t, double p) { return std::polar(1.0 + 0.01 * t + 0.2 * std::cos(p * kPi / 180), 0.02 * t); };
    auto cr = [](double t, double p) { return std::polar(0.1 + 0.001 * t, -0.03 * p); };
    const Eigen::MatrixXcd s = feed::sampled_pattern(patternRows(nph, nth, 0, 10, co, cr), nph, nth);
    const Eigen::Matrix3d I = Eigen::Matrix3d::Identity();
    for (const double ph : {0.0, 90.0, 180.0, 270.0})
        for (const double th : {10.0, 40.0, 90.0}) {
            feed::Directions d(1, 3);
            d.row(0) = direction(th, ph).transpose();
            const feed::Fields E = feed::efield_sampled(d, s, I, 1);
            // Ludwig's third components along x and y for code 1.
            const double c = std::cos(ph * kPi / 180), sn = std::sin(ph * kPi / 180);
            const double t = th * kPi / 180;
            const Eigen::Vector3d uth(std::cos(t) * c, std::cos(t) * sn, -std::sin(t)), uph(-sn, c, 0);
            const Eigen::Vector3d ucop = c * uth - sn * uph, uxp = sn * uth + c * uph;
            cdouble gotCo = 0, gotX = 0;
            for (int m = 0; m < 3; ++m) {
                gotCo += E(0, m) * ucop(m);
                gotX += E(0, m) * uxp(m);
            }
            EXPECT_NEAR(std::abs(gotCo - co(th, ph)), 0, 1e-12) << th << "," << ph;
            EXPECT_NEAR(std::abs(gotX - cr(th, ph)), 0, 1e-12) << th << "," << ph;
        }
}

// Cuts lie at (k - 1) 360 / Nph and wrap: a direction between the last cut
// and 360 degrees is interpolated between the last cut and the first.
TEST(EfieldSampled, AzimuthsFollowTheCutConvention) {
    for (const int nph : {4, 36}) {
        SCOPED_TRACE(nph);
        auto co = [](double, double p) { return cdouble(2 + std::cos(p * kPi / 180), 0); };
        const Eigen::MatrixXcd s = feed::sampled_pattern(patternRows(nph, 10, 0, 10, co, none), nph, 10);
        const double step = 360.0 / nph;
        for (const double ph : {0.0, step, 2 * step, 360 - step / 2, -step / 4, 3 * step / 4}) {
            feed::Directions d(1, 3);
            d.row(0) = direction(30, ph).transpose();
            const feed::Fields E = feed::efield_sampled(d, s, Eigen::Matrix3d::Identity(), 1);
            // Linear between the two cuts around phi.
            double p = std::fmod(ph + 360, 360);
            const int k0 = static_cast<int>(std::floor(p / step));
            const double f = p / step - k0;
            const double want = (1 - f) * (2 + std::cos(k0 * step * kPi / 180)) +
                                f * (2 + std::cos(((k0 + 1) % nph) * step * kPi / 180));
            const double c = std::cos(ph * kPi / 180), sn = std::sin(ph * kPi / 180), t = 30 * kPi / 180;
            const Eigen::Vector3d ucop = c * Eigen::Vector3d(std::cos(t) * c, std::cos(t) * sn, -std::sin(t)) -
                                         sn * Eigen::Vector3d(-sn, c, 0);
            cdouble got = 0;
            for (int m = 0; m < 3; ++m) got += E(0, m) * ucop(m);
            EXPECT_NEAR(std::abs(got - want), 0, 1e-12) << ph;
        }
    }
}

TEST(EfieldSampled, NothingOutsideTheSampledThetaRange) {
    const Eigen::MatrixXcd s =
        feed::sampled_pattern(patternRows(4, 10, 10, 5, [](double, double) { return 1.0; }, none), 4, 10);
    feed::Directions d(3, 3);
    d.row(0) = direction(5, 0).transpose();   // before the first sample (10 degrees)
    d.row(1) = direction(60, 0).transpose();  // beyond the last (55 degrees)
    d.row(2) = direction(30, 0).transpose();
    const feed::Fields E = feed::efield_sampled(d, s, Eigen::Matrix3d::Identity(), 1);
    EXPECT_EQ(E.row(0).norm(), 0);
    EXPECT_EQ(E.row(1).norm(), 0);
    EXPECT_NEAR(E.row(2).norm(), 1, 1e-12);
}

// A direction that is not a number has no place among the samples: the
// pattern is not read at it (its index would be undefined), whoever calls.
TEST(EfieldSampled, ADirectionThatIsNotANumberIsRefused) {
    const Eigen::MatrixXcd s =
        feed::sampled_pattern(patternRows(4, 10, 10, 5, [](double, double) { return 1.0; }, none), 4, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const Eigen::Vector3d& bad : {Eigen::Vector3d(nan, 0, 1), Eigen::Vector3d(0, 0, -inf)}) {
        feed::Directions d(2, 3);
        d.row(0) = direction(30, 0).transpose();
        d.row(1) = bad.transpose();
        try {
            feed::efield_sampled(d, s, Eigen::Matrix3d::Identity(), 1);
            ADD_FAILURE() << "read at " << bad.transpose();
        } catch (const platform::RuntimeError& e) {
            EXPECT_STREQ(e.what(), "The sampled pattern cannot be read at direction 2: it is not a finite number.");
        }
    }
}

// A file sampled every 2 degrees from the cos-q element of the same
// exponents gives the element's field in between, for every polarisation
// code and a feed frame turned off the global axes.
TEST(EfieldSampled, SampledCosQFeedMatchesTheCosQField) {
    const Eigen::Matrix3d frame = Eigen::AngleAxisd(0.4, Eigen::Vector3d(1, 2, -0.5).normalized()).toRotationMatrix();
    for (int pol = 1; pol <= 4; ++pol) {
        SCOPED_TRACE(pol);
        feed::CosqElement e{frame, 8.0, 6.0, pol};
        feed::CosqElement local{Eigen::Matrix3d::Identity(), 8.0, 6.0, pol};
        // The co- and cross-polar components of the element in its own frame.
        auto component = [&](double t, double p, bool cross) {
            const Eigen::Vector3d u = direction(t, p);
            const Eigen::Vector3cd E = feed::cosq_field(local, u);
            const double c = std::cos(p * kPi / 180), s = std::sin(p * kPi / 180), th = t * kPi / 180;
            const Eigen::Vector3d uth(std::cos(th) * c, std::cos(th) * s, -std::sin(th)), uph(-s, c, 0);
            const cdouble Eth = E(0) * uth(0) + E(1) * uth(1) + E(2) * uth(2);
            const cdouble Eph = E(0) * uph(0) + E(1) * uph(1) + E(2) * uph(2);
            const cdouble r2 = std::sqrt(2.0);
            switch (pol) {
            case 1: return cross ? s * Eth + c * Eph : c * Eth - s * Eph;
            case 2: return cross ? -c * Eth + s * Eph : s * Eth + c * Eph;
            case 3: return cross ? std::polar(1.0, p * kPi / 180) * (Eth + cdouble(0, 1) * Eph) / r2
                                 : std::polar(1.0, -p * kPi / 180) * (Eth - cdouble(0, 1) * Eph) / r2;
            default: return cross ? std::polar(1.0, -p * kPi / 180) * (Eth - cdouble(0, 1) * Eph) / r2
                                  : std::polar(1.0, p * kPi / 180) * (Eth + cdouble(0, 1) * Eph) / r2;
            }
        };
        const Eigen::MatrixXd rows = patternRows(
            72, 46, 0, 2, [&](double t, double p) { return component(t, p, false); },
            [&](double t, double p) { return component(t, p, true); });
        const Eigen::MatrixXcd s = feed::sampled_pattern(rows, 72, 46);
        double worst = 0;
        for (double t = 1.3; t < 60; t += 3.7)
            for (double p = 0.7; p < 360; p += 23.3) {
                const Eigen::Vector3d u = frame * direction(t, p);
                feed::Directions d(1, 3);
                d.row(0) = u.transpose();
                const Eigen::Vector3cd want = feed::cosq_field(e, u);
                const feed::Fields got = feed::efield_sampled(d, s, frame, pol);
                worst = std::max(worst, (got.row(0).transpose() - want).norm());
            }
        // Linear in phi over 5-degree cuts of a pattern with a cos(2 phi)
        // term: about 1e-3 of the peak.
        EXPECT_LT(worst, 3e-3);
    }
}

} // namespace

namespace {

// The fixture file: cos^6 theta in four cuts of ten points, 10 degrees
// apart, as feed_pattern_text wrote it. Its directivity is 2 (2 q + 1) = 26.
TEST(FeedPatternFile, FixtureFileGivesItsClosedFormGain) {
    std::ifstream in(std::string(TOVRA_FIXTURES_DIR) + "/feed_pattern_cos6.txt");
    std::stringstream text;
    text << in.rdbuf();
    const feed::FeedPatternFile f = feed::read_feed_pattern(text.str());
    const feed::FeedGrid g = feed::feed_grid(f.rows);
    EXPECT_EQ(g.nph, 4);
    EXPECT_EQ(g.nth, 10);
    const feed::SampledPower p = feed::sampled_power(feed::sampled_pattern(f.rows, g.nph, g.nth));
    // Measured 0.028 dB: the quadrature error of 10-degree steps.
    EXPECT_NEAR(10 * std::log10(p.gain), 10 * std::log10(26.0), 0.05);
}

} // namespace

// A pattern's rows go straight into their matrix: a file of the narrowest
// rows ("0 0 0 0 0 0", 12 bytes a row for 48 bytes of matrix) reads in an
// address space of four times its text and 100 MB, the text included, and
// a comment among the data still names the line of a cut that disagrees.
// The sanitizers reserve terabytes of address space, so only the plain
// build can set such a limit.
TEST(FeedPatternFile, TheRowsFitInFourTimesTheText) {
    EXPECT_EQ(testsupport::errorOf([] {
                  feed::read_feed_pattern("feedfile=\n0 0 0 0 0 0\n// c\n0 1 0 0 0 0\n//\n//\n90 0 0 0 0 0\nendfeedfile;\n");
              }),
              "The feed pattern file is damaged at line 7: its 2 cuts lie every 180 degrees from phi 0, so cut 2 lies "
              "at phi 180, not at 90.");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    constexpr std::size_t kRows = (std::size_t{32} << 20) / 12;
    std::string text = "feedfile=\n";
    text.reserve(kRows * 12 + 32);
    for (std::size_t r = 0; r < kRows; ++r) text += "0 0 0 0 0 0\n";
    text += "endfeedfile;\n";
    const std::string got = testsupport::inChild([&] {
        if (!testsupport::limitAddressSpace(3 * text.size() + 100 * platform::kMiB)) return std::string("(no limit)");
        return testsupport::errorOf([&] {
            const feed::FeedPatternFile f = feed::read_feed_pattern(text);
            if (static_cast<std::size_t>(f.rows.rows()) != kRows) TOVRA_RAISE("wrong rows");
        });
    });
    EXPECT_EQ(got, "(no error)");
#endif
}

// Comments that run past a piece of text (before the header, or among the
// rows) are walked over like any other: the rows are those of the file,
// however long the comments, and no walk looks at text given back (with
// pieces of 4 KB, the comments pass several). A cut that disagrees is named
// by its line past them.
TEST(FeedPatternFile, CommentsLongerThanAPieceOfTextAreWalkedOver) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_feed_comments_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const testsupport::SmallTextPieces small(4096);
    const std::string past = testsupport::commentLines(5 * 4096 + 100);
    const std::size_t pastLines = static_cast<std::size_t>(std::count(past.begin(), past.end(), '\n'));
    const std::string rows = "0 0 0 0 -30 0\n0 90 -3 0 -33 0\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"rows after the comments", past + "feedfile=\n" + rows + "endfeedfile;\n"},
        {"comments among the rows", "feedfile=\n0 0 0 0 -30 0\n" + past + "0 90 -3 0 -33 0\nendfeedfile;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "pattern.txt";
        std::ofstream(path, std::ios::binary) << c.text;
        const feed::FeedPatternFile f = feed::read_feed_pattern_file(path);
        EXPECT_EQ(f.rows, feed::read_feed_pattern("feedfile=\n" + rows + "endfeedfile;").rows);
        EXPECT_EQ(f.rows.rows(), 2);
    }
    const auto path = dir / "pattern.txt";
    std::ofstream(path, std::ios::binary) << past << "feedfile=\n0 0 0 0 -30 0\n" << past
                                          << "0 90 -3 0 -33 0\n90 0 0 0 0 0\n" << past << "90 90 0 0 0 0\nendfeedfile;\n";
    EXPECT_EQ(testsupport::errorOf([&] { feed::read_feed_pattern_file(path); }),
              "The feed pattern file is damaged at line " + std::to_string(2 * pastLines + 4) +
                  ": its 2 cuts lie every 180 degrees from phi 0, so cut 2 lies at phi 180, not at 90.");
    std::filesystem::remove_all(dir);
}

// A pattern file written over in place or cut while it is read (here
// between two pieces of the walk that parses its rows) is refused as
// changed, whatever it keeps: written over, its size and its row count;
// cut, not for the line the cut left last. A new version put at its name
// is not the open file: what was opened is read whole.
TEST(FeedPatternFile, AFileChangedWhileItIsReadIsRefused) {
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_feed_changed_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "pattern.txt";
    const std::string text = testsupport::rowsBetween("feedfile=\n", "0 1 0 0 -30 0\n", 4096, "endfeedfile;\n");
    const std::string newText = testsupport::rowsBetween("feedfile=\n", "0 1 1 0 -30 0\n", 4096, "endfeedfile;\n");
    const std::string changed = "The feed pattern file changed while it was read; read it again once it is written.";
    for (const auto& c : testsupport::kFileChanges) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        const testsupport::ChangeBetweenPieces change(path, c.change, newText, 2, text.size() / 2);
        feed::FeedPatternFile read;
        const std::string message = testsupport::errorOf([&] { read = feed::read_feed_pattern_file(path); });
        EXPECT_TRUE(change.made());
        if (!c.refused) {
            EXPECT_EQ(message, "(no error)");
            EXPECT_EQ(read.rows, feed::read_feed_pattern(text).rows);
        } else {
            EXPECT_EQ(message, changed);
        }
    }
    std::filesystem::remove_all(dir);
}

// A pattern file holds no more than four times its size and 100 MB, the
// text included, whatever lies among its rows: 8 MB of empty lines after
// the header are refused for line 2 before anything is reserved for them
// (their count would reserve 384 MB of rows), and 64 MB of comment lines
// among the data cost no entry each (8 bytes a line would be 180 MB, and
// twice that while the list grows). The sanitizers reserve terabytes of
// address space, so only the plain build can set such a limit.
TEST(FeedPatternFile, WhatLiesAmongTheRowsCostsNoMoreThanTheBound) {
    EXPECT_EQ(testsupport::errorOf([] {
                  feed::read_feed_pattern("feedfile=\n0 0 0 0 0 0\n0 x 0 0 0 0\n\n0 1 0 0 0 0\nendfeedfile;\n");
              }),
              "The feed pattern file is damaged at line 3: not a list of numbers.");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const auto dir = std::filesystem::temp_directory_path() / ("tovra_feed_bound_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "pattern.txt";
    std::string commentLines;
    commentLines.reserve(64 * platform::kMiB);
    while (commentLines.size() < 64 * platform::kMiB) commentLines += "//\n";
    const struct {
        const char* name;
        std::string among;
        const char* message;
    } cases[] = {
        {"empty lines", std::string(8 * platform::kMiB, '\n'),
         "The feed pattern file is damaged at line 2: an empty or one-character line among the data."},
        {"comment lines", commentLines, "The feed pattern file holds no data rows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << "feedfile=\n" << c.among << "endfeedfile;\n";
        const std::uint64_t size = std::filesystem::file_size(path);
        const std::string message = testsupport::inChild([&] {
            if (!testsupport::limitAddressSpace(4 * size + 100 * platform::kMiB)) return std::string("(no limit)");
            return testsupport::errorOf([&] { feed::read_feed_pattern_file(path); });
        });
        EXPECT_EQ(message, c.message);
    }
    std::filesystem::remove_all(dir);
#endif
}
