// Rendered pictures, checked by what they must show. Set TOVRA_RENDER_DUMP
// to a folder to keep the pictures for a look.
#include "platform/error.hpp"
#include "platform/render/color.hpp"
#include "platform/render/contour.hpp"
#include "platform/render/hittest.hpp"
#include "platform/render/paint/internal.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/view.hpp"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace platform::render;

namespace {

using Pred = std::function<bool(QColor)>;

// The thresholds leave room for antialiasing: red covering a share s of a white pixel leaves green
// at 255 * (1 - s), which is below 100 once s passes about 0.61. Pixels that a line merely touches
// therefore do not count.
bool isRed(QColor c) { return c.red() > 170 && c.green() < 100 && c.blue() < 100; }
bool isBlue(QColor c) { return c.blue() > 170 && c.red() < 100 && c.green() < 100; }
bool isDark(QColor c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; }
// One level of slack per channel, for the rounding from 0..1 colours to 8 bits.
bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
}

// The name matters only for the dumped picture, so it must differ between tests or one overwrites
// another. savePng throws when it cannot write, so the dump folder has to exist already.
QImage draw(const Figure& f, int w, int h, const char* name) {
    QImage img = renderFigure(f, QSize(w, h));
    if (const char* dir = std::getenv("TOVRA_RENDER_DUMP")) savePng(img, std::string(dir) + "/" + name + ".png");
    return img;
}

QColor at(const QImage& img, double x, double y) {
    return img.pixelColor(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

// A null rectangle means the whole picture. The intersection keeps the loops on valid pixels, and
// the bounds are inclusive because QRect::right() is left + width - 1: a rectangle at 0 with width
// 48 covers columns 0 to 47.
int count(const QImage& img, const Pred& pred, QRect r = {}) {
    if (r.isNull()) r = img.rect();
    r = r.intersected(img.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (pred(img.pixelColor(x, y))) ++n;
    return n;
}

// The mean is in pixel indices, not in screen coordinates: pixels 10 and 11 give 10.5, while the
// middle of the area they cover is at 11. Callers that need a position add 0.5. Without a matching
// pixel there is no mean, and the division by n would fail.
std::optional<QPointF> centroid(const QImage& img, const Pred& pred) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(img.pixelColor(x, y))) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0) return std::nullopt;
    return QPointF(sx / n, sy / n);
}

Line line(std::vector<double> x, std::vector<double> y, Rgb color, double width = 2) {
    Line l;
    l.x = std::move(x);
    l.y = std::move(y);
    l.color = color;
    l.lineWidth = width;
    return l;
}

// A line of a single point with no line style, so that only the marker is drawn. The face is
// filled with the same colour, which puts the centroid of its pixels on the data point.
Line marker(double x, double y, double z, Rgb color, ObjectId id = 0) {
    Line l;
    l.x = {x};
    l.y = {y};
    l.z = {z};
    l.color = color;
    l.lineStyle = LineStyle::None;
    l.marker = Marker::Square;
    l.markerSize = 8;
    l.markerFaceColor = color;
    l.id = id;
    return l;
}

// A flat 0..10 x 0..10 plot in a 500 x 500 figure whose box is 50..450 in
// both directions: data (x, y) lie at pixel (50 + 40 x, 450 - 40 y).
Axes tenByTen() {
    Axes a;
    // Fractions of the figure: 0.8 * 500 = 400 pixels for 10 units gives 40 pixels per unit. The
    // pixel numbers in the tests hold only for a 500 x 500 figure and these limits.
    a.position = {0.1, 0.1, 0.8, 0.8};
    a.x.limits = std::array<double, 2>{0, 10};
    a.y.limits = std::array<double, 2>{0, 10};
    return a;
}

Patch square(double x0, double y0, double z0, double size, int plane, Rgb color, double alpha = 1) {
    // plane 1: a square in the xz plane at y = y0.
    Patch p;
    // One row per corner, going round the square; the face below lists the rows by zero-based
    // index. With any plane other than 1 the square lies flat at z = z0.
    p.vertices.resize(4, 3);
    if (plane == 1) {
        p.vertices << x0, y0, z0, x0 + size, y0, z0, x0 + size, y0, z0 + size, x0, y0, z0 + size;
    } else {
        p.vertices << x0, y0, z0, x0 + size, y0, z0, x0 + size, y0 + size, z0, x0, y0 + size, z0;
    }
    p.faces.resize(1, 4);
    p.faces << 0, 1, 2, 3;
    p.faceColor = Paint::fixed(color);
    p.edgeColor = Paint::none();
    p.faceAlpha = alpha;
    return p;
}

// The point of the plane y = 5 that the default view shows behind (2, 0, 2).
Eigen::Vector3d behindOnFar() {
    // The vector points from the scene towards the viewer, about (-0.527, -0.687, 0.5). Going
    // against it until y = 5 takes t = 7.28 and ends near (5.84, 5, -1.64), which is inside the
    // far square used below (x from 4 to 8, z from -4 to 0).
    const double a = -37.5 * M_PI / 180, e = 30 * M_PI / 180;
    const Eigen::Vector3d back{std::cos(e) * std::sin(a), -std::cos(e) * std::cos(a), std::sin(e)};
    const double t = -5 / back.y();
    return Eigen::Vector3d(2, 0, 2) - t * back;
}

} // namespace

// The first line runs from pixel 90 to 410 at height 450 - 40 * 2 = 370, the second at x = 330
// from height 290 up to 130. The negative checks stay 10 pixels or more away, out of reach of
// antialiasing.
TEST(Picture, ARedLineLiesWhereItsDataSays) {
    Figure f;
    Axes a = tenByTen();
    a.children.push_back(line({1, 9}, {2, 2}, {1, 0, 0}));
    a.children.push_back(line({7, 7}, {4, 8}, {1, 0, 0}));
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "red_line");
    EXPECT_TRUE(isRed(at(img, 250, 370)));
    EXPECT_TRUE(isRed(at(img, 100, 370)));
    EXPECT_FALSE(isRed(at(img, 80, 370))) << "the line ends at x = 1";
    EXPECT_FALSE(isRed(at(img, 250, 360))) << "one line width above";
    EXPECT_TRUE(isRed(at(img, 330, 200)));
    EXPECT_FALSE(isRed(at(img, 330, 100))) << "the vertical line ends at y = 8";
    EXPECT_EQ(at(img, 200, 250), QColor(255, 255, 255)) << "white plot box";
    EXPECT_EQ(at(img, 20, 20), QColor(204, 204, 204)) << "grey figure";
}

TEST(Picture, NonFinitePointsBreakTheLine) {
    Figure f;
    Axes a = tenByTen();
    // The pieces cover pixels 90 to 170 and 330 to 410, so pixel 250 lies in the middle of the
    // gap. The y value beside the NaN is finite: one missing coordinate is enough to drop the
    // point.
    a.children.push_back(line({1, 3, NAN, 7, 9}, {5, 5, 5, 5, 5}, {1, 0, 0}));
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "nan_gap");
    EXPECT_TRUE(isRed(at(img, 120, 250)));
    EXPECT_FALSE(isRed(at(img, 250, 250))) << "no line through the missing point";
    EXPECT_TRUE(isRed(at(img, 380, 250)));
}

TEST(Picture, DataBeyondTheLimitsIsClipped) {
    Figure f;
    Axes a = tenByTen();
    // Unclipped, this line would run from pixel -150 to 650 and cross the whole figure.
    a.children.push_back(line({-5, 15}, {5, 5}, {1, 0, 0}));
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "clipped");
    EXPECT_TRUE(isRed(at(img, 60, 250)));
    // The strip ends at column 47 and the one on the right starts at 453, which leaves a small
    // margin around the box edges at 50 and 450.
    EXPECT_EQ(count(img, isRed, QRect(0, 0, 48, 500)), 0);
    EXPECT_EQ(count(img, isRed, QRect(453, 0, 47, 500)), 0);
}

TEST(Picture, AColourBarExistsAndSpansTheLimits) {
    Figure f;
    Axes a = tenByTen();
    // Narrower than the usual box, to make room for the bar: 0.7 * 500 / 10 = 35 pixels per unit
    // in x, still 40 in y.
    a.position = {0.1, 0.1, 0.7, 0.8};
    // Ten strips coloured 0..10 through the map.
    for (int k = 0; k < 10; ++k) {
        Patch p = square(k, 0, 0, 1, 2, {0, 0, 0});
        // Stretches the unit square to the full height of the axes, y from 0 to 10.
        p.vertices.col(1) *= 10;
        p.colorData = Eigen::MatrixXd::Constant(1, 1, k + 1.0);
        p.faceColor = Paint::flat();
        a.children.push_back(p);
    }
    // The strips carry the values 1 to 10; this small patch adds the 0 that makes the colour
    // limits run from 0 to 10.
    Patch zero = square(0, 0, 0, 0.5, 2, {0, 0, 0});
    zero.colorData = Eigen::MatrixXd::Constant(1, 1, 0.0);
    zero.faceColor = Paint::flat();
    a.children.push_back(zero);
    f.axes.push_back(a);
    Colorbar bar;
    bar.position = {0.85, 0.1, 0.05, 0.8};
    // The limits come from the colour data of the children, so this has to follow the last
    // push_back into the axes and their copy into the figure.
    bar.limits = colorLimits(f.axes[0]);
    f.colorbars.push_back(bar);
    EXPECT_EQ(bar.limits, (std::array<double, 2>{0, 10}));
    const QImage img = draw(f, 500, 500, "colorbar");
    const Eigen::MatrixXd jet = jetColormap();
    auto mapColor = [&](int row) { return detail::toQColor(jet.row(row).transpose()); };
    const double x = 0.875 * 500;
    EXPECT_TRUE(near(at(img, x, 449), mapColor(0))) << "bottom: the lower limit";
    EXPECT_TRUE(near(at(img, x, 51), mapColor(63))) << "top: the upper limit";
    // The 64 colours share 400 pixels, 6.25 each. Row 32 starts at the middle, pixel 250, and
    // reaches up to 243.75; the offset of 3 samples inside it and not on the boundary with row 31.
    EXPECT_TRUE(near(at(img, x, 250.5 - 3), mapColor(32)));
    // Tick labels stand to the right of the bar, and the strips of the plot
    // take the bar's colours.
    EXPECT_GT(count(img, isDark, QRect(455, 40, 45, 420)), 20);
    // The middle of the tenth strip: 50 + 9.5 * 35 = 382.5. Its value 10 is the upper limit, so it
    // takes the last colour.
    EXPECT_TRUE(near(at(img, 50 + 9.5 * 40 * 0.7 / 0.8, 250), mapColor(63)));
}

TEST(Picture, APatchBehindAnotherIsHidden) {
    // Seen from the default view, the far square lies right behind the
    // middle of the near one.
    for (bool nearFirst : {true, false}) {
        // Both orders of the children must give the same picture, so depth decides what is seen
        // and not the order of drawing.
        Figure f;
        Axes a;
        a.azimuth = -37.5;
        a.elevation = 30;
        a.dataAspect = Eigen::Vector3d(1, 1, 1);
        const Patch nearSquare = square(0, 0, 0, 4, 1, {1, 0, 0});
        const Patch farSquare = square(4, 5, -4, 4, 1, {0, 0, 1});
        if (nearFirst) {
            a.children = {nearSquare, farSquare};
        } else {
            a.children = {farSquare, nearSquare};
        }
        f.axes.push_back(a);
        const QImage img = draw(f, 560, 420, nearFirst ? "hidden_near_first" : "hidden_far_first");
        // The same axes and the same size as the drawing; otherwise toPixel would not match the
        // pixels of the picture.
        const Projection p = makeProjection(a, 560, 420);
        const Eigen::Vector3d onBoth = p.toPixel({2, 0, 2});
        const Eigen::Vector3d behind = p.toPixel(behindOnFar());
        // Guards the test itself: unless both points fall on the same pixel, a red pixel there
        // would not show that anything was hidden.
        ASSERT_NEAR(onBoth.x(), behind.x(), 1e-6);
        ASSERT_NEAR(onBoth.y(), behind.y(), 1e-6);
        EXPECT_TRUE(isRed(at(img, onBoth.x(), onBoth.y()))) << nearFirst;
        // A corner region of the far square that stays in view: the line of sight through it meets
        // the plane y = 0 near (3.66, 0, -0.26), just below the near square's lower edge at z = 0.
        const Eigen::Vector3d clear = p.toPixel({7.5, 5, -3.9});
        EXPECT_TRUE(isBlue(at(img, clear.x(), clear.y()))) << nearFirst;
    }
}

TEST(Picture, TranslucentFacesBlendOverWhatLiesBehind) {
    Figure f;
    Axes a;
    a.azimuth = -37.5;
    a.elevation = 30;
    a.color = Rgb{1, 1, 1};
    a.dataAspect = Eigen::Vector3d(1, 1, 1);
    // The near, translucent square comes first in the list, yet the blue one has to be painted
    // before it for the blend to come out.
    a.children = {square(0, 0, 0, 4, 1, {1, 0, 0}, 0.5), square(4, 5, -4, 4, 1, {0, 0, 1})};
    f.axes.push_back(a);
    const QImage img = draw(f, 560, 420, "translucent");
    const Projection p = makeProjection(a, 560, 420);
    const Eigen::Vector3d q = p.toPixel({2, 0, 2});
    const QColor c = at(img, q.x(), q.y());
    // Half of red over blue: 0.5 * 255 = 127.5 in both channels. Green near 0 shows that the blue
    // face covers the white background; red over white alone would give green about 128.
    EXPECT_NEAR(c.red(), 128, 6);
    EXPECT_NEAR(c.blue(), 127, 6);
    EXPECT_LT(c.green(), 6);
}

TEST(Picture, InterpolatedColourRunsAcrossALargeFace) {
    Figure f;
    Axes a = tenByTen();
    Patch p = square(0, 0, 0, 10, 2, {0, 0, 0});
    // One value per corner, in the order of the vertices: 0 on the left side, 1 on the right. The
    // single face must change colour inside itself; one colour for the whole face would fail at
    // one of the ends.
    p.colorData = (Eigen::MatrixXd(4, 1) << 0, 1, 1, 0).finished();
    p.faceColor = Paint::interp();
    a.children.push_back(p);
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "interp");
    const QColor left = at(img, 55, 250), mid = at(img, 250, 250), right = at(img, 445, 250);
    // The bounds are lower than in isBlue and isRed because both ends of the jet map are dark. The
    // middle, value 0.5, is in the green part.
    EXPECT_GT(left.blue(), 120);
    EXPECT_LT(left.red(), 30);
    EXPECT_GT(right.red(), 120);
    EXPECT_LT(right.blue(), 30);
    EXPECT_GT(mid.green(), 200);
}

TEST(Picture, CurrentPointOfThePixelWhereAPointWasDrawnReturnsIt) {
    {
        Figure f;
        Axes a;
        // The limits are not fixed here; the line spreads the data range so that the marker lies
        // inside it. It is black and thin, so isRed finds the marker alone.
        a.children.push_back(line({-4, 13}, {-30, 8}, {0, 0, 0}, 0.5));
        a.children.push_back(marker(3.7, -12.4, 0, {1, 0, 0}));
        f.axes.push_back(a);
        const QImage img = draw(f, 560, 420, "current_point_2d");
        const auto c = centroid(img, isRed);
        ASSERT_TRUE(c);
        const Projection p = makeProjection(a, 560, 420);
        // The half pixel turns the centroid's pixel index into a position measured from the
        // picture's edge.
        const auto cp = currentPoint(p, c->x() + 0.5, c->y() + 0.5);
        // Data units per pixel, the tolerance below: a position read from the picture cannot be
        // trusted more finely than that.
        const double perPixelX = (p.view.hi.x() - p.view.lo.x()) / p.rect.width;
        const double perPixelY = (p.view.hi.y() - p.view.lo.y()) / p.rect.height;
        EXPECT_NEAR(cp(0, 0), 3.7, perPixelX);
        EXPECT_NEAR(cp(0, 1), -12.4, perPixelY);
        // Seen straight from above, the line of sight runs along z, so its two end points share x
        // and y.
        EXPECT_EQ(cp(0, 0), cp(1, 0));
        EXPECT_EQ(cp(0, 1), cp(1, 1));
    }
    {
        Figure f;
        Axes a;
        a.azimuth = -37.5;
        a.elevation = 30;
        a.children.push_back(line({0, 10}, {0, 4}, {0, 0, 0}, 0.5));
        a.children.back() = [] {
            Line l = line({0, 10}, {0, 4}, {0, 0, 0}, 0.5);
            // Spreads the data in z from -2 to 6, which puts the marker at z = 3 inside the range.
            l.z = {-2, 6};
            return l;
        }();
        a.children.push_back(marker(6, 1, 3, {1, 0, 0}));
        f.axes.push_back(a);
        const QImage img = draw(f, 560, 420, "current_point_3d");
        const auto c = centroid(img, isRed);
        ASSERT_TRUE(c);
        const Projection p = makeProjection(a, 560, 420);
        const auto cp = currentPoint(p, c->x() + 0.5, c->y() + 0.5);
        // A pixel in a turned view fixes a line of sight, not a depth, so the test measures how
        // far the point is from that line. Normalised coordinates are used because the three axes
        // have different data scales.
        const Eigen::Vector3d fr = p.view.toNormalised(cp.row(0).transpose());
        const Eigen::Vector3d bk = p.view.toNormalised(cp.row(1).transpose());
        const Eigen::Vector3d n = p.view.toNormalised({6, 1, 3});
        // Distance of a point from a line: the length of the cross product divided by the length
        // of the line's direction. Multiplied by p.sx it is compared in pixels.
        const double dist = (n - fr).cross(bk - fr).norm() / (bk - fr).norm();
        EXPECT_LT(dist * p.sx, 1.0) << "the line of sight passes within a pixel of the point";
    }
}

TEST(Picture, ViewThirtyOneFortyIsUpsideDown) {
    // The height of the z axis on the screen goes with the cosine of the elevation, 0.77 at 40
    // degrees and -0.77 at 140, so the red marker at z = 1 and the blue one at z = -1 must change
    // places.
    auto centres = [](double el) {
        Figure f;
        Axes a;
        a.azimuth = 30;
        a.elevation = el;
        a.children.push_back(marker(0, 0, 1, {1, 0, 0}));
        a.children.push_back(marker(0, 0, -1, {0, 0, 1}));
        f.axes.push_back(a);
        const QImage img = draw(f, 560, 420, el > 90 ? "view_30_140" : "view_30_40");
        return std::pair{centroid(img, isRed), centroid(img, isBlue)};
    };
    const auto [redUp, blueUp] = centres(40);
    const auto [redDown, blueDown] = centres(140);
    ASSERT_TRUE(redUp && blueUp && redDown && blueDown);
    // Picture rows count downwards, so the smaller y is the higher marker; 20 pixels make the
    // order clear.
    EXPECT_LT(redUp->y(), blueUp->y() - 20) << "z = 1 above z = -1";
    EXPECT_GT(redDown->y(), blueDown->y() + 20) << "over the top: z = 1 below z = -1";
}

TEST(Picture, HiddenAxesStillDrawTheirChildren) {
    Figure f;
    Axes a = tenByTen();
    a.visible = false;
    // Gives the axes a label that would leave dark pixels if hidden axes still drew it.
    a.x.label.text = "x";
    a.children.push_back(line({1, 9}, {5, 5}, {1, 0, 0}));
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "hidden_axes");
    EXPECT_TRUE(isRed(at(img, 250, 250)));
    EXPECT_EQ(at(img, 200, 150), QColor(204, 204, 204)) << "no background";
    EXPECT_EQ(count(img, isDark), 0) << "no box, ticks or labels";
}

TEST(Picture, TheLegendAvoidsTheData) {
    Figure f;
    Axes a = tenByTen();
    // Any background but white, so that the white pixels counted below belong to the legend's box.
    a.color = Rgb{0.6, 0.773, 0.8};
    // From the middle of the plot to its upper right corner, pixels (250, 250) to (450, 50): that
    // quarter is taken and the legend must go elsewhere.
    a.children.push_back(line({5, 10}, {5, 10}, {1, 0, 0}));
    Legend lg;
    lg.location = 0;
    LegendEntry entry;
    entry.text = "Copolar (Mag)";
    entry.color = {1, 0, 0};
    lg.entries.push_back(entry);
    a.legend = lg;
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "legend");
    auto white = [](QColor c) { return c == QColor(255, 255, 255); };
    EXPECT_GT(count(img, white, QRect(50, 50, 200, 100)), 500) << "upper left";
    EXPECT_EQ(count(img, white, QRect(250, 50, 200, 200)), 0) << "not over the line in the upper right";
}

TEST(Picture, ContourLinesLieOnTheirLevel) {
    Eigen::MatrixXd xs(1, 41), ys(41, 1), x, y;
    // Steps of 0.25 from -5 to 5. Index 36 is exactly 4, so the level 16 passes through grid nodes
    // on the axes as well as between nodes.
    for (int i = 0; i < 41; ++i) xs(0, i) = ys(i, 0) = -5 + 0.25 * i;
    expandGrid(xs, ys, 41, 41, x, y);
    const Eigen::MatrixXd z = (x.array().square() + y.array().square()).matrix();
    ContourGroup g;
    g.levels = {16};
    g.lines = contourLines(x, y, z, g.levels);
    g.lineColor = Rgb{1, 0, 0};
    g.lineWidth = 2;
    Figure f;
    Axes a = tenByTen();
    a.x.limits = std::array<double, 2>{-5, 5};
    a.y.limits = std::array<double, 2>{-5, 5};
    a.children.push_back(g);
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "contour_level");
    // Radius 4: pixel 250 +/- 160.
    EXPECT_TRUE(isRed(at(img, 410, 250)));
    EXPECT_TRUE(isRed(at(img, 250, 90)));
    EXPECT_FALSE(isRed(at(img, 250, 250)));
    EXPECT_FALSE(isRed(at(img, 380, 250)));
}

TEST(Picture, LabelledContoursLeaveGapsForTheirValues) {
    Eigen::MatrixXd xs(1, 2), ys(2, 1), x, y;
    xs << 0, 10;
    ys << 0, 10;
    expandGrid(xs, ys, 2, 2, x, y);
    Eigen::MatrixXd z(2, 2);
    z << 0, 10, 0, 10; // z = x: vertical lines
    ContourGroup g;
    g.levels = {5};
    g.lines = contourLines(x, y, z, g.levels);
    g.lineColor = Rgb{1, 0, 0};
    g.lineWidth = 2;
    g.labels = true;
    Figure f;
    Axes a = tenByTen();
    a.children.push_back(g);
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "contour_label");
    int redRows = 0;
    // Looks at 396 rows of the column where x = 5 is drawn, keeping off the box edges. The bounds
    // on the count mean that between 17 and 95 rows are not red: a gap is there, but it does not
    // swallow the line.
    for (int yy = 52; yy < 448; ++yy)
        if (isRed(img.pixelColor(250, yy))) ++redRows;
    EXPECT_GT(redRows, 300);
    EXPECT_LT(redRows, 380) << "a gap for the label";
    EXPECT_GT(count(img, isDark, QRect(230, 52, 40, 396)), 5) << "the label itself";
}

TEST(Picture, ImagesAreDrawnRowByRowFromTheTop) {
    Figure f;
    Axes a;
    a.position = {0.1, 0.1, 0.8, 0.8};
    // Image rows count downwards while y normally grows upwards; the reversed axis puts row 1 at
    // the top.
    a.y.reverse = true;
    Image im;
    im.rows = 2;
    im.cols = 3;
    im.channels = 3;
    // Row 1: red, green, blue; row 2: black, white, black (column-major).
    const double r[6] = {1, 0, 0, 1, 0, 0}, g[6] = {0, 0, 1, 1, 0, 0}, b[6] = {0, 0, 0, 1, 1, 0};
    // The three colour planes follow one another, six values each, and inside a plane the columns
    // do. Row 2, column 2 is index 1 + 2 * 1 = 3, where all three arrays hold 1: white.
    im.data.assign(r, r + 6);
    im.data.insert(im.data.end(), g, g + 6);
    im.data.insert(im.data.end(), b, b + 6);
    // The centres of the first and last column; each cell reaches half a unit further, hence the
    // limits 0.5 to 3.5, and likewise for the rows.
    im.xData = {1, 3};
    im.yData = {1, 2};
    a.x.limits = std::array<double, 2>{0.5, 3.5};
    a.y.limits = std::array<double, 2>{0.5, 2.5};
    a.children.push_back(im);
    f.axes.push_back(a);
    const QImage img = draw(f, 500, 500, "image");
    const Projection p = makeProjection(a, 500, 500);
    auto pixelOf = [&](double col, double row) {
        const Eigen::Vector3d q = p.toPixel({col, row, 0});
        return at(img, q.x(), q.y());
    };
    EXPECT_EQ(pixelOf(1, 1), QColor(255, 0, 0));
    EXPECT_EQ(pixelOf(2, 1), QColor(0, 255, 0));
    EXPECT_EQ(pixelOf(3, 1), QColor(0, 0, 255));
    EXPECT_EQ(pixelOf(2, 2), QColor(255, 255, 255));
    EXPECT_LT(p.toPixel({1, 1, 0}).y(), p.toPixel({1, 2, 0}).y()) << "row 1 at the top";
}

TEST(HitTest, MarkersLinesAndTheAxes) {
    Figure f;
    Axes a = tenByTen();
    a.id = 7;
    Line handle = marker(3, 3, 0, {0, 0, 1}, 11);
    handle.marker = Marker::Circle;
    a.children.push_back(line({0, 10}, {6, 6}, {0, 1, 0}));
    // The children are held as a variant, so the id is set through the Line inside it. It must be
    // set before the axes are copied into the figure.
    std::get<Line>(a.children.back()).id = 12;
    a.children.push_back(handle);
    f.axes.push_back(a);
    auto hit = [&](double x, double y) { return hitTest(f, 500, 500, x, y); };
    ASSERT_TRUE(hit(170, 330));
    EXPECT_EQ(hit(170, 330)->object, 11u) << "on the marker at (3, 3)";
    // Pixel (175, 334) is 5 right and 4 below the centre (170, 330), about 6.4 pixels away.
    EXPECT_EQ(hit(175, 334)->object, 11u) << "within the marker's radius";
    EXPECT_EQ(hit(300, 210)->object, 12u) << "on the line y = 6";
    EXPECT_EQ(hit(300, 213)->object, 12u) << "a few pixels off";
    // Object 0 stands for the axes themselves, and the axes field tells which. Outside every axes
    // the result is empty, so callers must test it before reading it.
    EXPECT_EQ(hit(300, 300)->object, 0u) << "inside the box: the axes";
    EXPECT_EQ(hit(300, 300)->axes, 7u);
    EXPECT_FALSE(hit(10, 10)) << "outside every axes: the figure";
}

TEST(HitTest, TheFrontmostFaceWins) {
    Figure f;
    Axes a;
    a.azimuth = -37.5;
    a.elevation = 30;
    a.dataAspect = Eigen::Vector3d(1, 1, 1);
    Patch nearSquare = square(0, 0, 0, 4, 1, {1, 0, 0});
    nearSquare.id = 1;
    Patch farSquare = square(4, 5, -4, 4, 1, {0, 0, 1});
    farSquare.id = 2;
    // The far square is last in the list and would win if the order of the children decided. The
    // point (2, 0, 2) is the middle of the near one, with the far one right behind it.
    a.children = {nearSquare, farSquare};
    f.axes.push_back(a);
    const Projection p = makeProjection(a, 560, 420);
    const Eigen::Vector3d q = p.toPixel({2, 0, 2});
    const auto h = hitTest(f, 560, 420, q.x(), q.y());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->object, 1u);
}

TEST(Export, PngAtTheGivenSize) {
    Figure f;
    Axes a = tenByTen();
    a.children.push_back(line({1, 9}, {1, 9}, {1, 0, 0}));
    f.axes.push_back(a);
    // The process id keeps test runs going on at the same time from using the same file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("tovra_render_export_" + std::to_string(::getpid()) + ".png");
    savePng(renderFigure(f, QSize(321, 234)), path.string());
    QImage back(QString::fromStdString(path.string()));
    // Reading the file back shows that the odd size survives both drawing and saving without
    // rounding.
    EXPECT_EQ(back.size(), QSize(321, 234));
    EXPECT_GT(count(back, isRed), 50);
    std::filesystem::remove(path);
    // The index counts from 0, and the size is that of the new picture, not of the figure the axes
    // came from. An index past the last axes throws, as checked below.
    const QImage one = renderAxes(f, 0, QSize(200, 150));
    EXPECT_EQ(one.size(), QSize(200, 150));
    EXPECT_GT(count(one, isRed), 10);
    EXPECT_THROW(savePng(one, "/nonexistent-folder/x.png"), platform::RuntimeError);
    EXPECT_THROW(renderAxes(f, 3, QSize(10, 10)), platform::RuntimeError);
}

TEST(Tex, SymbolsScriptsAndPlainText) {
    // Without a script the text stays a single run; the space after the command is kept, and
    // characters beyond ASCII pass through unchanged.
    const auto arrow = detail::parseTex(" \\leftarrow [1dB,2\xC2\xBA]");
    ASSERT_EQ(arrow.size(), 1u);
    EXPECT_EQ(arrow[0].text, QString::fromUtf8(" \xE2\x86\x90 [1dB,2\xC2\xBA]"));
    const auto power = detail::parseTex("\\times10^{-5}");
    ASSERT_EQ(power.size(), 2u);
    // The literal is split because a hex escape takes every hex digit that follows: \x9710 would
    // be read as one number.
    EXPECT_EQ(power[0].text, QString::fromUtf8("\xC3\x97" "10"));
    EXPECT_EQ(power[1].text, QStringLiteral("-5"));
    EXPECT_EQ(power[1].script, 1);
    // Four runs: E, the subscript co, a space with the alpha, and the subscript 1. Braces group
    // several characters under one script; without them it applies to the 1 alone.
    const auto sub = detail::parseTex("E_{co} \\alpha_1");
    ASSERT_EQ(sub.size(), 4u);
    EXPECT_EQ(sub[1].text, QStringLiteral("co"));
    EXPECT_EQ(sub[1].script, -1);
    EXPECT_EQ(sub[3].text, QStringLiteral("1"));
    EXPECT_EQ(detail::parseTex("50%")[0].text, QStringLiteral("50%"));
    // An unknown command is shown as written, backslash included, instead of being dropped or
    // refused.
    EXPECT_EQ(detail::parseTex("\\unknown")[0].text, QStringLiteral("\\unknown"));
}

TEST(Tex, LinesStackDownwards) {
    const QFont f = detail::fontFor(10, false);
    const QSizeF one = detail::textExtent("Maximun", true, f);
    const QSizeF two = detail::textExtent("Maximun\nGain", true, f);
    EXPECT_DOUBLE_EQ(two.height(), 2 * one.height());
    // The width is that of the widest line, and the added second line is the shorter one.
    EXPECT_DOUBLE_EQ(two.width(), one.width());
}
