/*
 * Turns cos-q horn apertures into blocking ellipses and runs the dialog that edits them. Opening
 * fills the fields from the selected element and waits; the field callbacks check entries and
 * recompute the ellipse. The outcome travels in the figure's UserData: a 3 x 3 matrix after OK,
 * empty otherwise. The figure outlives the wait, so set_horn_blockage has to run after
 * horn_blockage to read that matrix, delete the figure and update the element cell.
 */
#include "feed/horn_blockage.hpp"

#include "feed/array_access.hpp"
#include "feed/records.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/layout.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/gui/window.hpp"
#include "platform/registry.hpp"
#include "platform/text.hpp"

#include <cmath>
#include <numbers>

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;
using platform::Results;
using platform::Value;
using Handle = g::Handle;

double aperture_diameter(double q, double wavelength) {
    // The comparison is negated so that NaN fails it too and falls back to one wavelength, along
    // with zero and negative exponents.
    if (!(q > 0.0) || !std::isfinite(q)) return wavelength;
    // With q = 4 and a wavelength of 0.03 this gives 2 * 2 * 0.03 / pi, about 0.038.
    return 2.0 * std::sqrt(q) * wavelength / std::numbers::pi;
}

Eigen::Matrix3d blocking_ellipse(const Eigen::Vector3d& feed, const Eigen::Matrix3d& frame, double distance,
                                 double dx, double dy) {
    Eigen::Matrix3d m;
    m.col(0) = feed + distance * frame.col(2);
    // Diameters come in but semi-axes are stored: with a unit frame column, dx = 0.04 gives a
    // vector of length 0.02.
    m.col(1) = 0.5 * dx * frame.col(0);
    m.col(2) = 0.5 * dy * frame.col(1);
    return m;
}

std::optional<std::string> ellipse_refusal(const Eigen::Matrix3d& m) {
    if (!m.col(0).allFinite()) return "The centre of the blocking ellipse must be three finite numbers.";
    const char* names[2] = {"a", "b"};
    for (int k = 1; k <= 2; ++k) {
        const double len = m.col(k).norm();
        // The length is tested as well as the components, because squaring finite but huge
        // components such as 1e200 overflows to infinity.
        if (!m.col(k).allFinite() || !(len > 0.0) || !std::isfinite(len))
            return std::string("The semi-axis ") + names[k - 1] + " must be a vector of positive finite length.";
    }
    // Parallel axes leave no plane to cross; a sine below 1e-9 is rounding.
    const Eigen::Vector3d ua = m.col(1).normalized(), ub = m.col(2).normalized();
    // Both vectors have unit length here, so this norm is the sine of the angle between them,
    // whatever the size of the axes.
    if (ua.cross(ub).norm() < 1e-9) return "The two semi-axes must not be parallel.";
    return std::nullopt;
}

Value blockage_cell(const Eigen::Matrix3d& ellipse) {
    return Value::cellRow({Value(1.0), Value(), platform::fromMatrix(ellipse)});
}

std::optional<Eigen::Matrix3d> stored_ellipse(const Value& b) {
    // The size test comes before the cells are read, and a flag that is not a single number counts
    // as no blockage.
    if (!b.isCell() || b.numel() < 3 || !aw::oneNumber(b.cell(1)) || *aw::oneNumber(b.cell(1)) != 1.0)
        return std::nullopt;
    const Value& e = b.cell(3);
    // Only type and shape are checked here; finite values and usable axes are the business of
    // ellipse_refusal.
    if (!e.isNumeric() || !e.isReal() || e.rows() != 3 || e.cols() != 3) return std::nullopt;
    return Eigen::Matrix3d(platform::toMatrix(e));
}

namespace {

constexpr const char* kModule = "horn_blockage";
constexpr const char* kVectorTags[9] = {"hb_cx", "hb_cy", "hb_cz", "hb_ax", "hb_ay", "hb_az", "hb_bx", "hb_by", "hb_bz"};

Handle dialog() { return gui::openWindow(kModule); }

Handle inDialog(const char* tag) {
    const Handle h = gui::controlIn(dialog(), tag);
    if (!h) TOVRA_RAISE(std::string("The blocking-ellipse dialog has no control tagged ") + tag + ".");
    return h;
}

void accept(const char* tag, const std::string& s) { gui::setAccepted(inDialog(tag), Value(s)); }
// Numbers are shown short and kept exactly behind the text.
void acceptNumbers(const char* tag, const Value& numbers) { gui::setAcceptedNumbers(inDialog(tag), numbers); }
void acceptNumber(const char* tag, double x) { acceptNumbers(tag, Value(x)); }
[[noreturn]] void refuse(const char* tag, const std::string& message) {
    // The field goes back to its last accepted content before the raise, since nothing after the
    // raise runs.
    gui::restoreAccepted(inDialog(tag));
    TOVRA_RAISE(message);
}

// The finite numbers a field stands for, as a row (empty when it holds
// anything else).
std::vector<double> finiteNumbers(const char* tag) {
    const Value v = gui::fieldNumbers(inDialog(tag));
    if (!v.isNumeric() || !v.isReal() || v.isEmpty()) return {};
    std::vector<double> out;
    for (std::size_t i = 1; i <= v.numel(); ++i) {
        // One bad entry voids the whole field, so callers see either all its numbers or none.
        if (!std::isfinite(v(i))) return {};
        out.push_back(v(i));
    }
    return out;
}

// The element the dialog is for: its feed point and frame.
struct Element {
    Eigen::Vector3d feed;
    Eigen::Matrix3d frame;
    Eigen::Vector2d q;
};
Element selectedElement() {
    const Value cell = aw::elementCell();
    const auto i = static_cast<std::size_t>(aw::selected());
    return {element_point(cell, i, element::kFeed), element_frame(cell, i), element_pair(cell, i, element::kExponents)};
}

void showEllipse(const Eigen::Matrix3d& m) {
    // Column by column: k = 5 is row 2, column 1, the z component of the first semi-axis, which
    // matches hb_az in kVectorTags.
    for (int k = 0; k < 9; ++k) acceptNumber(kVectorTags[k], m(k % 3, k / 3));
}

// The diameters typed: one for a circle, two (along x_f, then y_f) for an ellipse.
std::optional<Eigen::Vector2d> diameters(const char* tag) {
    const std::vector<double> d = finiteNumbers(tag);
    if (d.empty() || d.size() > 2) return std::nullopt;
    for (double x : d)
        if (!(x > 0.0)) return std::nullopt;
    // A single number is both front and back, so "5" gives (5, 5) while "4 2" gives (4, 2).
    return Eigen::Vector2d(d.front(), d.back());
}

// One diameter for a circle, two for an ellipse.
void showDiameters(const Eigen::Vector2d& d) {
    acceptNumbers("hb_diameter", d(0) == d(1) ? Value(d(0)) : Value::row({d(0), d(1)}));
}

// Overwrites all nine vector fields, including components typed by hand. It does nothing while
// either the distance or the diameter is unreadable.
void rederive() {
    const auto distance = finiteNumbers("hb_distance");
    const auto d = diameters("hb_diameter");
    if (distance.size() != 1 || !d) return;
    const Element e = selectedElement();
    showEllipse(blocking_ellipse(e.feed, e.frame, distance[0], (*d)(0), (*d)(1)));
}

void hb_distance_Callback(const Args&) {
    const auto x = finiteNumbers("hb_distance");
    if (x.size() != 1) refuse("hb_distance", "The distance in front of the feed point must be one finite number.");
    acceptNumber("hb_distance", x[0]);
    rederive();
}

void hb_diameter_Callback(const Args&) {
    const auto d = diameters("hb_diameter");
    if (!d)
        refuse("hb_diameter",
               "The aperture is one positive diameter, or two (along x_f, then y_f) for an elliptical one.");
    showDiameters(*d);
    rederive();
}

// A component typed here does not flow back to the distance or diameter fields, and the next
// change to either of those replaces it.
void vectorEntry(const char* tag) {
    const auto x = finiteNumbers(tag);
    if (x.size() != 1) refuse(tag, "Each component of the ellipse must be one finite number.");
    acceptNumber(tag, x[0]);
}

Eigen::Matrix3d shownEllipse() {
    Eigen::Matrix3d m;
    for (int k = 0; k < 9; ++k) {
        const auto x = finiteNumbers(kVectorTags[k]);
        // NaN stands for an unreadable field, so ellipse_refusal rejects the column that holds it.
        m(k % 3, k / 3) = x.size() == 1 ? x[0] : std::nan("");
    }
    return m;
}

void hb_ok_Callback(const Args&) {
    const Eigen::Matrix3d m = shownEllipse();
    // Raising here skips uiresume, so the dialog stays open with its entries for correction.
    if (const auto why = ellipse_refusal(m)) TOVRA_RAISE(*why);
    const Handle fig = dialog();
    // Stored before the wait is released, because set_horn_blockage reads it afterwards.
    g::set(fig, "UserData", platform::fromMatrix(m));
    gui::uiresume(fig);
}

void leave(const Args&) {
    const Handle fig = dialog();
    if (!fig) return;
    // Empty UserData is what marks the dialog as left without OK; the figure itself is deleted
    // later by set_horn_blockage.
    g::set(fig, "UserData", Value());
    gui::uiresume(fig);
}

Results opening(int, const Args& a) {
    const Handle fig = a.at(0).scalar();
    g::guidata(fig, g::guihandles(fig));
    g::set(fig, "UserData", Value());
    const int n = aw::selected();
    const Element e = selectedElement();
    const double lambda = aw::wavelength();
    const double dx = aperture_diameter(e.q(0), lambda), dy = aperture_diameter(e.q(1), lambda);
    accept("hb_element", "Element " + std::to_string(n) + " blocks every path that passes within this ellipse.");
    accept("hb_distance", "0");
    showDiameters({dx, dy});
    showEllipse(blocking_ellipse(e.feed, e.frame, 0.0, dx, dy));
    gui::callIfDefined("centerw", {Value(kModule)});
    g::set(fig, "WindowStyle", Value("modal"));
    g::set(fig, "Visible", Value("on"));
    // Blocks until OK or leave calls uiresume, so the fields must be filled and the figure visible
    // by now.
    gui::uiwait(fig);
    return {};
}

Results output(int, const Args&) { return {}; }

Results module(int nargout, const Args& args) {
    return gui::gui_mainfcn({kModule, true, opening, output}, nargout, args);
}

void local(platform::FunctionTable& table, const std::string& name, void (*f)(const Args&)) {
    table.add({std::string(kModule) + "/" + name, 3, 0, [f](int, const Args& a) {
                   f(a);
                   return Results{};
               }});
}

} // namespace

void horn_blockage() { module(0, {}); }

void set_horn_blockage() {
    const Handle fig = dialog();
    // Read before the figure is deleted, since its UserData goes with it. With no figure the value
    // is empty and the box is cleared below.
    const Value kept = fig ? g::get(fig, "UserData") : Value();
    if (fig) g::deleteObject(fig);
    std::optional<Eigen::Matrix3d> m;
    if (kept.isNumeric() && kept.isReal() && kept.rows() == 3 && kept.cols() == 3) m = platform::toMatrix(kept);
    if (!m || ellipse_refusal(*m)) {
        // This path leaves the element cell as it was and only clears the box.
        aw::setValue("c_subreflectorblockage", 0.0);
        return;
    }
    Value cell = aw::elementCell();
    cell.setCell(element::cell(static_cast<std::size_t>(aw::selected()), element::kBlockage), blockage_cell(*m));
    aw::setElementCell(cell);
    aw::setValue("c_subreflectorblockage", 1.0);
    aw::drawBlockingEllipses(aw::previewAxes(), cell, aw::count());
}

void registerHornBlockage(platform::FunctionTable& table) {
    table.add({kModule, platform::kVarargs, platform::kVarargs, module});
    table.add({std::string(kModule) + "/" + kModule + "_OpeningFcn", -4, 0, opening});
    table.add({std::string(kModule) + "/" + kModule + "_OutputFcn", 3, platform::kVarargs, output});
    table.add({"set_horn_blockage", 0, 0, [](int, const Args&) {
                   set_horn_blockage();
                   return Results{};
               }});
    local(table, "hb_distance_Callback", hb_distance_Callback);
    local(table, "hb_diameter_Callback", hb_diameter_Callback);
    local(table, "hb_ok_Callback", hb_ok_Callback);
    // Cancel and the close box share one handler, so both discard the entries.
    local(table, "hb_cancel_Callback", leave);
    local(table, "horn_blockage_CloseRequestFcn", leave);
    // Each lambda copies the pointer t, which refers to a string literal and so stays valid after
    // the loop.
    for (const char* t : kVectorTags)
        table.add({std::string(kModule) + "/" + t + "_Callback", 3, 0, [t](int, const Args&) {
                       vectorEntry(t);
                       return Results{};
                   }});
}

} // namespace feed
