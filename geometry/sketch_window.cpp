// The sketch of the geometry window and its drag protocol: the lines of
// sketch.hpp drawn into the window's axes, and the motion handlers that turn
// the pointer into parameters (sketch_drag.hpp) and redesign.
#include "geometry/parabolic_access.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/parabolic_window.hpp"
#include "geometry/sketch.hpp"
#include "geometry/sketch_drag.hpp"

#include "platform/error.hpp"

#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

namespace geometry {

using platform::Value;
namespace g = platform::graphics;

namespace {

struct LineLook {
    std::string color = "b";
    std::string style = "-";
    std::string marker = "none";
};

// A line specification ("r", "*r", "ob", "g:") as colour, line style and
// marker; a marker without a style draws no line.
LineLook parseSpec(std::string_view spec) {
    LineLook look;
    bool style = false, marker = false;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        const char c = spec[i];
        if (std::string_view("rgbcmykw").find(c) != std::string_view::npos) {
            look.color = std::string(1, c);
        } else if (c == '-' || c == ':') {
            std::string s(1, c);
            if (i + 1 < spec.size() && (spec[i + 1] == '-' || spec[i + 1] == '.') && c == '-') s += spec[++i];
            look.style = s;
            style = true;
        } else if (std::string_view("o*+.xsd^v<>ph").find(c) != std::string_view::npos) {
            look.marker = std::string(1, c);
            marker = true;
        }
    }
    if (marker && !style) look.style = "none";
    return look;
}

Value row(const std::vector<double>& xs) { return Value::row(xs); }

// The pointer over the sketch: design z and x from the axes' CurrentPoint
// (elements 1 and 3, the front point's two data coordinates).
std::pair<double, double> pointer() {
    const Value cp = g::get(gw::sketchAxes(), "CurrentPoint");
    if (!cp.isDouble() || cp.numel() < 3) TOVRA_RAISE("The sketch has no pointer position.");
    return {cp(1), cp(3)};
}

// A motion step: a pointer position for which the design has no solution is
// skipped, and the window stays as the last valid position left it.
void motionStep(const std::function<void()>& step) {
    const gw::Handle fig = gw::window();
    if (!fig) return;
    const gw::Snapshot before(fig);
    try {
        step();
    } catch (const platform::RuntimeError&) {
        before.restore();
    }
}

void redesign(double f, double hoff, double dx, double dy) {
    set_parabolic(f, hoff, dx, dy);
    update_subreflector();
    plot_parabolic();
}

void edgeStep(bool upper) {
    motionStep([upper] {
        const double v = pointer().second;
        const double f = gw::numberOrNaN("focal"), hoff = gw::numberOrNaN("offset");
        const double dx = gw::numberOrNaN("sizex"), dy = gw::numberOrNaN("sizey");
        const RimDrag r = dragRimEdge(upper, v, hoff, dx);
        gw::setNumber("offset", r.offset);
        gw::setNumber("sizex", r.sizex);
        redesign(f, r.offset, r.sizex, dy);
    });
}

void tailFromFields() {
    redesign(gw::numberOrNaN("focal"), gw::numberOrNaN("offset"), gw::numberOrNaN("sizex"),
             gw::numberOrNaN("sizey"));
}

} // namespace

void plot_parabolic() {
    const gw::Handle ax = gw::sketchAxes();
    SketchInput in;
    in.focal = gw::numberOrNaN("focal");
    in.offset = gw::numberOrNaN("offset");
    in.sizex = gw::numberOrNaN("sizex");
    in.type = gw::subreflectorTypeCode();
    if (in.type >= 2) {
        in.interfocal = gw::numberOrNaN("interfocal");
        in.eccen = gw::numberOrNaN("eccen");
        in.raypath = gw::numberOrNaN("raypath");
        in.tiltDeg = gw::numberOrNaN("tiltfocal");
    }
    const std::vector<SketchLine> lines = sketch_parabolic(in);

    // A plot with hold off: the previous drawing goes and the axes return to
    // their automatic settings.
    std::vector<double> old;
    for (g::Handle h : g::children(ax)) old.push_back(h);
    g::deleteObjects(Value::column(old));
    g::set(ax, "XLimMode", Value("auto"));
    g::set(ax, "YLimMode", Value("auto"));
    g::set(ax, "DataAspectRatioMode", Value("auto"));
    g::set(ax, "XGrid", Value("off"));
    g::set(ax, "YGrid", Value("off"));

    for (const SketchLine& l : lines) {
        const LineLook look = parseSpec(l.spec);
        const g::Handle h = g::create("line", ax,
                                      {Value("XData"), row(l.h), Value("YData"), row(l.v), Value("Color"),
                                       Value(look.color), Value("LineStyle"), Value(look.style),
                                       Value("Marker"), Value(look.marker)});
        if (!l.buttonDown.empty()) g::set(h, "ButtonDownFcn", Value(l.buttonDown));
    }

    // The square window: fitted at equal aspect, or as typed.
    SketchWindow w;
    const auto size = gw::number("axissize"), zmin = gw::number("axiszmin"), xmin = gw::number("axisxmin");
    const bool manual = gw::value("radioaxisauto") != 1 && manualSketchWindow(size, xmin, zmin) &&
                        *zmin + *size > *zmin && *xmin + *size > *xmin;
    if (manual) {
        w = {*size, *zmin, *xmin};
    } else {
        g::set(ax, "DataAspectRatio", Value::row({1, 1, 1}));
        w = autoSketchWindow(sketchAutoLimits(lines));
        gw::setNumber("axissize", w.size);
        gw::setNumber("axiszmin", w.zmin);
        gw::setNumber("axisxmin", w.xmin);
    }
    g::set(ax, "XLim", Value::row({w.zmin, w.zmin + w.size}));
    g::set(ax, "YLim", Value::row({w.xmin, w.xmin + w.size}));
    g::set(ax, "XGrid", Value("on"));
    g::set(ax, "YGrid", Value("on"));
}

void hot_parabolic(const std::string& action) {
    static const std::pair<const char*, const char*> kStarts[] = {{"focal", "hot_focal"},
                                                                  {"edgeup", "hot_edgeup"},
                                                                  {"edgedo", "hot_edgedo"},
                                                                  {"feedsub", "hot_feedsub"},
                                                                  {"vertexsub", "hot_vertexsub"}};
    const gw::Handle fig = gw::window();
    if (!fig) return;
    for (const auto& [word, handler] : kStarts) {
        if (action != word) continue;
        // The square on screen stays fixed while the handle is held.
        gw::setValue("radioaxisman", 1);
        gw::setValue("radioaxisauto", 0);
        g::set(fig, "WindowButtonMotionFcn", Value(handler));
        g::set(fig, "WindowButtonUpFcn", Value("hot_parabolic('fin')"));
        return;
    }
    if (action == "fin") {
        gw::setValue("radioaxisman", 1);
        gw::setValue("radioaxisauto", 0);
        g::set(fig, "WindowButtonMotionFcn", Value::emptyText());
        g::set(fig, "WindowButtonDownFcn", Value::emptyText());
        g::set(fig, "WindowButtonUpFcn", Value::emptyText());
    }
}

void hot_focal() {
    motionStep([] {
        const double f = focalFromPointer(pointer().first);
        gw::setNumber("focal", f);
        redesign(f, gw::numberOrNaN("offset"), gw::numberOrNaN("sizex"), gw::numberOrNaN("sizey"));
    });
}

void hot_edgeup() { edgeStep(true); }

void hot_edgedo() { edgeStep(false); }

void hot_feedsub() {
    motionStep([] {
        const auto [h, v] = pointer();
        const double locked = gw::value("radiotilt");
        const double tiltmax = gw::get("slidertiltfocal", "Max").scalar();
        const double tiltmin = gw::get("slidertiltfocal", "Min").scalar();
        const FeedDrag d = dragFeed(h, v, locked, tiltmin, tiltmax);
        if (d.interfocal) gw::setNumber("interfocal", *d.interfocal);
        if (d.tilt) {
            gw::setValue("slidertiltfocal", *d.tilt);
            gw::setNumber("tiltfocal", *d.tilt);
        }
        tailFromFields();
    });
}

void hot_vertexsub() {
    motionStep([] {
        const auto [h, v] = pointer();
        const double fs = gw::numberOrNaN("interfocal"), tilt = gw::numberOrNaN("tiltfocal");
        const auto e = dragSubreflectorVertex(h, v, fs, tilt, gw::subreflectorTypeCode());
        if (!e) return;
        gw::setNumber("eccen", *e);
        tailFromFields();
    });
}

} // namespace geometry
