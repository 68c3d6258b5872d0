/*
 * Reads, writes and checks the fields of the dialogs that edit coordinate frames, and supplies the
 * steps their callbacks share. Fields are found by tags built from a prefix, so one set of
 * functions serves several frames in a dialog. A user's entry goes through entry: the number is
 * checked, the dialog's rule runs, the text is accepted and the sketch is redrawn if the rule asks
 * for it. A refused entry returns to its last accepted text with a message. The remaining
 * functions open a dialog, return its output, finish a sketch and register commands.
 */
#include "analysis/frame_dialog_fields.hpp"

#include "platform/error.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/gui/dialogs.hpp"
#include "platform/gui/number_field.hpp"
#include "platform/render/plotting.hpp"
#include "platform/text.hpp"

#include <cmath>

namespace analysis::frame_fields {

namespace g = platform::graphics;
namespace gui = platform::gui;
namespace plt = platform::plotting;

namespace {

// Raises instead of returning an empty handle, so a wrong tag stops the read or write that used
// it. If several objects carry the tag, the first is taken.
Handle control(Handle dlg, std::string_view tag) {
    const Value hs = gui::objectsIn(dlg, tag);
    if (hs.numel() == 0) TOVRA_RAISE("The dialog has no field '" + std::string(tag) + "'.");
    return hs(1);
}

// A String that is not char data becomes empty text, which acceptNumber then refuses as no number.
std::string stringOf(Handle h) {
    const Value s = g::get(h, "String");
    return s.isChar() ? s.str() : std::string();
}

} // namespace

Handle dialog(const char* figureTag, const char* what) {
    const Value hs = g::findall({Value("Type"), Value("figure"), Value("Tag"), Value(figureTag)});
    if (hs.numel() == 0) TOVRA_RAISE(std::string(what) + " is not open.");
    return hs(1);
}

void writeNumber(Handle dlg, std::string_view tag, double x) { gui::setAcceptedNumbers(control(dlg, tag), Value(x)); }

void writeText(Handle dlg, std::string_view tag, const std::string& text) {
    gui::setAccepted(control(dlg, tag), Value(text));
}

double readNumber(Handle dlg, std::string_view tag) { return gui::fieldNumber(control(dlg, tag)); }

// NaN is the mark for no value here; an infinite number would still be returned as a value.
std::optional<double> readOptional(Handle dlg, std::string_view tag) {
    const double x = readNumber(dlg, tag);
    if (std::isnan(x)) return std::nullopt;
    return x;
}

// The prefix "p_xf" reads p_xf_x, p_xf_y and p_xf_z; writeVector uses the same names, so the two
// must change together.
Eigen::Vector3d readVector(Handle dlg, const std::string& prefix) {
    return {readNumber(dlg, prefix + "_x"), readNumber(dlg, prefix + "_y"), readNumber(dlg, prefix + "_z")};
}

void writeVector(Handle dlg, const std::string& prefix, const Eigen::Vector3d& v) {
    writeNumber(dlg, prefix + "_x", v(0));
    writeNumber(dlg, prefix + "_y", v(1));
    writeNumber(dlg, prefix + "_z", v(2));
}

// The z axis is written as zfShown, not as the frame's third column, and the norm goes beside it
// because readFrame divides by it. With writeAxis false the z fields keep their contents but the
// norm is still replaced, so the z already shown has to match the new norm.
void writeFrame(Handle d, const std::string& prefix, const frames::FrameFields& f, bool writeAxis) {
    writeVector(d, prefix + "_xf", f.frame.col(0));
    writeVector(d, prefix + "_yf", f.frame.col(1));
    if (writeAxis) writeVector(d, prefix + "_zf", f.zfShown);
    writeNumber(d, prefix + "_norm", f.norm);
}

void writeAngles(Handle d, const std::string& prefix, const frames::AxisAngles& a, const char* noPhi) {
    writeNumber(d, prefix + "_theta_axis", a.theta);
    if (a.phi)
        writeNumber(d, prefix + "_phi_axis", *a.phi);
    else
        writeText(d, prefix + "_phi_axis", noPhi);
}

// The angles are written even when no frame follows from them. In that case the frame fields keep
// their old values, and the false result, passed on by a rule, prevents a redraw.
bool writeThetaPhi(Handle d, const std::string& prefix, const frames::ThetaPhi& r, const char* noPhi) {
    writeAngles(d, prefix, frames::AxisAngles{r.theta, r.phi}, noPhi);
    if (!r.fields) {
        gui::errordlg("Needs a value in Phi", "Error");
        return false;
    }
    writeFrame(d, prefix, *r.fields, true);
    return true;
}

Eigen::Matrix3d readFrame(Handle d, const std::string& prefix) {
    Eigen::Matrix3d f;
    f.col(0) = readVector(d, prefix + "_xf");
    f.col(1) = readVector(d, prefix + "_yf");
    // Undoes the scaling of the displayed axis: a shown z of (0, 0, 2) with a norm of 2 gives the
    // column (0, 0, 1).
    f.col(2) = readVector(d, prefix + "_zf") / readNumber(d, prefix + "_norm");
    return f;
}

void refuse(Handle h, const std::string& message) {
    // The old text is put back before the message is raised, so the refused entry is already gone
    // from the field.
    gui::restoreAccepted(h);
    gui::errordlg(message, "Error");
}

bool acceptNumber(Handle h) {
    // Inf passes a test for NaN alone and would reach a frame as a
    // coordinate without a value; it is refused like any other non-number.
    if (std::isfinite(platform::str2double(stringOf(h)))) return true;
    refuse(h, "La entrada ha de ser un numero");
    return false;
}

// Only h is put back when the rule raises, so a rule has to make its checks before it writes other
// fields. Exceptions other than RuntimeError pass through to the caller.
void runRule(Handle h, const std::function<bool()>& rule, const std::function<void()>& redraw) {
    bool draw = false;
    try {
        draw = rule();
    } catch (const platform::RuntimeError& e) {
        refuse(h, e.what());
        return;
    }
    // The rule may have deleted the control, for instance by closing its dialog, so the handle is
    // tested again. Accepting comes before redraw, which runs outside the try: an error while
    // drawing does not undo the entry.
    if (g::isHandle(h)) gui::accept(h);
    if (draw) redraw();
}

void entry(const Args& a, const std::function<bool()>& rule, const std::function<void()>& redraw) {
    const Handle h = callbackObject(a);
    if (!acceptNumber(h)) return;
    runRule(h, rule, redraw);
}

Handle callbackObject(const Args& a) {
    // The order matters: each test guards the next, and scalar() is reached only for a single
    // double.
    if (a.empty() || !a[0].isDouble() || a[0].numel() != 1 || !g::isHandle(a[0].scalar()))
        TOVRA_RAISE("The callback needs the control that fired.");
    return a[0].scalar();
}

Results openingStep(const char* figureTag, const Args& a) {
    const Handle fig = a.at(0).scalar();
    Value handles = a.at(2);
    if (!handles.isStruct()) handles = g::guihandles(fig);
    // The figure is kept as the output field, which outputStep later returns; guidata follows so
    // that the stored structure includes it.
    handles.setField("output", Value(fig));
    g::guidata(fig, handles);
    gui::callIfDefined("centerw", {Value(figureTag)});
    return {};
}

void storeOrTell(void (*store)()) {
    try {
        store();
    } catch (const platform::RuntimeError& e) {
        gui::errordlg(e.what(), "Error");
    }
}

// The axes are relabelled in the order Y, Z, X, so sketches must be plotted with their coordinates
// in that order. The cyclic order keeps the frame right-handed. Hold is released last, so the next
// plot starts afresh.
void finishSketch(Handle ax) {
    plt::xlabel(ax, Value("Y"));
    plt::ylabel(ax, Value("Z"));
    plt::zlabel(ax, Value("X"));
    plt::grid(ax, "on");
    plt::view(ax, {Value::row({1.0, 1.0, 1.0})});
    plt::hold(ax, "off");
}

Results outputStep(int, const Args& a) {
    const Value& handles = a.at(2);
    if (!handles.isStruct() || !handles.hasField("output")) return {Value()};
    return {handles.field("output")};
}

// Wraps a plain function that takes and returns nothing; the lambda copies the pointer, so the
// table entry does not depend on this call's arguments staying alive.
void addCommand(platform::FunctionTable& table, const std::string& name, void (*f)()) {
    table.add({name, 0, 0,
               [f](int, const Args&) {
                   f();
                   return Results{};
               },
               1, 1});
}

} // namespace analysis::frame_fields
