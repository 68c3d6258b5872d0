#include "feed/f_cosq.hpp"
#include "feed/records.hpp"
#include "feed/set_cosq_feed.hpp"
#include "mesh_fixture.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using feed::CosqFeedInput;
using feed::cdouble;
using feed::element::cell;
using platform::Dims;
using platform::Value;

const double kDeg = std::numbers::pi / 180.0;
const double kEta = 120.0 * std::numbers::pi;

// A feed of three elements below a disc, element n at (0.1 n, 0, 0) aimed
// up the z axis.
Value elementCell() {
    Value c = Value::cellArray(1, 40);
    for (std::size_t i = 1; i <= 3; ++i) {
        c.setCell(cell(i, 1), feedtest::column3(0.1 * i, 0.0, 0.0));
        c.setCell(cell(i, 2), platform::fromMatrix(Eigen::Matrix3d::Identity()));
        c.setCell(cell(i, 3), feedtest::column3(0.1 * i, 0.0, 1.0));
        c.setCell(cell(i, 8), Value::row({12, 12}));
        c.setCell(cell(i, 9), Value(-9.0)); // stale directions
    }
    return c;
}

CosqFeedInput input(const feedtest::Mesh& m, int element = 1) {
    CosqFeedInput in;
    in.thoff = 40 * kDeg;
    in.thtra = 30 * kDeg;
    in.qoff = 10;
    in.qtra = 8;
    in.surfacedata = feedtest::surfacedata(m);
    in.feeddata = Value::cellArray(1, 12);
    in.element = element;
    in.elements = elementCell();
    in.wavelength = 0.05;
    in.polarisation = 1;
    return in;
}

TEST(SetCosqFeed, WorkedDisplayedValues) {
    struct Case {
        double thoff, thtra, qoff, qtra;
        double spillover, gcosq, taperoff, tapertra;
        const char* suboff;
        const char* subtra;
    };
    const Case cases[] = {
        {40, 30, 10, 8, 0.2396, 6.1302, 23.1492, 9.9951, "40", "30"},
        {30, 30, 9.604707335581317, 9.604707335581317, 0.2830, 6.3576, 12.0, 12.0, "30", "30"},
    };
    const auto m = feedtest::disc(1.0, 1.0, 2, 8, 1.0);
    for (const auto& c : cases) {
        CosqFeedInput in = input(m);
        in.thoff = c.thoff * kDeg;
        in.thtra = c.thtra * kDeg;
        in.qoff = c.qoff;
        in.qtra = c.qtra;
        const auto out = feed::set_cosq_feed_core(in);
        EXPECT_NEAR(out.spillover.real(), c.spillover, 5e-5);
        EXPECT_NEAR(out.gcosq.real(), c.gcosq, 5e-5);
        EXPECT_NEAR(out.taperoff.real(), c.taperoff, 5e-5);
        EXPECT_NEAR(out.tapertra.real(), c.tapertra, 5e-5);
        for (cdouble z : {out.spillover, out.gcosq, out.taperoff, out.tapertra}) EXPECT_EQ(z.imag(), 0.0);
        EXPECT_EQ(out.texts.suboff, c.suboff);
        EXPECT_EQ(out.texts.subtra, c.subtra);
        // The texts show the same values in the short form: to half a unit
        // of the fifth significant digit (below 1) or of the fourth decimal.
        auto close = [](const std::string& t, double v) {
            EXPECT_NEAR(std::stod(t), v, 5e-5 + 5e-5 * std::abs(v)) << t;
            EXPECT_LE(t.size(), 11u) << t;
        };
        close(out.texts.qoff, c.qoff);
        close(out.texts.qtra, c.qtra);
        close(out.texts.spillover, c.spillover);
        close(out.texts.gcosq, c.gcosq);
        close(out.texts.taperoff, c.taperoff);
        close(out.texts.tapertra, c.tapertra);
    }
}

// The rim half-angles are only shown, never read back: at the program's
// short precision, not ten digits.
TEST(SetCosqFeed, RimHalfAnglesAreShownShort) {
    const auto m = feedtest::disc(1.0, 1.0, 2, 8, 1.0);
    CosqFeedInput in = input(m);
    in.thoff = 9.527283381 * kDeg;
    in.thtra = 46.51234567 * kDeg;
    in.qoff = 10;
    in.qtra = 8;
    const auto out = feed::set_cosq_feed_core(in);
    EXPECT_EQ(out.texts.suboff, "9.5273");
    EXPECT_EQ(out.texts.subtra, "46.5123"); // six digits from ten upwards
}

TEST(SetCosqFeed, HalfAngleZeroShowsAnInfiniteSpillover) {
    CosqFeedInput in = input(feedtest::disc(1.0, 1.0, 1, 8, 1.0));
    in.thoff = 0.0;
    const auto out = feed::set_cosq_feed_core(in);
    EXPECT_EQ(out.texts.spillover, "Inf");
    EXPECT_EQ(out.taperoff, cdouble(0.0));
}

TEST(SetCosqFeed, IncidentFieldIsTheSphericalWaveOfThePattern) {
    // One triangle facing down at a slant, seen from element 2.
    feedtest::Mesh m;
    m.nodes.resize(3, 3);
    m.nodes << 0.3, -0.2, 1.0, 0.5, 0.4, 1.2, -0.1, 0.3, 0.9;
    m.triangles.resize(1, 3);
    m.triangles << 1, 3, 2;
    CosqFeedInput in = input(m, 2);
    in.polarisation = 3;
    const auto out = feed::set_cosq_feed_core(in);

    const Eigen::Vector3d centroid = m.nodes.colwise().sum().transpose() / 3.0;
    const Eigen::Vector3d v = centroid - Eigen::Vector3d(0.2, 0, 0);
    const double r = v.norm();
    const Eigen::Vector3d p = v / r;
    const Eigen::Vector3d n = (m.nodes.row(2) - m.nodes.row(0)).transpose().cross((m.nodes.row(1) - m.nodes.row(0)).transpose());
    ASSERT_LT(p.dot(n), 0.0);
    feed::Directions pd(1, 3);
    pd.row(0) = p.transpose();
    const Eigen::Vector3cd E = feed::f_cosq(pd, Eigen::Matrix3d::Identity(), 10, 8, 3).row(0).transpose();
    const double k = 2 * std::numbers::pi / 0.05;
    // p x E written out: Eigen's cross() would conjugate the complex field.
    const Eigen::Vector3cd pxE(p(1) * E(2) - p(2) * E(1), p(2) * E(0) - p(0) * E(2), p(0) * E(1) - p(1) * E(0));
    const Eigen::Vector3cd H = pxE / kEta * std::exp(cdouble(0, -k * r)) / r;

    ASSERT_EQ(out.H.rows(), 1);
    // (The phase k r, with k r near 150, carries rounding of a few 1e-14.)
    EXPECT_LT((out.H.row(0).transpose() - H).norm(), 1e-13 * H.norm());
    EXPECT_LT((out.p.row(0).transpose() - p).norm(), 1e-15);
    EXPECT_GT(H.norm(), 0.0);
}

TEST(SetCosqFeed, IncidentFieldOnTheAxisHasTheHandOfTheCode) {
    // A small triangle facing the feed, centred on the axis of element 1 at
    // 0.5 m. E = eta H x p of the outgoing wave; with exp(+j omega t) a field
    // with E_y = -j E_x turns from x towards y as time advances: right-handed
    // about the direction of travel (+z). Code 3 is left-handed, code 4 right.
    feedtest::Mesh m;
    m.nodes.resize(3, 3);
    const double a = 1e-4;
    m.nodes << 0.1 + a, 0, 0.5, 0.1 - a / 2, a * std::sqrt(3.0) / 2, 0.5, 0.1 - a / 2, -a * std::sqrt(3.0) / 2, 0.5;
    m.triangles.resize(1, 3);
    m.triangles << 1, 3, 2;
    struct Case {
        int code;
        cdouble ex, ey; // the unit polarisation vector's x and y components
    };
    const double h = 1 / std::sqrt(2.0);
    const Case cases[] = {{1, 1.0, 0.0}, {2, 0.0, 1.0}, {3, h, cdouble(0, h)}, {4, h, cdouble(0, -h)}};
    for (const Case& c : cases) {
        CosqFeedInput in = input(m);
        in.polarisation = c.code;
        const auto out = feed::set_cosq_feed_core(in);
        ASSERT_EQ(out.H.rows(), 1);
        const Eigen::Vector3cd H = out.H.row(0).transpose();
        const Eigen::Vector3d p = out.p.row(0).transpose();
        ASSERT_NEAR(p(2), 1.0, 1e-15);
        const Eigen::Vector3cd E = kEta * Eigen::Vector3cd(H(1) * p(2) - H(2) * p(1), H(2) * p(0) - H(0) * p(2),
                                                           H(0) * p(1) - H(1) * p(0));
        EXPECT_LT(std::abs(E(2)), 1e-12 * E.norm()) << c.code;
        // E = s (ex, ey, 0) with one complex s of magnitude 1 / r = 2: the
        // unit pattern on its axis at 0.5 m.
        const cdouble s = std::abs(c.ex) > 0 ? E(0) / c.ex : E(1) / c.ey;
        EXPECT_NEAR(std::abs(s), 2.0, 1e-9) << c.code;
        EXPECT_LT(std::abs(E(0) - s * c.ex), 1e-9) << c.code;
        EXPECT_LT(std::abs(E(1) - s * c.ey), 1e-9) << c.code;
    }
}

TEST(SetCosqFeed, OnlyTrianglesFacingTheFeedAreLit) {
    // Triangle 1 faces the feed, 2 faces away, 3 is edge-on to the feed ray.
    feedtest::Mesh m;
    m.nodes.resize(7, 3);
    m.nodes << 0, 0, 1, 1, 0, 1, 0, 1, 1, 0.1, 0, 1, 0.1, 1, 1, 0.1, 0, 2, 0.1, 0.5, 1;
    m.triangles.resize(3, 3);
    m.triangles << 1, 3, 2, 1, 2, 3, 4, 5, 6;
    const auto out = feed::set_cosq_feed_core(input(m)); // element 1 at (0.1, 0, 0)
    EXPECT_GT(out.H.row(0).norm(), 0.0);
    EXPECT_EQ(out.H.row(1).norm(), 0.0);
    EXPECT_EQ(out.H.row(2).norm(), 0.0);
    // Every triangle keeps its direction.
    for (Eigen::Index r = 0; r < 3; ++r) EXPECT_NEAR(out.p.row(r).norm(), 1.0, 1e-15);
    EXPECT_EQ(out.p.row(0), out.p.row(1));
}

TEST(SetCosqFeed, StoresTheElementTheFeedRecordAndItsIncidentField) {
    const auto m = feedtest::disc(1.0, 0.8, 3, 12, 1.5);
    CosqFeedInput in = input(m, 2);
    in.polarisation = 4;
    const auto out = feed::set_cosq_feed_core(in);
    const std::size_t nt = static_cast<std::size_t>(m.triangles.rows());

    // The window's cell: gain, exponents and the new directions.
    EXPECT_EQ(out.elements.cell(26).scalar(), out.gcosq.real());
    EXPECT_EQ(out.elements.cell(27), Value::row({10, 8}));
    EXPECT_EQ(out.elements.cell(29).dims(), (Dims{nt, 3}));
    // The feed record: the cell as it stood before the directions, the code.
    EXPECT_EQ(out.feeddata.cell(3), Value(4.0));
    const Value& fe = out.feeddata.cell(11);
    EXPECT_EQ(fe.cell(26), out.elements.cell(26));
    EXPECT_EQ(fe.cell(27), Value::row({10, 8}));
    EXPECT_EQ(fe.cell(29), Value(-9.0));
    EXPECT_EQ(out.elementsBeforeDirections, fe);
    // Other elements are untouched.
    for (std::size_t k : {11u, 16u, 17u, 19u, 31u, 37u}) EXPECT_EQ(out.elements.cell(k), in.elements.cell(k));
    // The incident field of source 2 on surface row 1.
    const Value& inc = out.surfacedata.cell(3);
    EXPECT_EQ(inc.cell(Dims{1, 2, 1}), platform::fromMatrix(out.H));
    EXPECT_EQ(inc.cell(Dims{1, 2, 2}), out.elements.cell(29));
    EXPECT_EQ(platform::fromMatrix(out.p), out.elements.cell(29));
    EXPECT_EQ(out.H.rows(), static_cast<Eigen::Index>(nt));
}

TEST(SetCosqFeed, IncidentCellGrowsToTheElementNumber) {
    const auto m = feedtest::disc(1.0, 1.0, 1, 6, 1.0);
    // Empty incident, element 2: one surface row, two sources, two entries.
    {
        const auto out = feed::set_cosq_feed_core(input(m, 2));
        const Value& inc = out.surfacedata.cell(3);
        EXPECT_EQ(inc.dims(), (Dims{1, 2, 2}));
        EXPECT_TRUE(inc.cell(Dims{1, 1, 1}).isEmpty());
        EXPECT_TRUE(inc.cell(Dims{1, 1, 2}).isEmpty());
        EXPECT_FALSE(inc.cell(Dims{1, 2, 1}).isEmpty());
    }
    // Source 1 of two surface rows stored, element 3 set up.
    {
        Value inc = Value::cellArray(Dims{2, 1, 2});
        inc.setCell(Dims{1, 1, 1}, Value(1.0));
        inc.setCell(Dims{1, 1, 2}, Value(2.0));
        inc.setCell(Dims{2, 1, 1}, Value(3.0));
        inc.setCell(Dims{2, 1, 2}, Value(4.0));
        CosqFeedInput in = input(m, 3);
        in.surfacedata = feedtest::surfacedata(m, inc);
        const auto out = feed::set_cosq_feed_core(in);
        const Value& got = out.surfacedata.cell(3);
        EXPECT_EQ(got.dims(), (Dims{2, 3, 2}));
        EXPECT_EQ(got.cell(Dims{1, 1, 1}), Value(1.0));
        EXPECT_EQ(got.cell(Dims{2, 1, 2}), Value(4.0));
        for (std::size_t s : {1u, 2u}) EXPECT_TRUE(got.cell(Dims{s, 2, 1}).isEmpty());
        EXPECT_TRUE(got.cell(Dims{2, 3, 1}).isEmpty());
        EXPECT_EQ(got.cell(Dims{1, 3, 1}).rows(), static_cast<std::size_t>(m.triangles.rows()));
        // The rest of the geometry record is as it was.
        EXPECT_EQ(out.surfacedata.cell(1), in.surfacedata.cell(1));
    }
}

TEST(SetCosqFeed, RefusedInputChangesNothing) {
    const auto m = feedtest::disc(1.0, 1.0, 1, 6, 1.0);
    struct Case {
        const char* name;
        void (*spoil)(CosqFeedInput&);
    };
    const Case cases[] = {
        {"element not in the cell", [](CosqFeedInput& in) { in.element = 4; }},
        {"element 0", [](CosqFeedInput& in) { in.element = 0; }},
        {"wavelength 0", [](CosqFeedInput& in) { in.wavelength = 0.0; }},
        {"wavelength NaN", [](CosqFeedInput& in) { in.wavelength = std::nan(""); }},
        {"polarisation 5", [](CosqFeedInput& in) { in.polarisation = 5; }},
        {"exponent NaN", [](CosqFeedInput& in) { in.qtra = std::nan(""); }},
        {"exponent whose taper overflows", [](CosqFeedInput& in) { in.qoff = 1e308; }},
        {"no surface", [](CosqFeedInput& in) { in.surfacedata = Value::cellRow({Value(), Value(0.0), Value()}); }},
        {"triangle names a missing node", [](CosqFeedInput& in) {
             Value s = in.surfacedata.cell(1);
             s.setCell(1, 7, Value::matrix({{1, 2, 99}}));
             in.surfacedata.setCell(1, s);
         }},
    };
    for (const auto& c : cases) {
        CosqFeedInput in = input(m);
        c.spoil(in);
        EXPECT_THROW(feed::set_cosq_feed_core(in), platform::RuntimeError) << c.name;
    }
}

} // namespace
