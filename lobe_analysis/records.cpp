// The record lists, the record load, the list modes and the record-store
// button.
//
// Every Hold, Rename and Delete writes the store and then rebuilds the
// record lists from it, and every index is checked against the store before
// it is used: the interpolation windows and the graphics window also change
// the store, and an edit made through a stale list would reach the wrong
// record.
#include "lobe_analysis/callbacks.hpp"
#include "lobe_analysis/lobe_analysis.hpp"

#include "graphics/records.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <functional>
#include <string>
#include <vector>

namespace lobe_analysis {

using namespace detail;
namespace g = platform::graphics;
namespace gui = platform::gui;
namespace p = platform::plotting;

namespace {

const Value kBlue = Value::row({0, 0, 1});
const Value kRed = Value::row({1, 0, 0});

// Store rows hold the title in column 1 and the analysis record in column 3. The store is read
// again on each call, so a change made by another window is seen.
Value store() { return getMain("hold_plot_data", "UserData"); }
std::size_t rowsOf(const Value& s) { return graphics::recordCount(s); }

// The selection of a list as a whole entry number, 0 when it is none.
std::size_t entry(const Value& v) {
    // A missing or non-numeric selection counts as 0, NaN fails the comparison, and a fraction
    // such as 2.5 differs from its truncated 2, so all of them give 0.
    const double n = number(v, 0);
    if (!(n >= 1) || n != static_cast<double>(static_cast<std::size_t>(n))) return 0;
    return static_cast<std::size_t>(n);
}

// A list selection that lies past its list moves to the last entry.
void keepInside(const Value& selection, std::size_t entries, const std::function<void(const Value&)>& put) {
    if (number(selection, 1) > double(entries)) put(Value(double(entries)));
}

// Both record lists (and the graphics window's, when it is open) from the
// store.
void rebuildLists(const Value& rows) {
    const Value list = graphics::recordList(rows);
    // The list has one entry more than the store has rows, so entry k stands for row k - 1 and an
    // empty store still leaves entry 1 to select.
    const std::size_t entries = rowsOf(rows) + 1;
    setOwn("lixtbox_lobe_analysis", "String", list);
    setMain("get_analysis", "String", list);
    keepInside(getOwn("lixtbox_lobe_analysis", "Value"), entries,
               [](const Value& v) { setOwn("lixtbox_lobe_analysis", "Value", v); });
    keepInside(getMain("get_analysis", "Value"), entries, [](const Value& v) { setMain("get_analysis", "Value", v); });
    // The graphics window's list is touched only while that window is open. Its selection gets the
    // same clamp as the other two.
    if (const Handle gw = gui::openWindow("plot_all")) {
        const Value other = g::findall({Value(gw), Value("Tag"), Value("list_plot")});
        if (other.numel() > 0) {
            g::set(other, "String", list);
            if (number(g::get(Handle(other(1)), "Value"), 1) > double(entries)) g::set(other, "Value", Value(double(entries)));
        }
    }
}

// Changes element 13 alone and writes the whole vector back. If the flags are empty or not
// numeric, a 1-by-14 row of zeros is used, so the index exists. Hold sets the flag to 1, and
// Delete clears it once no row is left.
void setFlag13(double v) {
    Value flags = getMain("tag_text_analysis", "Value");
    if (!flags.isNumeric() || flags.isEmpty()) flags = Value::zeros(1, 14);
    flags.set(1, 13, v);
    setMain("tag_text_analysis", "Value", flags);
}

// A record counts as a result when its third element holds at least two numbers, the pair from
// which currentKind reads the kind of plot.
bool hasResult(const Value& record) {
    const Value pair = element(record, 3);
    return record.isCell() && pair.isNumeric() && pair.numel() >= 2;
}

// Steps 1 to 4 of a record load: the title and the current analysis record
// from store row r. False when the store has no such row.
bool loadRecord(std::size_t r) {
    // The row is checked before anything is written, so a stale index leaves the title and current
    // record alone. A title that is not text is converted, and a store with fewer than three
    // columns gives an empty record.
    const Value rows = store();
    if (r < 1 || r > rowsOf(rows)) return false;
    const Value& name = rows.cell(r, 1);
    setOwn("text_lobe_analysis", "String", name.isChar() ? name : Value(platform::num2str(name)));
    setMain("pushanalysis", "UserData", rows.cols() >= 3 ? rows.cell(r, 3) : Value());
    return true;
}

// The automatic limits come last because tag_axisauto_Callback applies the limit pairs to the plot
// axes, which have to be drawn by then. A row that is not in the store stops the load before any
// drawing.
void fullLoad(const Args& a, std::size_t r) {
    if (!loadRecord(r)) return;
    prepareAndDraw();
    redraw();
    tag_axisauto_Callback(a);
}

// What one list mode does to the window. The colour is a pointer, so it must refer to something
// that outlives the call, as kBlue and kRed do.
struct Mode {
    const char* radio;
    const char* caption;
    const char* titleEnable;
    const Value* colour;
    const char* listEnable;
};

void setMode(const Mode& m) {
    // Writing all four buttons keeps exactly one on, even when the user clicks the one already
    // chosen. The std::string makes the comparison go by text, not by pointer.
    for (const char* r : {"radiobutton_lobedelete", "radiobutton_lobeplot", "radiobutton_lobehold",
                          "radiobutton_loberename"})
        setOwn(r, "Value", Value(std::string(r) == m.radio ? 1.0 : 0.0));
    setOwn("push_hold_lobe", "String", Value(m.caption));
    setOwn("text_lobe_analysis", "Enable", Value(m.titleEnable));
    setOwn("text_lobe_analysis", "ForegroundColor", *m.colour);
    setOwn("lixtbox_lobe_analysis", "Enable", Value(m.listEnable));
}

Value titleText() {
    const Value name = getOwn("text_lobe_analysis", "String");
    return name.isChar() ? name : Value::emptyText();
}

void hold() {
    const Value record = getMain("pushanalysis", "UserData");
    // Tested before the store is touched, so a refused Hold changes neither the rows nor the
    // modified mark.
    if (!hasResult(record)) {
        gui::errordlg("There is no result to hold. Compute a far-field or near-field analysis first.", "Hold");
        return;
    }
    graphics::markRecordsModified();
    const Value rows = heldStore(store(), titleText(), record);
    setMain("hold_plot_data", "UserData", rows);
    rebuildLists(rows);
    setFlag13(1);
}

// Takes a list entry, not a row: entry 3 renames row 2. If the store no longer has that row,
// nothing is marked or written.
void rename(std::size_t n) {
    const auto rows = renamedStore(store(), n - 1, titleText());
    if (!rows) return;
    graphics::markRecordsModified();
    setMain("hold_plot_data", "UserData", *rows);
    rebuildLists(*rows);
}

void remove(const Args& a, std::size_t n) {
    const Value before = store();
    const auto rows = storeWithout(before, n - 1);
    if (!rows) return;
    graphics::markRecordsModified();
    setMain("hold_plot_data", "UserData", *rows);
    const std::size_t left = rowsOf(*rows);
    // The selection stays at the same position, which now shows the next record, unless the last
    // row went. With three rows, deleting entry 4 leaves two and selects entry 3; deleting the
    // only record (entry 2) selects entry 1.
    const std::size_t selection = n - 1 > left ? left + 1 : n;
    setOwn("lixtbox_lobe_analysis", "Value", Value(double(selection)));
    setMain("get_analysis", "Value", Value(double(selection)));
    rebuildLists(*rows);
    if (left == 0) setFlag13(0);
    // Brings the title in line with the new selection. When entry 1 is selected the callback
    // returns at once and the title stays.
    lixtbox_lobe_analysis_Callback(a);
}

} // namespace

// --- pure store edits ---------------------------------------------------------


std::optional<Value> renamedStore(const Value& rows, std::size_t r, const Value& name) {
    // Rows count from 1. An index outside the store gives nullopt, which the caller takes as
    // "change nothing".
    if (r < 1 || r > rowsOf(rows)) return std::nullopt;
    Value out = rows;
    out.setCell(r, 1, name);
    return out;
}

std::optional<Value> storeWithout(const Value& rows, std::size_t r) {
    const std::size_t count = rowsOf(rows);
    if (r < 1 || r > count) return std::nullopt;
    // Removing the only row gives a 0-by-0 cell array instead of deleting the row from the old
    // one.
    if (count == 1) return Value::cellArray(0, 0);
    Value out = rows;
    out.deleteRow(r);
    return out;
}

// --- public functions ------------------------------------------------------------

void setup_lobe_analysis() {
    const std::size_t k = entry(getMain("get_analysis", "Value"));
    const Value rows = store();
    // Entry 1 has no record behind it, and the list may be older than the store. Both cases raise
    // an error before any control of the window is written.
    if (k < 2 || k - 1 > rowsOf(rows))
        TOVRA_RAISE("The record chosen in the recorded-data list is not in the record store.");
    setMain("pushanalysis", "UserData", rows.cols() >= 3 ? rows.cell(k - 1, 3) : Value());
    setOwn("id_lobe_analysis", "String", graphics::recordList(rows));
    setOwn("id_lobe_analysis", "Value", Value(double(k)));
    init_lobe_analysis();
    setOwn("lixtbox_lobe_analysis", "String", graphics::recordList(rows));
    // Set after init_lobe_analysis, which only clamps the old selection and would not choose entry
    // k.
    setOwn("lixtbox_lobe_analysis", "Value", Value(double(k)));
}

void init_lobe_analysis() {
    const Value count = element(getMain("feeddata", "UserData"), 12);
    double n = number(count, 0);
    // A negative, fractional or NaN count is treated as no sources.
    if (!(n >= 0) || n != static_cast<double>(static_cast<long long>(n))) n = 0;
    const auto sources = static_cast<std::size_t>(n);
    setOwn("text_nsources", "String", Value(platform::num2str(double(sources))));
    std::vector<Value> list;
    for (std::size_t s = 1; s <= sources; ++s) list.emplace_back(platform::num2str(double(s)));
    const Value entries = Value::cellColumn(list);
    for (int k = 1; k <= 4; ++k) setOwn("ln_" + std::to_string(k), "String", entries);
    for (int k = 1; k <= 4; ++k) {
        const std::string tag = "ln_" + std::to_string(k);
        // With one to four sources, row k starts on source k; for three, rows 1 to 3 show sources
        // 1 to 3 and row 4 is only checked for range. With more than four, selections still in
        // range are kept.
        if (sources >= 1 && sources <= 4 && std::size_t(k) <= sources) setOwn(tag, "Value", Value(double(k)));
        // A row left on a source the feed no longer has would edit a weight
        // that does not exist.
        else if (sources >= 1 && ownNumber(tag, 1) > double(sources)) setOwn(tag, "Value", Value(1.0));
    }
    const Value rows = store();
    setOwn("lixtbox_lobe_analysis", "String", graphics::recordList(rows));
    setOwn("lixtbox_lobe_analysis", "Enable", Value("on"));
    keepInside(getOwn("lixtbox_lobe_analysis", "Value"), rowsOf(rows) + 1,
               [](const Value& v) { setOwn("lixtbox_lobe_analysis", "Value", v); });
}

namespace detail {

void id_lobe_analysis_Callback(const Args& a) {
    const std::size_t k = entry(getOwn("id_lobe_analysis", "Value"));
    if (k > 1) fullLoad(a, k - 1);
}

void lixtbox_lobe_analysis_Callback(const Args& a) {
    const std::size_t k = entry(getOwn("lixtbox_lobe_analysis", "Value"));
    // The list may be stale, so the entry is checked against the store. This is also why the
    // result of loadRecord below needs no test.
    if (k < 2 || k - 1 > rowsOf(store())) return;
    const Value list = getOwn("lixtbox_lobe_analysis", "String");
    if (list.isCell() && k <= list.numel()) setOwn("text_lobe_analysis", "String", list.cell(k));
    // In the Hold, Rename and Delete modes a click only copies the entry's text to the title,
    // without loading or drawing the record.
    if (ownNumber("radiobutton_lobeplot") == 0) return;
    loadRecord(k - 1);
    setOwn("plot3dpolar", "Value", Value(1.0));
    for (const char* t : {"plot3d", "contourplot", "sphereplot"}) setOwn(t, "Value", Value(0.0));
    prepareAndDraw();
    if (const Handle ax = plotAxes()) p::view(ax, {Value::row({30, 140})});
    setOwn("el_az", "UserData", Value::row({30, 140}));
    redraw();
    if (const Handle ax = plotAxes()) p::axis(ax, {Value("equal")});
    // Ending the rotation saves the view of the tagged axes in el_az, so it comes before
    // tag_axisauto_Callback, which turns a cut to the flat view and its axes from equal back to
    // normal.
    stopRotation(a);
    tag_axisauto_Callback(a);
}

void radiobutton_lobeplot_Callback(const Args&) { setMode({"radiobutton_lobeplot", "Plot", "inactive", &kBlue, "on"}); }
// Hold stores the current record under the typed title, so the title can be edited and the list,
// whose selection plays no part, is off.
void radiobutton_lobehold_Callback(const Args&) { setMode({"radiobutton_lobehold", "Hold", "On", &kRed, "off"}); }
void radiobutton_loberename_Callback(const Args&) {
    setMode({"radiobutton_loberename", "Rename", "on", &kRed, "on"});
}
void radiobutton_lobedelete_Callback(const Args&) {
    setMode({"radiobutton_lobedelete", "Delete", "inactive", &kBlue, "on"});
}

// Runs the action of the mode that is on, after ending any mouse rotation. Plot, Rename and Delete
// need an entry above 1, while Hold ignores the selection.
void push_hold_lobe_Callback(const Args& a) {
    const std::size_t n = entry(getOwn("lixtbox_lobe_analysis", "Value"));
    stopRotation(a);
    if (ownNumber("radiobutton_lobeplot") != 0) {
        if (n > 1) fullLoad(a, n - 1);
    } else if (ownNumber("radiobutton_lobehold") != 0) {
        hold();
    } else if (ownNumber("radiobutton_loberename") != 0) {
        if (n > 1) rename(n);
    } else if (ownNumber("radiobutton_lobedelete") != 0) {
        if (n > 1) remove(a, n);
    }
}

} // namespace detail

} // namespace lobe_analysis
