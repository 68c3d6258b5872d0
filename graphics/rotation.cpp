// Mouse rotation of 3-D axes, and the graphics window's switches that start
// and stop it.
//
// The tool keeps its state between pointer events in the UserData of a
// hidden auxiliary axes of the figure (Tag "rotaObj"), so that any window can
// drive it through the figure's own pointer handlers and nothing lives in
// this module between calls.
#include "graphics/view_tools.hpp"

#include "graphics/common.hpp"

#include "platform/builtins.hpp"
#include "platform/error.hpp"
#include "platform/render/plotting.hpp"

#include <cmath>
#include <iostream>

namespace graphics {

namespace g = platform::graphics;
namespace p = platform::plotting;
using detail::getOwn;
using detail::number;
using detail::setOwn;

namespace {

constexpr const char* kPushDown = "hot_plot_3d('PUSH_DOWN')";
constexpr const char* kPushUp = "hot_plot_3d('PUSH_UP')";
constexpr const char* kMotion = "hot_plot_3d('MOTION')";
constexpr double kGain = 0.3;
// The rotation takes the figure's pointer slots under its own name and gives
// them back when done, so the window's own motion handler (the dynamic
// cursor) and a cursor drag find theirs again.
constexpr const char* kOwner = "rotation";
constexpr const char* kDownSlot = "WindowButtonDownFcn";
constexpr const char* kUpSlot = "WindowButtonUpFcn";
constexpr const char* kMotionSlot = "WindowButtonMotionFcn";

// The figure that received the event whose handler is running. Called with no
// callback running (a redraw from the opening step, a test) the tool works on
// the current figure rather than on nothing.
Handle callbackFigure() {
    const Value f = g::gcbf();
    if (f.numel() > 0 && g::isHandle(f.scalar())) return f.scalar();
    return g::gcf();
}

Value findRotaObj(Handle fig) {
    std::vector<double> found;
    if (g::isHandle(fig))
        for (Handle h : g::allchild(fig))
            if (g::get(h, "Tag").str() == "rotaObj") found.push_back(h);
    return Value::column(found);
}

void destroyRotaObj(const Value& handles) { g::deleteObjects(handles); }

Value rotationState(const Value& aux) { return g::get(Handle(aux(1)), "UserData"); }

std::array<double, 2> pair(const Value& v) { return {v(1), v(2)}; }

Value mappingFunction(const Value& rdata, double dx, double dy) {
    if (!rdata.isStruct() || !rdata.hasField("oldAzEl") || !rdata.hasField("GAIN") ||
        rdata.field("oldAzEl").numel() < 2)
        TOVRA_RAISE("The rotation state holds no view to turn from.");
    const auto v = rotatedView(pair(rdata.field("oldAzEl")), rdata.field("GAIN").scalar(), dx, dy);
    return Value::row({v[0], v[1]});
}

void start(const std::string& prefix) {
    const Handle fig = g::gcf();
    g::takeHandler(fig, kDownSlot, Value(kPushDown), kOwner);
    g::takeHandler(fig, kUpSlot, Value(kPushUp), kOwner);
    g::set(fig, "ButtonDownFcn", Value(""));
    const Handle cbf = callbackFigure();
    const Value old = findRotaObj(cbf);
    if (old.numel() > 0) destroyRotaObj(old);
    // A new axes becomes its figure's current one; the hidden state holder
    // must not, or the figure's own plots and camera resets would act on it.
    const Value current = g::get(fig, "CurrentAxes");
    const Handle aux = g::create("axes", fig,
                                 {Value("Visible"), Value("off"), Value("HandleVisibility"), Value("off"),
                                  Value("Drawmode"), Value("fast"), Value("Tag"), Value("XXX")});
    if (current.numel() > 0 && g::isHandle(current.scalar())) g::set(fig, "CurrentAxes", current);
    std::vector<double> turned;
    for (Handle h : g::allchild(fig))
        if (g::type(h) == "axes" && g::get(h, "Tag").str() == prefix) turned.push_back(h);
    const Value state = Value::structScalar(
        {"oldPt", "GAIN", "axes", "units", "oldAzEl"},
        {Value::zeros(0, 0), Value(kGain), Value::column(turned), g::get(cbf, "Units"), Value::zeros(0, 0)});
    g::set(Value(aux), {Value("Tag"), Value("rotaObj"), Value("UserData"), state});
    g::set(cbf, "Units", Value("pixels"));
}

void press() {
    const Handle cbf = callbackFigure();
    const Value aux = findRotaObj(cbf);
    Value state = aux.numel() > 0 ? rotationState(aux) : Value();
    if (!state.isStruct()) return; // the figure lost its state: nothing to drive
    g::set(cbf, "Units", Value("pixels"));
    state.setField("oldPt", g::get(cbf, "CurrentPoint"));
    state.setField("oldAzEl", g::get(g::gca(), "View"));
    g::set(aux, "UserData", state);
    g::takeHandler(g::gcf(), kMotionSlot, Value(kMotion), kOwner);
}

void motion() {
    const Handle cbf = callbackFigure();
    const Value aux = findRotaObj(cbf);
    Value state = aux.numel() > 0 ? rotationState(aux) : Value();
    if (!state.isStruct()) return;
    g::set(cbf, "Units", Value("pixels"));
    const Value now = g::get(cbf, "CurrentPoint");
    g::set(cbf, "Units", state.field("units"));
    const Value before = state.field("oldPt");
    state.setField("oldPt", now);
    // Turning needs a view to build on, which only a press records; a stray
    // motion before any press just follows the pointer.
    if (before.numel() >= 2 && state.field("oldAzEl").numel() >= 2) {
        const Value azel = mappingFunction(state, now(1) - before(1), now(2) - before(2));
        const Value turned = state.field("axes");
        for (std::size_t i = 1; i <= turned.numel(); ++i)
            if (g::isHandle(turned(i))) p::view(turned(i), {azel});
        state.setField("oldAzEl", azel);
    }
    g::set(aux, "UserData", state);
}

void release() {
    const Handle fig = g::gcf();
    g::set(fig, "ButtonDownFcn", Value(""));
    const Handle cbf = callbackFigure();
    const Value aux = findRotaObj(cbf);
    g::releaseHandler(fig, kMotionSlot, kOwner);
    const Value state = aux.numel() > 0 ? rotationState(aux) : Value();
    if (state.isStruct() && state.hasField("units")) g::set(cbf, "Units", state.field("units"));
}

void stop() {
    const Handle fig = g::gcf();
    for (const char* slot : {kDownSlot, kUpSlot, kMotionSlot}) g::releaseHandler(fig, slot, kOwner);
    g::set(fig, "ButtonDownFcn", Value(""));
    const Value aux = findRotaObj(callbackFigure());
    if (aux.numel() > 0) destroyRotaObj(aux);
}

// --- the graphics window's switches --------------------------------------------

const Value kBlack = Value::row({0, 0, 0});
const Value kRed = Value::row({1, 0, 0});
const Value kGrey = Value::row({0.502, 0.502, 0.502});
const Value kBlue = Value::row({0, 0, 1});

void tag_movecamera_Callback(const Args&) {
    // A window without the box has nothing switched on.
    const Value box = getOwn("Checkbox_rotate", "Value");
    const bool on = box.numel() > 0 && number(box) != 0;
    setOwn("Checkbox_rotate", "Value", Value(on ? 1.0 : 0.0));
    setOwn("Checkbox_rotate", "ForegroundColor", on ? kRed : kBlack);
    Value plot = g::findobj("Tag", Value("Plot"));
    if (plot.numel() == 0) {
        std::vector<double> untagged;
        for (Handle h : g::allchild(g::gcf()))
            if (g::type(h) == "axes" && g::get(h, "Tag").str().empty()) untagged.push_back(h);
        plot = Value::column(untagged);
        g::set(plot, "Tag", Value("Plot"));
    }
    hot_plot_3d(on ? "Plot:init" : "fin");
    const Value colour = on ? kBlue : kGrey;
    g::set(plot, {Value("XColor"), colour, Value("YColor"), colour, Value("ZColor"), colour});
}

void Checkbox_rotate_Callback(const Args& a) {
    const bool on = number(getOwn("Checkbox_rotate", "Value")) != 0;
    setOwn("tag_movecamera", "Checked", Value(on ? "on" : "off"));
    tag_movecamera_Callback(a);
}

void checkbox_R_Callback(const Args&) {
    hot_plot_3d("fin");
    const double v = number(getOwn("checkbox_R", "Value"));
    g::set(g::gca(), "Tag", Value("Plot"));
    hot_plot_3d(v == 1 ? "Plot:init" : "fin");
}

// Only looks the scene-light item up and shows what it found.
void camera_Callback(const Args&) {
    const Handle fig = g::gcf();
    const Value s =
        g::findall({Value(fig), Value("Type"), Value("uimenu"), Value("Label"), Value("Reset &Scene Light")});
    std::cout << "\ns =\n\n";
    if (s.numel() == 0) std::cout << "     []\n";
    for (std::size_t i = 1; i <= s.numel(); ++i) std::cout << "   " << s(i) << "\n";
    std::cout << std::endl;
}

} // namespace

std::array<double, 2> rotatedView(const std::array<double, 2>& azel, double gain, double dx, double dy) {
    const double dAz = platform::roundHalfAway(gain * -dx);
    const double dEl = platform::roundHalfAway(gain * -dy);
    return {platform::rem(azel[0] + dAz, 360), platform::rem(azel[1] + 2 * dEl, 360)};
}

void hot_plot_3d(const std::string& action) {
    const std::size_t colon = action.find(':');
    const bool hasPrefix = colon != std::string::npos;
    const std::string prefix = hasPrefix ? action.substr(0, colon) : std::string();
    const std::string command = hasPrefix ? action.substr(colon + 1) : action;
    if (command == "init") {
        // A start must name the axes to turn; without a prefix there is
        // nothing to select and the start changes nothing.
        if (hasPrefix) start(prefix);
    } else if (command == "PUSH_DOWN") {
        press();
    } else if (command == "PUSH_UP") {
        release();
    } else if (command == "MOTION") {
        motion();
    } else if (command == "fin") {
        stop();
    }
}

namespace detail {

std::string actionArgument(const Args& a) {
    if (a.empty()) TOVRA_RAISE("Input argument \"action\" is undefined.");
    return a[0].isChar() ? a[0].str() : std::string("\x01"); // a non-text matches no action
}

void registerRotation(platform::FunctionTable& table) {
    table.add({"hot_plot_3d", 1, 0, [](int, const Args& a) {
                   hot_plot_3d(actionArgument(a));
                   return Results{};
               }});
    {
        platform::FunctionEntry e{"hot_plot_3d/mappingFunction", 3, 1, [](int, const Args& a) {
                                      if (a.size() < 3) TOVRA_RAISE("Not enough input arguments.");
                                      return Results{mappingFunction(a[0], number(a[1]), number(a[2]))};
                                  }};
        e.line = 102;
        table.add(std::move(e));
        platform::FunctionEntry d{"hot_plot_3d/destroyRotaObj", 1, 0, [](int, const Args& a) {
                                      if (a.empty()) TOVRA_RAISE("Not enough input arguments.");
                                      destroyRotaObj(a[0]);
                                      return Results{};
                                  }};
        d.line = 122;
        table.add(std::move(d));
    }
    addPlotAllLocal(table, "Checkbox_rotate_Callback", Checkbox_rotate_Callback);
    addPlotAllLocal(table, "tag_movecamera_Callback", tag_movecamera_Callback);
    addPlotAllLocal(table, "checkbox_R_Callback", checkbox_R_Callback);
    addPlotAllLocal(table, "camera_Callback", camera_Callback);
    addPlotAllLocal(table, "tag_view_target_Callback",
                    [](const Args& a) { runPlotAllLocal("i_sour_Callback", a); });
}

} // namespace detail

} // namespace graphics
