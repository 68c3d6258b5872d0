// The cut interpolation window `interpolation`.
#include "sampling/interpolation_window.hpp"

#include "sampling/band_limited.hpp"
#include "sampling/interpolation_common.hpp"
#include "sampling/range_bookkeeping.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>

namespace sampling {

using namespace detail;
using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;

namespace {

// Doubles as figure tag, registered name and prefix of the local function names, so the three
// cannot drift apart.
constexpr const char* kModule = "interpolation";

// Looked up again by every callback; 0 when the window is not open.
Handle window() { return figureTagged(kModule); }

// The sampled axis of a cut record: start, end and count, by cut kind
// (phi-constant cuts vary theta, theta-constant cuts vary phi).
struct CutAxis {
    int kind = 0; // 1 phi-constant, 2 theta-constant
    // `fixed` is the angle held constant along the cut. It plays no part in the interpolation and
    // returns only in the saved name and ranges.
    double start = 0, end = 0, count = 0, fixed = 0;
};

// Ranges 1 to 3 describe phi and 4 to 6 theta, so a phi-constant cut takes its axis from the
// second triple. Any kind other than 1 falls into the other branch, including the 0 of an unusable
// pair, so refusal tests the pair before calling this.
CutAxis cutAxis(const Value& record) {
    CutAxis a;
    const Value& pair = record.cell(3);
    a.kind = pair.isDouble() && pair.numel() >= 2 ? static_cast<int>(pair(2)) : 0;
    if (a.kind == 1) {
        a.start = rangesAt(record, 4), a.end = rangesAt(record, 5), a.count = rangesAt(record, 6);
        a.fixed = rangesAt(record, 2);
    } else {
        a.start = rangesAt(record, 1), a.end = rangesAt(record, 2), a.count = rangesAt(record, 3);
        a.fixed = rangesAt(record, 5);
    }
    return a;
}

// Why a record cannot be refined as a cut, or empty when it can.
std::string refusal(const Value& record) {
    // The type and length are tested first because the elements are read right after them in the
    // same condition.
    const Value& pair = record.cell(3);
    if (!pair.isDouble() || pair.numel() < 2 || pair(1) != 1 || (pair(2) != 1 && pair(2) != 2))
        return "Only far-field phi-constant and theta-constant cuts are interpolated in this window.";
    const CutAxis a = cutAxis(record);
    // Written as !(count >= 3) so that NaN is rejected too; count < 3 would let it through. An odd
    // count gives a centre sample with equally many on both sides, which the cast to N in
    // Calculate depends on.
    if (!std::isfinite(a.start) || !std::isfinite(a.end) || a.start == a.end || !(a.count >= 3) ||
        a.count != std::floor(a.count) || std::fmod(a.count, 2.0) != 1)
        return "The number of points must be odd";
    // A record of 3 cuts with 181 points has 543 rows against a count of 181 and is turned away
    // here.
    if (static_cast<double>(tableColumn(record, 1).size()) != a.count)
        return "The record holds more than one cut; only a single cut can be interpolated.";
    return {};
}

// One point yields the far end b. The count arrives as a double and must be a whole number of at
// least 1.
Eigen::VectorXd linspace(double a, double b, double n) {
    const auto k = static_cast<Eigen::Index>(n);
    if (k == 1) return Eigen::VectorXd::Constant(1, b);
    return Eigen::VectorXd::LinSpaced(k, a, b);
}

// The first plot is made with hold off so that it replaces the earlier curves, and hold is on just
// long enough to lay the red cross-polar curve over it. An empty coSpec leaves the co-polar style
// to the plotting default.
void drawLevels(Handle fig, const Eigen::VectorXd& angles, const Eigen::VectorXd& co, const Eigen::VectorXd& cross,
                const CutAxis& axis, const std::string& coSpec) {
    const Handle ax = own(fig, "preview");
    if (!ax) return;
    plt::hold(ax, "off");
    if (coSpec.empty())
        plt::plot(ax, {rowOf(angles), rowOf(co)});
    else
        plt::plot(ax, {rowOf(angles), rowOf(co), Value(coSpec)});
    plt::hold(ax, "on");
    plt::plot(ax, {rowOf(angles), rowOf(cross), Value("r")});
    plt::hold(ax, "off");
    plt::grid(ax, "on");
    plt::xlabel(ax, Value(axis.kind == 1 ? "Theta (degs)" : "Phi (degs)"));
    plt::ylabel(ax, Value("Level (dB)"));
}

// Does nothing when the window has no such button.
void enableSave(Handle fig, bool on) {
    if (const Handle h = own(fig, "int_save_button")) g::set(h, "Enable", Value(on ? "On" : "Off"));
}

// The snapped range and the new count for what the fields hold.
void showPlan(Handle fig, const CutAxis& axis) {
    const double M = readNumber(fig, "int_factor");
    const auto p = calculos_interpolacion1d(M, axis.count, readNumber(fig, "int_min"), readNumber(fig, "int_max"),
                                            axis.start, axis.end);
    writeNumber(fig, "int_min", p.theta_min_real);
    writeNumber(fig, "int_max", p.theta_max_real);
    writeNumber(fig, "int_new_points", p.num_puntos);
}

Results openingFcn(int, const Args& a) {
    const Handle fig = a.empty() ? window() : Handle(a[0].scalar());
    // There is no result yet, so Save stays off until Calculate has stored one.
    enableSave(fig, false);
    const auto src = openOn(fig, kModule, refusal);
    if (!src) return {};
    const CutAxis axis = cutAxis(src->record);
    // The full range with factor 2 puts 4 new points into each sample interval, so n samples
    // become (n - 1) * 5 + 1 points; 181 give 901. The sampled ends already lie on the fine grid
    // and can be shown unsnapped.
    const auto p = calculos_interpolacion1d(2, axis.count, axis.start, axis.end, axis.start, axis.end);
    writeNumber(fig, "int_new_points", p.num_puntos);
    writeNumber(fig, "int_min", axis.start);
    writeNumber(fig, "int_max", axis.end);
    writeNumber(fig, "int_factor", 2);
    writeNumber(fig, "int_old_points", axis.count);
    // The opening preview shows the recorded level columns as they are, 1 for co-polar and 3 for
    // cross-polar; nothing has been interpolated at this stage.
    drawLevels(fig, linspace(axis.start, axis.end, axis.count), tableColumn(src->record, 1),
               tableColumn(src->record, 3), axis, "");
    return {};
}

Results outputFcn(int, const Args& a) { return outputOf(a); }

// The range and factor entries: a refused entry falls back to the sampled
// end on its side (or the factor 2) with a message, then the range is
// snapped onto the fine grid and the count follows.
void rangeEntry(bool isStart) {
    const Handle fig = window();
    // A result computed earlier may remain on the figure after an edit, so the button is switched
    // off before anything else to keep that result from being saved under the new entries.
    enableSave(fig, false);
    const auto src = keptSource(fig);
    if (!src) return;
    const CutAxis axis = cutAxis(src->record);
    checkRangeEntry(fig, isStart ? "int_min" : "int_max", "int_min", "int_max", axis.start, axis.end, axis.count,
                    "Not a number");
    showPlan(fig, axis);
}

void int_min_Callback(const Args&) { rangeEntry(true); }
void int_max_Callback(const Args&) { rangeEntry(false); }

void int_factor_Callback(const Args&) {
    const Handle fig = window();
    enableSave(fig, false);
    const auto src = keptSource(fig);
    if (!src) return;
    // Must precede showPlan, which reads the factor back from the field.
    checkFactorEntry(fig, "int_factor");
    showPlan(fig, cutAxis(src->record));
}

// Checks the fields, plans, computes both polarisations, draws them and leaves the result on the
// figure for Save. A refusal returns before the range fields or the stored result change.
void int_calculate_button_Callback(const Args&) {
    const Handle fig = window();
    const auto src = keptSource(fig);
    if (!src) return;
    const CutAxis axis = cutAxis(src->record);
    const double M = readNumber(fig, "int_factor");
    const double a = readNumber(fig, "int_min"), b = readNumber(fig, "int_max");
    if (!validFactor(M) || !std::isfinite(a) || !std::isfinite(b) || !before(a, b, axis.start, axis.end)) {
        gui::errordlg("Enter a range whose start comes before its end and a whole factor of 0 or more.", "Error");
        return;
    }
    // Checked before planning, because the plan's K and offset are cast to integers below.
    if (!withinReach(a, axis.start, axis.end, axis.count) || !withinReach(b, axis.start, axis.end, axis.count)) {
        gui::errordlg(kReachMessage, "Error");
        return;
    }
    const auto p = calculos_interpolacion1d(M, axis.count, a, b, axis.start, axis.end);
    // Tested while the count is still a double and before memory is taken for the points.
    if (p.num_puntos > kMaxCutPoints) {
        gui::errordlg("The interpolated cut would hold " + platform::num2str(p.num_puntos) +
                          " points; at most 1000000 are computed. Narrow the range or lower the factor.",
                      "Error");
        return;
    }
    writeNumber(fig, "int_min", p.theta_min_real);
    writeNumber(fig, "int_max", p.theta_max_real);
    writeNumber(fig, "int_new_points", p.num_puntos);

    // Samples on either side of the centre: 181 points give 90.
    const int N = static_cast<int>((axis.count - 1) / 2);
    // Only the kept points are summed, so a range far from the samples costs
    // no more than one beside them (both cut kinds share the one series).
    auto kept = [&](const Eigen::VectorXcd& samples) {
        // The transposed row is copied into a column vector of its own. Returning the bare
        // transpose would hand back an expression that refers to a temporary already destroyed.
        return Eigen::VectorXcd(interpolatedPoints(samples, N, static_cast<int>(M), static_cast<std::int64_t>(p.K),
                                                   static_cast<std::int64_t>(p.off_iz_fin),
                                                   static_cast<Eigen::Index>(p.num_puntos))
                                    .transpose());
    };
    const Eigen::VectorXcd co = kept(complexSamples(src->record, false));
    const Eigen::VectorXcd cross = kept(complexSamples(src->record, true));
    // Built from the snapped ends, not the typed ones, so that each angle belongs to the value
    // computed for it.
    const Eigen::VectorXd angles = linspace(p.theta_min_real, p.theta_max_real, p.num_puntos);
    // These levels have no floor, so the preview can dip lower than the levels in the saved
    // record.
    drawLevels(fig, angles, levelsOf(co.array()).matrix(), levelsOf(cross.array()).matrix(), axis, "b");

    const std::string fixed = platform::num2str(axis.fixed);
    const std::string name =
        (axis.kind == 1 ? "Far Field Interpolation: Phi constant cuts(" + fixed + "\u00ba) Theta "
                        : "Far Field Interpolation: Theta constant cuts(" + fixed + "\u00ba) Phi ") +
        platform::num2str(p.theta_min_real) + " to " + platform::num2str(p.theta_max_real) + ":" +
        platform::num2str(p.num_puntos) + " points";
    // The result lives with the window until Save stores it or the window
    // closes; an entry edited since then disables Save.
    Value result = Value::cellRow({Value(name), Value::row({p.theta_min_real, p.theta_max_real, p.num_puntos})});
    Value coV = Value::complexZeros(co.size(), 1), crossV = Value::complexZeros(cross.size(), 1);
    // Both vectors come from the same plan and have equal length, so one loop fills the two
    // columns.
    for (Eigen::Index i = 0; i < co.size(); ++i) {
        coV.set(static_cast<std::size_t>(i) + 1, 1, co(i));
        crossV.set(static_cast<std::size_t>(i) + 1, 1, cross(i));
    }
    // Save reads the cells by position: name, span (start, end, count), co-polar, cross-polar.
    g::setappdata(fig, "interpolation_result", Value::cellRow({Value(name), result.cell(2), coV, crossV}));
    enableSave(fig, true);
}

// Works from the stored result and not from the fields, so name, ranges and values belong to one
// calculation. The source record adds just the cut kind, the fixed angle and the row to keep
// selected.
void int_save_button_Callback(const Args&) {
    const Handle fig = window();
    const auto src = keptSource(fig);
    const Value result = fig ? g::getappdata(fig, "interpolation_result") : Value();
    if (!src || !result.isCell() || result.numel() < 4) {
        gui::errordlg("Press Calculate before Save.", "Error");
        return;
    }
    const CutAxis axis = cutAxis(src->record);
    const Value& span = result.cell(2);
    // A theta-constant cut keeps its own kind and the layout of computed
    // theta cuts, so every reader of the store takes it for what it is.
    const Value kindPair = Value::row({1.0, double(axis.kind)});
    // Mirrors the layout cutAxis reads. A theta span of 0 to 4 in 21 points at phi 90 is stored as
    // 90, 90, 1, 0, 4, 21; the fixed axis has equal ends and a count of 1.
    const Value ranges = axis.kind == 1 ? Value::row({axis.fixed, axis.fixed, 1.0, span(1), span(2), span(3)})
                                        : Value::row({span(1), span(2), span(3), axis.fixed, axis.fixed, 1.0});
    const Value record = interpolatedRecord(Value::row({-0.5, 0.5, -0.5, 0.5}), kindPair, ranges,
                                            columnOf(result.cell(3)), columnOf(result.cell(4)));
    // Appending comes before closing, and the source row stays selected instead of the new one.
    appendRecord(result.cell(1).str(), kindPair, record, src->row);
    closeWindow(kModule);
}

// Closes without appending, so a calculated but unsaved result is dropped.
void int_cancel_button_Callback(const Args&) { closeWindow(kModule); }

} // namespace

Results interpolation(int nargout, const Args& args) {
    return gui::gui_mainfcn({kModule, true, openingFcn, outputFcn}, nargout, args);
}

// Called from registerSamplingFunctions, which adds the grid window after it.
void registerCutInterpolation(platform::FunctionTable& table) {
    table.add({kModule, platform::kVarargs, platform::kVarargs, interpolation, 1, 1});
    table.add({std::string(kModule) + "/interpolation_OpeningFcn", -4, 0, openingFcn, 48, 1});
    table.add({std::string(kModule) + "/interpolation_OutputFcn", 3, platform::kVarargs, outputFcn, 70, 1});
    // Numbers handed to the callbacks in order of registration: 100 for the first, then 20 more
    // for each, up to 200 for the sixth.
    int line = 100;
    auto local = [&](const char* name, void (*body)(const Args&)) {
        platform::addCallback(table, kModule, name, body, line);
        line += 20;
    };
    local("int_min_Callback", int_min_Callback);
    local("int_max_Callback", int_max_Callback);
    local("int_factor_Callback", int_factor_Callback);
    local("int_calculate_button_Callback", int_calculate_button_Callback);
    local("int_save_button_Callback", int_save_button_Callback);
    local("int_cancel_button_Callback", int_cancel_button_Callback);
}

} // namespace sampling
