// The entry and element-list callbacks of the cos-q feed window.
#include "feed/array_callbacks.hpp"

#include "feed/array_access.hpp"
#include "feed/array_window.hpp"
#include "feed/records.hpp"

#include "platform/error.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace feed::aw {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;

namespace {

double requireWavelengthField() {
    const auto l = fieldNumber("array_wavelength");
    if (!positive(l)) TOVRA_RAISE("The wavelength must be one positive number.");
    return *l;
}

double requireFrequencyField() {
    const auto f = fieldNumber("array_freq");
    if (!positive(f)) TOVRA_RAISE("The frequency must be one positive number.");
    return *f;
}

// With lengths in wavelengths the wavelength is 1 by definition and no
// frequency applies.
bool inWavelengths() { return lengthUnit() == 5; }

// --- positions ---------------------------------------------------------------------------

constexpr const char* kFeedTags[3] = {"array_feedx", "array_feedy", "array_feedz"};
constexpr const char* kTargetTags[3] = {"array_targetx", "array_targety", "array_targetz"};

// A coordinate as the field gives it. A field that still shows the stored
// coordinate (as the window wrote it) stands for that coordinate exactly, so
// editing one field never moves the element along the others by the digits
// the fields do not show.
std::optional<double> coordinate(const char* tag, double stored) {
    const std::string t = text(tag);
    if (t == platform::shownNumber(stored)) return stored;
    return oneNumber(platform::str2num(t));
}

void positionField(const char* tag) {
    if (!oneNumber(platform::str2num(text(tag)))) setText(tag, "");
    const Value cell = elementCell();
    const int k = selected();
    const Eigen::Vector3d storedFeed = element_point(cell, static_cast<std::size_t>(k), element::kFeed);
    const Eigen::Vector3d storedTarget = element_point(cell, static_cast<std::size_t>(k), element::kTarget);
    Eigen::Vector3d feed, target;
    for (int c = 0; c < 3; ++c) {
        const auto f = coordinate(kFeedTags[c], storedFeed(c));
        const auto t = coordinate(kTargetTags[c], storedTarget(c));
        // Until all six fields hold one number each the element stays.
        if (!f || !t) return;
        feed(c) = *f;
        target(c) = *t;
    }
    placeAndSetup(cell, k, feed, target);
}

// --- tapers and exponents --------------------------------------------------------------------

struct Planes {
    double th[2] = {0, 0};    // rim half-angles, offset and transverse plane
    Eigen::Vector2d exponents; // the pair in force
};

Planes planes(const Value& cell, int k) {
    const auto i = static_cast<std::size_t>(k);
    Planes p;
    p.th[0] = record_scalar(record_at(cell, element::cell(i, element::kThetaOff)), "rim half-angle");
    p.th[1] = record_scalar(record_at(cell, element::cell(i, element::kThetaTra)), "rim half-angle");
    p.exponents = element_pair(cell, i, element::kExponents);
    return p;
}

constexpr const char* kTaperTags[2] = {"array_taperoff", "array_tapertra"};
constexpr const char* kExponentTags[2] = {"array_qoff", "array_qtra"};

// What a taper field asks for in plane p. A field that still shows the
// taper in force (as the set-up wrote it) asks for the exponent in force, so
// an entry in one plane never changes the other plane by the digits its
// fields do not show; an invalid entry falls back to the pair in force.
struct PlaneEntry {
    double q = 0;
    std::optional<double> taper; // the taper to keep, when the entry gives one
};

// A taper is how far the pattern falls at the rim: only a positive, finite
// number of dB gives a real exponent, a real spill-over and a real gain.
bool positiveFinite(double v) { return v > 0 && std::isfinite(v); }

PlaneEntry taperEntry(const Planes& pl, int p, bool edited) {
    const double q = pl.exponents(p);
    const std::complex<double> inForce = taper_from_exponent(q, pl.th[p]);
    const std::string t = text(kTaperTags[p]);
    if (t == platform::shownNumber(inForce)) return {q, inForce.real()};
    if (const auto v = oneNumber(platform::str2num(t))) {
        if (positiveFinite(*v)) return {exponent_from_taper(*v, pl.th[p]), *v};
        if (edited) TOVRA_RAISE("The edge taper must be a positive number of dB.");
    }
    return {q, std::nullopt};
}

double exponentEntry(const Planes& pl, int p, bool edited) {
    const double q = pl.exponents(p);
    const std::string t = text(kExponentTags[p]);
    if (t == platform::shownNumber(q)) return q;
    const auto v = oneNumber(platform::str2num(t));
    if (v && !positiveFinite(*v)) {
        // The exponent of a taper that is not a positive number of dB.
        if (edited) TOVRA_RAISE("The cos-q exponent must be a positive number: the edge taper it gives must be a "
                                "positive number of dB.");
        return q;
    }
    return v.value_or(q);
}

// A taper edit: the edited plane's taper is kept by the element and both
// exponents follow from the taper fields.
void taperField(int plane) {
    const int k = selected();
    Value cell = elementCell();
    const Planes pl = planes(cell, k);
    const PlaneEntry e[2] = {taperEntry(pl, 0, plane == 0), taperEntry(pl, 1, plane == 1)};
    if (e[plane].taper) {
        const std::size_t slot = element::cell(static_cast<std::size_t>(k), element::kTapers);
        Eigen::Vector2d tapers = element_pair(cell, static_cast<std::size_t>(k), element::kTapers);
        tapers(plane) = *e[plane].taper;
        cell.setCell(slot, Value::row({tapers(0), tapers(1)}));
    }
    setupAndWrite(cell, k, pl.th[0], pl.th[1], e[0].q, e[1].q);
}

// An exponent edit: the exponents enter the element, then the edited
// plane keeps the taper its exponent gives.
void exponentField(int plane) {
    const int k = selected();
    const Value cell = elementCell();
    const Planes pl = planes(cell, k);
    setupAndWrite(cell, k, pl.th[0], pl.th[1], exponentEntry(pl, 0, plane == 0), exponentEntry(pl, 1, plane == 1));
    taperField(plane);
}

// --- the element list -------------------------------------------------------------------------

void showAndPlace(const Value& cell, int e, const std::function<void()>& writes) {
    const auto i = static_cast<std::size_t>(e);
    placeAndSetup(cell, e, element_point(cell, i, element::kFeed), element_point(cell, i, element::kTarget), false,
                  [&] {
                      writes();
                      showElement(cell, e);
                  });
}

// The look of the rotation switch: red text and blue axes while it is on.
void rotationLook(bool on) {
    set("checkbox_rotate", "ForegroundColor", on ? Value::row({1, 0, 0}) : Value::row({0, 0, 0}));
    const Handle ax = previewAxes();
    g::set(ax, "Tag", Value("axes_off"));
    const Value colour = on ? Value::row({0, 0, 1}) : Value::row({0, 0, 0});
    for (const char* p : {"XColor", "YColor", "ZColor"}) g::set(ax, p, colour);
}

} // namespace

void showFrequencyControls(double u) { setVisible({"array_freq", "array_popfreq", "array_textfreq1"}, u != 5); }

// --- frequency, wavelength, polarisation ------------------------------------------------------------

void array_freq_Callback(const Args&) {
    if (inWavelengths()) {
        setText("array_wavelength", "1");
        set_position();
        return;
    }
    const double u = lengthUnit(), h = value("array_popfreq");
    auto F = fieldNumber("array_freq");
    if (!positive(F)) {
        F = frequencyOf(requireWavelengthField(), h, u);
        setNumber("array_freq", *F);
    }
    const double L = wavelengthOf(*F, h, u);
    if (!positive(L)) {
        setNumber("array_freq", frequencyOf(requireWavelengthField(), h, u));
        platform::gui::errordlg(pairOutOfRange(true, *F), "Error");
        return;
    }
    setNumber("array_wavelength", L);
    set_position();
}

void array_popfreq_Callback(const Args&) {
    if (!inWavelengths()) {
        const double u = lengthUnit(), h = value("array_popfreq");
        setNumber("array_freq", frequencyOf(requireWavelengthField(), h, u));
    }
    set_position();
}

void array_wavelength_Callback(const Args&) {
    if (inWavelengths()) {
        setText("array_wavelength", "1");
        set_position();
        return;
    }
    const double u = lengthUnit(), h = value("array_popfreq");
    auto L = fieldNumber("array_wavelength");
    if (!positive(L)) L = wavelengthOf(requireFrequencyField(), h, u);
    const double F = frequencyOf(*L, h, u);
    if (!positive(F)) {
        setNumber("array_wavelength", wavelengthOf(requireFrequencyField(), h, u));
        platform::gui::errordlg(pairOutOfRange(false, *L), "Error");
        return;
    }
    setNumber("array_wavelength", *L);
    setNumber("array_freq", F);
    set_position();
}

void array_poppolarization_Callback(const Args&) { set_position(); }

// --- positions ----------------------------------------------------------------------------------------

void array_feedx_Callback(const Args&) { positionField("array_feedx"); }
void array_feedy_Callback(const Args&) { positionField("array_feedy"); }
void array_feedz_Callback(const Args&) { positionField("array_feedz"); }
void array_targetx_Callback(const Args&) { positionField("array_targetx"); }
void array_targety_Callback(const Args&) { positionField("array_targety"); }
void array_targetz_Callback(const Args&) { positionField("array_targetz"); }

// --- tapers and exponents ---------------------------------------------------------------------------------

void array_taperoff_Callback(const Args&) { taperField(0); }
void array_tapertra_Callback(const Args&) { taperField(1); }
void array_qoff_Callback(const Args&) { exponentField(0); }
void array_qtra_Callback(const Args&) { exponentField(1); }

// --- the element list ---------------------------------------------------------------------------------------

void array_addnew_Callback(const Args&) {
    const Value cell = elementCell();
    const int n = count();
    const int k = selected();
    const int m = n + 1;
    const auto mi = static_cast<std::size_t>(m);
    // The new element starts where the selected one is, with 12 dB tapers
    // and no blockage.
    Value grown = resizedCell(cell, element::cell(mi, element::kBlockage));
    for (std::size_t s = element::kFeed; s < element::kBlockage; ++s) grown.setCell(element::cell(mi, s), Value());
    grown.setCell(element::cell(mi, element::kTapers), Value::row({12.0, 12.0}));
    grown.setCell(element::cell(mi, element::kBlockage), Value::cellRow({Value(0.0)}));
    const auto ki = static_cast<std::size_t>(k);
    placeAndSetup(grown, m, element_point(cell, ki, element::kFeed), element_point(cell, ki, element::kTarget), false,
                  [&] {
                      setCount(m);
                      setText("array_nelements", platform::num2str(static_cast<double>(m)));
                      setValue("c_subreflectorblockage", 0.0);
                  });
}

void array_delete_Callback(const Args&) {
    const Value typed = platform::str2num(text("array_nelements"));
    const Value cell = elementCell();
    const int n = count();
    if (n <= 1) return; // the only element of a list stays
    const auto k = elementNumber(typed, n);
    // Every element behind k moves down one place with its ten cells; with
    // no valid k the last element goes.
    Value shrunk = resizedCell(cell, element::cell(static_cast<std::size_t>(n), 0));
    for (int i = 0; i < n; ++i) {
        const int p = (k && i >= *k) ? i + 1 : i;
        for (std::size_t s = 1; s <= 10; ++s)
            shrunk.setCell(element::cell(static_cast<std::size_t>(i), s),
                           record_at(cell, element::cell(static_cast<std::size_t>(p), s)));
    }
    const int left = n - 1;
    const auto e = elementNumber(typed, left);
    showAndPlace(shrunk, e.value_or(1), [&] {
        setCount(left);
        if (!e) setText("array_nelements", "1");
    });
}

void array_nelements_Callback(const Args&) {
    const auto e = elementNumber(platform::str2num(text("array_nelements")), count());
    showAndPlace(elementCell(), e.value_or(1), [&] {
        if (!e) setText("array_nelements", "1");
    });
}

// --- blockage and rotation ------------------------------------------------------------------------------

void c_subreflectorblockage_Callback(const Args&) {
    Value cell = elementCell();
    const int k = selected();
    if (value("c_subreflectorblockage") == 1) {
        if (!blockingActs()) {
            setValue("c_subreflectorblockage", 0.0);
            TOVRA_RAISE(kBlockingNeedsTwoSurfaces);
        }
        // The dialog edits this window's copy; the window's OK publishes it.
        platform::functions().call("horn_blockage", 0, {});
        platform::functions().call("set_horn_blockage", 0, {});
        return;
    }
    cell.setCell(element::cell(static_cast<std::size_t>(k), element::kBlockage), Value::cellRow({Value(0.0)}));
    setElementCell(cell);
    drawBlockingEllipses(previewAxes(), cell, count());
}

void checkbox_rotate_Callback(const Args&) {
    const bool on = value("checkbox_rotate") != 0;
    rotationLook(on);
    if (platform::functions().has("hot_plot_3d")) {
        platform::functions().call("hot_plot_3d", 0, {Value(on ? "axes_off:init" : "fin")});
    } else if (on) {
        setValue("checkbox_rotate", 0.0);
        rotationLook(false);
        gui::errordlg("Turning the preview with the mouse is not available in this version.", "Error");
    }
}

} // namespace feed::aw
