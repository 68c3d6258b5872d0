/*
 * Keeps the state of the cos-q feed window in the window itself and recomputes single elements
 * from it. The element cell sits in the figure's UserData, the element count and the working feed
 * record in the UserData of two tagged controls, and callbacks share state by reading and writing
 * these. Placing an element runs a position core and then the set-up core, while a taper or
 * exponent change runs the set-up core alone; both paths end in publish, which writes holders and
 * texts and redraws the preview. The cores finish before publish starts, so one that raises leaves
 * the holders unchanged.
 */
#include "feed/array_access.hpp"

#include "feed/records.hpp"
#include "feed/set_position.hpp"

#include "geometry/surface_record.hpp"

#include "platform/gui/access.hpp"
#include "platform/error.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace feed::aw {

namespace g = platform::graphics;
namespace gui = platform::gui;

Handle window() { return gui::openWindow(kModule); }

Handle requireWindow() {
    const Handle fig = window();
    if (!fig) TOVRA_RAISE("The cos-q feed window is not open.");
    return fig;
}

namespace {

// The object of the window carrying the tag (hidden ones included), or 0.
Handle inWindow(Handle fig, const char* tag) {
    const Value hits = g::findall({Value(fig), Value("Tag"), Value(tag)});
    return hits.isEmpty() ? 0 : hits(1);
}

} // namespace

Handle control(const char* tag) {
    const Handle h = inWindow(requireWindow(), tag);
    if (!h) TOVRA_RAISE(std::string("The cos-q feed window has no control tagged ") + tag + ".");
    return h;
}

// The control is looked up by its tag on each call, so no handle is kept that could outlive the
// window.
Value get(const char* tag, const char* property) { return g::get(control(tag), property); }
void set(const char* tag, const char* property, const Value& v) { g::set(control(tag), property, v); }
std::string text(const char* tag) { return get(tag, "String").str(); }
void setText(const char* tag, const std::string& s) { set(tag, "String", Value(s)); }
void setNumber(const char* tag, double x) { gui::setNumberField(control(tag), x); }

// An empty Value property reads as 0.
double value(const char* tag) {
    const Value v = get(tag, "Value");
    return v.isEmpty() ? 0.0 : v.scalar();
}

void setValue(const char* tag, double v) { set(tag, "Value", Value(v)); }

void setVisible(std::initializer_list<const char*> tags, bool on) {
    for (const char* t : tags) set(t, "Visible", Value(on ? "on" : "off"));
}

Value elementCell() { return g::get(requireWindow(), "UserData"); }
void setElementCell(const Value& cell) { g::set(requireWindow(), "UserData", cell); }

int count() {
    // The bound 1 << 30 keeps the number within int; an empty, fractional or zero holder raises
    // below.
    const auto n = elementNumber(get("n_source", "UserData"), 1 << 30);
    if (!n) TOVRA_RAISE("The cos-q feed window holds no valid element count.");
    return *n;
}

void setCount(int n) { set("n_source", "UserData", Value(static_cast<double>(n))); }

Value workingFeed() { return get("array_feeddata", "UserData"); }
void setWorkingFeed(const Value& feeddata) { set("array_feeddata", "UserData", feeddata); }

// NaN and infinity are not excluded here; callers that need a finite number test for it
// themselves, as positive does.
std::optional<double> oneNumber(const Value& v) {
    if (!v.isNumeric() || v.numel() != 1 || !v.isReal()) return std::nullopt;
    return v.scalar();
}

std::optional<double> fieldNumber(const char* tag) { return oneNumber(gui::fieldNumbers(control(tag))); }

std::optional<int> elementNumber(const Value& v, int n) {
    const auto x = oneNumber(v);
    // Written as a negated >=, the lower bound also rejects NaN, and the bound n keeps the cast
    // below within int. With n = 3, an entry of 3 gives 3, while 0, 2.5 and 4 give nothing.
    if (!x || !(*x >= 1.0) || *x > n || *x != std::floor(*x)) return std::nullopt;
    return static_cast<int>(*x);
}

bool positive(const std::optional<double>& x) { return x && *x > 0.0 && std::isfinite(*x); }

namespace {
constexpr double kLight = 300000000.0; // m/s
} // namespace

// Example: L = 3 with u = 2 is 0.03 m, and h = 4 counts in 10^9 Hz, so the result is 0.3 / 0.03 =
// 10.
double frequencyOf(double L, double h, double u) {
    return (std::pow(10.0, -3.0 * (h - 1.0)) * kLight) / (L * std::pow(10.0, u - 4.0));
}

// The inverse of frequencyOf: F = 10, h = 4, u = 2 gives 3e10 / 1e10 = 3. A tiny F can overflow to
// infinity (1e-310 in the same units), so the entry callbacks check the result with positive
// before they show it.
double wavelengthOf(double F, double h, double u) {
    return (std::pow(10.0, 4.0 - u) * kLight) / (F * std::pow(10.0, 3.0 * (h - 1.0)));
}

std::string pairOutOfRange(bool frequencyTyped, double typed) {
    return std::string(frequencyTyped ? "A frequency of " : "A wavelength of ") + platform::shortestText(typed) +
           (frequencyTyped ? " gives a wavelength" : " gives a frequency") +
           " beyond the range of numbers; the fields keep their previous values.";
}

int selected() {
    const auto e = elementNumber(platform::str2num(text("array_nelements")), count());
    if (!e) TOVRA_RAISE("The selected element does not exist.");
    return *e;
}

double lengthUnit() { return value("array_popwaveunit"); }

double wavelength() {
    // Returns before the wavelength field is read, so its text does not matter in this unit.
    if (lengthUnit() == 5) return 1.0;
    const auto l = fieldNumber("array_wavelength");
    if (!positive(l)) TOVRA_RAISE("The wavelength must be one positive number.");
    return *l;
}

int polarisation() { return polarisation_code(Value(value("array_poppolarization"))); }

// Copying stops at the shorter of the two lengths: 20 cells resized to 30 keep their places and
// gain ten empty ones. A value that is no cell gives empty cells throughout.
Value resizedCell(const Value& cell, std::size_t cells) {
    std::vector<Value> items(cells);
    for (std::size_t c = 1; c <= cells && cell.isCell() && c <= cell.numel(); ++c) items[c - 1] = cell.cell(c);
    return Value::cellRow(items);
}

Value geometryRecord() { return gui::mainGet("surfacedata", "UserData"); }

bool blockingActs() {
    // A surface count that is missing or not one real number counts as no blocking.
    const auto n = oneNumber(record_at(geometryRecord(), geometry::surfacedata::kCount));
    return n && *n >= 2;
}

bool blocks(const Value& cell, int e) {
    const Value& b = record_at(cell, element::cell(static_cast<std::size_t>(e), element::kBlockage));
    // The size test must come before b.cell(1) is read. A flag of 1 stays stored on a one-surface
    // geometry; it only reads as false here.
    return b.isCell() && b.numel() >= 1 && oneNumber(b.cell(1)) == 1.0 && blockingActs();
}

Value withoutBlocking(Value cell, int n) {
    for (int e = 1; e <= n; ++e) {
        const std::size_t at = element::cell(static_cast<std::size_t>(e), element::kBlockage);
        // Cells past the end of a short list are skipped, so clearing never lengthens it.
        if (cell.isCell() && at <= cell.numel()) cell.setCell(at, Value::cellRow({Value(0.0)}));
    }
    return cell;
}

void offerBlocking() {
    if (blockingActs()) {
        set("text_blocking_note", "Visible", Value("off"));
        return;
    }
    // Only the box is cleared here; the flags stored in the element cell stay, and withoutBlocking
    // is what clears those.
    setValue("c_subreflectorblockage", 0.0);
    set("c_subreflectorblockage", "Enable", Value("off"));
    set("c_subreflectorblockage", "TooltipString",
        Value("A blocking element weakens the rays from one surface to the next: it needs two or more surfaces."));
    // A disabled box says nothing by itself, and a tooltip only to a user
    // who hovers: the reason stands beside it.
    set("text_blocking_note", "Visible", Value("on"));
}

// The geometry is read from the main window on each call, but the feed record comes from this
// window's working copy. An invalid wavelength entry raises before the core starts.
CosqFeedOutput setupCore(const Value& cell, int k, double thoff, double thtra, double qoff, double qtra) {
    CosqFeedInput in;
    in.thoff = thoff;
    in.thtra = thtra;
    in.qoff = qoff;
    in.qtra = qtra;
    in.surfacedata = geometryRecord();
    in.feeddata = workingFeed();
    in.element = k;
    in.elements = cell;
    in.wavelength = wavelength();
    in.polarisation = polarisation();
    return set_cosq_feed_core(in);
}

namespace {

// Writes what a set-up computed: the element cell, the working feed record,
// the eight texts and the preview. The incident field stays in the window's
// preview: the main window's geometry record gets fields only at OK.
void publish(const CosqFeedOutput& out, int k) {
    setElementCell(out.elements);
    setWorkingFeed(out.feeddata);
    const CosqFeedTexts& t = out.texts;
    setText("array_qoff", t.qoff);
    setText("array_qtra", t.qtra);
    setText("array_taperoff", t.taperoff);
    setText("array_tapertra", t.tapertra);
    setText("array_suboff", t.suboff);
    setText("array_subtra", t.subtra);
    setText("array_spillover", t.spillover);
    setText("array_gcosq", t.gcosq);
    const Handle ax = previewAxes();
    g::axes(ax);
    drawPreview(ax, out.nodes, out.triangles, out.H, out.elements, k, count());
}

} // namespace

void placeAndSetup(const Value& cell, int k, const Eigen::Vector3d& feed, const Eigen::Vector3d& target, bool newFeed,
                   const std::function<void()>& beforeWrite) {
    PositionInput pin;
    // Elements are placed against surface 1, however many surfaces the geometry has.
    pin.nodes = surface_nodes(geometryRecord(), 1);
    pin.element = k;
    pin.elements = cell;
    pin.feed = feed;
    pin.target = target;
    const PositionOutput pos = newFeed ? set_new_position_core(pin) : set_position_core(pin);
    // The set-up takes the cell returned by the placement, not the caller's, together with the
    // half-angles and exponents found there.
    const CosqFeedOutput setup = setupCore(pos.elements, k, pos.thoff, pos.thtra, pos.qoff, pos.qtra);
    // Must run before publish, which reads count() for the preview: when an element is added to a
    // list of 2, the callback sets the count to 3 here, and the drawing then covers all three.
    if (beforeWrite) beforeWrite();
    publish(setup, k);
}

// No placement is run, so the caller supplies the half-angles. exponentField relies on the writes
// being done on return, because it calls taperField next and that reads the stored cell again.
void setupAndWrite(const Value& cell, int k, double thoff, double thtra, double qoff, double qtra) {
    publish(setupCore(cell, k, thoff, thtra, qoff, qtra), k);
}

void showElement(const Value& cell, int e) {
    const auto i = static_cast<std::size_t>(e);
    // Goes through blocks, so on a single surface the box shows unticked even if the stored flag
    // is 1.
    setValue("c_subreflectorblockage", blocks(cell, e) ? 1.0 : 0.0);
    const Eigen::Vector3d f = element_point(cell, i, element::kFeed);
    const Eigen::Vector3d t = element_point(cell, i, element::kTarget);
    const char* feedTags[3] = {"array_feedx", "array_feedy", "array_feedz"};
    const char* targetTags[3] = {"array_targetx", "array_targety", "array_targetz"};
    // The shown text may have fewer digits than the coordinate; positionField recognises an
    // unchanged text and uses the stored coordinate instead.
    for (int c = 0; c < 3; ++c) setNumber(feedTags[c], f(c));
    for (int c = 0; c < 3; ++c) setNumber(targetTags[c], t(c));
}

namespace {

// Uses window rather than requireWindow: once the window is closed the list is empty, and
// accepting or restoring entries does nothing instead of raising.
Value edits() {
    const Handle fig = window();
    return fig ? g::findall({Value(fig), Value("Style"), Value("edit")}) : Value::zeros(0, 1);
}

} // namespace

void acceptEntries() {
    const Value hs = edits();
    for (std::size_t i = 1; i <= hs.numel(); ++i) gui::accept(hs(i));
}

// Covers edit fields only; check boxes, pop-up lists and the holders are not put back here.
void restoreEntries() {
    const Value hs = edits();
    for (std::size_t i = 1; i <= hs.numel(); ++i) gui::restoreAccepted(hs(i));
}

Handle previewAxes() {
    const Handle fig = requireWindow();
    if (const Handle ax = inWindow(fig, "axes_off"); ax && g::type(ax) == "axes") return ax;
    // Falls back to an axes without a tag. The colour bar is tagged Colorbar1, so it is not
    // mistaken for the preview.
    for (Handle h : g::allchild(fig))
        if (g::type(h) == "axes" && g::get(h, "Tag").str().empty()) return h;
    TOVRA_RAISE("The cos-q feed window has no preview axes.");
}

} // namespace feed::aw
