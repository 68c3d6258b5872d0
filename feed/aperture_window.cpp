/*
 * Runs the window in which an aperture feed is described, previewed and committed to the project.
 * Control events enter through aperture(), which snapshots the window, runs the callback, and then
 * either accepts the entries or restores the previous ones and passes the error on. Callbacks that
 * need new results end in aperture_field_new(), which reads the controls, runs the model, stores
 * its records in the window's working copies and redraws the preview. No model is kept between
 * calls: the controls and working copies are the state, so set_aperture() or set_edit_aperture()
 * has to fill the window first. OK runs the model once more, passes its records to the solver
 * installed with setApertureSolver(), and only then writes to the main window.
 */
#include "feed/aperture_window.hpp"

#include "feed/aperture_model.hpp"
#include "feed/array_access.hpp"
#include "feed/length_unit.hpp"
#include "feed/records.hpp"

#include "geometry/frame_rules.hpp"
#include "geometry/surface_record.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/gui/window.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;
using platform::Args;
using platform::Results;
using platform::Value;
using Handle = g::Handle;

namespace {

constexpr const char* kModule = "aperture";

// Held as a function-local static, so it is constructed on first use whatever the order in which
// other static objects start. ap_ok_Callback() tests it before calling it.
CurrentSolver& apertureSolver() {
    static CurrentSolver s;
    return s;
}

Handle window() { return gui::openWindow(kModule); }
// For steps that cannot go on without the window. window() alone may give a null handle, which its
// callers have to test.
Handle require() {
    const Handle w = window();
    if (!w) TOVRA_RAISE("The aperture feed window is not open.");
    return w;
}
Value get(const char* tag, const char* prop) { return gui::getIn(window(), tag, prop); }
void set(const char* tag, const char* prop, const Value& v) { gui::setIn(window(), tag, prop, v); }
void setText(const char* tag, const std::string& s) { set(tag, "String", Value(s)); }
// A computed number: shown short, read back exactly (number()).
void setNumber(const char* tag, double x) { gui::setNumberField(gui::controlIn(window(), tag), x); }
double number(const char* tag) { return gui::fieldNumber(gui::controlIn(window(), tag)); }
// Gives the 1-based position in a list, or the value of a toggle such as ap_plot_currents. An
// empty or non-numeric value gives 0, which is no valid list position.
int popup(const char* tag) {
    const Value v = get(tag, "Value");
    return v.isNumeric() && v.numel() >= 1 ? static_cast<int>(v(1)) : 0;
}
// The finiteness test turns away infinity, which the comparison alone would let through. NaN, zero
// and negative numbers fail as well.
bool positive(double x) { return std::isfinite(x) && x > 0; }

// The window's own copies of the two project records. The initialisers fill them from the main
// window and aperture_field_new() rewrites them after a successful model run; publishing to the
// main window is left to OK.
const gui::WorkingCopy kSurface{"surface", "UserData", "surfacedata", "UserData"};
const gui::WorkingCopy kFeed{"feed", "UserData", "feeddata", "UserData"};

// The entry at the popup's position, as a text and as a one-entry list.
Value entry(const char* tag) {
    const Value list = get(tag, "String");
    const auto k = static_cast<std::size_t>(popup(tag));
    // Positions count from 1, so 0 or a position past the end gives empty text instead of a read
    // outside the list. A negative position becomes a huge size_t and fails the same test.
    if (list.isCell()) return k >= 1 && k <= list.numel() ? list.cell(k) : Value::emptyText();
    return list.isChar() ? list : Value::emptyText();
}
Value entryList(const char* tag) { return Value::cellRow({entry(tag)}); }

// --- frequency and wavelength -----------------------------------------------------------

// The project's length unit (1 mm .. 4 m, 5 wavelengths) as the window shows it.
int lengthUnit() {
    const int u = popup("ap_popwaveunit");
    // A position outside the list, including the 0 that popup() gives for no value, counts as
    // metres. storedUnit() falls back to the same unit.
    return u >= 1 && u <= 5 ? u : 4;
}
// lambda = c / f in the length unit u; h the frequency unit (1 Hz .. 4 GHz).
using aw::frequencyOf;
using aw::wavelengthOf;

// The pair shown is always a valid one; the last is kept with the frequency
// field so that a refused callback puts it back with the texts.
void showPair(double f, double lambda) {
    setNumber("ap_freq", f);
    setNumber("ap_wavelength", lambda);
    set("ap_freq", "UserData", Value::row({f, lambda}));
}
// Reports the refusal in a dialog and returns normally, so allOrNothing() will accept whatever the
// fields then show. That is why the last valid pair has to be put back here rather than left to
// the restore on failure.
void refusePair(const std::string& why) {
    const Value pair = get("ap_freq", "UserData");
    // Until a pair has been stored there is nothing to put back, and the fields are left as they
    // are.
    if (pair.isDouble() && pair.numel() == 2) {
        setNumber("ap_freq", pair(1));
        setNumber("ap_wavelength", pair(2));
    }
    gui::errordlg(why, "Error");
}

// The wavelength the model uses, in the project's length unit.
double modelWavelength() {
    // When lengths are counted in wavelengths, one wavelength is 1 by definition and the frequency
    // field plays no part.
    if (lengthUnit() == 5) return 1.0;
    // Derived from the frequency field, not from the wavelength field, so a callback that changes
    // the wavelength must update the frequency before the model runs. With 10 in GHz and metres
    // the result is about 0.02998.
    return wavelengthOf(number("ap_freq"), popup("ap_popfreq"), lengthUnit());
}

// Lengths in wavelengths carry no frequency.
void showFrequencyControls() {
    const char* on = lengthUnit() == 5 ? "off" : "on";
    for (const char* t : {"ap_freq", "ap_popfreq", "ap_wavelength"}) set(t, "Enable", Value(on));
}

// A displacement range of two wavelengths either way, in the project's unit.
void setSliderRange(double lambda) {
    set("ap_slider", "Min", Value(-2 * lambda));
    set("ap_slider", "Max", Value(2 * lambda));
}

// --- the model ------------------------------------------------------------------------------

ApertureInput readInputs() {
    const Handle w = require();
    ApertureInput in;
    // Comes from the working copy, not from the main window, so an initialiser must have written
    // it before the first model run.
    in.surfacedata = kSurface.read(w);
    in.lengthUnit = Value(static_cast<double>(lengthUnit()));
    in.wavelength = modelWavelength();
    in.pol = popup("ap_poppolarization");
    in.shape = popup("ap_SelectAperture");
    in.dx = number("ap_soff");
    in.dy = number("ap_stra");
    // The ring list starts at 2, so the count is the position plus one: position 6 means 7 rings.
    in.rings = popup("ap_nrings_deltat") + 1;
    // The list shows each cell size with num2str's digits; the mesh uses the
    // size it stands for, so that it has the triangles the list says
    // (0.1 / 0.0060606 rounds to 16 cells, 0.1 / (0.025 / 4.125) to 17).
    const Value exact = get("ap_nrings_deltat", "UserData");
    const int at = popup("ap_nrings_deltat");
    // For rings the holder is empty, so the list text is parsed instead: position 6 shows "7" and
    // gives 7. The lower bound is tested before the cast, so 0 is not used as an index.
    in.cell = exact.isDouble() && at >= 1 && static_cast<std::size_t>(at) <= exact.numel()
                  ? exact(static_cast<std::size_t>(at))
                  : platform::str2double(entry("ap_nrings_deltat").isChar() ? entry("ap_nrings_deltat").str() : "");
    in.zdesp = number("ap_Zdisp");
    in.law.distribution = popup("ap_distribution");
    in.law.px = number("ap_Pxap");
    in.law.sx = number("ap_Sxap");
    // The y terms are read only where they apply. showShape() blanks their fields for rings, and
    // ap_distribution_Callback() blanks them for a Gaussian law, so there would be no number to
    // read; the law then keeps the values it was constructed with.
    if (in.shape == kShapePatch && in.law.distribution == kCosine) {
        in.law.py = number("ap_Pyap");
        in.law.sy = number("ap_Syap");
    }
    in.currentKind = popup("ap_current");
    return in;
}

// Turns the coordinates cyclically for plotting, so x is drawn on the third axis: the point (1, 2,
// 3) is drawn at (2, 3, 1). A view direction used with these vertices must be turned the same way.
Eigen::MatrixXd display(const Eigen::MatrixXd& P) {
    Eigen::MatrixXd V(P.rows(), 3);
    V.col(0) = P.col(1);
    V.col(1) = P.col(2);
    V.col(2) = P.col(0);
    return V;
}

// P has one vertex per row and T one triangle per row, holding row numbers of P. Flat colouring
// gives each triangle a single colour from c.
void meshPatch(Handle ax, const Eigen::MatrixXd& P, const Eigen::MatrixXd& T, const Eigen::VectorXd& c) {
    plt::patch(ax, {Value("Vertices"), platform::fromMatrix(display(P)), Value("Faces"), platform::fromMatrix(T),
                    Value("FaceVertexCData"), platform::fromMatrix(c), Value("FaceColor"), Value("flat"),
                    Value("EdgeColor"), Value("black")});
}

// The aperture's field in dB (floor -20) and the field it gives on the
// first surface on the same scale (floor -60), in one view.
void currentsPreview(Handle fig, const ApertureModel& m) {
    plt::subplot(fig, 1, 1, 1);
    // Left, bottom, width and height as fractions of the figure. The panel spans heights 0.21 to
    // about 0.854, much the same area in which phaseErrorPreview() stacks its two panels.
    const Handle ax = plt::subplot(fig, Value::row({0.11, 0.21, 0.275, 0.6439}));
    plt::hold(ax, "off");
    plt::cla(ax);
    // The aperture's largest row norm is the reference for both meshes. The level on the surface
    // is therefore read against the aperture's peak, not against its own.
    const double hamax = largest_row_norm(m.power.Es);
    meshPatch(ax, m.P, m.T, levels_db(m.power.Es, hamax, -20));
    plt::hold(ax, "on");
    meshPatch(ax, m.Pobs, m.Tobs, levels_db(m.Epo, hamax, -60));
    plt::axis(ax, {Value("square")});
    plt::axis(ax, {Value("equal")});
    plt::view(ax, {Value::row({1, 1, 1})});
    plt::colorbar(ax);
    plt::grid(ax, "on");
    plt::hold(ax, "off");
}

// The phase error (radians) and the level of |H| (dB) on the first surface,
// seen along the normal of its extent.
void phaseErrorPreview(Handle fig, const ApertureModel& m) {
    const PhaseErrorPreview p = phase_error_preview(m);
    // Turned in the same order as display() turns the vertices; otherwise the view would not
    // follow the surface's normal.
    const Value view = Value::row({p.view(1), p.view(2), p.view(0)});
    auto panel = [&](std::initializer_list<double> place, const Eigen::VectorXd& c) {
        const Handle ax = plt::subplot(fig, Value::row(place));
        plt::hold(ax, "off");
        plt::cla(ax);
        meshPatch(ax, m.Pobs, m.Tobs, c);
        plt::axis(ax, {Value("square")});
        plt::axis(ax, {Value("equal")});
        // A zero vector has no direction to look along, so the axes then keep the view they have.
        if (p.view.norm() > 0) plt::view(ax, {view});
        plt::grid(ax, "on");
        plt::colorbar(ax);
    };
    panel({0.11, 0.61, 0.275, 0.2439}, p.phaseError);
    panel({0.11, 0.2, 0.275, 0.2439}, p.amplitude);
}

void drawPreview(const ApertureModel& m) {
    const Handle fig = require();
    // The toggle is read through popup(): 1 selects the currents, and any other value, including a
    // missing one, selects the phase error.
    if (popup("ap_plot_currents") == 1) currentsPreview(fig, m);
    else phaseErrorPreview(fig, m);
}

// Reads the controls afresh on each call, so a result belongs to what the fields show now and not
// to the last preview.
ApertureModel runModel() { return aperture_model(readInputs(), apertureNearField()); }

// --- the density lists ------------------------------------------------------------------------

Value texts(const std::vector<std::string>& v) {
    std::vector<Value> cells;
    for (const std::string& s : v) cells.push_back(Value(s));
    return Value::cellColumn(cells);
}

// The ring-count or patch-size list with its triangle counts, the caption,
// the distribution list and the y fields of a shape. The caller sets the
// list positions; `resetPatch` gives a patch the cosine law with y pedestal
// 1 and y phase 0 (a shape choice), else the stored entries stay.
void showShape(int shape, double dx, double dy, bool resetPatch) {
    std::vector<std::string> sizes, counts;
    Value dist = get("ap_distribution", "String");
    // The prompt at the head of the list is carried over, which keeps Cosine at position 2 and
    // Gaussian at position 3 whichever shape is shown.
    const Value first = dist.isCell() && dist.numel() >= 1 ? dist.cell(1) : Value("Select distribution");
    if (shape == kShapePatch) {
        // The sizes on offer depend on both aperture dimensions, so the list has to be rebuilt
        // whenever either of them changes. Callers check the dimensions with requireSizes() first.
        const PatchList list = patch_list(dx, dy);
        for (Eigen::Index k = 0; k < list.cells.size(); ++k) {
            sizes.push_back(platform::num2str(list.cells(k), 5));
            counts.push_back(platform::num2str(static_cast<double>(list.triangles(k))));
        }
        set("text_deltat", "String", Value::cellColumn({Value("Patch"), Value("Size")}));
        // The patch list ends at Cosine, position 2. A Gaussian choice left over from rings,
        // position 3, would otherwise point past its end.
        if (resetPatch) set("ap_distribution", "Value", Value(static_cast<double>(kCosine)));
        set("ap_nrings_deltat", "String", texts(sizes));
        set("ap_nrings_deltat", "UserData", platform::fromMatrix(list.cells));
        set("ap_Patches", "String", texts(counts));
        set("ap_distribution", "String", Value::cellColumn({first, Value("Cosine")}));
        set("ap_Pyap", "Enable", Value("on"));
        set("ap_Syap", "Enable", Value("on"));
        if (resetPatch) {
            setText("ap_Pyap", "1");
            setText("ap_Syap", "0");
        }
    } else if (shape == kShapeRings) {
        // Entry k stands for n = k + 1 rings with 6 n² triangles: the first entry is 2 rings with
        // 24 triangles, the last 15 rings with 1350. Both lists are filled in step, so one
        // position selects the matching entries.
        for (int k = 1; k <= 14; ++k) {
            sizes.push_back(std::to_string(k + 1));
            counts.push_back(std::to_string(6 * (k + 1) * (k + 1)));
        }
        set("text_deltat", "String", Value("Rings"));
        set("ap_nrings_deltat", "String", texts(sizes));
        set("ap_nrings_deltat", "UserData", Value());
        set("ap_Patches", "String", texts(counts));
        set("ap_distribution", "String", Value::cellColumn({first, Value("Cosine"), Value("Gaussian")}));
        // Done whatever resetPatch says, so opening a stored ring feed for editing also blanks
        // these two fields.
        setText("ap_Pyap", " ");
        setText("ap_Syap", " ");
        set("ap_Pyap", "Enable", Value("inactive"));
        set("ap_Syap", "Enable", Value("inactive"));
    } else {
        // Reached for any other position, 0 included. The lists are still untouched here, and
        // allOrNothing() undoes the positions that the caller has already set.
        TOVRA_RAISE("Choose the shape of the aperture.");
    }
}

// Guards patch_list(), which derives cell sizes from these two numbers. An entry that is infinite
// or not a number is refused along with zero and negative ones.
void requireSizes(double dx, double dy) {
    if (!positive(dx) || !positive(dy)) TOVRA_RAISE("The aperture sizes must be positive numbers.");
}

// --- local functions ----------------------------------------------------------------------------

Results aperture_OpeningFcn(int, const Args& a) {
    const Handle fig = a.at(0).scalar();
    Value handles = a.size() > 2 ? a[2] : Value();
    // The third argument may be missing or not a struct; the handles are then collected from the
    // figure itself.
    if (!handles.isStruct()) handles = g::guihandles(fig);
    // aperture_OutputFcn() returns this field. It has to be set before guidata() stores the
    // struct, or the stored copy would lack it.
    handles.setField("output", Value(fig));
    gui::callIfDefined("centerw", {Value(kModule)});
    g::guidata(fig, handles);
    set("aptext_phase", "Visible", Value("off"));
    set("aptext_amp", "Visible", Value("off"));
    return {};
}

Results aperture_OutputFcn(int, const Args& a) {
    const Value& handles = a.at(2);
    // Without a usable struct the caller still gets one value, an empty one, instead of an error.
    if (!handles.isStruct() || !handles.hasField("output")) return {Value()};
    return {handles.field("output")};
}

// Serves the polarisation and current lists, whose positions readInputs() picks up directly, so no
// other control has to be brought into line first.
void recompute(const Args&) { aperture_field_new(); }

void ap_freq_Callback(const Args&) {
    const double f = number("ap_freq");
    if (!positive(f)) return refusePair("The frequency must be a positive number.");
    const double lambda = wavelengthOf(f, popup("ap_popfreq"), lengthUnit());
    // A valid frequency can still give an unusable wavelength: 1e-300 Hz in millimetres would be
    // about 3e311, beyond the range of a double.
    if (!positive(lambda)) return refusePair(aw::pairOutOfRange(true, f));
    // Only the wavelength is rewritten, so the frequency stays as the user typed it. The stored
    // pair must follow, since refusePair() restores from it.
    setNumber("ap_wavelength", lambda);
    set("ap_freq", "UserData", Value::row({f, lambda}));
    aperture_field_new();
}

// A new frequency unit keeps the wavelength and restates the frequency: 10 GHz becomes 10000 when
// MHz is chosen. The physical input is unchanged, so the model is not run again.
void ap_popfreq_Callback(const Args&) {
    const double lambda = number("ap_wavelength");
    if (!positive(lambda)) return refusePair("The wavelength must be a positive number.");
    showPair(frequencyOf(lambda, popup("ap_popfreq"), lengthUnit()), lambda);
}

void ap_wavelength_Callback(const Args&) {
    const double typed = number("ap_wavelength");
    if (!positive(typed)) return refusePair("The wavelength must be a positive number.");
    // The frequency follows the wavelength as it is typed.
    const double f = frequencyOf(typed, popup("ap_popfreq"), lengthUnit());
    // The quotient can leave the range of a double even when the typed wavelength is valid, so it
    // is tested before either field changes.
    if (!positive(f)) return refusePair(aw::pairOutOfRange(false, typed));
    // Must come before the model run, because modelWavelength() works from the frequency field.
    showPair(f, typed);
    aperture_field_new();
}

void Set_axis_aperture_Callback(const Args&) {
    gui::callRequired("axisaperture", "The feed coordinate-system dialog");
    gui::callRequired("setaxisaperture", "The feed coordinate-system dialog");
}

// The triangle counts and the mesh sizes are two views of one choice. readInputs() looks only at
// ap_nrings_deltat, so the position has to be copied there before the model runs.
void ap_Patches_Callback(const Args&) {
    set("ap_nrings_deltat", "Value", get("ap_Patches", "Value"));
    aperture_field_new();
}

// The copy goes the other way here and only keeps the displayed triangle count in step; the
// model's input is already in place.
void ap_nrings_deltat_Callback(const Args&) {
    set("ap_Patches", "Value", get("ap_nrings_deltat", "Value"));
    aperture_field_new();
}

// Also registered for the two size fields, since new sizes need a new patch list. Editing a size
// therefore puts the mesh choice back to position 6, which is 7 rings with 294 triangles for that
// shape, and resets a patch's law as well.
void ap_SelectAperture_Callback(const Args&) {
    set("ap_nrings_deltat", "Value", Value(6.0));
    set("ap_Patches", "Value", Value(6.0));
    const double dx = number("ap_soff"), dy = number("ap_stra");
    // A throw here comes after both positions were changed; allOrNothing() puts them back.
    requireSizes(dx, dy);
    showShape(popup("ap_SelectAperture"), dx, dy, true);
    aperture_field_new();
}

void ap_Zdisp_Callback(const Args&) {
    const double hi = g::get(gui::controlIn(window(), "ap_slider"), "Max").scalar();
    const double lo = g::get(gui::controlIn(window(), "ap_slider"), "Min").scalar();
    const double z = number("ap_Zdisp");
    // Both comparisons are strict, so a displacement equal to a limit is refused. An entry that is
    // not a number fails them too and takes the same path.
    if (z < hi && z > lo) {
        set("ap_slider", "Value", Value(z));
        aperture_field_new();
        return;
    }
    // Returns normally after the dialog, so the zeros set below are accepted as the new entry and
    // the typed text is not brought back.
    gui::errordlg("Desplazamiento fuera de limite", "Error");
    setText("ap_Zdisp", "0");
    set("ap_slider", "Value", Value(0.0));
}

void ap_slider_Callback(const Args&) {
    const double v = get("ap_slider", "Value").scalar();
    // Positions within 0.00001 of the centre count as exactly zero, so a slider dragged to about
    // the middle gives no stray displacement: 0.000004 is entered as 0.
    setNumber("ap_Zdisp", v > -0.00001 && v < 0.00001 ? 0.0 : v);
    aperture_field_new();
}

// Choosing a law resets the y pedestal and phase instead of keeping earlier entries: blank for
// Gaussian, 1 and 0 for any other position.
void ap_distribution_Callback(const Args&) {
    if (popup("ap_distribution") == kGaussian) {
        set("ap_Pyap", "Enable", Value("inactive"));
        setText("ap_Pyap", " ");
        set("ap_Syap", "Enable", Value("inactive"));
        setText("ap_Syap", " ");
    } else {
        set("ap_Pyap", "Enable", Value("on"));
        setText("ap_Pyap", "1");
        set("ap_Syap", "Enable", Value("on"));
        setText("ap_Syap", "0");
    }
    aperture_field_new();
}

// A parameter that is not one number is refused and the field keeps what it
// had (a refused callback puts the window back).
void parameter(const char* tag) {
    if (!std::isfinite(number(tag))) TOVRA_RAISE("La entrada ha de ser un numero");
    aperture_field_new();
}
void ap_Pxap_Callback(const Args&) { parameter("ap_Pxap"); }
void ap_Pyap_Callback(const Args&) { parameter("ap_Pyap"); }
void ap_Sxap_Callback(const Args&) { parameter("ap_Sxap"); }
void ap_Syap_Callback(const Args&) { parameter("ap_Syap"); }

// The two preview choices exclude each other; the captions belong to the
// phase-error preview.
void choosePreview(bool currents) {
    set("ap_plot_currents", "Value", Value(currents ? 1.0 : 0.0));
    set("ap_plot_amP", "Value", Value(currents ? 0.0 : 1.0));
    set("aptext_phase", "Visible", Value(currents ? "off" : "on"));
    set("aptext_amp", "Visible", Value(currents ? "off" : "on"));
    // The preview is drawn from a model and none is kept between callbacks, so switching the view
    // means a full run.
    aperture_field_new();
}
void ap_plot_currents_Callback(const Args&) { choosePreview(true); }
void ap_plot_amP_Callback(const Args&) { choosePreview(false); }

void aperture_CloseRequestFcn(const Args&) {
    gui::callIfDefined("enable_all");
    // Removes the window from inside its own callback. allOrNothing() therefore checks the handle
    // before it touches the controls again.
    if (const Handle w = window()) g::deleteObject(w);
}

// Set while OK runs, so that a press that the progress dialog lets through
// never starts a second commit.
bool committing = false;

void ap_ok_Callback(const Args&) {
    // aperture() already drops calls while a commit runs; this test covers a call that reaches the
    // function by another route.
    if (committing) return;
    const Handle w = require();
    // The destructor clears the flag on a throw as well as on a normal return, so a failed commit
    // does not block the next press of OK.
    struct Guard {
        Guard() { committing = true; }
        ~Guard() { committing = false; }
    } guard;
    // The window takes no input while the solver runs; a failure puts the
    // controls back with the rest of the window.
    const Value controls = g::findall({Value(w), Value("Type"), Value("uicontrol")});
    for (std::size_t i = 1; i <= controls.numel(); ++i) g::set(controls(i), "Enable", Value("off"));

    const ApertureModel m = runModel();
    drawPreview(m);
    if (!apertureSolver()) TOVRA_RAISE("The current solver is not available in this build.");
    // The solver runs before anything is published, so a failure in the model or the solver leaves
    // the main window's records as they were.
    const Value currents = apertureSolver()(m.surfacedata, m.feeddata);

    // The summary stored with the main window's feed text. set_edit_aperture() hands it to
    // stored_unit_refusal() together with the feed record.
    const Value menu = Value::cellRow({Value("1"), get("ap_wavelength", "String"), get("ap_freq", "String"), Value(),
                                       entry("ap_poppolarization"), entry("ap_popfreq"), entry("ap_popwaveunit")});
    const Value& elements = m.feeddata.cell(feeddata::kElements);
    // The layout set_edit_aperture() reads back: it requires 13 entries headed by "Aperture" and
    // takes entries 8 to 13 by number. A change of position here needs the same change there.
    Value props = Value::cellArray(1, 13);
    props.setCell(1, Value("Aperture"));
    props.setCell(2, entryList("ap_poppolarization"));
    props.setCell(3, get("ap_wavelength", "String"));
    props.setCell(4, get("ap_freq", "String"));
    props.setCell(5, entryList("ap_popfreq"));
    props.setCell(6, Value("1"));
    // The feed point, frame and target of the first element, taken from the model's record and not
    // from the window's fields.
    props.setCell(7, Value::cellRow({elements.cell(element::cell(1, element::kFeed)),
                                     elements.cell(element::cell(1, element::kFrame)),
                                     elements.cell(element::cell(1, element::kTarget))}));
    props.setCell(8, Value(static_cast<double>(popup("ap_SelectAperture"))));
    // The order is mesh position, displacement, slider value, and the reader uses the same indices
    // 1, 2 and 3.
    props.setCell(9, Value::row({static_cast<double>(popup("ap_nrings_deltat")), number("ap_Zdisp"),
                                 get("ap_slider", "Value").scalar()}));
    props.setCell(10, Value(static_cast<double>(popup("ap_distribution"))));
    // Saved as texts in the order Pxap, Pyap, Sxap, Syap, so blank y fields survive the round
    // trip. The params array in set_edit_aperture() follows this order.
    props.setCell(11, Value::cellRow({get("ap_Pxap", "String"), get("ap_Pyap", "String"), get("ap_Sxap", "String"),
                                      get("ap_Syap", "String")}));
    props.setCell(12, Value(static_cast<double>(popup("ap_current"))));
    props.setCell(13, Value::cellRow({get("ap_soff", "String"), get("ap_stra", "String")}));

    // Publish: the feed, the fields, the summary and the workflow together.
    gui::mainSet("feeddata", "UserData", m.feeddata);
    // What the solver returned takes the place of the surface record, while the feed record comes
    // straight from the model.
    gui::mainSet("surfacedata", "UserData", currents);
    gui::mainSet("text_feed_g", "UserData", menu);
    Value& saved = platform::globals()["Save_project"];
    // Only a stored 0 becomes -1; any other value is left alone. The name is a reference into the
    // globals, so the assignment changes the stored entry itself.
    if (saved.isNumeric() && saved.numel() == 1 && saved.scalar() == 0) saved = Value(-1.0);
    Value workflow = gui::mainGet("edit_feed", "UserData");
    // An existing workflow keeps its other entries and only the first one is overwritten. A
    // four-entry row is created when there is none.
    if (!workflow.isCell()) workflow = Value::cellArray(1, 4);
    workflow.setCell(1, Value(5.0));
    gui::mainSet("edit_feed", "UserData", workflow);
    gui::mainSet("frame_feeds", "UserData", props);
    gui::mainSet("tag_text_feed", "Value", Value(5.0));
    gui::mainSet("pushanalysis", "Enable", Value("on"));
    // The window goes only after the last control has been read. The deleted handle also tells
    // allOrNothing() that there is nothing left to accept.
    g::deleteObject(w);
    gui::callIfDefined("flag_feed");
    gui::callIfDefined("feedconfupdate");
    gui::callIfDefined("enable_all");
}

// What a refused callback puts back: every control's texts, values,
// holders, visibility and limits.
gui::WindowSnapshot snapshot(Handle w) {
    return gui::WindowSnapshot(w, {{}, {"String", "Value", "UserData", "Visible", "Enable", "Min", "Max"}, {}});
}

void localTable(platform::FunctionTable& table) {
    table.add({"aperture/aperture_OpeningFcn", -4, 0, aperture_OpeningFcn, 48, 1});
    table.add({"aperture/aperture_OutputFcn", 3, platform::kVarargs, aperture_OutputFcn, 68, 1});
    // Adapts a callback without results to the table's signature. The function pointer is captured
    // by value because the entry is called long after this helper has gone.
    auto local = [&](const char* name, int line, void (*f)(const Args&)) {
        table.add({std::string(kModule) + "/" + name, 3, 0,
                   [f](int, const Args& a) {
                       f(a);
                       return Results{};
                   },
                   line, 1});
    };
    local("ap_freq_Callback", 79, ap_freq_Callback);
    local("ap_popfreq_Callback", 113, ap_popfreq_Callback);
    local("ap_poppolarization_Callback", 130, recompute);
    local("ap_wavelength_Callback", 144, ap_wavelength_Callback);
    local("ap_ok_Callback", 176, ap_ok_Callback);
    local("Set_axis_aperture_Callback", 278, Set_axis_aperture_Callback);
    local("ap_Patches_Callback", 288, ap_Patches_Callback);
    local("ap_nrings_deltat_Callback", 303, ap_nrings_deltat_Callback);
    local("ap_current_Callback", 316, recompute);
    local("ap_SelectAperture_Callback", 327, ap_SelectAperture_Callback);
    local("ap_Zdisp_Callback", 421, ap_Zdisp_Callback);
    local("ap_distribution_Callback", 443, ap_distribution_Callback);
    local("ap_Syap_Callback", 473, ap_Syap_Callback);
    local("ap_Pyap_Callback", 489, ap_Pyap_Callback);
    local("ap_Pxap_Callback", 504, ap_Pxap_Callback);
    local("ap_Sxap_Callback", 519, ap_Sxap_Callback);
    local("ap_soff_Callback", 535, ap_SelectAperture_Callback);
    local("ap_stra_Callback", 544, ap_SelectAperture_Callback);
    local("ap_plot_currents_Callback", 555, ap_plot_currents_Callback);
    local("ap_plot_amP_Callback", 567, ap_plot_amP_Callback);
    local("ap_slider_Callback", 582, ap_slider_Callback);
    local("aperture_CloseRequestFcn", 597, aperture_CloseRequestFcn);
}

// Row 1 of a geometry record as the initialisers need it.
struct Placement {
    // Points and rim half-angles of the first surface. placement() either fills all four or
    // raises.
    Eigen::Vector3d feed, target;
    double thoff = 0, thtra = 0;
};
Placement placement(const Value& record) {
    const Value& surface = record_at(record, geometry::surfacedata::kSurface);
    // The shape of the cell array is settled before any cell in row 1 is read, so a missing
    // geometry gives this message and not an indexing error.
    if (!surface.isCell() || surface.ndims() != 2 || surface.rows() < 1 ||
        surface.cols() < geometry::surface_col::kHalfAngleTransverse)
        TOVRA_RAISE("No surface is defined for the aperture to illuminate: commit a geometry first.");
    auto point = [&](std::size_t c, const char* what) {
        const Value& v = surface.cell(1, c);
        // Only the count is tested, so a row and a column of three numbers are both accepted.
        if (!v.isDouble() || !v.isReal() || v.numel() != 3) TOVRA_RAISE(std::string("The first surface has no ") + what + ".");
        return Eigen::Vector3d(v(1), v(2), v(3));
    };
    auto angle = [&](std::size_t c) {
        const Value& v = surface.cell(1, c);
        // Checks for one real number but not for its range. set_aperture() finds unusable angles
        // later, through the aperture sizes they lead to.
        if (!v.isDouble() || !v.isReal() || v.numel() != 1) TOVRA_RAISE("The first surface has no rim half-angles.");
        return v.scalar();
    };
    // Braced initialisers are evaluated from left to right, so when several items are missing the
    // message names the feed point first.
    return {point(geometry::surface_col::kFeed, "feed point"), point(geometry::surface_col::kTarget, "aim point"),
            angle(geometry::surface_col::kHalfAngleOffset), angle(geometry::surface_col::kHalfAngleTransverse)};
}

// For display: readInputs() does not take these six fields, and the model gets its geometry from
// the surface record.
void showPoints(const Eigen::Vector3d& feed, const Eigen::Vector3d& target) {
    const char* f[] = {"ap_feedx", "ap_feedy", "ap_feedz"};
    const char* t[] = {"ap_targetx", "ap_targety", "ap_targetz"};
    for (int k = 0; k < 3; ++k) {
        setNumber(f[k], feed(k));
        setNumber(t[k], target(k));
    }
}

int storedUnit(const Value& feedRecord) {
    const Value& u = record_at(feedRecord, feeddata::kLengthUnit);
    const double v = u.isDouble() && u.numel() == 1 ? u.scalar() : 4;
    // Compared value by value before the cast, so 2.5 falls back to 4 and is not cut down to 2.
    return v == 1 || v == 2 || v == 3 || v == 4 || v == 5 ? static_cast<int>(v) : 4;
}

// The entries as the last good step left them: an edit's text, any other
// control's value. A refused step puts them back.
Value controlsOf(Handle w) { return w ? g::findall({Value(w), Value("Type"), Value("uicontrol")}) : Value(); }
void acceptAll(Handle w) {
    const Value hs = controlsOf(w);
    for (std::size_t i = 1; i <= hs.numel(); ++i) gui::accept(hs(i));
}
// Both steps are needed, in this order. A typed text is already in its field when the callback
// starts, so the snapshot contains the refused entry; restoring the last accepted entries
// afterwards removes it.
void restoreAll(Handle w, const gui::WindowSnapshot& before) {
    before.restore();
    const Value hs = controlsOf(w);
    for (std::size_t i = 1; i <= hs.numel(); ++i)
        if (g::isHandle(hs(i))) gui::restoreAccepted(hs(i));
}

// Runs a step of the window all or nothing.
template <class F> void allOrNothing(Handle w, F&& step) {
    // Taken before the step runs, so it also covers changes made by a step that fails halfway.
    const gui::WindowSnapshot before = snapshot(w);
    try {
        step();
    } catch (...) {
        // The step may have deleted the window, in which case there is nothing to restore. The
        // error is rethrown either way, so the caller still learns of it.
        if (g::isHandle(w)) restoreAll(w, before);
        throw;
    }
    // From here on the present entries are what a later refusal goes back to.
    if (g::isHandle(w)) acceptAll(w);
}

// Runs an initialiser; one that cannot fill the window leaves the window
// as it was before it started.
template <class F> void initialise(F&& fill) {
    // Raises if the window is not open: initialisers fill an existing window and do not open one.
    const Handle w = require();
    allOrNothing(w, [&] { fill(w); });
}

} // namespace

// The single entry point for opening the window and for its callbacks. While a commit runs every
// call returns at once with no results, so events let in by the progress dialog change nothing.
// Other calls go straight to gui_mainfcn(), except that the callback form is wrapped in
// allOrNothing().
Results aperture(int nargout, const Args& args) {
    const gui::GuiState state{kModule, true, aperture_OpeningFcn, aperture_OutputFcn};
    if (!gui::isCallbackForm(args) || committing) {
        if (committing) return {};
        return gui::gui_mainfcn(state, nargout, args);
    }
    Results r;
    allOrNothing(window(), [&] { r = gui::gui_mainfcn(state, nargout, args); });
    return r;
}

// The model runs before anything is written, so a refused input leaves both working copies
// untouched. The surface record it returns becomes the input of the next run.
void aperture_field_new() {
    const ApertureModel m = runModel();
    const Handle w = require();
    kSurface.write(w, m.surfacedata);
    kFeed.write(w, m.feeddata);
    drawPreview(m);
}

// Fills the window for a new feed from the first surface of the committed geometry. Any throw,
// including one from the closing model run, puts the window back through initialise().
void set_aperture() {
    initialise([](Handle w) {
        const Value a = gui::mainGet("surfacedata", "UserData");
        Value b = gui::mainGet("feeddata", "UserData");
        const Placement p = placement(a);
        // A stored feed record keeps its other entries, among them the length unit read further
        // down. Without one, an empty record of 12 entries is used.
        if (!b.isCell()) b = Value::cellArray(1, 12);
        // The seed: the stored record with the element of the new feed.
        Value elements = Value::cellArray(1, element::cell(1, element::kThetaTra));
        elements.setCell(element::cell(1, element::kFeed), Value::column({p.feed(0), p.feed(1), p.feed(2)}));
        // Built from the unit vector that points from the feed to the aim point: a feed at (0, 0,
        // 1) aimed at the origin gives (0, 0, -1).
        elements.setCell(element::cell(1, element::kFrame),
                         platform::fromMatrix(geometry::zReferenceFrame((p.target - p.feed).normalized())));
        elements.setCell(element::cell(1, element::kTarget), Value::column({p.target(0), p.target(1), p.target(2)}));
        elements.setCell(element::cell(1, element::kThetaOff), Value(p.thoff));
        elements.setCell(element::cell(1, element::kThetaTra), Value(p.thtra));
        // Replaces the whole element list, so elements of an earlier feed do not carry over.
        b.setCell(feeddata::kElements, elements);
        kFeed.write(w, b);
        kSurface.write(w, a);
        showPoints(p.feed, p.target);
        setText("ap_Zdisp", "0");
        set("ap_slider", "Value", Value(0.0));
        // The unit has to be in its list before showFrequencyControls() and the model run, since
        // both read it back through lengthUnit().
        const int u = storedUnit(b);
        set("ap_popwaveunit", "Value", Value(static_cast<double>(u)));
        set("ap_popwaveunit", "Enable", Value("off"));
        set("ap_popfreq", "Value", Value(4.0));
        // A new feed starts at 10 GHz, which is about 29.98 in millimetres or 0.02998 in metres.
        // In wavelength units the value is simply 1.
        const double lambda = u == 5 ? 1.0 : wavelengthOf(10, 4, u);
        showPair(10, lambda);
        showFrequencyControls();
        // Follows from the starting wavelength: about 0.06 either way at 10 GHz in metres. The
        // displacement of 0 set above lies inside any such range.
        setSliderRange(lambda);
        const double dx = taper_size(p.thoff, lambda), dy = taper_size(p.thtra, lambda);
        // The half-angles were checked only for being numbers, so an angle that yields a zero,
        // negative or infinite size is caught here.
        if (!positive(dx) || !positive(dy))
            TOVRA_RAISE("The rim half-angles of the first surface give no aperture size: they must lie between 0 and "
                        "90 degrees.");
        // A suggestion, shown as a size would be typed.
        setText("ap_soff", platform::num2str(dx, 5));
        setText("ap_stra", platform::num2str(dy, 5));
        aperture_field_new();
    });
}

// Refills the window from a committed aperture feed. The stored records are checked mainly before
// the first control is written; later failures are undone by initialise().
void set_edit_aperture() {
    initialise([](Handle w) {
        const Value a = gui::mainGet("surfacedata", "UserData");
        const Value b = gui::mainGet("feeddata", "UserData");
        const Value props = gui::mainGet("frame_feeds", "UserData");
        auto prop = [&](std::size_t k) -> const Value& { return record_at(props, k); };
        const Value& kind = prop(1);
        // Another kind of feed may have left its own entries in the same holder, so both the
        // length and the leading text must match what ap_ok_Callback() stores.
        if (!props.isCell() || props.numel() < 13 || !kind.isChar() || kind.str() != "Aperture")
            TOVRA_RAISE("The stored feed is not an aperture feed: choose the aperture feed again.");
        const Value& elements = record_at(b, feeddata::kElements);
        if (!elements.isCell() || elements.numel() < element::cell(1, element::kTarget))
            TOVRA_RAISE("The stored aperture feed has no feed point.");
        const Eigen::Vector3d feed = element_point(elements, 1, element::kFeed);
        const Eigen::Vector3d target = element_point(elements, 1, element::kTarget);
        // Polarisation and wavelength come from the feed record, not from the saved control
        // entries.
        const int pol = polarisation_code(record_at(b, feeddata::kPolarisation));
        const double lambda = record_scalar(record_at(b, feeddata::kWavelength), "The stored wavelength");
        if (!positive(lambda)) TOVRA_RAISE("The stored wavelength must be a positive number.");
        if (const auto why = stored_unit_refusal(b, gui::mainGet("text_feed_g", "UserData"))) TOVRA_RAISE(*why);
        const Value& nine = prop(9);
        const Value& eleven = prop(11);
        const Value& thirteen = prop(13);
        // The counts mirror what OK saves: three numbers, four law texts and two size texts.
        // Checking them here keeps the indexed reads below within bounds.
        if (!nine.isDouble() || nine.numel() != 3 || !eleven.isCell() || eleven.numel() != 4 || !thirteen.isCell() ||
            thirteen.numel() != 2)
            TOVRA_RAISE("The stored aperture feed's entries are damaged: choose the aperture feed again.");
        // Used once the window is already being filled, so a throw from here relies on
        // allOrNothing() to undo the earlier writes.
        auto code = [&](std::size_t k) {
            const Value& v = prop(k);
            if (!v.isDouble() || v.numel() != 1) TOVRA_RAISE("The stored aperture feed's entries are damaged.");
            return v.scalar();
        };
        kSurface.write(w, a);
        kFeed.write(w, b);
        showPoints(feed, target);
        const int u = storedUnit(b);
        set("ap_popwaveunit", "Value", Value(static_cast<double>(u)));
        set("ap_popwaveunit", "Enable", Value("off"));
        const int h = popup("ap_popfreq");
        // The frequency is worked out from the stored wavelength in whichever unit the list shows,
        // or GHz if it shows none: 0.0299792458 m gives 10. In wavelength units no frequency
        // applies, and 1 keeps the displayed pair valid.
        showPair(u == 5 ? 1.0 : frequencyOf(lambda, h >= 1 && h <= 4 ? h : 4, u), lambda);
        showFrequencyControls();
        setSliderRange(lambda);
        set("ap_poppolarization", "Value", Value(static_cast<double>(pol)));
        const double shape = code(8);
        set("ap_SelectAperture", "Value", Value(shape));
        set("ap_distribution", "Value", Value(code(10)));
        const char* params[] = {"ap_Pxap", "ap_Pyap", "ap_Sxap", "ap_Syap"};
        // Copied as stored texts, so a blank y entry comes back blank.
        for (std::size_t k = 0; k < 4; ++k) set(params[k], "String", eleven.cell(k + 1));
        set("ap_current", "Value", Value(code(12)));
        setNumber("ap_Zdisp", nine(2));
        set("ap_slider", "Value", Value(nine(3)));
        set("ap_nrings_deltat", "Value", Value(nine(1)));
        set("ap_Patches", "Value", Value(nine(1)));
        set("ap_soff", "String", thirteen.cell(1));
        set("ap_stra", "String", thirteen.cell(2));
        // Read back from the fields just filled, so the stored texts are interpreted in the same
        // way as typed ones.
        const double dx = number("ap_soff"), dy = number("ap_stra");
        requireSizes(dx, dy);
        // Passing false keeps the stored law and y entries of a patch. The lists must be rebuilt
        // for this shape before the model run, because readInputs() takes the cell size from them.
        showShape(static_cast<int>(shape), dx, dy, false);
        aperture_field_new();
    });
}

// Has to be called before a feed can be committed; the preview works without it. A later call
// replaces the earlier solver.
void setApertureSolver(CurrentSolver solver) { apertureSolver() = std::move(solver); }

void registerApertureFunctions(platform::FunctionTable& table) {
    table.add({kModule, platform::kVarargs, platform::kVarargs, aperture, 1, 1});
    localTable(table);
    // Adapts functions that take no arguments and return nothing, so that the table can call them
    // by name.
    auto none = [&](const char* name, void (*f)()) {
        table.add({name, 0, 0,
                   [f](int, const Args&) {
                       f();
                       return Results{};
                   },
                   1, 1});
    };
    none("set_aperture", set_aperture);
    none("set_edit_aperture", set_edit_aperture);
    none("aperture_field_new", aperture_field_new);
}

} // namespace feed
