/*
 * Opens, redraws and closes the graphics window and registers its functions by name. Opening
 * copies the main window's chosen kind into tag_graphics and then calls tag_graphics_Callback.
 * That callback checks the kind against the main window's flags and the offered list, draws it
 * with the matching plot function and brings camera, limits, grid, box and background into step
 * with the new picture. State is kept in the controls' properties, so a Value has to be set before
 * the callback that depends on it runs. Registration also gives the local functions line numbers,
 * interpolated from a few known ones.
 */
#include "graphics/plot_all.hpp"

#include "graphics/common.hpp"
#include "graphics/display.hpp"
#include "graphics/geometry_plots.hpp"
#include "graphics/records.hpp"
#include "graphics/view_controls.hpp"
#include "graphics/view_tools.hpp"

#include "platform/error.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace graphics {

using namespace detail;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace p = platform::plotting;

namespace {

// Every drawn kind has limits a user may want to type; with nothing drawn
// there are none to set.
void limitChoice(const char* state) {
    setOwn("tag_Autoaxis", "Enable", Value(state));
    setOwn("tag_manual_axis", "Enable", Value(state));
}

// Redraws the window for the kind selected in tag_graphics. The order is: choose the data, draw,
// set the view, then store the limits and run the control callbacks. set_display comes first
// because it updates the kind lists that are read below.
void tag_graphics_Callback(const Args& a) {
    set_display();
    const Handle fig = window();
    if (!fig) return;
    const Value flags = gui::mainGet("tag_text_analysis", "Value");
    int option = static_cast<int>(number(getOwn("tag_graphics", "Value"), 1));
    const Value n = getOwn("tag_display", "UserData");
    // UserData holds the kind behind each list entry, so the entry's position is selected, not the
    // kind: with kinds 1, 2, 7 listed, kind 7 selects entry 3.
    for (std::size_t i = 1; i <= n.numel(); ++i)
        if (n(i) == option) setOwn("tag_display", "Value", Value(double(i)));
    // The flags decide, not the lists: the lists offer the geometry even
    // before one is defined, and drawing it then would fail.
    const double flag = option >= 1 && option <= 14 && std::size_t(option) <= flags.numel() && flags.isNumeric()
                            ? flags(std::size_t(option))
                            : 0.0;
    const Value plotAxes = own("Plot");
    const Handle w = plotAxes.numel() > 0 ? Handle(plotAxes(1)) : currentAxes();
    // plotw_farfield and plotw_nearfield draw into the current axes, so the window and its axes
    // are made current before anything is drawn.
    g::makeCurrent(fig);
    if (plotAxes.numel() > 0) g::axes(w);
    p::hold(w, "off");
    bool offered = false;
    for (std::size_t i = 1; i <= n.numel(); ++i) offered = offered || n(i) == option;
    // The kind has to be both flagged and offered. If not, nothing of the previous picture stays:
    // the axes are hidden and cleared, and the limit controls are off until a later redraw reaches
    // its end.
    if (flag < 1 || !offered) {
        g::set(w, "Visible", Value("off"));
        p::cla(w);
        limitChoice("off");
        return;
    }
    p::hold(w, "off");
    // The limits applied after the last drawing are manual; the patch-based
    // plots do not reset the axes, so without this they would be drawn
    // inside the previous picture's limits.
    for (const char* mode : {"XLimMode", "YLimMode", "ZLimMode"}) g::set(w, mode, Value("auto"));
    // Kind 13 is not drawn itself: the main window's tag_plot supplies the kind to draw and its
    // get_analysis the list entry, set before list_plot_Callback runs. From here on option is that
    // other kind, so the tests below apply to it.
    if (option == 13) {
        option = static_cast<int>(number(gui::mainGet("tag_plot", "Value"), 0));
        setOwn("list_plot", "Value", gui::mainGet("get_analysis", "Value"));
        list_plot_Callback(a);
    } else if (option >= 3 && option <= 12) {
        const Value kept = lastRecord(option);
        // A kept result coming back on view is held under its own name, not
        // under the latest computation's.
        if (showResult(kept))
            if (const auto line = summaryLine(option, kindName(option), element(kept, 4)))
                setOwn("Name_plot", "String", Value(*line));
    }
    // The maximum gain belongs to a far-field plot; over any other it would
    // read as that plot's.
    if (option < 3 || option > 6) setOwn("t_maxgain", "String", Value::emptyText());
    // Likewise the cursor readouts belong to a cut; a new one fills them.
    for (const char* readout : {"t1", "t2", "t3"}) setOwn(readout, "String", Value::emptyText());
    // With tag_show at 1 this step is skipped. Otherwise the colour bar's handle is obtained just
    // to delete it, so the new kind starts on axes without a bar.
    const bool separate = number(getOwn("tag_show", "Value")) == 1;
    if (!separate) {
        const Handle bar = p::colorbar(w);
        g::deleteObject(bar);
    }
    g::set(w, "Visible", Value("on"));
    // Each plot function counts its kinds from 1, hence the offsets: kinds 3 to 6 become far-field
    // 1 to 4 and kinds 7 to 12 near-field 1 to 6, so kind 9 calls plotw_nearfield(3).
    if (option == 1) {
        p::legendOff(w);
        plot_surfacefiles();
        p::axis(currentAxes(), {Value("equal")});
    } else if (option == 2) {
        p::legendOff(w);
        plot_fsurface_i(w);
        p::axis(currentAxes(), {Value("equal")});
    } else if (option >= 3 && option <= 6) {
        plotw_farfield(option - 2);
        p::axis(currentAxes(), {Value("normal")});
    } else if (option >= 7 && option <= 12) {
        plotw_nearfield(option - 6);
        p::axis(currentAxes(), {Value("normal")});
    }
    if (option >= 3 && option <= 12) {
        // A fresh field drawing shows its cursors.
        setOwn("dinamic", "Value", Value(1.0));
        dinamic_Callback(a);
    }
    // Asked for again instead of reusing w, because drawing may have made other axes current, for
    // example those of a separate figure.
    const Handle ax = currentAxes();
    const Value view = g::get(ax, "View");
    setOwn("tag_textEL", "String", Value("Elevation:" + platform::shownNumber(view(2))));
    setOwn("tag_textAZ", "String", Value("Azimuth:" + platform::shownNumber(view(1))));
    const double az = number(getOwn("t_AZ", "Value")), el = number(getOwn("t_EL", "Value"));
    // Kinds 1 and 2 use the angles from t_AZ and t_EL with equal axes, kinds 3, 4 and 7 to 9 are
    // seen flat from above, and the rest are three-dimensional. For these reset_display has to
    // come first, because it sets the default view and would overwrite az and el.
    if (option == 1 || option == 2) {
        p::axis(ax, {Value("equal")});
        p::view(ax, {Value::row({az, el})});
    } else if (option == 3 || option == 4 || (option >= 7 && option <= 9)) {
        p::view(ax, {Value(2.0)});
        p::axis(ax, {Value("normal")});
    } else {
        reset_display(ax);
        p::view(ax, {Value::row({az, el})});
    }
    // Both marks are cleared before their callbacks run, so the callbacks start from the same
    // state whatever was set for the last picture.
    setOwn("tag_grid", "Checked", Value("off"));
    setOwn("tag_box", "Checked", Value("off"));
    tag_box_Callback(a);
    tag_grid_Callback(a);
    // Taken after the view and axis calls above, so that the stored limits are those of the
    // finished picture, and before tag_Autoaxis_Callback runs.
    setOwn("X_axis", "UserData", g::get(ax, "XLim"));
    setOwn("Y_axis", "UserData", g::get(ax, "YLim"));
    setOwn("Z_axis", "UserData", g::get(ax, "ZLim"));
    setOwn("tag_Autoaxis", "Value", Value(1.0));
    tag_Autoaxis_Callback(a);
    setOwn("popupmenu_colorfondo", "Value", getOwn("popupmenu_colorfondo", "UserData"));
    detail::runPlotAllLocal("popupmenu_colorfondo_Callback", a);
    g::set(ax, "Visible", Value("on"));
    setOwn("tag_movecamera", "Checked", Value("off"));
    detail::runPlotAllLocal("tag_movecamera_Callback", a);
    // Comes last, so the limit controls are usable again only once there is a picture, undoing the
    // switch-off of an earlier empty redraw.
    limitChoice("on");
}

// The figure is stored as the output field of handles, which is where plot_all_OutputFcn looks for
// it; handles that are missing or not a struct are replaced by an empty struct first. The kind is
// copied from the main window before tag_graphics_Callback runs, because that callback reads it
// from tag_graphics.
Results plot_all_OpeningFcn(int, const Args& a) {
    const Handle fig = a.at(0).scalar();
    Value handles = a.size() > 2 ? a[2] : Value();
    if (!handles.isStruct()) handles = Value::structScalar({}, {});
    handles.setField("output", Value(fig));
    g::guidata(fig, handles);
    setOwn("tag_graphics", "Value", gui::mainGet("tag_plot", "Value"));
    const Value plotAxes = own("Plot");
    g::set(fig, "Color", Value::row({0.753, 0.753, 0.753}));
    if (plotAxes.numel() > 0) {
        g::set(plotAxes, "DataAspectRatioMode", Value("auto"));
        g::axes(plotAxes(1));
        p::hold(plotAxes(1), "off");
        p::axis(plotAxes(1), {Value("equal")});
    }
    tag_graphics_Callback({Value(fig), Value::zeros(0, 0), handles});
    init_plot_all();
    return {};
}

// Gives an empty 0 x 0 value instead of failing when the handles struct is absent or has no output
// field.
Results plot_all_OutputFcn(int, const Args& a) {
    if (a.size() < 3 || !a[2].isStruct() || !a[2].hasField("output")) return {Value::zeros(0, 0)};
    return {a[2].field("output")};
}

void closeWindow() {
    const Handle fig = window();
    if (fig) g::deleteObject(fig);
}

// Clears the flags of the field kinds 3 to 12 in the main window before the figure goes, so a
// later redraw finds nothing to draw for them. Flags 1 and 2 keep their value, and an empty or
// non-numeric flag list is left untouched.
void figure1_CloseRequestFcn(const Args&) {
    Value an = gui::mainGet("tag_text_analysis", "Value");
    if (an.isNumeric() && an.numel() > 0) {
        for (std::size_t i = 3; i <= 12; ++i) an.set(1, i, 0.0);
        gui::mainSet("tag_text_analysis", "Value", an);
    }
    closeWindow();
}

// Adapts a callback that returns nothing to the table's form, with three inputs and an empty
// result list. The body is moved into the closure, so the entry owns it.
void registerLocal(platform::FunctionTable& table, const std::string& name, std::function<void(const Args&)> body,
                   int line, int column = 1) {
    platform::FunctionEntry e{"plot_all/" + name, 3, 0, [body = std::move(body)](int, const Args& args) {
                                  body(args);
                                  return Results{};
                              }};
    e.line = line;
    e.column = column;
    table.add(std::move(e));
}

// The local functions in table order; their definitions' lines rise with it.
const std::vector<std::string>& localNames() {
    // The position in this list feeds lineOf, so a name added in the wrong place shifts the lines
    // of its neighbours. The first and last names must stay among the anchors there, because the
    // search falls back on them.
    static const std::vector<std::string> names{
        "plot_all_OpeningFcn", "plot_all_OutputFcn", "tag_close_graphics_Callback", "tag_graphics_Callback",
        "t_AZ_Callback", "t_EL_Callback", "Tag_mgraphics_Callback", "tag_g1_Callback", "tag_g2_Callback",
        "tag_show_feed_Callback", "tag_show_Callback", "tag_magnitude_Callback", "tag_phase_Callback",
        "tag_copolar_Callback", "tag_crosspolar_Callback", "tag_3dview_Callback", "tag_display_Callback",
        "i_surf_Callback", "allsurfaces_Callback", "tag_settings_Callback", "tag_box_Callback", "tag_grid_Callback",
        "set_grid_Callback", "set_box_Callback", "Set_normal_Callback", "set_square_Callback", "Set_equal_Callback",
        "Untitled_13_Callback", "s_normal_Callback", "s_square_Callback", "s_equal_Callback", "Surfaces__Callback",
        "p_all_Callback", "p_1_Callback", "p_2_Callback", "p_3_Callback", "p_8_Callback", "p_4_Callback",
        "p_5_Callback", "p_6_Callback", "p_7_Callback", "togglebutton1_Callback", "edit4_CreateFcn",
        "edit4_Callback", "edit5_CreateFcn", "edit5_Callback", "radiobutton6_Callback", "edit6_CreateFcn",
        "edit6_Callback", "edit7_CreateFcn", "edit7_Callback", "radiobutton7_Callback",
        "figure1_WindowButtonMotionFcn", "dinamic_Callback", "Xmax_Callback", "Zmax_Callback", "Ymax_Callback",
        "tag_Autoaxis_Callback", "tag_manual_axis_Callback", "Xmin_Callback", "Ymin_Callback", "Zmin_Callback",
        "i_sour_Callback", "list_plot_Callback", "hold_plot_Callback", "list_delete_Callback",
        "View_register_Callback", "Del_userdata_Callback", "rename_data_Callback", "V_target_Callback",
        "V_feed_Callback", "tag_view_target_Callback", "figure1_CloseRequestFcn", "push_lobe_analysis1_Callback",
        "tag_graphics_CreateFcn", "t_EL_CreateFcn", "t_AZ_CreateFcn", "tag_display_CreateFcn",
        "Name_plot_Callback", "camera_Callback", "tag_movecamera_Callback", "radiobutton_contour_Callback",
        "pushbutton11_Callback", "pushbutton12_Callback", "pushbutton13_Callback", "pushbutton15_Callback",
        "Checkbox_rotate_Callback", "checkbox_box_Callback", "checkbox_grid_Callback", "checkbox_R_Callback",
        "popupmenu_colorfondo_Callback", "reset_display", "currenthandles", "Interpolate_Callback",
        "tag_ceros_Callback", "t_zeros_CreateFcn", "t_zeros_Callback"};
    return names;
}

// Known definition lines; the others are placed evenly between them.
int lineOf(std::size_t index) {
    static const std::map<std::string, int> anchors{
        {"plot_all_OpeningFcn", 48},   {"plot_all_OutputFcn", 75},       {"tag_graphics_Callback", 93},
        {"t_AZ_Callback", 239},        {"tag_manual_axis_Callback", 1065}, {"reset_display", 1752},
        {"currenthandles", 1764},      {"t_zeros_Callback", 1869}};
    const auto& names = localNames();
    std::size_t lo = 0, hi = names.size() - 1;
    for (std::size_t k = 0; k <= index; ++k)
        if (anchors.count(names[k])) lo = k;
    // Runs down from the end to index, so the last hit is the nearest anchor at or after it.
    for (std::size_t k = names.size(); k-- > index;)
        if (anchors.count(names[k])) hi = k;
    const int a = anchors.at(names[lo]), b = anchors.at(names[hi]);
    // An anchor is its own neighbour on both sides; returning here also avoids dividing by zero.
    if (hi == lo) return a;
    return a + static_cast<int>(std::lround(double(b - a) * double(index - lo) / double(hi - lo)));
}

// A name that is not in the list gets 1, the same value by which registerGraphicsFunctions picks
// entries that still need a line.
int lineOf(const std::string& name) {
    const auto& names = localNames();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return lineOf(k);
    return 1;
}

} // namespace

int detail::plotAllLocalLine(const std::string& local) { return lineOf(local); }

Results plot_all(int nargout, const Args& args) {
    return gui::gui_mainfcn({"plot_all", true, plot_all_OpeningFcn, plot_all_OutputFcn}, nargout, args);
}

// The order matters for the window's callbacks: its own and those of registerViewControls and
// registerViewTools have to be in the table before the pass that places lines, or that pass would
// miss them.
void registerGraphicsFunctions(platform::FunctionTable& table) {
    table.add({"plot_all", platform::kVarargs, platform::kVarargs, plot_all});
    {
        platform::FunctionEntry e{"plot_all/plot_all_OpeningFcn", -4, 0, plot_all_OpeningFcn};
        e.line = lineOf("plot_all_OpeningFcn");
        table.add(std::move(e));
        platform::FunctionEntry o{"plot_all/plot_all_OutputFcn", 3, platform::kVarargs, plot_all_OutputFcn};
        o.line = lineOf("plot_all_OutputFcn");
        table.add(std::move(o));
    }
    std::map<std::string, std::function<void(const Args&)>> bodies{
        {"tag_graphics_Callback", tag_graphics_Callback},
        {"tag_close_graphics_Callback", [](const Args&) { closeWindow(); }},
        {"figure1_CloseRequestFcn", figure1_CloseRequestFcn},
        {"hold_plot_Callback", hold_plot_Callback},
        {"list_plot_Callback", list_plot_Callback},
        {"list_delete_Callback", list_delete_Callback},
        {"View_register_Callback", View_register_Callback},
        {"Del_userdata_Callback", Del_userdata_Callback},
        {"rename_data_Callback", rename_data_Callback},
        {"push_lobe_analysis1_Callback", push_lobe_analysis1_Callback},
    };
    // These four join the map before the loop below, which registers each entry with its line;
    // they share one handler that gives the control a white background.
    for (const char* name : {"edit4_CreateFcn", "edit5_CreateFcn", "edit6_CreateFcn", "edit7_CreateFcn"})
        bodies[name] = [](const Args& a) { g::set(a.at(0).scalar(), "BackgroundColor", Value("white")); };
    for (auto& [name, body] : bodies) registerLocal(table, name, body, lineOf(name));
    registerViewControls(table);
    registerViewTools(table);
    for (const std::string& name : localNames())
        if (const platform::FunctionEntry* e = table.find("plot_all/" + name); e && e->line == 1) {
            platform::FunctionEntry placed = *e;
            placed.line = lineOf(name);
            table.add(std::move(placed));
        }
    registerRecordFunctions(table);
    table.add({"set_display", 0, 0, [](int, const Args&) {
                   set_display();
                   return Results{};
               }});
    table.add({"init_plot_all", 0, 0, [](int, const Args&) {
                   init_plot_all();
                   return Results{};
               }});
    table.add({"plot_surfacefiles", 0, 0, [](int, const Args&) {
                   plot_surfacefiles();
                   return Results{};
               }});
    table.add({"plot_fsurface_i", 1, 0, [](int, const Args& a) {
                   plot_fsurface_i(a.empty() ? g::gca() : Handle(number(a[0])));
                   return Results{};
               }});
    table.add({"get_hfield2plot", 1, 1, [](int, const Args& a) {
                   if (a.empty()) TOVRA_RAISE("get_hfield2plot needs the field rows.");
                   return Results{get_hfield2plot(a[0])};
               }});
    {
        // One body goes under two owners with only name and line changed, so the first add has to
        // copy the entry and the second may move it. A call without arguments means source 1.
        platform::FunctionEntry e{"plot_surfacefiles/plot_feeds", 2, 0, [](int, const Args& a) {
                                      plot_feeds(a.empty() ? 1 : number(a[0]));
                                      return Results{};
                                  }};
        e.line = 152;
        table.add(e);
        e.name = "plot_fsurface_i/plot_feeds";
        e.line = 100;
        table.add(std::move(e));
    }
    table.add({"plotw_nearfield", 2, 0, [](int, const Args& a) {
                   plotw_nearfield(a.empty() ? 0 : number(a[0]));
                   return Results{};
               }});
    table.add({"plotw_farfield", 2, 0, [](int, const Args& a) {
                   plotw_farfield(a.empty() ? 0 : number(a[0]));
                   return Results{};
               }});
    // Locals of other files reached by name: their count errors name them
    // where they are defined.
    auto placed = [&table](const char* name, int nargin, int nargout, int line, platform::Body body) {
        platform::FunctionEntry e{name, nargin, nargout, std::move(body)};
        e.line = line;
        table.add(std::move(e));
    };
    placed("plotw_farfield/reset_display", 0, 0, 433, [](int, const Args&) {
        reset_display();
        return Results{};
    });
    placed("plotw_farfield/currenthandles", 0, 2, 445,
           [](int nargout, const Args&) { return currenthandlesResults(nargout); });
    placed("set_display/set_display_save_data2plot", 0, 0, 242, [](int, const Args&) {
        set_display_save_data2plot();
        return Results{};
    });
    placed("set_display/enable_userdata", 1, 0, 266, [](int, const Args& a) {
        if (a.empty()) TOVRA_RAISE("Input argument \"w\" is undefined.");
        enable_userdata(a[0]);
        return Results{};
    });
    placed("plot_fsurface_i/enable_colorbar", 0, 0, 89, [](int, const Args&) {
        enable_colorbar();
        return Results{};
    });
    {
        platform::FunctionEntry e{"plotw_farfield/set_axis", 4, 1, [](int, const Args& a) {
                                      if (a.size() < 4) TOVRA_RAISE("set_axis needs four limits.");
                                      return Results{Value::row(set_axis(number(a[0]), number(a[1]), number(a[2]),
                                                                         number(a[3])))};
                                  }};
        e.line = 409;
        table.add(std::move(e));
    }
    // Six arguments are required; a seventh is accepted and not read.
    table.add({"circular", 7, 2, [](int, const Args& a) {
                   if (a.size() < 6) TOVRA_RAISE("circular needs two ranges with their sample counts.");
                   Mesh m = circular(number(a[0]), number(a[1]), number(a[2]), number(a[3]), number(a[4]),
                                     number(a[5]));
                   return Results{m.P, m.T};
               }});
    table.add({"circular_c", 2, 1, [](int, const Args& a) {
                   if (a.size() < 2) TOVRA_RAISE("circular_c needs the two sample counts.");
                   return Results{circular_c(number(a[0]), number(a[1]))};
               }});
    // A range with a single sample gives nodes but no triangles. That is accepted when the caller
    // takes only P, and raised as an error once T is asked for too.
    table.add({"spherical", 6, 2, [](int nargout, const Args& a) {
                   if (a.size() < 6) TOVRA_RAISE("spherical needs two ranges with their sample counts.");
                   Mesh m = spherical(number(a[0]), number(a[1]), number(a[2]), number(a[3]), number(a[4]),
                                      number(a[5]));
                   if (nargout >= 2 && m.T.isEmpty())
                       TOVRA_RAISE("Output argument \"T\" (and possibly others) not assigned during call to \"spherical\".");
                   return Results{m.P, m.T};
               }});
}

} // namespace graphics
