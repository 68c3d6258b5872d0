#include "graphics/view_controls.hpp"

#include "graphics/common.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace graphics {

using namespace detail;
namespace g = platform::graphics;
namespace p = platform::plotting;
namespace gui = platform::gui;

namespace {


void runLocal(const std::string& local, const Args& a) {
    platform::gui::callLocal("plot_all", local, a);
}

void redraw(const Args& a) { runLocal("tag_graphics_Callback", a); }

// A Checked text counts as "on" by its second letter, so "on", "On" and
// "ON" all do and anything else is off.
bool checkedOn(const Value& v) {
    if (!v.isChar()) return false;
    const std::string s = v.str();
    return s.size() >= 2 && (s[1] == 'n' || s[1] == 'N');
}

double valueOf(const char* tag) { return number(getOwn(tag, "Value")); }

// The kind whose rules apply: a recorded analysis on show counts as its own
// kind, which the display selection keeps in the main window's `tag_plot`.
int effectiveKind() {
    double kind = number(getOwn("tag_graphics", "Value"), 1);
    if (kind == 13) kind = number(gui::mainGet("tag_plot", "Value"), 13);
    return static_cast<int>(kind);
}

bool isCutKind(int k) { return k == 3 || k == 4 || (k >= 7 && k <= 9); }
bool isMapKind(int k) { return k == 5 || k == 6; }

// --- view angles -----------------------------------------------------------------

// Only the one angle the slider stands for changes; the other is whatever
// the axes show now, a mouse rotation included.
void turnView(const char* slider, std::size_t element, const char* text, const char* label) {
    const Handle ax = currentAxes();
    Value v = g::get(ax, "View");
    const double angle = valueOf(slider);
    v.set(element, angle);
    p::view(ax, {v});
    setOwn(text, "String", Value(label + platform::shownNumber(angle)));
}

// --- display options -------------------------------------------------------------

void i_sour_Callback(const Args& a) { redraw(a); }

void radioPair(const char* off, const char* on, const Args& a) {
    setOwn(off, "Value", Value(0.0));
    setOwn(on, "Value", Value(1.0));
    redraw(a);
}

// At least one component stays on; on the u-v and X-symmetry maps exactly
// one, the one just chosen. A use that would leave none puts the box back
// without drawing anything.
void polarisation(bool copolarUsed, const Args& a) {
    double cross = valueOf("tag_crosspolar");
    double co = valueOf("tag_copolar");
    if (cross + co > 0) {
        if (isMapKind(effectiveKind())) {
            if (copolarUsed) cross = co == 0 ? 1 : 0;
            else co = cross == 0 ? 1 : 0;
        }
        setOwn("tag_crosspolar", "Value", Value(cross));
        setOwn("tag_copolar", "Value", Value(co));
        redraw(a);
    } else {
        setOwn(copolarUsed ? "tag_copolar" : "tag_crosspolar", "Value", Value(1.0));
    }
}

void tag_3dview_Callback(const Args& a) {
    setOwn("radiobutton_contour", "Value", Value(0.0));
    redraw(a);
    // The redraw enables the label by kind; the switch then decides.
    setOwn("text_3DPolar", "Enable", Value(valueOf("tag_3dview") != 0 ? "off" : "on"));
}

void tag_display_Callback(const Args& a) {
    const Value kinds = getOwn("tag_display", "UserData");
    const double entry = valueOf("tag_display");
    // Entries past the available kinds hold the row's zero padding, which
    // names no kind.
    if (entry >= 1 && entry <= double(kinds.numel()) && kinds.isNumeric()) {
        const double kind = kinds(static_cast<std::size_t>(entry));
        if (kind >= 1) setOwn("tag_graphics", "Value", Value(kind));
    }
    redraw(a);
}

// A separate figure leaves the rotation tool behind on the old axes, so the
// rotation goes off first.
void tag_show_Callback(const Args& a) {
    setOwn("Checkbox_rotate", "Value", Value(0.0));
    if (platform::functions().has("plot_all/tag_movecamera_Callback")) runLocal("tag_movecamera_Callback", a);
    i_sour_Callback(a);
}

// --- box, grid and aspect ----------------------------------------------------------

// Flips the state held by `menu` and mirrors it into the other two controls;
// returns the new state.
bool toggleMirrored(const char* menu, const char* second, const char* box) {
    const bool on = !checkedOn(getOwn(menu, "Checked"));
    const Value state(on ? "on" : "off");
    setOwn(menu, "Checked", state);
    setOwn(second, "Checked", state);
    setOwn(box, "Value", Value(on ? 1.0 : 0.0));
    return checkedOn(getOwn(menu, "Checked"));
}

void aspect(std::size_t mode, const Args&) {
    static const std::array<const char*, 3> first{"Set_normal", "set_square", "Set_equal"};
    static const std::array<const char*, 3> second{"s_normal", "s_square", "s_equal"};
    static const std::array<const char*, 3> words{"normal", "square", "equal"};
    for (const auto* set : {&first, &second})
        for (std::size_t k = 0; k < 3; ++k) setOwn((*set)[k], "Checked", Value(k == mode ? "on" : "off"));
    p::axis(currentAxes(), {Value(words[mode])});
}

// --- surface selection -------------------------------------------------------------

int surfaceCount() { return static_cast<int>(number(element(gui::mainGet("surfacedata", "UserData"), 2))); }

void markSurfaceItems(int chosen) {
    setOwn("p_all", "Checked", Value(chosen == 0 ? "on" : "off"));
    for (int k = 1; k <= 8; ++k)
        setOwn("p_" + std::to_string(k), "Checked", Value(k == chosen ? "on" : "off"));
}

void allsurfaces_Callback(const Args& a) {
    setOwn("p_all", "Checked", Value(valueOf("allsurfaces") > 0 ? "on" : "off"));
    redraw(a);
}

// The menu draws what it marks: "All" or surface k in the selector, when
// the project has that surface; a number past the project's surfaces only
// moves the marks.
void surfaceItem(int k, const Args& a) {
    setOwn("allsurfaces", "Value", Value(k == 0 ? 1.0 : 0.0));
    markSurfaceItems(k);
    if (k == 0) setOwn("i_surf", "Value", Value(1.0));
    else if (k <= surfaceCount()) setOwn("i_surf", "Value", Value(double(k + 1)));
    redraw(a);
}

// --- axis limits -------------------------------------------------------------------

struct LimitAxis {
    const char* holder;
    const char* lim;
    const char* minEdit;
    const char* maxEdit;
};
const std::array<LimitAxis, 3> kAxes{{{"X_axis", "XLim", "Xmin", "Xmax"},
                                      {"Y_axis", "YLim", "Ymin", "Ymax"},
                                      {"Z_axis", "ZLim", "Zmin", "Zmax"}}};
const std::array<const char*, 6> kEdits{"Xmin", "Ymin", "Zmin", "Xmax", "Ymax", "Zmax"};

void enableLimitControls(const char* state) {
    for (const char* tag : kEdits) setOwn(tag, "Enable", Value(state));
    for (const LimitAxis& x : kAxes) setOwn(x.holder, "Enable", Value(state));
}

bool increasingPair(double lo, double hi) { return std::isfinite(lo) && std::isfinite(hi) && lo < hi; }

// One real finite number filling the text, else nothing.
std::optional<double> limitText(const Value& text) {
    if (!text.isChar()) return std::nullopt;
    const Value v = platform::str2num(text.str());
    if (!v.isNumeric() || v.numel() != 1 || !v.isReal()) return std::nullopt;
    const double x = v.scalar();
    if (!std::isfinite(x)) return std::nullopt;
    return x;
}

// A limit edit: the limit written into it while it still shows it, else
// what its text holds.
std::optional<double> limitField(const char* tag) {
    const Handle h = gui::controlIn(window(), tag);
    if (gui::showsWrittenNumber(h)) {
        const double x = gui::fieldNumber(h);
        return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
    }
    return limitText(getOwn(tag, "String"));
}

// Limits that would not make an increasing pair leave that axis as it is:
// the axes cannot show them, and the other axes still get theirs.
void applyPair(Handle ax, const char* lim, double lo, double hi) {
    if (increasingPair(lo, hi)) g::set(ax, lim, Value::row({lo, hi}));
}

void tag_manual_axis_Callback(const Args&) {
    setOwn("tag_manual_axis", "Value", Value(1.0));
    setOwn("tag_Autoaxis", "Value", Value(0.0));
    enableLimitControls("ON");
    for (const char* tag : kEdits) setOwn(tag, "ForegroundColor", Value::row({1, 0, 0}));
    const Handle ax = currentAxes();
    for (std::size_t k : {2u, 0u, 1u}) {
        const auto lo = limitField(kAxes[k].minEdit);
        const auto hi = limitField(kAxes[k].maxEdit);
        if (lo && hi) applyPair(ax, kAxes[k].lim, *lo, *hi);
    }
    const int kind = effectiveKind();
    if (isCutKind(kind)) p::view(ax, {Value(2.0)});
    else if (isMapKind(kind)) p::view(ax, {Value(valueOf("tag_3dview") != 0 ? 3.0 : 2.0)});
}

// --- live cursor readout -----------------------------------------------------------

void setVisible(const Value& handles, const char* state) {
    if (handles.numel() > 0) g::set(handles, "Visible", Value(state));
}

// The label is the graphics window's; the marked objects may belong to any
// window showing a cut, the lobe window's included.
void cursorVisible(const std::string& pol, const char* state) {
    setVisible(g::findobj("Tag", Value("point_" + pol)), state);
    for (const char* mark : {"B_H_", "B_V_", "H_"}) setVisible(g::findobj("UserData", Value(mark + pol)), state);
}

void hotPoint(const char* action) {
    if (platform::functions().has("hot_point")) platform::functions().call("hot_point", 0, {Value(action)});
}

void figure1_WindowButtonMotionFcn(const Args&) {
    const double co = valueOf("tag_copolar");
    const double cross = valueOf("tag_crosspolar");
    if (valueOf("dinamic") != 1) return;
    // The holder keeps the last cut's record while a map, a plane or the
    // geometry is drawn: its cursor no longer exists there.
    if (!isCutKind(effectiveKind())) return;
    if (co == 1) hotPoint("cop");
    if (cross == 1) hotPoint("xtp");
}

void local(platform::FunctionTable& table, const std::string& name, std::function<void(const Args&)> body) {
    table.add({"plot_all/" + name, 3, 0, [body = std::move(body)](int, const Args& args) {
                   body(args);
                   return platform::Results{};
               }});
}

} // namespace

void tag_box_Callback(const Args&) {
    const bool on = toggleMirrored("tag_box", "set_box", "checkbox_box");
    g::set(currentAxes(), "Box", Value(on ? "on" : "off"));
}

void tag_grid_Callback(const Args&) {
    const bool on = toggleMirrored("tag_grid", "set_grid", "checkbox_grid");
    const Handle ax = currentAxes();
    for (const char* prop : {"ZGrid", "YGrid", "XGrid"}) g::set(ax, prop, Value(on ? "on" : "off"));
}

void tag_Autoaxis_Callback(const Args&) {
    setOwn("tag_Autoaxis", "Value", Value(1.0));
    setOwn("tag_manual_axis", "Value", Value(0.0));
    enableLimitControls("OFF");
    // Red marks the edits open for typing; shut, they go back to black.
    for (const char* tag : kEdits) setOwn(tag, "ForegroundColor", Value::row({0, 0, 0}));
    const Handle ax = currentAxes();
    // Holders that do not hold an increasing pair (none before the first
    // completed drawing) leave their axis and edits as they are.
    for (std::size_t k : {2u, 1u, 0u}) {
        const Value lim = getOwn(kAxes[k].holder, "UserData");
        if (!lim.isNumeric() || lim.numel() < 2 || !increasingPair(lim(1), lim(2))) continue;
        g::set(ax, kAxes[k].lim, Value::row({lim(1), lim(2)}));
    }
    for (std::size_t k : {2u, 0u, 1u}) {
        const Value lim = getOwn(kAxes[k].holder, "UserData");
        if (!lim.isNumeric() || lim.numel() < 2 || !increasingPair(lim(1), lim(2))) continue;
        gui::setNumberField(gui::controlIn(window(), kAxes[k].minEdit), lim(1));
        gui::setNumberField(gui::controlIn(window(), kAxes[k].maxEdit), lim(2));
    }
    const int kind = effectiveKind();
    if (isCutKind(kind) || (isMapKind(kind) && valueOf("radiobutton_contour") != 0)) p::view(ax, {Value(2.0)});
}

void dinamic_Callback(const Args&) {
    const double co = valueOf("tag_copolar");
    const double cross = valueOf("tag_crosspolar");
    if (valueOf("dinamic") == 1) {
        if (cross == 1) cursorVisible("xtp", "on");
        if (co == 1) cursorVisible("cop", "on");
    } else {
        if (co == 1) cursorVisible("cop", "off");
        if (cross == 1) cursorVisible("xtp", "off");
    }
}

void registerViewControls(platform::FunctionTable& table) {
    local(table, "t_AZ_Callback", [](const Args&) { turnView("t_AZ", 1, "tag_textAZ", "Azimuth:"); });
    local(table, "t_EL_Callback", [](const Args&) { turnView("t_EL", 2, "tag_textEL", "Elevation:"); });

    local(table, "i_sour_Callback", i_sour_Callback);
    local(table, "tag_show_feed_Callback", i_sour_Callback);
    local(table, "tag_view_target_Callback", i_sour_Callback);
    local(table, "tag_show_Callback", tag_show_Callback);
    local(table, "tag_magnitude_Callback", [](const Args& a) { radioPair("tag_phase", "tag_magnitude", a); });
    local(table, "tag_phase_Callback", [](const Args& a) { radioPair("tag_magnitude", "tag_phase", a); });
    local(table, "tag_copolar_Callback", [](const Args& a) { polarisation(true, a); });
    local(table, "tag_crosspolar_Callback", [](const Args& a) { polarisation(false, a); });
    local(table, "tag_3dview_Callback", tag_3dview_Callback);
    local(table, "tag_display_Callback", tag_display_Callback);

    local(table, "tag_box_Callback", tag_box_Callback);
    local(table, "set_box_Callback", [](const Args& a) { runLocal("tag_box_Callback", a); });
    local(table, "tag_grid_Callback", tag_grid_Callback);
    local(table, "set_grid_Callback", [](const Args& a) { runLocal("tag_grid_Callback", a); });
    local(table, "Set_normal_Callback", [](const Args& a) { aspect(0, a); });
    local(table, "set_square_Callback", [](const Args& a) { aspect(1, a); });
    local(table, "Set_equal_Callback", [](const Args& a) { aspect(2, a); });
    local(table, "s_normal_Callback", [](const Args& a) { runLocal("Set_normal_Callback", a); });
    local(table, "s_square_Callback", [](const Args& a) { runLocal("set_square_Callback", a); });
    local(table, "s_equal_Callback", [](const Args& a) { runLocal("Set_equal_Callback", a); });

    local(table, "i_surf_Callback", redraw);
    local(table, "allsurfaces_Callback", allsurfaces_Callback);
    local(table, "p_all_Callback", [](const Args& a) { surfaceItem(0, a); });
    for (int k = 1; k <= 8; ++k)
        local(table, "p_" + std::to_string(k) + "_Callback", [k](const Args& a) { surfaceItem(k, a); });

    local(table, "tag_Autoaxis_Callback", tag_Autoaxis_Callback);
    local(table, "tag_manual_axis_Callback", tag_manual_axis_Callback);
    // Its definition begins one column in.
    if (const platform::FunctionEntry* e = table.find("plot_all/tag_manual_axis_Callback")) {
        platform::FunctionEntry shifted = *e;
        shifted.column = 2;
        table.add(std::move(shifted));
    }
    for (const char* edit : kEdits)
        local(table, std::string(edit) + "_Callback", [](const Args& a) { runLocal("tag_manual_axis_Callback", a); });

    local(table, "figure1_WindowButtonMotionFcn", figure1_WindowButtonMotionFcn);
    local(table, "dinamic_Callback", dinamic_Callback);
}

} // namespace graphics
