// The sketch of the geometry window and its drag protocol: the lines of
// sketch.hpp drawn into the window's axes, and the motion handlers that turn
// the pointer into parameters (sketch_drag.hpp) and redesign.
#include "geometry/parabolic_access.hpp"
#include "geometry/parabolic_rules.hpp"
#include "geometry/parabolic_window.hpp"
#include "geometry/sketch.hpp"
#include "geometry/sketch_drag.hpp"

#include "platform/error.hpp"
#include "platform/render/plotting.hpp"

#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

namespace geometry {

using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plotting = platform::plotting;

namespace {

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
    // With the window gone there is nothing to change or restore, so the step is not run at all.
    const gw::Handle fig = gw::window();
    if (!fig) return;
    // Taken before the step runs, because a step writes its new numbers into the fields first and
    // only then redesigns. If the redesign raises, those numbers are already in the window and
    // restore() takes them back. Errors that are not a platform::RuntimeError pass through without
    // a restore.
    const gui::WindowSnapshot before = gw::snapshot(fig);
    try {
        step();
    } catch (const platform::RuntimeError&) {
        before.restore();
    }
}

// Runs the three stages in dependency order: main reflector, subreflector, drawing. plot_parabolic
// takes no arguments and reads the window's fields, so a caller must write its new numbers there
// before calling, even the ones it also passes here.
void redesign(double f, double hoff, double dx, double dy) {
    set_parabolic(f, hoff, dx, dy);
    update_subreflector();
    plot_parabolic();
}

// Shared by both rim handles. Only the pointer's x counts; moving one edge changes offset and
// width together, while the focal length and the transverse size go into the redesign as they
// stand. The narrowest width allowed depends on the focal length.
void edgeStep(bool upper) {
    motionStep([upper] {
        const double v = pointer().second;
        const double f = gw::numberOrNaN("focal"), hoff = gw::numberOrNaN("offset");
        const double dx = gw::numberOrNaN("sizex"), dy = gw::numberOrNaN("sizey");
        const auto r = dragRimEdge(upper, v, hoff, dx, minimumRimWidth(f));
        // Nothing has been written yet, so returning here leaves the window as it was.
        if (!r) return;
        gw::setNumber("offset", r->offset);
        gw::setNumber("sizex", r->sizex);
        redesign(f, r->offset, r->sizex, dy);
    });
}

// For drags that change only the subreflector: the main reflector's four numbers are read back
// unchanged, and the design is run again so that the subreflector and the drawing follow the
// fields just written.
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
    // Codes from 2 up have a subreflector. For a single paraboloid its four fields are not read,
    // and the input keeps its defaults.
    if (in.type >= 2) {
        in.interfocal = gw::numberOrNaN("interfocal");
        in.eccen = gw::numberOrNaN("eccen");
        in.raypath = gw::numberOrNaN("raypath");
        in.tiltDeg = gw::numberOrNaN("tiltfocal");
    }
    const std::vector<SketchLine> lines = sketch_parabolic(in);

    // The first plot, with hold off, replaces the previous drawing and
    // returns the axes to their automatic settings.
    plotting::hold(ax, "off");
    bool first = true;
    for (const SketchLine& l : lines) {
        const Value h = plotting::plot(ax, {row(l.h), row(l.v), Value(l.lineSpec)});
        // Turned on only after the first plot has cleared the axes; later lines then add to the
        // drawing instead of replacing it.
        if (first) plotting::hold(ax, "on");
        first = false;
        if (!l.buttonDown.empty()) g::set(h, "ButtonDownFcn", Value(l.buttonDown));
    }

    // The square window: fitted at equal aspect, or as typed.
    SketchWindow w;
    const auto size = gw::number("axissize"), zmin = gw::number("axiszmin"), xmin = gw::number("axisxmin");
    // The sums guard against rounding: with xmin 1e17 and size 1, xmin + size is xmin again, and
    // the axis would have no extent. Such numbers fall back to the automatic fit.
    const bool manual = gw::value("radioaxisauto") != 1 && manualSketchWindow(size, xmin, zmin) &&
                        *zmin + *size > *zmin && *xmin + *size > *xmin;
    if (manual) {
        w = {*size, *zmin, *xmin};
    } else {
        // Equal aspect is set before the limits are read, so the square is fitted to the limits
        // that result from it. Its numbers go into the fields, which lets a drag that switches to
        // manual keep the same square.
        plotting::axis(ax, {Value("equal")});
        const Value lim = plotting::axis(ax);
        w = autoSketchWindow({lim(1), lim(2), lim(3), lim(4)});
        gw::setNumber("axissize", w.size);
        gw::setNumber("axiszmin", w.zmin);
        gw::setNumber("axisxmin", w.xmin);
    }
    // Horizontal limits come first, then vertical: size 2, zmin -0.5 and xmin 0 give [-0.5 1.5 0
    // 2].
    plotting::axis(ax, {Value::row({w.zmin, w.zmin + w.size, w.xmin, w.xmin + w.size})});
    plotting::grid(ax);
    plotting::hold(ax, "off");
}

// A start word installs its motion handler and the release callback; "fin", which that callback
// sends, removes them. Any other word changes nothing.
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
        // plot_parabolic tests this button on every redraw. Left at 1, each motion step would
        // refit the axes, and the same pointer position would then mean other design coordinates.
        gw::setValue("radioaxisauto", 0);
        g::set(fig, "WindowButtonMotionFcn", Value(handler));
        g::set(fig, "WindowButtonUpFcn", Value("hot_parabolic('fin')"));
        return;
    }
    if (action == "fin") {
        gw::setValue("radioaxisman", 1);
        gw::setValue("radioaxisauto", 0);
        // Without this the pointer would go on redesigning after the button is released.
        g::set(fig, "WindowButtonMotionFcn", Value::emptyText());
        g::set(fig, "WindowButtonDownFcn", Value::emptyText());
        g::set(fig, "WindowButtonUpFcn", Value::emptyText());
    }
}

void hot_focal() {
    motionStep([] {
        const auto f = focalFromPointer(pointer().first);
        if (!f) return;
        gw::setNumber("focal", *f);
        redesign(*f, gw::numberOrNaN("offset"), gw::numberOrNaN("sizex"), gw::numberOrNaN("sizey"));
    });
}

void hot_edgeup() { edgeStep(true); }

void hot_edgedo() { edgeStep(false); }

void hot_feedsub() {
    motionStep([] {
        const auto [h, v] = pointer();
        const double locked = gw::value("radiotilt");
        // The slider's own range is handed to dragFeed as the tilt limits.
        const double tiltmax = gw::get("slidertiltfocal", "Max").scalar();
        const double tiltmin = gw::get("slidertiltfocal", "Min").scalar();
        const FeedDrag d = dragFeed(h, v, locked, tiltmin, tiltmax);
        if (!d.interfocal) return;
        gw::setNumber("interfocal", *d.interfocal);
        // The tilt is optional: a drag may change the interfocal distance alone. When there is
        // one, slider and number field are set together so that they agree.
        if (d.tilt) {
            gw::setValue("slidertiltfocal", *d.tilt);
            gw::setNumber("tiltfocal", *d.tilt);
        }
        tailFromFields();
    });
}

// Changes the eccentricity alone: interfocal distance and tilt are read as fixed inputs for
// turning the pointer into it.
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
