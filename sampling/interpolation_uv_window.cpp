// The grid interpolation window `interpolation_uv`. Calculate refines the
// grid and saves it at once; the window then closes.
#include "sampling/interpolation_window.hpp"

#include "sampling/band_limited.hpp"
#include "sampling/interpolation_common.hpp"
#include "sampling/range_bookkeeping.hpp"

#include "platform/gui/dialogs.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <utility>

namespace sampling {

// Implemented beside the cut window. The declaration has to stay outside the anonymous namespace
// below, or it would name a different function and the call in registerSamplingFunctions would not
// link.
void registerCutInterpolation(platform::FunctionTable& table);

using namespace detail;
using platform::Value;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;

namespace {

// One string serves as the figure tag, the registered function name and the prefix of the local
// function names, so a change here moves all three together.
constexpr const char* kModule = "interpolation_uv";

// Callbacks look the figure up by its tag instead of holding a handle, so the result is 0 once the
// window has closed.
Handle window() { return figureTagged(kModule); }

// Counts are kept as doubles because they come straight from the record and may be NaN or
// fractional. They are cast to integers only after refusal has accepted the record. An end may be
// smaller than its start, which means a descending axis.
struct GridAxes {
    double uStart = 0, uEnd = 0, nu = 0, vStart = 0, vEnd = 0, nv = 0;
};

GridAxes gridAxes(const Value& record) {
    return {rangesAt(record, 1), rangesAt(record, 2), rangesAt(record, 3),
            rangesAt(record, 4), rangesAt(record, 5), rangesAt(record, 6)};
}

// Refinement needs a centre sample with N = (n - 1) / 2 samples on either side, so 5 passes with N
// = 2 and 4 fails. NaN fails the first comparison, and infinity fails the last because its
// remainder is NaN.
bool oddCount(double n) { return n >= 3 && n == std::floor(n) && std::fmod(n, 2.0) == 1; }

// Returns the reason as text, or empty text when the grid can be refined. openOn runs it before
// the window keeps a source, so the callbacks rely on its conditions and do not test the record
// again.
std::string refusal(const Value& record) {
    const Value& pair = record.cell(3);
    if (!pair.isDouble() || pair.numel() < 2 || pair(1) != 1 || pair(2) != 3)
        return "Only far-field u-v grids are interpolated in this window.";
    const GridAxes a = gridAxes(record);
    if (!oddCount(a.nu) || !oddCount(a.nv)) return "The number of points must be odd";
    if (!std::isfinite(a.uStart) || !std::isfinite(a.uEnd) || !std::isfinite(a.vStart) || !std::isfinite(a.vEnd) ||
        a.uStart == a.uEnd || a.vStart == a.vEnd)
        return "The record's u-v ranges are not usable for an interpolation.";
    // The preview indexes the level column by nu and nv, so a table of any other length has to be
    // turned away here.
    if (static_cast<double>(tableColumn(record, 1).size()) != a.nu * a.nv)
        return "The record's field table does not hold one row per grid point.";
    return {};
}

struct GridPlan {
    AxisPlan u, v;
};

// Plans the two axes independently from what the fields hold now. Callers that need a checked
// entry must check it first, since the text is read as it stands.
GridPlan planOf(Handle fig, const GridAxes& a) {
    return {calculos_interpolacion1d(readNumber(fig, "u_int_factor"), a.nu, readNumber(fig, "int_u_min"),
                                     readNumber(fig, "int_u_max"), a.uStart, a.uEnd),
            calculos_interpolacion1d(readNumber(fig, "v_int_factor"), a.nv, readNumber(fig, "int_v_min"),
                                     readNumber(fig, "int_v_max"), a.vStart, a.vEnd)};
}

// Writes the snapped ends back over the wanted ones, so the fields show the range that will really
// be computed. A later planOf starts from these snapped values.
void showPlan(Handle fig, const GridPlan& p) {
    writeNumber(fig, "int_u_min", p.u.theta_min_real);
    writeNumber(fig, "int_u_max", p.u.theta_max_real);
    writeNumber(fig, "int_v_min", p.v.theta_min_real);
    writeNumber(fig, "int_v_max", p.v.theta_max_real);
    writeNumber(fig, "intu_new_points", p.u.num_puntos);
    writeNumber(fig, "intv_new_points", p.v.num_puntos);
}

// Without an argument the figure is found by its tag. After a refusal openOn has already closed
// the window, so nothing may touch its controls.
Results openingFcn(int, const Args& a) {
    const Handle fig = a.empty() ? window() : Handle(a[0].scalar());
    const auto src = openOn(fig, kModule, refusal);
    if (!src) return {};
    const GridAxes ga = gridAxes(src->record);
    const auto nu = static_cast<std::size_t>(ga.nu), nv = static_cast<std::size_t>(ga.nv);
    const Eigen::VectorXd level = tableColumn(src->record, 1);
    // Rows follow u and columns v: the table lists the points u fastest.
    Value z = Value::zeros(nu, nv);
    // With nu = 5, the point iu = 2, iv = 3 is read from zero-based row (3 - 1) * 5 + 2 - 1 = 11.
    for (std::size_t iv = 1; iv <= nv; ++iv)
        for (std::size_t iu = 1; iu <= nu; ++iu) z.set(iu, iv, level(static_cast<Eigen::Index>((iv - 1) * nu + iu - 1)));
    if (const Handle ax = own(fig, "previewuv")) {
        plt::hold(ax, "off");
        // The first vector runs along the columns of z and the second along its rows, hence v
        // comes before u and the x axis is labelled v.
        plt::surfc(ax, rowOf(Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(nv), ga.vStart, ga.vEnd)),
                   rowOf(Eigen::VectorXd::LinSpaced(static_cast<Eigen::Index>(nu), ga.uStart, ga.uEnd)), z);
        plt::xlabel(ax, Value("v"));
        plt::ylabel(ax, Value("u"));
        plt::zlabel(ax, Value("Co-polar (dBi)"));
    }
    writeNumber(fig, "u_int_factor", 2);
    writeNumber(fig, "v_int_factor", 2);
    writeNumber(fig, "intu_old_points", ga.nu);
    writeNumber(fig, "intv_old_points", ga.nv);
    writeNumber(fig, "int_u_min", ga.uStart);
    writeNumber(fig, "int_u_max", ga.uEnd);
    writeNumber(fig, "int_v_min", ga.vStart);
    writeNumber(fig, "int_v_max", ga.vEnd);
    // Must come after the factor and range fields are filled, because planOf reads them back from
    // the window.
    showPlan(fig, planOf(fig, ga));
    return {};
}

Results outputFcn(int, const Args& a) { return outputOf(a); }

// Snaps the ranges held in the fields onto the fine grid and refreshes the point counts. Both
// kinds of entry callback finish here.
void ajuste_datos() {
    const Handle fig = window();
    const auto src = keptSource(fig);
    if (!src) return;
    showPlan(fig, planOf(fig, gridAxes(src->record)));
}

// One range end: `isStart` picks the end, `isU` the axis.
void rangeEntry(bool isU, bool isStart) {
    const Handle fig = window();
    const auto src = keptSource(fig);
    if (!src) return;
    const GridAxes ga = gridAxes(src->record);
    const std::string lo = isU ? "int_u_min" : "int_v_min", hi = isU ? "int_u_max" : "int_v_max";
    // The check comes before the snapping, so that the plan reads the field after any fallback to
    // the sampled end.
    checkRangeEntry(fig, isStart ? lo : hi, lo, hi, isU ? ga.uStart : ga.vStart, isU ? ga.uEnd : ga.vEnd,
                    isU ? ga.nu : ga.nv, "La entrada ha de ser un numero");
    ajuste_datos();
}

// The range already in the fields is snapped again for the new factor, and snapping goes outward,
// so a range can widen. With samples 1 apart from 0, a start of 0.2 fits factor 2 (step 0.2);
// factor 1 (step 1/3) moves it to 0, and going back to 2 leaves it at 0.
void factorEntry(const std::string& field) {
    checkFactorEntry(window(), field);
    ajuste_datos();
}

// Declared ahead because Calculate ends by calling Save.
void intuv_save_button_Callback(const Args&);

// Reads the fields once more and checks them all together, since the entry callbacks look at one
// field at a time. Each refusal returns before anything is stored, which leaves the window open
// for another try.
void intuv_calculate_button_Callback(const Args& args) {
    const Handle fig = window();
    const auto src = keptSource(fig);
    if (!src) return;
    const GridAxes ga = gridAxes(src->record);
    const double Mu = readNumber(fig, "u_int_factor"), Mv = readNumber(fig, "v_int_factor");
    const double u1 = readNumber(fig, "int_u_min"), u2 = readNumber(fig, "int_u_max");
    const double v1 = readNumber(fig, "int_v_min"), v2 = readNumber(fig, "int_v_max");
    if (!validFactor(Mu) || !validFactor(Mv) || !before(u1, u2, ga.uStart, ga.uEnd) ||
        !before(v1, v2, ga.vStart, ga.vEnd)) {
        gui::errordlg("Enter ranges whose starts come before their ends and whole factors of 0 or more.", "Error");
        return;
    }
    // Comes before the plan, whose offsets are cast to integers further down; the reach limit
    // keeps them within range of those casts.
    if (!withinReach(u1, ga.uStart, ga.uEnd, ga.nu) || !withinReach(u2, ga.uStart, ga.uEnd, ga.nu) ||
        !withinReach(v1, ga.vStart, ga.vEnd, ga.nv) || !withinReach(v2, ga.vStart, ga.vEnd, ga.nv)) {
        gui::errordlg(kReachMessage, "Error");
        return;
    }
    const GridPlan p = planOf(fig, ga);
    // The product is formed in double, so large counts cannot overflow an integer before the
    // comparison. For example, 2001 by 1999 points (3999999) pass and 2001 by 2001 (4004001) are
    // refused.
    const double points = p.u.num_puntos * p.v.num_puntos;
    if (points > kMaxGridPoints) {
        gui::errordlg("The interpolated grid would hold " + platform::num2str(points) +
                          " points; at most 4000000 are computed. Narrow the ranges or lower the factors.",
                      "Error");
        return;
    }
    showPlan(fig, p);
    // Samples on either side of the centre one: 5 points give 2. refusal has made sure that both
    // counts are odd, so the division is exact.
    const int Nu = static_cast<int>((ga.nu - 1) / 2), Nv = static_cast<int>((ga.nv - 1) / 2);
    const auto rows = static_cast<Eigen::Index>(p.v.num_puntos), cols = static_cast<Eigen::Index>(p.u.num_puntos);
    // Only the kept block is computed: its cost follows the points kept,
    // not the distance of the wanted ranges from the samples.
    const FineBlock block{static_cast<std::int64_t>(p.u.off_iz_fin), static_cast<std::int64_t>(p.v.off_iz_fin), cols,
                          rows};
    auto kept = [&](const Eigen::VectorXcd& samples) {
        return interpolatedBlock(samples, Nu, Nv, static_cast<int>(Mu), static_cast<int>(Mv),
                                 static_cast<std::int64_t>(p.u.K), static_cast<std::int64_t>(p.v.K), block);
    };
    // The complex samples are refined rather than the dB levels, so that phase takes part. Both
    // polarisations go through the same block and therefore match point for point.
    const Eigen::MatrixXcd co = kept(complexSamples(src->record, false));
    const Eigen::MatrixXcd cross = kept(complexSamples(src->record, true));
    const std::string name = "Far Field Interpolation: u-v plots U:" + platform::num2str(p.u.theta_min_real) + "to" +
                             platform::num2str(p.u.theta_max_real) + ":" + platform::num2str(p.u.num_puntos) +
                             " pts. V:" + platform::num2str(p.v.theta_min_real) + "to" +
                             platform::num2str(p.v.theta_max_real) + ":" + platform::num2str(p.v.num_puntos) + "pts";
    // Same order as gridAxes reads. The new counts may be even, and such a record is then refused
    // if this window is opened on it.
    const Value ranges = Value::row({p.u.theta_min_real, p.u.theta_max_real, p.u.num_puntos, p.v.theta_min_real,
                                     p.v.theta_max_real, p.v.num_puntos});
    // Rows are v, columns u: walking each row in turn lists u fastest, the
    // order of every u-v field table.
    auto flat = [&](const Eigen::MatrixXcd& m) {
        Value v = Value::complexZeros(static_cast<std::size_t>(m.size()), 1);
        // With 21 columns, the element at r = 1, c = 0 goes to position 1 * 21 + 0 + 1 = 22, right
        // after the first row.
        for (Eigen::Index r = 0; r < m.rows(); ++r)
            for (Eigen::Index c = 0; c < m.cols(); ++c) v.set(static_cast<std::size_t>(r * m.cols() + c) + 1, 1, m(r, c));
        return v;
    };
    // Save reads these four cells by position: name, ranges, co-polar, cross-polar.
    g::setappdata(fig, "interpolation_result", Value::cellRow({Value(name), ranges, flat(co), flat(cross)}));
    // Save closes the window, so fig must not be used after this call.
    intuv_save_button_Callback(args);
}

// Stores what Calculate left on the figure and does not look at the fields. Without a source or a
// complete result it returns silently.
void intuv_save_button_Callback(const Args&) {
    const Handle fig = window();
    const auto src = keptSource(fig);
    const Value result = fig ? g::getappdata(fig, "interpolation_result") : Value();
    if (!src || !result.isCell() || result.numel() < 4) return;
    const Value& ranges = result.cell(2);
    // Takes the four ends and skips the counts at 3 and 6: ranges of -1, 1, 21, -1, 1, 21 give the
    // box -1, 1, -1, 1.
    const Value box = Value::row({ranges(1), ranges(2), ranges(4), ranges(5)});
    const Value kindPair = Value::row({1.0, 3.0});
    const Value record = interpolatedRecord(box, kindPair, ranges, columnOf(result.cell(3)), columnOf(result.cell(4)));
    // The new record is appended while src->row, the row it was made from, stays the selected one.
    appendRecord(result.cell(1).str(), kindPair, record, src->row);
    closeWindow(kModule);
}

void intuv_cancel_button_Callback(const Args&) { closeWindow(kModule); }

} // namespace

Results interpolation_uv(int nargout, const Args& args) {
    return gui::gui_mainfcn({kModule, true, openingFcn, outputFcn}, nargout, args);
}

void registerSamplingFunctions(platform::FunctionTable& table) {
    registerCutInterpolation(table);
    table.add({kModule, platform::kVarargs, platform::kVarargs, interpolation_uv, 1, 1});
    table.add({std::string(kModule) + "/interpolation_uv_OpeningFcn", -4, 0, openingFcn, 48, 1});
    table.add({std::string(kModule) + "/interpolation_uv_OutputFcn", 3, platform::kVarargs, outputFcn, 188, 1});
    table.add({std::string(kModule) + "/ajuste_datos", 0, 0,
               [](int, const Args&) {
                   ajuste_datos();
                   return Results{};
               },
               796, 1});
    auto local = [&](const char* name, int line, std::function<void(const Args&)> body) {
        platform::addCallback(table, kModule, name, std::move(body), line);
    };
    // The flags are isU first, then isStart.
    local("int_v_max_Callback", 213, [](const Args&) { rangeEntry(false, false); });
    local("int_v_min_Callback", 252, [](const Args&) { rangeEntry(false, true); });
    local("int_u_max_Callback", 306, [](const Args&) { rangeEntry(true, false); });
    local("int_u_min_Callback", 611, [](const Args&) { rangeEntry(true, true); });
    local("u_int_factor_Callback", 749, [](const Args&) { factorEntry("u_int_factor"); });
    local("v_int_factor_Callback", 780, [](const Args&) { factorEntry("v_int_factor"); });
    local("intuv_calculate_button_Callback", 390, intuv_calculate_button_Callback);
    local("intuv_save_button_Callback", 495, intuv_save_button_Callback);
    local("intuv_cancel_button_Callback", 838, intuv_cancel_button_Callback);

    // A missing or non-numeric argument becomes NaN instead of an error.
    table.add({"sinc", 1, 1,
               [](int, const Args& a) {
                   return Results{Value(sinc(a.empty() || !a[0].isDouble() ? std::nan("") : a[0].scalar()))};
               },
               1, 1});
    // An argument that is missing or not a single number is passed on as NaN, and the returned
    // point count is then NaN too.
    table.add({"calculos_interpolacion1d", 6, 6,
               [](int, const Args& a) {
                   auto n = [&](std::size_t i) {
                       return i < a.size() && a[i].isDouble() && a[i].numel() == 1 ? a[i].scalar() : std::nan("");
                   };
                   const AxisPlan p = calculos_interpolacion1d(n(0), n(1), n(2), n(3), n(4), n(5));
                   return Results{Value(p.num_puntos),  Value(p.K),
                                  Value(p.off_iz_fin),  Value(p.off_der_fin),
                                  Value(p.theta_min_real), Value(p.theta_max_real)};
               },
               1, 1});
}

} // namespace sampling
