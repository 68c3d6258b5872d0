// The entries of the lobe plots: the preparation of a result for the lobe
// window, the plot-type availability, the dispatcher and the function-table
// entries.
#include "lobe_analysis/lobe_plots.hpp"

#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/excitation.hpp"
#include "lobe_analysis/lobe_drawing.hpp"

#include "feed/records.hpp"
#include "graphics/geometry_plots.hpp"
#include "graphics/plot_all.hpp"
#include "graphics/view_tools.hpp"

#include "platform/error.hpp"
#include "platform/render/plotting.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace lobe_analysis {

using namespace detail;
namespace g = platform::graphics;

namespace {

// The two numbers in cell 3 become the cut and the far/near flag that the callers read. A record
// without them raises instead of giving a default kind, so no caller has to test for one. Whether
// the numbers name a known cut is not checked here; lobeCurveRecord does that.
Kind kindOf(const Value& analysis) {
    const Value pair = element(analysis, 3);
    if (!analysis.isCell() || !pair.isNumeric() || pair.numel() < 2)
        TOVRA_RAISE("There is no far-field or near-field result to show in the lobe analysis window.");
    return {pair(1), pair(2)};
}

// The builders of the far-field and near-field curve records: a record of
// a kind they know replaces the held one whole and is drawn.
void storeAndDraw(const Value& analysis) {
    // The curves in the form the magnitude/phase choice shows: a record
    // chosen while the phase is on must not be drawn as levels under it.
    const auto record = lobeCurveRecord(analysis, ownNumber("radiophase_l") == 1);
    // An unknown kind ends here, before the store, so a_lobe keeps the curves it had.
    if (!record) return;
    // lobeSetup takes its curves from a_lobe, so the record has to be stored before anything is
    // drawn from it.
    setOwn("a_lobe", "UserData", *record);
    redraw();
}
// Both builders read the same record and do the same work: lobeCurveRecord finds far or near in
// the record itself, not from which of the two was called.
void setw_lobe_far() { storeAndDraw(getMain("pushanalysis", "UserData")); }
void setw_lobe_near() { storeAndDraw(getMain("pushanalysis", "UserData")); }

// The positions of the first four sources of an array feed in the source
// rows. The main window shows the feed kind; 4 is the cos-q array.
void showSourcePositions() {
    if (number(getMain("tag_text_feed", "Value")) != 4) return;
    const double n = number(element(getMain("feeddata", "UserData"), feed::feeddata::kSources));
    // With 2 sources only k = 1 and 2 pass the test; with 10 the loop stops at 4. A NaN count
    // fails the comparison and shows none.
    for (int k = 1; k <= 4 && double(k) <= n; ++k) showSourcePosition(k, std::size_t(k));
}

// Must agree with the branches of drawInto: for these kinds lobeSetup settles a plot type, and
// drawFarGrid and drawNearPlane switch on it. Cut 4 is a grid on both sides, cut 3 only for far
// results.
bool isGrid(bool far, int cut) { return far ? (cut == 3 || cut == 4) : (cut >= 4 && cut <= 6); }

// The target axes are found first, then cleared and read by lobeSetup, drawn into and finished.
// The scene goes to the recipes by reference because they may change it: drawLobeCut sets `flat`,
// also for a grid of one row, and finishLobePlot picks the view from it.
void drawInto(bool far, int cut) {
    LobeScene s = lobeSetup(lobeTarget(), far, cut);
    if (far) {
        if (cut == 3 || cut == 4) drawFarGrid(s);
        else drawLobeCut(s);
    } else {
        // A near cut outside 1 to 6 matches neither branch: the axes stay cleared and only the
        // finishing steps run.
        if (cut >= 1 && cut <= 3) drawLobeCut(s);
        else if (cut >= 4 && cut <= 6) drawNearPlane(s);
    }
    finishLobePlot(s);
}

int currentCut() {
    // A loaded field text file is a cut, whatever the current result is.
    if (fileOnDisplay()) return 1;
    // The kind comes from the main window's record but the curves come from a_lobe, so the two
    // must belong to the same result when a drawing starts.
    return int(kindOf(getMain("pushanalysis", "UserData")).cut);
}

} // namespace

std::optional<Value> lobeCurveRecord(const Value& analysis, bool phases) {
    const Kind kind = kindOf(analysis);
    const bool far = kind.farNear == 1;
    const double cut = kind.cut;
    // The tests are written as negated ranges so that a NaN cut is turned away too. Near cuts must
    // also be whole and within 1 to 6, because the cut less one indexes kNearOrder below.
    if (far ? !(cut == 1 || cut == 2 || cut == 3 || cut == 4) : !(cut >= 1 && cut <= 6 && cut == std::floor(cut)))
        return std::nullopt;
    const Value ranges = element(analysis, 4), table = element(analysis, 5);
    // Two triples of (first, last, count) for a far result, three for a near one.
    const std::size_t need = far ? 6 : 9;
    if (!ranges.isNumeric() || ranges.numel() < need || !table.isNumeric() || !table.isReal() ||
        table.ndims() != 2 || table.cols() != 4)
        TOVRA_RAISE("The result holds no sampling ranges or field table to draw.");
    // Two curves and three cells per triple: 2 + 6 = 8 for far, 2 + 9 = 11 for near. lobeSetup
    // refuses a record of fewer than 8 cells.
    Value record = Value::cellArray(1, far ? 8 : 11);
    const auto [co, cross] = tableCurves(table, !phases);
    record.setCell(1, co);
    record.setCell(2, cross);
    // Near results: the sampled axis (or the plane's first axis) first,
    // then the second, then the third; x, y, z are triples 0, 1, 2.
    static constexpr std::array<std::array<std::size_t, 3>, 6> kNearOrder{
        {{1, 2, 0}, {0, 1, 2}, {2, 0, 1}, {0, 1, 2}, {0, 2, 1}, {1, 2, 0}}};
    // Far triples are copied in their own order. Near cut 5 has the row {0, 2, 1}: slot 1 takes
    // triple 2, so ranges 7 to 9 (z) go to cells 6 to 8, and y ends up in cells 9 to 11.
    for (std::size_t slot = 0; slot < (far ? 2u : 3u); ++slot) {
        const std::size_t triple = far ? slot : kNearOrder[std::size_t(cut) - 1][slot];
        for (std::size_t k = 0; k < 3; ++k) record.setCell(3 + 3 * slot + k, Value(ranges(3 * triple + k + 1)));
    }
    return record;
}

// A sphere chosen for far cut 3 becomes kPolar, for far cut 4 it stays; surface and contour pass
// through unchanged.
PlotType drawnPlotType(PlotType chosen, bool sphereOffered) {
    if (chosen == kNoType || (chosen == kSphere && !sphereOffered)) return kPolar;
    return chosen;
}

// Picks one row of switch states from the kind; any `farnear` other than 1 counts as near. The
// rows have to match isGrid and the sphere rule in lobeSetup, or a toggle would be offered that
// the drawing replaces.
void kind_plot_avaliable(double cutvalue, double farnear) {
    struct Row {
        const char* types[4];
        const char* rotation;
        const char* hotPoints;
    };
    static const Row kCut{{"Off", "Off", "Off", "Off"}, "off", "on"};
    static const Row kGrid{{"On", "On", "On", "Off"}, "on", "off"};
    // Far cut 4 alone offers the sphere, the fourth entry.
    static const Row kSphereGrid{{"On", "On", "On", "On"}, "on", "off"};
    const Row* row = nullptr;
    if (farnear == 1) {
        if (cutvalue == 1 || cutvalue == 2) row = &kCut;
        else if (cutvalue == 3) row = &kGrid;
        else if (cutvalue == 4) row = &kSphereGrid;
    } else {
        if (cutvalue == 1 || cutvalue == 2 || cutvalue == 3) row = &kCut;
        else if (cutvalue == 4 || cutvalue == 5 || cutvalue == 6) row = &kGrid;
    }
    if (!row) return;
    // In the order of Row::types, which is also that of PlotType from kSurface on.
    const char* tags[4] = {"plot3d", "plot3dpolar", "contourplot", "sphereplot"};
    for (int k = 0; k < 4; ++k) setOwn(tags[k], "Enable", Value(row->types[k]));
    setOwn("checkbox_rotate3D", "Enable", Value(row->rotation));
    setOwn("radiobutton_H_view", "Enable", Value(row->hotPoints));
}

void set_wlobe_analysis() {
    const Value analysis = getMain("pushanalysis", "UserData");
    const Kind kind = kindOf(analysis);
    // Tested before the builders run, so a closed window raises before any record is stored.
    if (!window()) TOVRA_RAISE("The lobe analysis window is not open.");
    if (kind.farNear == 1) setw_lobe_far();
    else setw_lobe_near();
    kind_plot_avaliable(kind.cut, kind.farNear);
    for (const char* t : {"p_load_file", "e_load_file", "e_l_anle_max", "e_l_anle_min", "lobe_c"})
        setOwn(t, "Visible", Value("off"));
    showSourcePositions();
}

namespace detail {

// The caller decides far or near here; only the cut number is looked up.
void plotw_lobe_far() { drawInto(true, currentCut()); }

void plotw_lobe_near() { drawInto(false, currentCut()); }

// Angles come from el_az, curves and ranges from a_lobe, the plot type from the toggles. The axes
// are cleared before the curves are checked, so a raise for missing curves leaves them empty.
LobeScene lobeSetup(Handle ax, bool far, int cut) {
    LobeScene s;
    s.ax = ax;
    s.far = far;
    s.cut = cut;
    const Value view = getOwn("el_az", "UserData");
    if (view.isNumeric() && view.numel() >= 2) {
        s.az = view(1);
        s.el = view(2);
    }
    platform::plotting::hold(ax, "off");
    platform::plotting::cla(ax);
    const Value r = getOwn("a_lobe", "UserData");
    const Value cop = element(r, 1), xtp = element(r, 2);
    // Empty curves must stop here: firstMax gives 0 for them, and drawLobeCut and gridMaxima index
    // the curve with that result.
    if (!r.isCell() || r.numel() < 8 || !cop.isNumeric() || cop.isEmpty() || !xtp.isNumeric() || xtp.isEmpty())
        TOVRA_RAISE("The lobe analysis window holds no curves to draw.");
    s.cop = cop.toVector();
    s.xtp = xtp.toVector();
    // In the order of cells 3 to 8 as lobeCurveRecord fills them.
    double* slots[6] = {&s.u1, &s.u2, &s.nu, &s.v1, &s.v2, &s.nv};
    for (std::size_t k = 0; k < 6; ++k) *slots[k] = number(element(r, k + 3));
    // Cell 10 is the last value of the third triple (3 + 3 * 2 + 1), which drawNearPlane passes on
    // as the position of the plane. Far records end at cell 8.
    s.w2 = number(element(r, 10));
    const char* toggles[4] = {"plot3d", "plot3dpolar", "contourplot", "sphereplot"};
    PlotType chosen = kNoType;
    // Toggle k stands for enumerator k + 1, so contourplot at k = 2 gives kContour = 3. If several
    // are down, the last one counts.
    for (int k = 0; k < 4; ++k)
        if (ownNumber(toggles[k]) == 1) chosen = PlotType(k + 1);
    s.flat = ownNumber("contourplot") == 1;
    // Cuts skip this and keep kNoType, since drawLobeCut does not look at the type.
    if (isGrid(far, cut)) {
        s.type = drawnPlotType(chosen, far && cut == 4);
        // The toggles show what is drawn.
        if (s.type != chosen)
            for (int k = 0; k < 4; ++k) setOwn(toggles[k], "Value", Value(k + 1 == s.type ? 1.0 : 0.0));
    }
    return s;
}

} // namespace detail

void plotw_lobe() {
    // The export picture is readied before the record is read.
    lobeTarget();
    // fileOnDisplay is asked first: a loaded file is drawn by the far routine as cut 1, and
    // kindOf, which raises without a result, is then not reached.
    if (fileOnDisplay() || kindOf(getMain("pushanalysis", "UserData")).farNear == 1) plotw_lobe_far();
    else plotw_lobe_near();
}

void registerLobePlotFunctions(platform::FunctionTable& table) {
    // Wraps a function without inputs or outputs as a table body that returns an empty result
    // list.
    auto none = [](void (*body)()) {
        return [body](int, const platform::Args&) {
            body();
            return platform::Results{};
        };
    };
    table.add({"set_wlobe_analysis", 0, 0, none(set_wlobe_analysis)});
    table.add({"plotw_lobe", 0, 0, none(plotw_lobe)});
    // Files an entry under `plotw_lobe/` with its line number, which is set before the entry is
    // moved into the table.
    auto local = [&table](const char* name, int nargin, int nargout, int line, platform::Body body) {
        platform::FunctionEntry e{std::string("plotw_lobe/") + name, nargin, nargout, std::move(body)};
        e.line = line;
        table.add(std::move(e));
    };
    local("plotw_lobe_far", 0, 0, 45, none(plotw_lobe_far));
    local("plotw_lobe_near", 0, 0, 348, none(plotw_lobe_near));
    local("enable_colorbar", 0, 0, 693, none(graphics::enable_colorbar));
    local("set_axis", 4, 1, 706, [](int, const platform::Args& a) {
        if (a.size() < 4) TOVRA_RAISE("set_axis needs four limits.");
        return platform::Results{
            Value::row(graphics::set_axis(number(a[0]), number(a[1]), number(a[2]), number(a[3])))};
    });
    local("reset_display", 0, 0, 730, [](int, const platform::Args&) {
        graphics::reset_display();
        return platform::Results{};
    });
    local("currenthandles", 0, 2, 742,
          [](int nargout, const platform::Args&) { return graphics::currenthandlesResults(nargout); });
    table.add({"plane", 7, 2, [](int nargout, const platform::Args& a) {
                   if (a.size() < 7) TOVRA_RAISE("plane needs two ranges with their sample counts and a height.");
                   const graphics::Mesh m = graphics::plane(number(a[0]), number(a[1]), number(a[2]), number(a[3]),
                                                            number(a[4]), number(a[5]), number(a[6]));
                   // An empty triangle list is an error only when the second output is asked for;
                   // a caller that wants the points alone still gets them.
                   if (nargout >= 2 && m.T.isEmpty())
                       TOVRA_RAISE("Output argument \"T\" (and possibly others) not assigned during call to \"plane\".");
                   return platform::Results{m.P, m.T};
               }});
}

} // namespace lobe_analysis
