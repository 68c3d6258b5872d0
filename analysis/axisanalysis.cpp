// The analysis coordinate-system dialog `axisanalysis`.
#include "analysis/frame_dialog_fields.hpp"
#include "analysis/frame_dialogs.hpp"
#include "analysis/frame_rules.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

namespace analysis {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;
namespace ff = analysis::frame_fields;
namespace fr = analysis::frames;

namespace {

// Prefix of this dialog's local functions in the function table, as in
// "axisanalysis/axisan_ok_Callback". The figure goes by the separate name kFigure, so the two must
// not be swapped.
constexpr const char* kModule = "axisanalysis";
constexpr const char* kFigure = "axis_analysis";
// Position, counted from 1, of the frame in the cell kept as `pushanalysis` UserData.
// setaxisanalysis reads the same element that storeAnalysisFrame writes; plotfield reads element 3
// of that cell, so the positions must stay fixed.
constexpr std::size_t kFrameElement = 2;

// Each step looks the dialog up again; no handle is kept between callbacks.
Handle dlg() { return ff::dialog(kFigure, "The analysis coordinate-system dialog"); }

void storeAnalysisFrame() {
    const Handle d = dlg();
    // The frame is checked before the record is read: a refused frame
    // stores nothing and leaves the dialog open.
    const Eigen::Matrix3d frame = fr::frameToStore(ff::readVector(d, "axisan_xf"), ff::readVector(d, "axisan_yf"),
                                                   ff::readVector(d, "axisan_zf"), ff::readNumber(d, "axisan_norm"));
    const Handle main = gui::mainWindow();
    // Raised before anything is written, and the dialog is closed only at the end, so the entries
    // are still there for another try.
    if (!main) TOVRA_RAISE("The main window is not open: the analysis frame cannot be stored.");
    Value record = gui::mainGet("pushanalysis", "UserData");
    // A holder without a cell yet starts from an empty row, which the next line extends to element
    // 2. An existing cell keeps its other elements.
    if (!record.isCell()) record = Value::cellArray(1, 0);
    record.setCell(kFrameElement, platform::fromMatrix(frame));
    gui::mainSet("pushanalysis", "UserData", record);
    g::close(d);
}

void axisan_ok_Callback(const Args&) { ff::storeOrTell(storeAnalysisFrame); }

void axisan_cancel_Callback(const Args&) { g::close(dlg()); }


// Does the steps of an entry itself instead of going through ff::entry, because the range test has
// to stand between accepting the number and running the rule.
void axisan_theta_axis_Callback(const Args& a) {
    const Handle h = ff::callbackObject(a);
    if (!ff::acceptNumber(h)) return;
    // 180 is the -z axis, which the message names as allowed.
    const double t = platform::str2double(g::get(h, "String").str());
    // Both ends are allowed: 0 and 180 pass, while -1 and 180.5 are refused before the rule can
    // change any other field.
    if (t < 0.0 || t > 180.0) {
        ff::refuse(h, "La entrada ha de estar entre 0 y 180");
        return;
    }
    // set_from_theta_phi_analysis gives 1 when the angles could not be written; the comparison
    // turns that status into the true or false the rule step expects.
    ff::runRule(h, [] { return set_from_theta_phi_analysis() != 1; }, plot_axisanalysis);
}
void axisan_phi_axis_Callback(const Args& a) {
    ff::entry(a, [] { return set_from_theta_phi_analysis() != 1; }, plot_axisanalysis);
}
// This rule has no failure status, so the step reports true whenever it returns.
void axisan_phi_rotation_Callback(const Args& a) {
    ff::entry(a, [] {
        set_from_phi_rot_analysis();
        return true;
    }, plot_axisanalysis);
}
// Shared by the three z-axis edits. The rule reads the whole vector again, so it does not matter
// which component was changed.
void axisCallback(const Args& a) {
    ff::entry(a, [] {
        set_from_zf_analysis();
        return true;
    }, plot_axisanalysis);
}

void local(platform::FunctionTable& table, const std::string& name, void (*f)(const Args&), int line) {
    platform::addCallback(table, kModule, name, f, line);
}


// Over the far-field window whose item opens it.
Results AxisAnalysis_OpeningFcn(int, const Args& a) { return ff::openingStep(kFigure, a); }

} // namespace

// Only opens or dispatches. The fields are filled by setaxisanalysis, which analysisFrameItem
// calls right after this function.
Results axisanalysis(int nargout, const Args& args) {
    return gui::gui_mainfcn({kModule, true, AxisAnalysis_OpeningFcn, ff::outputStep}, nargout, args);
}

// Fills the dialog from the stored frame. The sketch comes last because plot_axisanalysis reads
// the frame back from the fields.
void setaxisanalysis() {
    const Handle d = dlg();
    const Value stored = element(gui::mainGet("pushanalysis", "UserData"), kFrameElement);
    // NaN throughout stands for "no stored frame": anything other than a 3 by 3 double leaves it
    // in place, and fr::storedFrame receives it as it is.
    Eigen::Matrix3d frame = Eigen::Matrix3d::Constant(std::nan(""));
    if (stored.isDouble() && stored.rows() == 3 && stored.cols() == 3) frame = platform::toMatrix(stored);
    const fr::FrameFields f = fr::storedFrame(frame);
    ff::writeFrame(d, "axisan", f, true);
    ff::writeAngles(d, "axisan", f.angles, "0");
    ff::writeNumber(d, "axisan_phi_rotation", f.rotation);
    plot_axisanalysis();
}

// Takes the z axis from the fields and writes the derived frame and angles back. It does not
// redraw; the callbacks pass plot_axisanalysis as the step that follows.
void set_from_zf_analysis() {
    const Handle d = dlg();
    const fr::FrameFields f = fr::set_from_zf_analysis(ff::readVector(d, "axisan_zf"));
    ff::writeFrame(d, "axisan", f, false);
    ff::writeAngles(d, "axisan", f.angles, " ");
    // A new z axis starts unrotated, so a rotation entered for the previous axis does not carry
    // over.
    ff::writeNumber(d, "axisan_phi_rotation", 0.0);
}

// Builds the frame again from the z axis, the norm and the rotation. The rotation field receives
// the rule's own value, and the theta and phi fields are not written.
void set_from_phi_rot_analysis() {
    const Handle d = dlg();
    const fr::FrameFields f = fr::set_from_phi_rot_analysis(
        ff::readVector(d, "axisan_zf"), ff::readNumber(d, "axisan_norm"), ff::readNumber(d, "axisan_phi_rotation"));
    ff::writeNumber(d, "axisan_phi_rotation", f.rotation);
    ff::writeFrame(d, "axisan", f, true);
}

// Gives 0 when the angles were written and 1 when they were not. Phi is read as optional, whereas
// theta is read as a plain number.
double set_from_theta_phi_analysis() {
    const Handle d = dlg();
    const fr::ThetaPhi r = fr::set_from_theta_phi_analysis(ff::readNumber(d, "axisan_theta_axis"),
                                                           ff::readOptional(d, "axisan_phi_axis"));
    return ff::writeThetaPhi(d, "axisan", r, "0") ? 0 : 1;
}

// Draws what the fields hold now, not what is stored, so a rule must write its results before this
// runs.
void plot_axisanalysis() {
    const Handle d = dlg();
    const Value hs = gui::objectsIn(d, "axisan_axes");
    if (hs.numel() == 0) TOVRA_RAISE("The analysis coordinate-system dialog has no sketch axes.");
    const Handle ax = hs(1);
    const Eigen::Matrix3d frame = ff::readFrame(d, "axisan");
    plt::cla(ax);
    // With hold off the origin dot starts a new sketch; hold on then lets the three axes and their
    // labels add to it.
    plt::hold(ax, "off");
    plt::plot3(ax, {Value(0.0), Value(0.0), Value(0.0), Value("."), Value("MarkerSize"), Value(25.0), Value("color"),
                    Value::row({0.0, 0.0, 0.0})});
    plt::hold(ax, "on");
    const char* specs[] = {"g", "b", "r"};
    const char* labels[] = {"Xf", "Yf", "Zf"};
    for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3d v = frame.col(k);
        // Plot coordinates are the vector's y, z and x in that order. An Xf of (1, 0, 0) therefore
        // ends at plot point (0, 0, 1), along the plot's third axis.
        plt::plot3(ax, {Value::row({0.0, v(1)}), Value::row({0.0, v(2)}), Value::row({0.0, v(0)}), Value(specs[k])});
        plt::text(ax, {Value(v(1)), Value(v(2)), Value(v(0)), Value(labels[k])});
    }
    plt::axis(ax, {Value("equal")});
    // Components of a unit vector lie between -1 and 1, so all three axes fit these fixed limits
    // in any orientation.
    plt::axis(ax, {Value::row({-1.0, 2.0, -1.0, 2.0, -1.0, 2.0})});
    ff::finishSketch(ax);
}

void registerAnalysisFrameDialog(platform::FunctionTable& table) {
    using platform::kVarargs;
    table.add({kModule, kVarargs, kVarargs, axisanalysis, 1, 1});
    // An input count of -4 means three fixed inputs followed by a list.
    table.add({std::string(kModule) + "/AxisAnalysis_OpeningFcn", -4, 0, AxisAnalysis_OpeningFcn, 48, 1});
    table.add({std::string(kModule) + "/AxisAnalysis_OutputFcn", 3, kVarargs, ff::outputStep, 67, 1});
    local(table, "axisan_theta_axis_Callback", axisan_theta_axis_Callback, 77);
    local(table, "axisan_phi_axis_Callback", axisan_phi_axis_Callback, 103);
    local(table, "axisan_phi_rotation_Callback", axisan_phi_rotation_Callback, 124);
    local(table, "axisan_ok_Callback", axisan_ok_Callback, 144);
    local(table, "axisan_cancel_Callback", axisan_cancel_Callback, 179);
    local(table, "axisan_zf_x_Callback", axisCallback, 188);
    local(table, "axisan_zf_y_Callback", axisCallback, 205);
    local(table, "axisan_zf_z_Callback", axisCallback, 222);
    const auto command = [&table](const char* name, void (*f)()) { ff::addCommand(table, name, f); };
    command("setaxisanalysis", setaxisanalysis);
    command("plot_axisanalysis", plot_axisanalysis);
    command("set_from_zf_analysis", set_from_zf_analysis);
    command("set_from_phi_rot_analysis", set_from_phi_rot_analysis);
    // Added directly because it returns its status; the helper above takes functions without a
    // result.
    table.add({"set_from_theta_phi_analysis", 0, 1,
               [](int, const Args&) { return Results{Value(set_from_theta_phi_analysis())}; }, 1, 1});
}

} // namespace analysis
