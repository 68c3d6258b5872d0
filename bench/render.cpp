// Drawing speed of the plots that must stay fluid under mouse rotation: a
// 3-D pattern of 181 x 361 samples (about 130,000 interpolated, translucent
// triangles) and a 10,000-point cut with markers, each into a 1200 x 900
// image.
#include "platform/eigen.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/render/model.hpp"
#include "platform/render/paint/painter.hpp"
#include "platform/render/plotting.hpp"
#include "platform/render/view.hpp"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <numbers>

using namespace platform::render;

namespace {

// A pattern on the theta-phi grid, radius and colour following the level.
Figure pattern3D() {
    const int nth = 181, nph = 361;
    Patch p;
    p.vertices.resize(nth * nph, 3);
    p.colorData.resize(nth * nph, 1);
    for (int i = 0; i < nth; ++i) {
        for (int j = 0; j < nph; ++j) {
            const double th = i * std::numbers::pi / (nth - 1);
            const double ph = j * 2 * std::numbers::pi / (nph - 1);
            const double level = 20 * std::log10(std::abs(std::cos(th / 2)) * (0.8 + 0.2 * std::cos(3 * ph)) + 1e-3);
            const double r = std::max(0.0, (level + 40) / 40);
            const int k = i * nph + j;
            p.vertices.row(k) << r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th);
            p.colorData(k, 0) = level;
        }
    }
    p.faces.resize(2 * (nth - 1) * (nph - 1), 3);
    int c = 0;
    for (int i = 0; i + 1 < nth; ++i)
        for (int j = 0; j + 1 < nph; ++j) {
            const int n = i * nph + j;
            p.faces.row(c++) << n, n + nph, n + 1;
            p.faces.row(c++) << n + 1, n + nph, n + nph + 1;
        }
    p.faceColor = Paint::interp();
    p.edgeColor = Paint::none();
    p.faceAlpha = 0.8;
    Axes a;
    a.azimuth = -37.5;
    a.elevation = 30;
    a.x.grid = a.y.grid = a.z.grid = true;
    a.box = true;
    a.color = Rgb{0.6, 0.773, 0.8};
    a.position = {0.13, 0.11, 0.7, 0.815};
    a.children.push_back(std::move(p));
    Figure f;
    f.axes.push_back(std::move(a));
    Colorbar bar;
    bar.position = {0.87, 0.11, 0.03, 0.815};
    bar.limits = colorLimits(f.axes[0]);
    bar.fontSize = 8;
    f.colorbars.push_back(bar);
    return f;
}

// A cut with its two curves, markers on the co-polar one, cursor guides and
// a legend.
Figure cut2D() {
    const int n = 10000;
    Line co, cross;
    co.x.resize(n);
    co.y.resize(n);
    for (int k = 0; k < n; ++k) {
        const double th = -90 + 180.0 * k / (n - 1);
        const double u = 0.2 * th + 1e-9;
        co.x[k] = th;
        co.y[k] = 20 * std::log10(std::abs(std::sin(u) / u) + 1e-4) + 30;
    }
    cross = co;
    for (double& y : cross.y) y -= 25;
    co.color = {0, 0, 1};
    co.lineWidth = 2;
    co.marker = Marker::Circle;
    cross.color = {1, 0, 0};
    cross.lineWidth = 2;
    Axes a;
    a.x.limits = std::array<double, 2>{-92.7, 92.7};
    a.y.limits = std::array<double, 2>{-52, 33};
    a.x.grid = a.y.grid = true;
    a.box = true;
    a.children.push_back(co);
    a.children.push_back(cross);
    Line guide;
    guide.x = {0, 0};
    guide.y = {-52, 33};
    guide.color = {0, 1, 0};
    guide.lineStyle = LineStyle::Dot;
    a.children.push_back(guide);
    Legend lg;
    lg.location = 0;
    LegendEntry e;
    e.text = "Copolar (Mag)";
    e.color = {0, 0, 1};
    lg.entries.push_back(e);
    e.text = "Crosspolar (Mag)";
    e.color = {1, 0, 0};
    lg.entries.push_back(e);
    a.legend = lg;
    Figure f;
    f.axes.push_back(std::move(a));
    return f;
}

void BM_Pattern3D(benchmark::State& state) {
    const Figure f = pattern3D();
    // The first picture sizes the renderer's buffers, which later ones reuse:
    // rotation redraws the same scene, so the steady state is what counts.
    (void)renderFigure(f, QSize(1200, 900));
    for (auto _ : state) {
        QImage img = renderFigure(f, QSize(1200, 900));
        benchmark::DoNotOptimize(img.bits());
    }
    state.counters["triangles"] = 2.0 * 180 * 360;
}
BENCHMARK(BM_Pattern3D)->Unit(benchmark::kMillisecond);

void BM_Cut10000Markers(benchmark::State& state) {
    const Figure f = cut2D();
    (void)renderFigure(f, QSize(1200, 900));
    for (auto _ : state) {
        QImage img = renderFigure(f, QSize(1200, 900));
        benchmark::DoNotOptimize(img.bits());
    }
}
BENCHMARK(BM_Cut10000Markers)->Unit(benchmark::kMillisecond);

// The 3-D pattern put into the object model as the graphics window shows
// it: a patch with interpolated colours, turned to view 3, the colour bar;
// `figureProperties` are the figure's own. Gives the figure.
double patternInTheModel(const std::vector<platform::Value>& figureProperties, bool grid) {
    namespace g = platform::graphics;
    namespace pl = platform::plotting;
    connectObjectModel();
    const Figure f = pattern3D();
    const Patch& p = std::get<Patch>(f.axes[0].children[0]);
    const double fig = g::figure(figureProperties);
    const double ax = g::gca();
    Eigen::MatrixXd faces = p.faces.cast<double>().array() + 1;
    pl::patch(ax, {platform::Value("Vertices"), platform::fromMatrix(p.vertices), platform::Value("Faces"),
                   platform::fromMatrix(faces), platform::Value("FaceVertexCData"), platform::fromMatrix(p.colorData),
                   platform::Value("FaceColor"), platform::Value("interp"), platform::Value("FaceAlpha"),
                   platform::Value(0.8), platform::Value("EdgeColor"), platform::Value("none")});
    pl::view(ax, {platform::Value(3.0)});
    if (grid) pl::grid(ax, "on");
    pl::colorbar(ax);
    return fig;
}

// The same pattern held by the object model, as a window redraws it: the
// scene read from the objects (the patch's vertex, face and colour arrays
// converted) and drawn, the colour bar included.
void BM_PatternThroughTheModel(benchmark::State& state) {
    namespace g = platform::graphics;
    const double fig = patternInTheModel({platform::Value("Position"), platform::Value::row({1, 1, 1200, 900})}, true);
    (void)renderFigureObject(fig);
    for (auto _ : state) {
        QImage img = renderFigureObject(fig);
        benchmark::DoNotOptimize(img.bits());
    }
    g::resetAll();
}
BENCHMARK(BM_PatternThroughTheModel)->Unit(benchmark::kMillisecond);

// One mouse-rotation step: the projection alone, as the rotation tool asks
// for CurrentPoint between redraws.
void BM_ProjectionOfThePattern(benchmark::State& state) {
    const Figure f = pattern3D();
    for (auto _ : state) {
        const Projection p = makeProjection(f.axes[0], 1200, 900);
        benchmark::DoNotOptimize(currentPoint(p, 600, 450));
    }
}
BENCHMARK(BM_ProjectionOfThePattern)->Unit(benchmark::kMillisecond);

// Saving the pattern held by the model as a vector file at a window's size,
// 560 x 420 (argument 0: SVG, 1: PDF); the file's size is reported.
void BM_SaveDensePattern(benchmark::State& state) {
    namespace g = platform::graphics;
    const double fig = patternInTheModel({platform::Value("Position"), platform::Value::row({1, 1, 560, 420}),
                                          platform::Value("Visible"), platform::Value("off")},
                                         false);
    const std::string path = (std::filesystem::temp_directory_path() /
                              (std::string("tovra_bench_pattern") + (state.range(0) == 0 ? ".svg" : ".pdf")))
                                 .string();
    for (auto _ : state) saveFigurePicture(fig, path);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
    g::resetAll();
}
BENCHMARK(BM_SaveDensePattern)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // TOVRA_RENDER_DUMP=<folder> keeps the two pictures for a look.
    if (const char* dir = std::getenv("TOVRA_RENDER_DUMP")) {
        savePng(renderFigure(pattern3D(), QSize(1200, 900)), std::string(dir) + "/bench_pattern.png");
        savePng(renderFigure(cut2D(), QSize(1200, 900)), std::string(dir) + "/bench_cut.png");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
