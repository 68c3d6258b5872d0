// The aperture feed model against closed forms and physical invariants:
// uniform and tapered circular apertures, the Huygens currents, the unit of
// the project, and a paraboloid fed from its focus.
#include "feed/aperture_model.hpp"
#include "feed/records.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/trian_parabolic.hpp"

#include "solver/apertureradiation.hpp"
#include "solver/set_farfield_array.hpp"
#include "solver/set_sumhfield_window.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using platform::Value;
using cd = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kEta = 376.99111843077515;

// A geometry record whose surface row 1 is `mesh`, fed from `feed` with
// `frame`.
Value surfaceRecord(const geometry::Mesh& mesh, const Eigen::Vector3d& feed, const Eigen::Matrix3d& frame,
                    const Eigen::Vector3d& target, double thoff = 0.5, double thtra = 0.5) {
    Value surf = Value::cellArray(1, 9);
    surf.setCell(1, 1, platform::fromMatrix(feed));
    surf.setCell(1, 2, platform::fromMatrix(frame));
    surf.setCell(1, 3, platform::fromMatrix(target));
    surf.setCell(1, 4, Value(thoff));
    surf.setCell(1, 5, Value(thtra));
    surf.setCell(1, 6, platform::fromMatrix(mesh.P));
    surf.setCell(1, 7, platform::fromMatrix(Eigen::MatrixXd(mesh.T.cast<double>())));
    return Value::cellRow({surf, Value(1.0), Value::cellArray(0, 0), Value()});
}

class ApertureModelTest : public ::testing::Test {
protected:
    void SetUp() override { solver::registerSolverWindowFunctions(); }
    const feed::NearFieldKernel& kernel() const { return feed::apertureNearField(); }

    // A uniform ring aperture of diameter D at the origin facing +z, with a
    // small plate far in front for the incident field.
    feed::ApertureInput circular(double D, int rings, double lambda = 1) const {
        feed::ApertureInput in;
        geometry::Mesh plate = geometry::trian_parabolic(D, D, 1, 0, 2);
        plate.P.col(2).setConstant(50 * D);
        in.surfacedata = surfaceRecord(plate, Eigen::Vector3d::Zero(), Eigen::Matrix3d::Identity(),
                                       Eigen::Vector3d(0, 0, 1));
        in.lengthUnit = Value(4.0);
        in.wavelength = lambda;
        in.pol = 1;
        in.shape = feed::kShapeRings;
        in.dx = in.dy = D;
        in.rings = rings;
        in.law = {feed::kCosine, 1, 0, 1, 0};
        in.currentKind = feed::kBoth;
        return in;
    }
};

// |E| of the far field along theta in the plane phi = 0.
Eigen::VectorXd farCut(const feed::ApertureModel& m, const Eigen::VectorXd& thetaDeg) {
    Eigen::MatrixXd dirs(thetaDeg.size(), 3);
    for (Eigen::Index i = 0; i < thetaDeg.size(); ++i) {
        const double t = thetaDeg(i) * kPi / 180;
        dirs.row(i) << std::sin(t), 0, std::cos(t);
    }
    const Eigen::MatrixXcd E = solver::apertureradiation(dirs, "far_", m.surfacedata, m.feeddata);
    Eigen::VectorXd out(E.rows());
    for (Eigen::Index i = 0; i < E.rows(); ++i) out(i) = E.row(i).norm();
    return out;
}

// The on-axis directivity and the first sidelobe relative to it, in dB.
struct Pattern {
    double directivityDb;
    double sidelobeDb;
};
Pattern pattern(const feed::ApertureModel& m, double gcos) {
    const Eigen::VectorXd th = Eigen::VectorXd::LinSpaced(2001, 0, 20);
    const Eigen::VectorXd e = farCut(m, th);
    Eigen::Index i = 1;
    while (i + 1 < e.size() && e(i + 1) < e(i)) ++i; // down to the first null
    while (i + 1 < e.size() && e(i + 1) > e(i)) ++i; // up to the first sidelobe
    return {10 * std::log10(gcos * gcos * e(0) * e(0)), 20 * std::log10(e(i) / e(0))};
}

// The directivity pattern of a uniform circular Huygens aperture of
// diameter d, relative to the aperture's plane-wave power: 4 pi A / lambda^2
// on the axis, [(1 + cos theta) / 2]^2 [2 J1(u) / u]^2 off it, u = k d / 2
// sin theta.
double huygensPattern(double d, double lambda, double theta) {
    const double ka = kPi * d / lambda, u = ka * std::sin(theta);
    const double f = u < 1e-9 ? 1 : 2 * std::cyl_bessel_j(1.0, u) / u;
    return std::pow(ka * (1 + std::cos(theta)) / 2 * f, 2);
}

// Simpson's rule of f over [a, b] in n (even) steps.
template <class F> double simpson(F f, double a, double b, int n) {
    double sum = 0;
    for (int i = 0; i <= n; ++i) sum += ((i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2)) * f(a + (b - a) * i / n);
    return sum * (b - a) / n / 3;
}

// The same model with the illumination replaced by `law` evaluated at the
// local centroids (radius over the rim radius).
feed::ApertureModel withIllumination(feed::ApertureModel m, double D, double (*law)(double)) {
    Eigen::VectorXcd a(m.Pc.rows());
    for (Eigen::Index i = 0; i < a.size(); ++i) a(i) = law(m.Pc.row(i).head<2>().norm() / (D / 2));
    m.currents = feed::aperture_currents(a, m.frame, m.pol);
    m.power = feed::aperture_power(m.currents, m.frame.col(2), m.ds, m.currentKind);
    Value saved = m.feeddata.cell(feed::feeddata::kKindData);
    saved.setCell(feed::aper_save::kJ, platform::fromMatrix(m.currents.J));
    saved.setCell(feed::aper_save::kM, platform::fromMatrix(m.currents.M));
    m.feeddata.setCell(feed::feeddata::kKindData, saved);
    return m;
}

TEST_F(ApertureModelTest, CircularAperturesMatchTheirClosedForms) {
    const double D = 10; // wavelengths
    const feed::ApertureModel uniform = feed::aperture_model(circular(D, 15), kernel());
    const double ideal = 20 * std::log10(kPi * D);
    // Closed forms of the scalar aperture: directivity (pi D / lambda)^2 for
    // the uniform law and 3/4 of it for (1 - r^2); first sidelobes -17.57 and
    // -24.64 dB. The 90-gon of the mesh loses 0.004 dB of area and the
    // obliquity (1 + cos theta) / 2 lowers the sidelobes by 0.06 and 0.09 dB.
    const Pattern u = pattern(uniform, uniform.power.gcos);
    EXPECT_NEAR(u.directivityDb, ideal, 0.05);
    EXPECT_NEAR(u.sidelobeDb, -17.57, 0.3);

    const feed::ApertureModel tapered = withIllumination(uniform, D, [](double r) { return 1 - r * r; });
    const Pattern t = pattern(tapered, tapered.power.gcos);
    EXPECT_NEAR(t.directivityDb, ideal + 10 * std::log10(0.75), 0.05);
    EXPECT_NEAR(t.sidelobeDb, -24.64, 0.3);
}

TEST_F(ApertureModelTest, RadiatedPowerOfAUniformApertureIsItsPlaneWavePower) {
    const double D = 4;
    const int rings = 10;
    const feed::ApertureModel m = feed::aperture_model(circular(D, rings), kernel());
    // |Es| = eta for a unit illumination over the inscribed 60-gon.
    const int n = 6 * rings;
    const double area = 0.5 * n * (D / 2) * (D / 2) * std::sin(2 * kPi / n);
    const double E0 = kEta;
    EXPECT_NEAR(m.power.Prad / (2 * kEta), E0 * E0 * area / (2 * kEta), 1e-9 * E0 * E0 * area);
    EXPECT_NEAR(m.power.gcos, std::sqrt(4 * kPi / (E0 * E0 * area)), 1e-12);

    // The power the far field carries through the front half-space (the
    // far field leaves 1 / (2 eta) out; the pattern of a balanced circular
    // aperture depends on theta only) against the closed-form pattern's:
    // a finite Huygens aperture radiates 4 % less than its plane-wave power
    // at 4 wavelengths, the kernels must give that shape.
    const int steps = 3600;
    const Eigen::VectorXd th = Eigen::VectorXd::LinSpaced(steps + 1, 0, 90);
    const Eigen::VectorXd e = farCut(m, th);
    double sum = 0;
    for (int i = 0; i <= steps; ++i)
        sum += ((i == 0 || i == steps) ? 1 : (i % 2 ? 4 : 2)) * e(i) * e(i) * std::sin(th(i) * kPi / 180);
    const double farPower = 2 * kPi * sum * (kPi / 2 / steps) / 3 / (2 * kEta);
    const double closedForm =
        simpson([&](double t) { return huygensPattern(D, 1, t) * std::sin(t); }, 0, kPi / 2, 20000) / 2;
    EXPECT_NEAR(farPower / (m.power.Prad / (2 * kEta)), closedForm, 0.01); // measured 0.962 against 0.958
}

TEST_F(ApertureModelTest, CurrentsAreHuygensSourcesOfEqualPowerForEveryKindAndPolarisation) {
    const Eigen::Matrix3d frame = geometry::zReferenceFrame(Eigen::Vector3d(1, 2, 2) / 3);
    Eigen::VectorXcd a(3);
    a << cd(1, 0), cd(0.3, -0.4), cd(-2, 0.5);
    const Eigen::VectorXd ds = Eigen::Vector3d(0.1, 0.2, 0.3);
    const Eigen::Vector3d z = frame.col(2);
    for (int pol = 1; pol <= 4; ++pol) {
        const feed::ApertureCurrents c = feed::aperture_currents(a, frame, pol);
        for (Eigen::Index i = 0; i < 3; ++i) {
            const Eigen::Vector3cd J = c.J.row(i).transpose();
            // eta z x J, written out.
            const Eigen::Vector3cd zxJ(z(1) * J(2) - z(2) * J(1), z(2) * J(0) - z(0) * J(2), z(0) * J(1) - z(1) * J(0));
            EXPECT_LT((c.M.row(i).transpose() - kEta * zxJ).norm(), 1e-12 * kEta) << "pol " << pol;
            EXPECT_NEAR(J.norm(), std::abs(a(i)), 1e-14) << "pol " << pol;
        }
        // Every kind gives the aperture field -eta J and so the same power.
        const double want = kEta * kEta * (0.1 * 1 + 0.2 * 0.25 + 0.3 * 4.25);
        for (int kind : {feed::kElectric, feed::kMagnetic, feed::kBoth})
            EXPECT_NEAR(feed::aperture_power(c, z, ds, kind).Prad, want, 1e-9 * want) << pol << " " << kind;
    }
    // Code 3 turns from x_f towards -y_f as time goes on, code 4 towards +y_f.
    Eigen::VectorXcd one(1);
    one << 1;
    const Eigen::Vector3cd j3 = feed::aperture_currents(one, frame, 3).J.row(0).transpose();
    const Eigen::Vector3d quarter = (j3 * cd(0, 1)).real(); // Re{J e^{j pi/2}}
    EXPECT_NEAR(quarter.dot(frame.col(1)), -1 / std::sqrt(2.0), 1e-15);
}

TEST_F(ApertureModelTest, IlluminationLawsGiveTheirValuesAtKnownPoints) {
    struct Case {
        const char* what;
        int shape;
        feed::IlluminationLaw law;
        double x, y; // local centroid, sizes dx = 2, dy = 2 (tau = |(x, y)|)
        cd want;
    };
    const double r = 1 / std::sqrt(2.0);
    const Case cases[] = {
        {"uniform cosine", feed::kShapeRings, {feed::kCosine, 1, 0, 1, 0}, 0.3, 0.4, 1},
        {"cosine p 0 at tau 1/2", feed::kShapeRings, {feed::kCosine, 0, 0, 1, 0}, 0.5, 0, r},
        {"cosine p 0.2 at the rim", feed::kShapeRings, {feed::kCosine, 0.2, 0, 1, 0}, 0, 1, 0.2},
        {"quarter cycle at the rim", feed::kShapeRings, {feed::kCosine, 1, 0.25, 1, 0}, 1, 0, cd(0, -1)},
        {"quarter cycle at tau 1/2", feed::kShapeRings, {feed::kCosine, 1, 0.25, 1, 0}, 0, 0.5, std::polar(1.0, -kPi / 8)},
        {"Gaussian 0.5 at tau^2 1/2", feed::kShapeRings, {feed::kGaussian, 0.5, 0, 1, 0}, 0.5, 0.5, r},
        {"Gaussian 0.5 at the rim", feed::kShapeRings, {feed::kGaussian, 0.5, 0, 1, 0}, 1, 0, 0.5},
        {"patch px 0.5 at dx/4", feed::kShapePatch, {feed::kCosine, 0.5, 0, 1, 0}, 0.5, 0, 0.5 + 0.5 * r},
        {"patch corner", feed::kShapePatch, {feed::kCosine, 0.4, 0, 0.5, 0}, 1, 1, 0.2},
        {"patch sx 1 at x 1/2", feed::kShapePatch, {feed::kCosine, 1, 1, 1, 0}, 0.5, 0, cd(0, -1)},
    };
    for (const Case& c : cases) {
        Eigen::MatrixXd Pc(1, 3);
        Pc << c.x, c.y, 0;
        const cd got = feed::aperture_illumination(Pc, c.shape, 2, 2, c.law)(0);
        EXPECT_NEAR(std::abs(got - c.want), 0, 1e-12) << c.what;
    }
}

TEST_F(ApertureModelTest, MeshesHaveTheirSizesAndLieInTheDisplacedPlane) {
    const feed::ApertureMesh rings = feed::aperture_mesh(feed::kShapeRings, 0.2, 0.1, 7, 0, 0.01);
    EXPECT_EQ(rings.P.rows(), 169);
    EXPECT_EQ(rings.T.rows(), 294);
    EXPECT_TRUE((rings.P.col(2).array() == -0.01).all());
    for (Eigen::Index k = 169 - 42; k < 169; ++k) // the outer ring lies on the rim ellipse
        EXPECT_NEAR(std::pow(rings.P(k, 0) / 0.1, 2) + std::pow(rings.P(k, 1) / 0.05, 2), 1, 1e-12);
    const feed::ApertureMesh patch = feed::aperture_mesh(feed::kShapePatch, 0.1, 0.06, 0, 0.02, 0);
    EXPECT_EQ(patch.P.rows(), 24);
    EXPECT_EQ(patch.T.rows(), 30);
    EXPECT_NEAR((patch.P.row(0) - Eigen::RowVector3d(-0.05, -0.03, 0)).norm(), 0, 1e-15);
    EXPECT_NEAR((patch.P.row(23) - Eigen::RowVector3d(0.05, 0.03, 0)).norm(), 0, 1e-15);
    EXPECT_EQ(patch.T.row(0), Eigen::RowVector3d(1, 2, 5));
    EXPECT_EQ(patch.T.row(15), Eigen::RowVector3d(6, 5, 2));
}

TEST_F(ApertureModelTest, PatchListsAndTaperSizes) {
    struct Case {
        double dx, dy;
        std::vector<int> counts;
        double first;
    };
    const Case cases[] = {
        {1, 1, {32, 98, 162, 288, 392, 578, 722, 968, 1152, 1458, 1682, 2048, 2312}, 0.25},
        {0.3, 0.2, {24, 56, 108, 192, 252, 374, 494, 616, 768, 972, 1102, 1344, 1564}, 0.075},
    };
    for (const Case& c : cases) {
        const feed::PatchList l = feed::patch_list(c.dx, c.dy);
        EXPECT_DOUBLE_EQ(l.cells(0), c.first);
        EXPECT_DOUBLE_EQ(l.cells(5), c.first / 4.125);
        EXPECT_DOUBLE_EQ(l.cells(12), c.first / 8.5);
        for (int k = 0; k < 13; ++k) EXPECT_EQ(l.triangles(k), c.counts[static_cast<std::size_t>(k)]) << c.dx << " " << k;
    }
    EXPECT_EQ(feed::patch_list(1, 2).triangles.head(3), Eigen::Vector3i(16, 42, 90));
    // Sizes no mesh can resolve end in a refusal, not a hang.
    EXPECT_THROW(feed::patch_list(1, 1e-30), platform::RuntimeError);

    // Sizes in wavelengths for a 12 dB taper at the rim half-angle.
    const std::pair<double, double> sizes[] = {{10, 5.4778}, {20, 2.7705}, {30, 1.8831}, {45, 1.3126}, {60, 1.0505}};
    for (auto [deg, want] : sizes) EXPECT_NEAR(feed::taper_size(deg * kPi / 180, 1), want, 5e-5) << deg;
}

TEST_F(ApertureModelTest, RefusedEntriesStopTheModel) {
    struct Case {
        const char* what;
        void (*change)(feed::ApertureInput&);
    };
    const Case cases[] = {
        {"zero size", [](feed::ApertureInput& i) { i.dx = 0; }},
        {"negative size", [](feed::ApertureInput& i) { i.dy = -1; }},
        {"size no number", [](feed::ApertureInput& i) { i.dx = std::nan(""); }},
        {"infinite size", [](feed::ApertureInput& i) { i.dy = INFINITY; }},
        {"no shape", [](feed::ApertureInput& i) { i.shape = 1; }},
        {"no distribution", [](feed::ApertureInput& i) { i.law.distribution = 1; }},
        {"no current kind", [](feed::ApertureInput& i) { i.currentKind = 1; }},
        {"polarisation 5", [](feed::ApertureInput& i) { i.pol = 5; }},
        {"Gaussian pedestal 0", [](feed::ApertureInput& i) { i.law = {feed::kGaussian, 0, 0, 1, 0}; }},
        {"Gaussian pedestal negative", [](feed::ApertureInput& i) { i.law = {feed::kGaussian, -0.5, 0, 1, 0}; }},
        {"pedestal no number", [](feed::ApertureInput& i) { i.law.px = std::nan(""); }},
        {"wavelength 0", [](feed::ApertureInput& i) { i.wavelength = 0; }},
        {"patch cell 0", [](feed::ApertureInput& i) { i.shape = feed::kShapePatch, i.cell = 0; }},
        {"patch too fine", [](feed::ApertureInput& i) { i.shape = feed::kShapePatch, i.cell = 1e-4; }},
        {"no surface", [](feed::ApertureInput& i) { i.surfacedata = Value::cellRow({Value(), Value(0.0)}); }},
    };
    for (const Case& c : cases) {
        feed::ApertureInput in = circular(2, 2);
        c.change(in);
        EXPECT_THROW(feed::aperture_model(in, kernel()), platform::RuntimeError) << c.what;
    }
    // Sizes far beyond any antenna are refused naming the size and the bound,
    // and an overflowing power is said to overflow, not to be zero.
    for (const double size : {1e300, 1.5e100}) {
        feed::ApertureInput in = circular(2, 2);
        in.dx = size;
        try {
            feed::aperture_model(in, kernel());
            ADD_FAILURE() << "size " << size << " was meshed";
        } catch (const platform::RuntimeError& e) {
            EXPECT_EQ(std::string(e.what()), "The aperture size " + platform::shortestText(size) +
                                                 " is beyond the largest size, 1e+100, whose radiated power can be "
                                                 "integrated.");
        }
    }
    const feed::ApertureCurrents strong{Eigen::MatrixXcd::Constant(2, 3, 1e160), Eigen::MatrixXcd::Zero(2, 3)};
    try {
        feed::aperture_power(strong, Eigen::Vector3d(0, 0, 1), Eigen::Vector2d(1, 1), feed::kElectric);
        ADD_FAILURE() << "an overflowing power was accepted";
    } catch (const platform::RuntimeError& e) {
        EXPECT_NE(std::string(e.what()).find("overflows"), std::string::npos) << e.what();
    }
    // No illumination anywhere: no power to normalise.
    const feed::ApertureCurrents none{Eigen::MatrixXcd::Zero(2, 3), Eigen::MatrixXcd::Zero(2, 3)};
    EXPECT_THROW(feed::aperture_power(none, Eigen::Vector3d(0, 0, 1), Eigen::Vector2d(1, 1), feed::kBoth),
                 platform::RuntimeError);
    // A surface point on the aperture gives no finite field.
    feed::ApertureInput in = circular(2, 2);
    geometry::Mesh onAperture = geometry::trian_parabolic(1, 1, 1, 0, 2);
    onAperture.P.col(2).setZero();
    in.surfacedata = surfaceRecord(onAperture, Eigen::Vector3d::Zero(), Eigen::Matrix3d::Identity(), Eigen::Vector3d(0, 0, 1));
    EXPECT_THROW(feed::aperture_model(in, kernel()), platform::RuntimeError);
}

TEST_F(ApertureModelTest, RecordsHoldTheFeedInTheProjectsUnit) {
    feed::ApertureInput in = circular(2, 3);
    in.lengthUnit = Value(1.0);
    const feed::ApertureModel m = feed::aperture_model(in, kernel());
    ASSERT_EQ(m.feeddata.numel(), 13u);
    EXPECT_EQ(m.feeddata.cell(1), Value(1.0));
    EXPECT_EQ(m.feeddata.cell(2), Value(1.0));
    EXPECT_EQ(m.feeddata.cell(12), Value(1.0));
    for (std::size_t k = 6; k <= 10; ++k) EXPECT_TRUE(m.feeddata.cell(k).isEmpty()) << k;
    const Value& e = m.feeddata.cell(11);
    ASSERT_EQ(e.numel(), 20u);
    EXPECT_EQ(e.cell(17), Value::row({0, 0}));
    EXPECT_EQ(e.cell(20), Value::cellRow({Value(0.0)}));
    EXPECT_DOUBLE_EQ(e.cell(16).scalar(), m.power.gcos);
    // Incident field of surface row 1 only, without gcos, and unit directions.
    const Value& inc = m.surfacedata.cell(3);
    EXPECT_EQ(inc.dims(), (platform::Dims{1, 1, 2}));
    EXPECT_EQ(platform::toComplexMatrix(inc.cell(platform::Dims{1, 1, 1})), m.Hpo);
    for (Eigen::Index i = 0; i < m.Poyn.rows(); ++i) EXPECT_NEAR(m.Poyn.row(i).norm(), 1, 1e-12);
}

// The same antenna described in metres and in millimetres.
TEST_F(ApertureModelTest, AMillimetreProjectEqualsTheMetreProject) {
    auto build = [&](double scale) {
        geometry::Mesh dish = geometry::trian_parabolic(0.15 * scale, 0.15 * scale, 0.2 * scale, 0, 8);
        feed::ApertureInput in;
        in.surfacedata = surfaceRecord(dish, Eigen::Vector3d::Zero(), geometry::zReferenceFrame({0, 0, -1}),
                                       Eigen::Vector3d(0, 0, -0.2 * scale));
        in.lengthUnit = Value(scale == 1 ? 4.0 : 1.0);
        in.wavelength = 0.03 * scale;
        in.pol = 2;
        in.shape = feed::kShapeRings;
        in.dx = 0.04 * scale;
        in.dy = 0.035 * scale;
        in.rings = 5;
        in.zdesp = 0.004 * scale;
        in.law = {feed::kGaussian, 0.3, 0.1, 1, 0};
        in.currentKind = feed::kBoth;
        return feed::aperture_model(in, kernel());
    };
    const feed::ApertureModel m = build(1), mm = build(1000);
    EXPECT_LT((mm.Hpo - m.Hpo).norm(), 1e-9 * m.Hpo.norm());
    EXPECT_LT((mm.Poyn - m.Poyn).norm(), 1e-9 * m.Poyn.norm());
    EXPECT_NEAR(mm.power.gcos * 1000, m.power.gcos, 1e-9 * m.power.gcos);
    Eigen::MatrixXd axis(1, 3);
    axis << 0, 0.1, -1;
    const cd e = solver::apertureradiation(axis, "far_", m.surfacedata, m.feeddata)(0, 1);
    const cd emm = solver::apertureradiation(axis, "far_", mm.surfacedata, mm.feeddata)(0, 1);
    EXPECT_NEAR(std::norm(mm.power.gcos * emm), std::norm(m.power.gcos * e), 1e-9 * std::norm(m.power.gcos * e));
}

// Silver's aperture-theory gain of a paraboloid of focal length F and rim
// half-angle th0 lit by a rotationally symmetric feed of directivity G(theta):
// (2 pi / lambda)^2 (2 F)^2 |integral of sqrt(G) tan(theta / 2)|^2.
template <class Gain> double apertureTheoryGain(double F, double th0, double lambda, Gain G) {
    const double integral = simpson([&](double t) { return std::sqrt(G(t)) * std::tan(t / 2); }, 0, th0, 4000);
    return std::pow(2 * kPi / lambda * 2 * F * integral, 2);
}

TEST_F(ApertureModelTest, ApertureAtTheFocusOfAParaboloidGivesTheApertureTheoryGain) {
    const double lambda = 1, D = 20, F = 10;
    const double th0 = 2 * std::atan(D / (4 * F));
    geometry::Mesh dish = geometry::trian_parabolic(D / 2, D / 2, F, 0, 40);
    feed::ApertureInput in;
    in.surfacedata = surfaceRecord(dish, Eigen::Vector3d::Zero(), geometry::zReferenceFrame({0, 0, -1}),
                                   Eigen::Vector3d(0, 0, -F), th0, th0);
    in.lengthUnit = Value(4.0);
    in.wavelength = lambda;
    in.pol = 1;
    in.shape = feed::kShapeRings;
    in.dx = in.dy = feed::taper_size(th0, lambda); // the window's 12 dB default
    in.rings = 7;
    in.law = {feed::kCosine, 1, 0, 1, 0};
    in.currentKind = feed::kBoth;
    const feed::ApertureModel m = feed::aperture_model(in, kernel());

    solver::FarFieldInput far;
    far.cut = 1;
    far.ranges = {0, 0, 1, -3, 3, 61};
    far.analysis = Value::cellRow({Value::row({-1, 1, -1, 1}), Value::eye(3)});
    far.surfacedata = m.surfacedata;
    far.feeddata = m.feeddata;
    far.feedKind = solver::kFeedAperture;
    const solver::FarFieldOutput out = solver::set_farfield_array_core(far);
    const Eigen::MatrixXd table = platform::toMatrix(out.analysis.cell(feed::analysis::kFieldTable));
    Eigen::Index peak = 0;
    table.col(0).maxCoeff(&peak);
    EXPECT_EQ(peak, 30) << "the main beam lies on the axis";

    // The feed's own pattern in closed form (a uniform circular Huygens
    // aperture), as a directivity relative to the aperture's plane-wave
    // power, the power the feed record normalises with.
    const double theory =
        apertureTheoryGain(F, th0, lambda, [&](double t) { return huygensPattern(in.dx, lambda, t); });
    EXPECT_NEAR(out.gaindbi, 10 * std::log10(theory), 0.5); // measured 0.02 dB

    // From its focus the dish sees a spherical wave: no phase error where it
    // is lit, and the strongest field at the vertex.
    const feed::PhaseErrorPreview pe = feed::phase_error_preview(m);
    EXPECT_EQ(pe.phaseError(pe.reference), 0.0);
    double worst = 0;
    for (Eigen::Index i = 0; i < pe.phaseError.size(); ++i)
        if (pe.amplitude(i) > -15) worst = std::max(worst, std::abs(pe.phaseError(i)));
    EXPECT_LT(worst, 0.3); // measured 0.15 rad: the feed is 1.15 wavelengths across, 10 from the vertex
    EXPECT_EQ(pe.amplitude.maxCoeff(), 0.0);
    EXPECT_EQ(pe.view.normalized(), Eigen::Vector3d(0, 0, 1));
}

} // namespace
