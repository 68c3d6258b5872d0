/*
 * Connects the interpolation windows with the store of recorded results and with the records
 * computed from it. A window opens through openOn, which takes the record selected in the
 * lobe-analysis list, asks the caller's test whether it is usable and keeps a copy on the figure,
 * so later callbacks read that copy and not the current selection. Edited fields are checked
 * against the sample axis and put back to defaults when they fail. Table columns become complex
 * samples for the interpolation, and its results are packed into a record of the same layout,
 * which appendRecord adds to the store before refreshing the lists.
 */
#include "sampling/interpolation_common.hpp"

#include "graphics/records.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sampling::detail {

namespace g = platform::graphics;
namespace gui = platform::gui;

namespace {

// Returns an empty Value when nothing carries the tag, which callers test with isEmpty; when
// several objects share the tag, the first hit wins.
Value firstTagged(const std::string& tag) {
    const Value hits = g::findobj("Tag", Value(tag));
    return hits.numel() > 0 ? Value(hits(1)) : Value();
}

} // namespace

Handle figureTagged(const std::string& tag) {
    const Value hits = g::findobj({Value("Type"), Value("figure"), Value("Tag"), Value(tag)});
    return hits.numel() > 0 ? Handle(hits(1)) : Handle(0);
}

// Searches from fig rather than from the root, so a control with the same tag in another window is
// not picked up. A zero or dead figure gives 0, as does a missing control.
Handle own(Handle fig, const std::string& tag) {
    if (!fig || !g::isHandle(fig)) return 0;
    const Value hits = g::findobj({Value(fig), Value("Tag"), Value(tag)});
    return hits.numel() > 0 ? Handle(hits(1)) : Handle(0);
}

// On failure why holds the message for the user and the result is empty; on success why is left as
// it was.
std::optional<Source> lobeSelection(std::string& why) {
    const Value list = firstTagged("lixtbox_lobe_analysis");
    if (list.isEmpty()) {
        why = "Open the lobe-analysis window and select a recorded far-field result first.";
        return std::nullopt;
    }
    const Value v = g::get(list, "Value");
    const double n = v.isDouble() && v.numel() >= 1 ? v(1) : 0;
    const Value holder = firstTagged("hold_plot_data");
    const Value store = holder.isEmpty() ? Value() : g::get(holder, "UserData");
    const std::size_t count = graphics::recordCount(store);
    // The first list entry stands for no record, so entry n means store row n - 1: with 3
    // selected, row 2 is used and the store needs at least two records. Writing the test as !(n >=
    // 2) also turns away NaN.
    if (!(n >= 2) || n != std::floor(n) || static_cast<std::size_t>(n) - 1 > count) {
        why = "Select a recorded far-field result in the lobe-analysis window first.";
        return std::nullopt;
    }
    Source s;
    s.row = static_cast<std::size_t>(n) - 1;
    s.record = store.cell(s.row, 3);
    // Element 5 is the table that tableColumn reads, so a shorter record is of no use here.
    if (!s.record.isCell() || s.record.numel() < 5) {
        why = "The selected record holds no field table.";
        return std::nullopt;
    }
    return s;
}

// The pair is read back by position in keptSource, so both must change together. The record is
// held by value: later changes to the store do not reach it.
void keepSource(Handle fig, const Source& s) {
    g::setappdata(fig, "interpolation_source", Value::cellRow({Value(double(s.row)), s.record}));
}

std::optional<Source> keptSource(Handle fig) {
    if (!fig || !g::isHandle(fig)) return std::nullopt;
    const Value kept = g::getappdata(fig, "interpolation_source");
    if (!kept.isCell() || kept.numel() < 2) return std::nullopt;
    return Source{static_cast<std::size_t>(kept.cell(1).scalar()), kept.cell(2)};
}

// NaN stands for every failure, a missing control as well as an entry that is not a single number,
// so callers need only one test.
double readNumber(Handle fig, const std::string& tag) {
    const Handle h = own(fig, tag);
    if (!h) return std::nan("");
    const Value s = g::get(h, "String");
    if (s.isChar()) return gui::fieldNumber(h);
    return s.isDouble() && s.numel() == 1 ? s.scalar() : std::nan("");
}

void writeNumber(Handle fig, const std::string& tag, double x) {
    if (const Handle h = own(fig, tag)) gui::setNumberField(h, x);
}

bool validFactor(double m) {
    return std::isfinite(m) && !std::signbit(m) && m == std::floor(m) && m <= 1000;
}

// The checks run in order, number, reach, then order of the two limits, and each reads the field
// again because the one before may have replaced its content.
void checkRangeEntry(Handle fig, const std::string& field, const std::string& lo, const std::string& hi,
                     double start, double end, double count, const char* notANumber) {
    const double fallback = field == lo ? start : end;
    if (std::isnan(readNumber(fig, field))) {
        writeNumber(fig, field, fallback);
        platform::gui::errordlg(notANumber, "Error");
    }
    if (const double x = readNumber(fig, field); !std::isnan(x) && !withinReach(x, start, end, count)) {
        writeNumber(fig, field, fallback);
        platform::gui::errordlg(kReachMessage, "Error");
    }
    // A NaN in either field makes the comparison false, so an unreadable partner also ends up
    // here.
    if (!before(readNumber(fig, lo), readNumber(fig, hi), start, end)) {
        writeNumber(fig, field, fallback);
        platform::gui::errordlg("Max > Min ", "Error");
        // Restoring the edited field may not be enough when the other limit lies outside the axis.
        // With start -10, end 10 and hi at -15, a lo of 20 goes back to -10, which is still above
        // -15, so both are reset.
        if (!before(readNumber(fig, lo), readNumber(fig, hi), start, end)) {
            writeNumber(fig, lo, start);
            writeNumber(fig, hi, end);
        }
    }
}

void checkFactorEntry(Handle fig, const std::string& field) {
    const double M = readNumber(fig, field);
    if (std::isnan(M)) {
        writeNumber(fig, field, 2);
        platform::gui::errordlg("La entrada ha de ser un numero", "Error");
    } else if (!validFactor(M)) {
        writeNumber(fig, field, 2);
        platform::gui::errordlg("The interpolation factor must be a whole number from 0 to 1000.", "Error");
    }
}

// Order is taken along the axis: on one running from 90 down to 0, 80 comes before 10. Equal
// values are never in order, so an empty range is refused.
bool before(double x, double y, double start, double end) { return end > start ? x < y : x > y; }

// The distance past the nearer end is measured in sample steps. With A = -10, B = 10 and n = 21
// the step is 1, so x = 12 lies 2 beyond and passes only if kMaxReach is at least 2; points inside
// have distance 0.
bool withinReach(double x, double A, double B, double n) {
    if (!std::isfinite(x)) return false;
    const double step = std::abs(B - A) / (n - 1);
    const double beyond = std::max({std::min(A, B) - x, x - std::max(A, B), 0.0});
    return beyond <= kMaxReach * step;
}

// The index i is 1-based. NaN reports a record without that range entry.
double rangesAt(const Value& record, std::size_t i) {
    if (!record.isCell() || record.numel() < 4) return std::nan("");
    const Value& r = record.cell(4);
    if (!r.isDouble() || r.numel() < i) return std::nan("");
    return r(i);
}

// Column c is 1-based while the Eigen result is 0-based. A record without such a column gives an
// empty vector, not an error.
Eigen::VectorXd tableColumn(const Value& record, std::size_t c) {
    if (!record.isCell() || record.numel() < 5) return {};
    const Value& t = record.cell(5);
    if (!t.isDouble() || t.cols() < c) return {};
    Eigen::VectorXd col(static_cast<Eigen::Index>(t.rows()));
    for (std::size_t r = 1; r <= t.rows(); ++r) col(static_cast<Eigen::Index>(r - 1)) = t(r, c);
    return col;
}

// Columns 1 and 2 hold level in dB and phase in radians of the co component, 3 and 4 those of the
// cross one. A level of -20 dB becomes magnitude 10^(-20/20) = 0.1.
Eigen::VectorXcd complexSamples(const Value& record, bool cross) {
    const Eigen::VectorXd level = tableColumn(record, cross ? 3 : 1);
    const Eigen::VectorXd phase = tableColumn(record, cross ? 4 : 2);
    Eigen::VectorXcd z(level.size());
    for (Eigen::Index i = 0; i < level.size(); ++i) z(i) = std::polar(std::pow(10.0, level(i) / 20), phase(i));
    return z;
}

// No floor is applied here, unlike in interpolatedRecord: a zero sample gives minus infinity.
Eigen::ArrayXd levelsOf(const Eigen::ArrayXcd& z) { return 20 * z.abs().log10(); }

Eigen::ArrayXd phasesDegOf(const Eigen::ArrayXcd& z) {
    Eigen::ArrayXd p(z.size());
    for (Eigen::Index i = 0; i < z.size(); ++i) p(i) = std::arg(z(i)) * 57.29577951308232;
    return p;
}

// Element order matters, since rangesAt reads element 4 and tableColumn element 5 of such a
// record. The cross vector must be at least as long as co, whose size sets the row count.
Value interpolatedRecord(const Value& box, const Value& kindPair, const Value& ranges, const Eigen::VectorXcd& co,
                         const Eigen::VectorXcd& cross) {
    const auto n = static_cast<std::size_t>(co.size());
    Value table = Value::zeros(n, 4);
    Value coValues = Value::complexZeros(n, 1), crossValues = Value::complexZeros(n, 1);
    for (std::size_t i = 1; i <= n; ++i) {
        const auto k = static_cast<Eigen::Index>(i - 1);
        // The floor of computed tables: a null of the pattern is -60 dB in
        // the table, while the complex values below stay exact.
        table.set(i, 1, std::max(20 * std::log10(std::abs(co(k))), -60.0));
        table.set(i, 2, std::arg(co(k)));
        table.set(i, 3, std::max(20 * std::log10(std::abs(cross(k))), -60.0));
        table.set(i, 4, std::arg(cross(k)));
        coValues.set(i, 1, co(k));
        crossValues.set(i, 1, cross(k));
    }
    // The unfloored complex columns sit in cells 11 and 12; the ten before them are filled with
    // empty matrices to keep those positions.
    Value sources = Value::cellArray(1, 12);
    for (std::size_t c = 1; c <= 10; ++c) sources.setCell(c, Value::zeros(0, 0));
    sources.setCell(11, coValues);
    sources.setCell(12, crossValues);
    return Value::cellRow({box, Value::zeros(0, 0), kindPair, ranges, table, sources, Value(1.0)});
}

Value rowOf(const Eigen::VectorXd& v) {
    return Value::fromColumnMajor(1, static_cast<std::size_t>(v.size()), std::vector<double>(v.data(), v.data() + v.size()));
}

// Reads in linear column-major order, so a row and a column give the same vector, and real input
// gets zero imaginary parts.
Eigen::VectorXcd columnOf(const Value& v) {
    Eigen::VectorXcd z(static_cast<Eigen::Index>(v.numel()));
    for (std::size_t i = 1; i <= v.numel(); ++i) z(static_cast<Eigen::Index>(i - 1)) = v.complexAt(i);
    return z;
}

void closeWindow(const std::string& tag) {
    if (const Handle fig = figureTagged(tag)) g::deleteObject(fig);
}

// The dialog title hangs on the exact wording of one message, so rewording that text at its source
// changes the title as well.
void refuseAndClose(const std::string& tag, const std::string& why) {
    platform::gui::errordlg(why, why == "The number of points must be odd" ? "Sampling Error" : "Interpolation");
    closeWindow(tag);
}

// The refusal callback returns an empty text to accept the record, otherwise the reason shown to
// the user. The result is empty once the window has been refused and closed.
std::optional<Source> openOn(Handle fig, const std::string& tag, std::string (*refusal)(const Value&)) {
    Value handles = g::guidata(fig);
    // The figure's own handle is stored as the output field before any check, and outputOf later
    // hands it back from the callback's handles argument.
    if (handles.isStruct()) handles.setField("output", Value(fig));
    g::guidata(fig, handles);
    if (platform::functions().has("centerw")) platform::functions().call("centerw", 0, {Value(tag)});
    std::string why;
    const auto src = lobeSelection(why);
    if (!src) {
        refuseAndClose(tag, why);
        return std::nullopt;
    }
    if (const std::string no = refusal(src->record); !no.empty()) {
        refuseAndClose(tag, no);
        return std::nullopt;
    }
    // Kept only after both checks have passed, so keptSource finds nothing new from a refused
    // opening.
    keepSource(fig, *src);
    return src;
}

std::vector<Value> outputOf(const std::vector<Value>& a) {
    if (a.size() < 3 || !a[2].isStruct() || !a[2].hasField("output")) return {Value()};
    return {a[2].field("output")};
}

// Does nothing when no holder object exists. The store is rebuilt one row longer, and the new
// record goes into the last row.
void appendRecord(const std::string& name, const Value& kindPair, const Value& record, std::size_t selectRow) {
    const Value holder = firstTagged("hold_plot_data");
    if (holder.isEmpty()) return;
    Value store = g::get(holder, "UserData");
    const std::size_t count = graphics::recordCount(store);
    Value grown = Value::cellArray(count + 1, 3);
    for (std::size_t r = 1; r <= count; ++r)
        for (std::size_t c = 1; c <= 3; ++c) grown.setCell(r, c, store.cell(r, c));
    grown.setCell(count + 1, 1, Value(name));
    grown.setCell(count + 1, 2, kindPair);
    grown.setCell(count + 1, 3, record);
    g::set(holder, "UserData", grown);
    graphics::markRecordsModified();
    // Every list is rebuilt from the store, so no list can fall out of step
    // with it and later name the wrong record.
    graphics::set_display_save_data2plot();
    const Value lists = graphics::recordList(grown);
    // The inverse of the step in lobeSelection: store row 4 is list entry 5.
    const Value selection(double(selectRow + 1));
    for (const char* tag : {"lixtbox_lobe_analysis", "get_analysis"}) {
        const Value h = g::findobj("Tag", Value(tag));
        g::set(h, "String", lists);
        g::set(h, "Value", selection);
    }
}

} // namespace sampling::detail
