// The window function, its opening and output steps, the frame's callbacks
// and the function-table entries of the folder.
#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/lobe_analysis.hpp"
#include "lobe_analysis/lobe_plots.hpp"

#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lobe_analysis {

using namespace detail;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace p = platform::plotting;

namespace {

// Prepares the window before the first drawing: keeps its handle for the output function, sets the
// starting view angles and makes its plot axes current. The inputs follow the callback order, with
// the figure first and the handles structure third; the second is not used.
Results lobe_analysis_OpeningFcn(int, const Args& a) {
    const Handle fig = a.at(0).scalar();
    Value handles = a.size() > 2 ? a[2] : Value();
    // setField needs a structure, so a missing or foreign third input is replaced by one without
    // fields.
    if (!handles.isStruct()) handles = Value::structScalar({}, {});
    // lobe_analysis_OutputFcn returns this field, which is how the figure handle reaches the
    // caller of the window function.
    handles.setField("output", Value(fig));
    g::guidata(fig, handles);
    callIfDefined("centerw", {Value(kWindow)});
    // lobeSetup reads azimuth and elevation from here for each drawing, so the pair has to be in
    // place before the first one. The values equal the defaults of LobeScene.
    setOwn("el_az", "UserData", Value::row({-150, 40}));
    // The callers draw right after opening; the drawing goes to the current
    // axes while the export toggle is up, which must be this window's plot.
    g::makeCurrent(fig);
    // The axes found must belong to the figure being opened; axes of another figure are left alone
    // and do not become current.
    if (const Handle ax = plotAxes(); ax && g::figureOf(ax) == fig) {
        g::axes(ax);
        p::view(ax, {Value::row({-150, 40})});
    }
    return {};
}

// Hands back the `output` field set at opening. Without a handles structure that has the field,
// the result is a 0-by-0 matrix instead of an error, so callers must test for a single number
// before using it as a handle.
Results lobe_analysis_OutputFcn(int, const Args& a) {
    if (a.size() < 3 || !a[2].isStruct() || !a[2].hasField("output")) return {Value::zeros(0, 0)};
    return {a[2].field("output")};
}

// Body for callbacks that must exist by name but have no action, such as the resize function and
// the listbox1 callback.
void doNothing(const Args&) {}

// The local functions with the lines their definitions begin on, in the
// module's order.
const std::vector<std::pair<std::string, int>>& locals() {
    static const std::vector<std::pair<std::string, int>> table{
        {"p_load_file_Callback", 84},        {"e_l_anle_min_Callback", 167},
        {"e_l_anle_max_Callback", 183},      {"radiofieldauto_l_Callback", 199},
        {"radiofieldman_l_Callback", 213},   {"radiomag_l_Callback", 227},
        {"radiophase_l_Callback", 267},      {"plot3d_Callback", 308},
        {"plot3dpolar_Callback", 339},       {"contourplot_Callback", 373},
        {"sphereplot_Callback", 404},        {"xminfield_l_Callback", 430},
        {"xmaxfield_l_Callback", 448},       {"yminfield_l_Callback", 465},
        {"ymaxfield_l_Callback", 483},       {"re_1_Callback", 501},
        {"ie_1_Callback", 560},              {"rs_1_Callback", 619},
        {"is_1_Callback", 673},              {"ln_1_Callback", 726},
        {"re_2_Callback", 766},              {"ie_2_Callback", 823},
        {"rs_2_Callback", 880},              {"is_2_Callback", 932},
        {"ln_2_Callback", 983},              {"re_3_Callback", 1022},
        {"ie_3_Callback", 1080},             {"rs_3_Callback", 1138},
        {"is_3_Callback", 1191},             {"ln_3_Callback", 1243},
        {"re_4_Callback", 1281},             {"ie_4_Callback", 1340},
        {"rs_4_Callback", 1397},             {"is_4_Callback", 1450},
        {"ln_4_Callback", 1503},             {"l_close_Callback", 1543},
        {"l_saveEfield_Callback", 1549},     {"lobe_analysis_ResizeFcn", 1589},
        {"id_lobe_analysis_CreateFcn", 1596}, {"id_lobe_analysis_Callback", 1611},
        {"togglebutton_export_Callback", 1633}, {"text_lobe_analysis_CreateFcn", 1646},
        {"text_lobe_analysis_Callback", 1661}, {"listbox1_CreateFcn", 1671},
        {"listbox1_Callback", 1686},         {"push_hold_lobe_Callback", 1696},
        {"lixtbox_lobe_analysis_Callback", 1866}, {"tag_axisauto_Callback", 1907},
        {"tag_axismanual_Callback", 1968},   {"t_xmin_Callback", 2012},
        {"t_ymin_Callback", 2025},           {"t_zmin_Callback", 2038},
        {"t_xmax_Callback", 2051},           {"t_zmax_Callback", 2064},
        {"t_ymax_Callback", 2077},           {"radiobutton_loberename_Callback", 2089},
        {"radiobutton_lobehold_Callback", 2107}, {"radiobutton_lobeplot_Callback", 2123},
        {"radiobutton_lobedelete_Callback", 2141}, {"radiobutton_H_view_Callback", 2163},
        {"checkbox_rotate3D_Callback", 2187}, {"interpolation_button_Callback", 2235},
    };
    return table;
}

// Joins each callback name to the function that does its work. Most are listed one by one; the
// limit edits and the four source rows follow a naming pattern and are added by the loops below.
// The map is built anew on each call, so a caller should keep the result.
std::map<std::string, std::function<void(const Args&)>> bodies() {
    std::map<std::string, std::function<void(const Args&)>> b{
        {"p_load_file_Callback", p_load_file_Callback},
        {"e_l_anle_min_Callback", e_l_anle_min_Callback},
        {"e_l_anle_max_Callback", e_l_anle_max_Callback},
        {"radiofieldauto_l_Callback", radiofieldauto_l_Callback},
        {"radiofieldman_l_Callback", radiofieldman_l_Callback},
        {"radiomag_l_Callback", radiomag_l_Callback},
        {"radiophase_l_Callback", radiophase_l_Callback},
        {"plot3d_Callback", plot3d_Callback},
        {"plot3dpolar_Callback", plot3dpolar_Callback},
        {"contourplot_Callback", contourplot_Callback},
        {"sphereplot_Callback", sphereplot_Callback},
        {"xminfield_l_Callback", xminfield_l_Callback},
        {"xmaxfield_l_Callback", xmaxfield_l_Callback},
        {"yminfield_l_Callback", yminfield_l_Callback},
        {"ymaxfield_l_Callback", ymaxfield_l_Callback},
        {"l_close_Callback", l_close_Callback},
        {"l_saveEfield_Callback", l_saveEfield_Callback},
        {"lobe_analysis_ResizeFcn", doNothing},
        {"id_lobe_analysis_CreateFcn", backgroundCreateFcn},
        {"id_lobe_analysis_Callback", id_lobe_analysis_Callback},
        {"togglebutton_export_Callback", togglebutton_export_Callback},
        {"text_lobe_analysis_CreateFcn", backgroundCreateFcn},
        {"text_lobe_analysis_Callback", doNothing},
        {"listbox1_CreateFcn", backgroundCreateFcn},
        {"listbox1_Callback", doNothing},
        {"push_hold_lobe_Callback", push_hold_lobe_Callback},
        {"lixtbox_lobe_analysis_Callback", lixtbox_lobe_analysis_Callback},
        {"tag_axisauto_Callback", tag_axisauto_Callback},
        {"tag_axismanual_Callback", tag_axismanual_Callback},
        {"radiobutton_loberename_Callback", radiobutton_loberename_Callback},
        {"radiobutton_lobehold_Callback", radiobutton_lobehold_Callback},
        {"radiobutton_lobeplot_Callback", radiobutton_lobeplot_Callback},
        {"radiobutton_lobedelete_Callback", radiobutton_lobedelete_Callback},
        {"radiobutton_H_view_Callback", radiobutton_H_view_Callback},
        {"checkbox_rotate3D_Callback", checkbox_rotate3D_Callback},
        {"interpolation_button_Callback", interpolation_button_Callback},
    };
    // Committing any limit edit applies all six.
    for (const char* edit : {"t_xmin", "t_ymin", "t_zmin", "t_xmax", "t_zmax", "t_ymax"})
        b[std::string(edit) + "_Callback"] = tag_axismanual_Callback;
    // Each pass adds the five callbacks of one source row, 20 in all. For k = 3, `re_3_Callback`
    // calls excitationEdit with 3 and false, and `ie_3_Callback` the same function with true; the
    // slider pair `rs_3` and `is_3` differs in the same way.
    for (int k = 1; k <= 4; ++k) {
        const std::string n = std::to_string(k);
        // k is captured by value because the callbacks run long after the loop has ended; a
        // reference would dangle.
        b["re_" + n + "_Callback"] = [k](const Args& a) { excitationEdit(a, k, false); };
        b["ie_" + n + "_Callback"] = [k](const Args& a) { excitationEdit(a, k, true); };
        b["rs_" + n + "_Callback"] = [k](const Args& a) { excitationSlider(a, k, false); };
        b["is_" + n + "_Callback"] = [k](const Args& a) { excitationSlider(a, k, true); };
        b["ln_" + n + "_Callback"] = [k](const Args&) { sourceSelector(k); };
    }
    return b;
}

// Registers a function under its bare name, without the window prefix the callbacks carry, taking
// no inputs and giving no outputs.
void addPublic(platform::FunctionTable& table, const std::string& name, void (*body)()) {
    table.add({name, 0, 0, [body](int, const Args&) {
                   body();
                   return Results{};
               }});
}

} // namespace

// The opening and output functions are handed to gui_mainfcn together with the caller's arguments;
// the window's own steps are all in those two.
Results lobe_analysis(int nargout, const Args& args) {
    return gui::gui_mainfcn({kWindow, true, lobe_analysis_OpeningFcn, lobe_analysis_OutputFcn}, nargout, args);
}

namespace detail {

// Gets the figure handle by calling the window function with one output and no inputs, not from
// its own arguments. The test for one numeric value keeps the 0-by-0 result of
// lobe_analysis_OutputFcn from being used as a handle.
void l_close_Callback(const Args&) {
    const Results r = lobe_analysis(1, {});
    if (!r.empty() && r[0].isNumeric() && r[0].numel() == 1) g::close(Handle(r[0].scalar()));
}

// The toggle's state is not passed on: lobeTarget reads it for each drawing and picks the export
// picture while it is down, the window's axes while it is up. The arguments go on to
// tag_axisauto_Callback, which has the same signature.
void togglebutton_export_Callback(const Args& a) {
    prepareAndDraw();
    redraw();
    tag_axisauto_Callback(a);
}

// The original platform gave these fields white on one system and the
// default control colour elsewhere; this program runs elsewhere.
void backgroundCreateFcn(const Args& a) {
    // Without a single numeric handle as first input there is no control to colour, and the call
    // does nothing.
    if (a.empty() || !a[0].isNumeric() || a[0].numel() != 1) return;
    // Handle 0 is the graphics root, where the default control colour is kept.
    g::set(Handle(a[0].scalar()), "BackgroundColor", g::get(0, "defaultUicontrolBackgroundColor"));
}

} // namespace detail

// Fills the table with the window function, its opening and output functions, the callbacks, four
// public functions and the plot entries. The names of the window's local functions start with the
// window name and a slash.
void registerLobeAnalysisFunctions(platform::FunctionTable& table) {
    table.add({kWindow, platform::kVarargs, platform::kVarargs, lobe_analysis});
    // The input count -4 follows the MATLAB convention: three named inputs, then a variable list.
    platform::FunctionEntry opening{std::string(kWindow) + "/lobe_analysis_OpeningFcn", -4, 0,
                                    lobe_analysis_OpeningFcn};
    // The line is set before the move, since the entry's contents pass to the table with it.
    opening.line = 48;
    table.add(std::move(opening));
    platform::FunctionEntry output{std::string(kWindow) + "/lobe_analysis_OutputFcn", 3, platform::kVarargs,
                                   lobe_analysis_OutputFcn};
    output.line = 73;
    table.add(std::move(output));
    // Built once for the whole loop instead of once per name.
    const auto b = bodies();
    for (const auto& [name, line] : locals()) {
        platform::FunctionEntry e{std::string(kWindow) + "/" + name, 3, 0,
                                  [body = b.at(name)](int, const Args& args) {
                                      body(args);
                                      return Results{};
                                  }};
        e.line = line;
        table.add(std::move(e));
    }
    addPublic(table, "setup_lobe_analysis", setup_lobe_analysis);
    addPublic(table, "init_lobe_analysis", init_lobe_analysis);
    addPublic(table, "disable_axisfield_l", disable_axisfield_l);
    addPublic(table, "enable_axisfield_l", enable_axisfield_l);
    registerLobePlotFunctions(table);
}

} // namespace lobe_analysis
