/*
 * Builds small axes objects and checks the picture they lead to. resolveAxes turns view angles,
 * aspect and camera settings into a screen frame and a camera; makeProjection adds a figure size
 * and maps data points to pixels, and currentPoint goes back from a pixel to a line of sight. The
 * closing tests cover the limits taken from data and colours. Tests share no state, only the
 * helpers that build axes and compare two projections.
 */
#include "platform/render/view.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform::render;

namespace {

// Leaving z empty gives a 2-D line. No limits are set, so the projection takes them from the data.
Axes withLine(std::vector<double> x, std::vector<double> y, std::vector<double> z = {}) {
    Axes a;
    Line l;
    l.x = std::move(x);
    l.y = std::move(y);
    l.z = std::move(z);
    a.children.push_back(l);
    return a;
}

// The data span 2, 4 and 10 units, three different lengths, so a mix-up of axes or a lost aspect
// shows in the results.
Axes cube3D(double az, double el) {
    Axes a = withLine({-1, 1}, {-2, 2}, {0, 10});
    a.azimuth = az;
    a.elevation = el;
    return a;
}

// The same picture: every corner and an inner point land on the same pixel.
void expectSamePicture(const Axes& a, const Axes& b, double w = 640, double h = 480) {
    const Projection pa = makeProjection(a, w, h);
    const Projection pb = makeProjection(b, w, h);
    // These are data coordinates in the box of cube3D, so the axes compared should come from
    // there.
    const std::vector<Eigen::Vector3d> pts{{-1, -2, 0}, {1, 2, 10}, {1, -2, 0}, {-1, 2, 10}, {0.3, -0.7, 4}};
    for (const auto& p : pts) {
        EXPECT_NEAR(pa.toPixel(p).x(), pb.toPixel(p).x(), 1e-6);
        EXPECT_NEAR(pa.toPixel(p).y(), pb.toPixel(p).y(), 1e-6);
    }
}

} // namespace

TEST(View, TopViewIsThePlainPlot) {
    const ResolvedAxes r = resolveAxes(Axes{});
    EXPECT_TRUE(r.right.isApprox(Eigen::Vector3d(1, 0, 0)));
    EXPECT_TRUE(r.up.isApprox(Eigen::Vector3d(0, 1, 0)));
    EXPECT_TRUE(r.back.isApprox(Eigen::Vector3d(0, 0, 1)));
    EXPECT_TRUE(r.topView());
    EXPECT_TRUE(r.stretch);
}

TEST(View, DefaultThreeDViewLooksFromMinusXMinusY) {
    const ResolvedAxes r = resolveAxes(cube3D(-37.5, 30));
    const double a = -37.5 * M_PI / 180, e = 30 * M_PI / 180;
    // The back vector points from the target to the viewer. Here it is about (-0.53, -0.69, 0.5):
    // on the minus x, minus y side and above.
    EXPECT_TRUE(r.back.isApprox(Eigen::Vector3d(std::cos(e) * std::sin(a), -std::cos(e) * std::cos(a), std::sin(e))));
    EXPECT_GT(r.up.z(), 0);
    EXPECT_EQ(r.cameraUp, Eigen::Vector3d(0, 0, 1));
}

TEST(View, ElevationPastNinetyTurnsThePictureUpsideDown) {
    const Axes a = cube3D(30, 140);
    const Projection p = makeProjection(a, 640, 480);
    // The top of the box is drawn below its bottom.
    EXPECT_GT(p.toPixel({0, 0, 10}).y(), p.toPixel({0, 0, 0}).y());
    // Elevation 40 is the counterpart: sin 140 = sin 40, so the eye is equally high but has not
    // passed the pole. Pixel y grows downwards, so upright means a smaller y for the top.
    const Projection q = makeProjection(cube3D(30, 40), 640, 480);
    EXPECT_LT(q.toPixel({0, 0, 10}).y(), q.toPixel({0, 0, 0}).y());
    // Elevation 140 at azimuth 30 puts the eye where elevation 40 at azimuth 210 does. Only the up
    // vector tells the two pictures apart, so it has to flip.
    EXPECT_EQ(resolveAxes(a).cameraUp, Eigen::Vector3d(0, 0, -1));
    // Negative elevations look from below, right way up.
    const Projection n = makeProjection(cube3D(30, -30), 640, 480);
    EXPECT_LT(n.toPixel({0, 0, 10}).y(), n.toPixel({0, 0, 0}).y());
}

TEST(View, DirectionToAngles) {
    const auto v = viewFromDirection({1, 1, 1});
    // With back = (cos e sin a, -cos e cos a, sin e), equal positive x and y need sin a = -cos a >
    // 0, hence 135. The elevation is atan(1 / sqrt 2).
    EXPECT_NEAR(v[0], 135, 1e-12);
    EXPECT_NEAR(v[1], 35.264389682754654, 1e-12);
    const auto top = viewFromDirection({0, 0, 1});
    // Only the elevation is checked, as straight above every azimuth gives the same direction.
    EXPECT_NEAR(top[1], 90, 1e-12);
}

TEST(Projection, StretchedPlotFillsThePosition) {
    Axes a = withLine({0, 10}, {0, 5});
    a.position = {0.1, 0.1, 0.8, 0.8};
    const Projection p = makeProjection(a, 500, 400);
    // The position is in fractions of the figure: x runs from 0.1 * 500 = 50 to 0.9 * 500 = 450, y
    // from 40 to 360 of 400, with y = 0 at the larger pixel.
    EXPECT_NEAR(p.toPixel({0, 0, 0}).x(), 50, 1e-9);
    EXPECT_NEAR(p.toPixel({0, 0, 0}).y(), 360, 1e-9);
    EXPECT_NEAR(p.toPixel({10, 5, 0}).x(), 450, 1e-9);
    EXPECT_NEAR(p.toPixel({10, 5, 0}).y(), 40, 1e-9);
}

TEST(Projection, ReversedYRunsDownwards) {
    Axes a = withLine({0, 10}, {0, 5});
    a.position = {0.1, 0.1, 0.8, 0.8};
    a.y.reverse = true;
    const Projection p = makeProjection(a, 500, 400);
    EXPECT_NEAR(p.toPixel({0, 0, 0}).y(), 40, 1e-9);
    EXPECT_NEAR(p.toPixel({0, 5, 0}).y(), 360, 1e-9);
}

TEST(Projection, AxisEqualShrinksTheBoxNotTheLimits) {
    Axes a = withLine({0, 10}, {0, 5});
    a.dataAspect = Eigen::Vector3d(1, 1, 1);
    // The box must be drawn 2:1. Figures of ratio 1.25, 3 and 1/3 lie on both sides of that, so
    // width and height each get a turn as the tight side.
    for (auto [w, h] : {std::pair{500.0, 400.0}, {900.0, 300.0}, {300.0, 900.0}}) {
        const Projection p = makeProjection(a, w, h);
        EXPECT_EQ(p.view.lo.x(), 0);
        EXPECT_EQ(p.view.hi.x(), 10);
        EXPECT_EQ(p.view.lo.y(), 0);
        EXPECT_EQ(p.view.hi.y(), 5);
        const double dx = p.toPixel({10, 0, 0}).x() - p.toPixel({0, 0, 0}).x();
        const double dy = p.toPixel({0, 0, 0}).y() - p.toPixel({0, 5, 0}).y();
        EXPECT_NEAR(dx, 2 * dy, 1e-9) << "one data unit is as long across as up";
        EXPECT_LE(dx, p.rect.width + 1e-9);
        EXPECT_LE(dy, p.rect.height + 1e-9);
        // One side has to touch the rectangle, otherwise the box was shrunk more than needed.
        EXPECT_TRUE(std::abs(dx - p.rect.width) < 1e-9 || std::abs(dy - p.rect.height) < 1e-9) << "fits snugly";
    }
}

TEST(Projection, SquareBoxIsSquareOnScreen) {
    Axes a = withLine({0, 10}, {0, 5});
    a.squareBox = true;
    const Projection p = makeProjection(a, 800, 400);
    const double dx = p.toPixel({10, 0, 0}).x() - p.toPixel({0, 0, 0}).x();
    const double dy = p.toPixel({0, 0, 0}).y() - p.toPixel({0, 5, 0}).y();
    // Ten x units take the same length as five y units, so unlike equal aspect the units
    // themselves differ.
    EXPECT_NEAR(dx, dy, 1e-9);
}

TEST(Camera, AutomaticAspectMakesTheBoxACube) {
    const ResolvedAxes r = resolveAxes(cube3D(-37.5, 30));
    // Spans 2, 4 and 10 divided by 1, 2 and 5 all give 2, hence equal sides. The factor counts
    // too: (2, 4, 10) would describe the same cube but fail here.
    EXPECT_TRUE(r.aspect.isApprox(Eigen::Vector3d(1, 2, 5)));
    EXPECT_TRUE(r.cameraTarget.isApprox(Eigen::Vector3d(0, 0, 5)));
}

TEST(Camera, FixingAspectAndViewAngleKeepsTheSizeWhileTurning) {
    // What the view reset leaves: aspect and view angle fixed at their
    // values in the default view.
    Axes a = cube3D(-37.5, 30);
    // Resolved before anything is fixed, so both values written back are the automatic ones of the
    // default view.
    const ResolvedAxes r = resolveAxes(a);
    a.dataAspect = r.aspect;
    a.camera.viewAngle = r.cameraViewAngle;
    EXPECT_DOUBLE_EQ(resolveAxes(a).cameraViewAngle, r.cameraViewAngle);
    // The scale is the same in every view: the sphere around the box fits.
    double scale0 = 0;
    for (double az : {-37.5, 0.0, 45.0, 170.0}) {
        a.azimuth = az;
        const Projection p = makeProjection(a, 640, 480);
        const double s = p.sx;
        // The first view sets the reference and the other three are held to it.
        if (scale0 == 0) scale0 = s;
        EXPECT_NEAR(s, scale0, 1e-9 * scale0);
        EXPECT_NEAR(p.sx, p.sy, 1e-12);
    }
}

TEST(Camera, ReadAndWrittenBackTheCameraGivesTheSamePicture) {
    // At 90 the line of sight runs along z, so a z up vector could not orient the picture; 140
    // needs the flipped up vector, and -60 looks from below.
    for (double el : {30.0, 90.0, 140.0, -60.0}) {
        Axes a = cube3D(-37.5, el);
        const ResolvedAxes r0 = resolveAxes(a);
        a.dataAspect = r0.aspect;
        a.camera.viewAngle = r0.cameraViewAngle;
        const ResolvedAxes r = resolveAxes(a);
        // Copied after aspect and view angle are fixed, so the two axes differ only in camera
        // position, target and up.
        Axes frozen = a;
        frozen.camera.position = r.cameraPosition;
        frozen.camera.target = r.cameraTarget;
        frozen.camera.up = r.cameraUp;
        SCOPED_TRACE(el);
        expectSamePicture(a, frozen);
        const ResolvedAxes rf = resolveAxes(frozen);
        EXPECT_TRUE(rf.cameraPosition.isApprox(r.cameraPosition));
        EXPECT_NEAR(rf.cameraViewAngle, r.cameraViewAngle, 1e-12);
    }
}

TEST(Camera, ViewReadsBackFromAManualPosition) {
    Axes a = cube3D(0, 90);
    a.dataAspect = Eigen::Vector3d(1, 1, 1);
    // The automatic target would be the box centre (0, 0, 5), making the direction (10, 10, 5)
    // instead of the diagonal. The manual position also overrides the angles 0 and 90 given above.
    a.camera.target = Eigen::Vector3d(0, 0, 0);
    a.camera.position = Eigen::Vector3d(10, 10, 10);
    const ResolvedAxes r = resolveAxes(a);
    EXPECT_NEAR(r.azimuth, 135, 1e-9);
    EXPECT_NEAR(r.elevation, 35.264389682754654, 1e-9);
    EXPECT_TRUE(r.back.isApprox(Eigen::Vector3d(1, 1, 1).normalized()));
}

TEST(CurrentPoint, TwoDRowsShareXYAndSpanTheZLimits) {
    Axes a = withLine({0, 10}, {0, 5});
    const Projection p = makeProjection(a, 560, 420);
    const Eigen::Vector3d pix = p.toPixel({3.25, 1.5, 0});
    // One row for each end of the line of sight, front first, with x, y and z in the columns.
    const auto cp = currentPoint(p, pix.x(), pix.y());
    EXPECT_NEAR(cp(0, 0), 3.25, 1e-9);
    EXPECT_NEAR(cp(0, 1), 1.5, 1e-9);
    EXPECT_NEAR(cp(1, 0), 3.25, 1e-9);
    EXPECT_NEAR(cp(1, 1), 1.5, 1e-9);
    EXPECT_NEAR(cp(0, 2), 1, 1e-9); // front: upper z limit
    EXPECT_NEAR(cp(1, 2), -1, 1e-9);
}

TEST(CurrentPoint, ThreeDLineOfSightPassesThroughThePoint) {
    for (double el : {30.0, 140.0}) {
        const Axes a = cube3D(-37.5, el);
        const Projection p = makeProjection(a, 640, 480);
        const Eigen::Vector3d pt{0.4, -1.2, 7};
        const Eigen::Vector3d pix = p.toPixel(pt);
        const auto cp = currentPoint(p, pix.x(), pix.y());
        // In normalised space the point lies on the segment front-back.
        const Eigen::Vector3d f = p.view.toNormalised(cp.row(0).transpose());
        const Eigen::Vector3d b = p.view.toNormalised(cp.row(1).transpose());
        const Eigen::Vector3d n = p.view.toNormalised(pt);
        // Parallelogram area over base length is the distance of n from the line through f and b,
        // which must be distinct points.
        const double dist = (n - f).cross(b - f).norm() / (b - f).norm();
        EXPECT_LT(dist, 1e-9) << el;
        EXPECT_GT(p.view.depth(f), p.view.depth(b)) << "the front point is nearer the viewer";
    }
}

TEST(Extents, OnlyFiniteVisiblePointsCount) {
    Axes a = withLine({0, NAN, 20}, {1, 100, 2});
    Line hidden;
    hidden.x = {-50};
    hidden.y = {-50};
    hidden.visible = false;
    a.children.push_back(hidden);
    const Extents e = dataExtents(a);
    EXPECT_EQ(e.lo.x(), 0);
    EXPECT_EQ(e.hi.x(), 20);
    EXPECT_EQ(e.hi.y(), 2) << "the point with a NaN x is not drawn, so it does not count";
    // A line without z counts as lying at z = 0, which opens to -1..1; no data at all would give
    // 0..1.
    EXPECT_EQ(axisLimits(a, 2), (std::array<double, 2>{-1, 1}));
}

TEST(ColorLimits, SharedOverEveryColourMappedObject) {
    Axes a;
    Patch reflector;
    reflector.vertices = Eigen::MatrixXd::Zero(3, 3);
    reflector.faces = Eigen::MatrixXi(1, 3);
    reflector.faces << 0, 1, 2;
    reflector.colorData = Eigen::MatrixXd::Constant(1, 1, 0.2);
    reflector.faceColor = Paint::flat();
    Patch pattern = reflector;
    // One value per vertex; the NaN is skipped and must not spoil the minimum or maximum.
    pattern.colorData = (Eigen::MatrixXd(3, 1) << -20, NAN, -3).finished();
    pattern.faceColor = Paint::interp();
    Patch rgb = reflector;
    // Three columns are a colour, not values to map. The face stays flat as copied, so only this
    // shape keeps 0.9 from becoming the upper limit.
    rgb.colorData = (Eigen::MatrixXd(1, 3) << 0.1, 0.1, 0.9).finished();
    Patch fixed = reflector;
    fixed.colorData = Eigen::MatrixXd::Constant(1, 1, 99);
    fixed.faceColor = Paint::fixed({1, 0, 0});
    a.children = {reflector, pattern, rgb, fixed};
    EXPECT_EQ(colorLimits(a), (std::array<double, 2>{-20, 0.2}));
    a.children = {reflector};
    // A single value opens by one each way: 0.2 - 1 and 0.2 + 1.
    EXPECT_EQ(colorLimits(a), (std::array<double, 2>{-0.8, 1.2}));
    a.children.clear();
    EXPECT_EQ(colorLimits(a), (std::array<double, 2>{0, 1}));
    a.colorLimits = std::array<double, 2>{-5, 5};
    EXPECT_EQ(colorLimits(a), (std::array<double, 2>{-5, 5}));
}
