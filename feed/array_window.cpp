// The window function `array`: opening, output, Cancel, the close request,
// the dispatch of its callbacks, and the function table entries of the feed
// folder.
#include "feed/array_window.hpp"
#include "feed/aperture_window.hpp"
#include "feed/feedfile_window.hpp"
#include "feed/length_unit.hpp"

#include "feed/array_access.hpp"
#include "feed/array_callbacks.hpp"
#include "feed/records.hpp"
#include "feed/signatures.hpp"
#include "feed/solve_integral.hpp"

#include "platform/gui/access.hpp"
#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/window.hpp"

#include <string>
#include <vector>

namespace feed {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Args;
using platform::Results;
using platform::Value;

namespace {

// What a failed callback must not leave changed in the window: every
// control's texts, values, holders, visibility and look, and the element
// cell. The main window's records are written only by OK, after everything
// it computes has succeeded.
gui::WindowSnapshot snapshot(aw::Handle fig) {
    // The first property list belongs to the figure, whose UserData is the element cell, and the
    // second to the controls. A callback that starts changing some other property needs it listed
    // here, or a failure would leave that change in the window.
    return gui::WindowSnapshot(fig, {{"UserData"}, {"String", "Value", "UserData", "Visible", "Enable", "ForegroundColor"}, {}});
}

// Stores the figure's own handle as the `output` field of the handles table, where array_OutputFcn
// picks it up as the return value of the opening call. The field is set on a local variable, so
// guidata has to attach the table to the figure afterwards.
Results array_OpeningFcn(int, const Args& a) {
    const aw::Handle fig = a.at(0).scalar();
    Value handles = a.at(2);
    if (!handles.isStruct()) handles = g::guihandles(fig);
    handles.setField("output", Value(fig));
    g::guidata(fig, handles);
    gui::callIfDefined("centerw", {Value(aw::kModule)});
    return {};
}

// A handles argument that is no struct, or has no `output` field, gives a default Value instead of
// an error.
Results array_OutputFcn(int, const Args& a) {
    const Value& handles = a.at(2);
    if (!handles.isStruct() || !handles.hasField("output")) return {Value()};
    return {handles.field("output")};
}

// Nothing needs undoing in the main window, because the edits live in this window's holders and go
// with it.
void pushbutton_cancel_array_Callback(const Args&) {
    gui::callIfDefined("enable_all");
    if (const aw::Handle fig = aw::window()) g::close(fig);
}

// This answers the close request itself, so it deletes the figure directly; closing it from here
// would raise the same request again.
void array_CloseRequestFcn(const Args&) {
    gui::callIfDefined("enable_all");
    if (const aw::Handle fig = aw::window()) g::deleteObject(fig);
}

// The spill-over and gain-constant fields only show values: text typed into
// them is read by nothing and goes with the next recomputation.
void displayField(const Args&) {}

// The index k counts from 0. The returned reference points into the argument list and is valid as
// long as that list is.
const Value& arg(const Args& a, std::size_t k) {
    if (k >= a.size()) TOVRA_RAISE("Not enough input arguments.");
    return a[k];
}

// The message counts arguments from 1, so a bad a[2] is reported as argument 3.
double number(const Args& a, std::size_t k) {
    const auto x = aw::oneNumber(arg(a, k));
    if (!x) TOVRA_RAISE("Argument " + std::to_string(k + 1) + " must be one real number.");
    return *x;
}

// Checks an argument's type and size before it goes into the feed model. A negative `rows` accepts
// any number of rows, while `cols` must match exactly: with -1 and 3, a 5x3 list passes and a 3x5
// one is refused.
Eigen::MatrixXd realArray(const Value& v, Eigen::Index rows, Eigen::Index cols, const char* what) {
    if (!v.isNumeric() || !v.isReal()) TOVRA_RAISE(std::string(what) + " must be a real array.");
    Eigen::MatrixXd m = platform::toMatrix(v);
    // Vectors are accepted in either orientation: a 1x3 row given for a 3x1 position becomes a
    // column here, before the size test below would refuse it.
    if (rows == 3 && cols == 1 && m.size() == 3) return m.reshaped(3, 1);
    if (rows == 2 && cols == 1 && m.size() == 2) return m.reshaped(2, 1);
    if ((rows >= 0 && m.rows() != rows) || m.cols() != cols)
        TOVRA_RAISE(std::string(what) + " has the wrong size.");
    return m;
}

Value fieldValue(const Fields& f) {
    Value v = platform::fromMatrix(f);
    v.dropZeroImag();
    return v;
}

// Finds a declaration by exact name. A missing one raises while the table is being filled, not at
// the first call of the function.
const Signature& signature(std::string_view name) {
    for (const Signature& s : kSignatures)
        if (s.name == name) return s;
    TOVRA_RAISE("No declaration of " + std::string(name) + ".");
}

// Takes the argument counts from kSignatures, so a function added this way needs its declaration
// there first; addPlain takes them from its caller instead.
void add(platform::FunctionTable& table, std::string_view name, platform::Body body) {
    const Signature& s = signature(name);
    table.add({std::string(name), s.inputs, s.outputs, std::move(body), s.line, 1});
}

void addPlain(platform::FunctionTable& table, const std::string& name, int nargin, int nargout, platform::Body body,
              int line = 1) {
    table.add({name, nargin, nargout, std::move(body), line, 1});
}

// Enters a callback as `array/<name>` with three inputs (object, event data, handles) and no
// outputs. The wrapper keeps a copy of the function pointer and returns an empty result list.
void local(platform::FunctionTable& table, const std::string& name, void (*f)(const Args&)) {
    table.add({std::string(aw::kModule) + "/" + name, 3, 0,
               [f](int, const Args& a) {
                   f(a);
                   return Results{};
               },
               1, 1});
}

// Adapts a function without arguments to the table's call form; arguments passed to it are
// ignored.
platform::Body none(void (*f)()) {
    return [f](int, const Args&) {
        f();
        return Results{};
    };
}

} // namespace

// The opening form goes straight to gui_mainfcn. The callback form is run as a transaction: either
// the callback succeeds and its entries are accepted, or the window is put back and the error goes
// on to the caller.
Results array(int nargout, const Args& args) {
    const gui::GuiState state{aw::kModule, true, array_OpeningFcn, array_OutputFcn};
    if (!gui::isCallbackForm(args)) return gui::gui_mainfcn(state, nargout, args);
    // Must be taken before the dispatch, since the callback may write some controls before it
    // fails.
    const gui::WindowSnapshot before = snapshot(aw::window());
    try {
        Results r = gui::gui_mainfcn(state, nargout, args);
        // This also runs after Cancel or OK has closed the window, so acceptEntries must cope with
        // there being no window.
        aw::acceptEntries();
        return r;
    } catch (...) {
        // Text typed into a field is already there when its callback starts, so the snapshot
        // brings a refused text back too. The accepted entries are therefore restored second; in
        // the other order the snapshot would overwrite them.
        before.restore();
        aw::restoreEntries();
        throw;
    }
}

// Entries are added one by one, so if a declaration is missing, the ones before it are already in
// the table when the error is raised.
void registerFeedFunctions(platform::FunctionTable& table) {
    using platform::kVarargs;
    // Both counts are variable because one name serves the opening form and the callback form.
    table.add({"array", kVarargs, kVarargs, array, 1, 1});
    registerFeedfileFunctions(table);
    registerApertureFunctions(table);
    registerLengthUnitFunctions(table);
    table.add({"array/array_OpeningFcn", -4, 0, array_OpeningFcn, 1, 1});
    table.add({"array/array_OutputFcn", 3, 1, array_OutputFcn, 1, 1});
    local(table, "pushbutton_cancel_array_Callback", pushbutton_cancel_array_Callback);
    local(table, "array_CloseRequestFcn", array_CloseRequestFcn);
    local(table, "array_spillover_Callback", displayField);
    local(table, "array_gcosq_Callback", displayField);
    local(table, "array_freq_Callback", aw::array_freq_Callback);
    local(table, "array_popfreq_Callback", aw::array_popfreq_Callback);
    local(table, "array_wavelength_Callback", aw::array_wavelength_Callback);
    local(table, "array_poppolarization_Callback", aw::array_poppolarization_Callback);
    local(table, "array_feedx_Callback", aw::array_feedx_Callback);
    local(table, "array_feedy_Callback", aw::array_feedy_Callback);
    local(table, "array_feedz_Callback", aw::array_feedz_Callback);
    local(table, "array_targetx_Callback", aw::array_targetx_Callback);
    local(table, "array_targety_Callback", aw::array_targety_Callback);
    local(table, "array_targetz_Callback", aw::array_targetz_Callback);
    local(table, "array_taperoff_Callback", aw::array_taperoff_Callback);
    local(table, "array_tapertra_Callback", aw::array_tapertra_Callback);
    local(table, "array_qoff_Callback", aw::array_qoff_Callback);
    local(table, "array_qtra_Callback", aw::array_qtra_Callback);
    local(table, "array_addnew_Callback", aw::array_addnew_Callback);
    local(table, "array_delete_Callback", aw::array_delete_Callback);
    local(table, "array_nelements_Callback", aw::array_nelements_Callback);
    local(table, "c_subreflectorblockage_Callback", aw::c_subreflectorblockage_Callback);
    local(table, "checkbox_rotate_Callback", aw::checkbox_rotate_Callback);
    local(table, "array_ok_Callback", aw::array_ok_Callback);

    registerHornBlockage(table);

    // Called by name, the initialisers run outside the snapshot taken in `array`: when filling
    // fails they close the window instead of restoring it.
    addPlain(table, "set_array", 0, 0, none(set_array));
    addPlain(table, "set_array_single", 0, 0, none(set_array_single));
    addPlain(table, "set_edit_array", 0, 0, none(set_edit_array));
    addPlain(table, "set_edit_array_single", 0, 0, none(set_edit_array_single));
    addPlain(table, "set_feed_menu", 1, 0, [](int, const Args& a) {
        set_feed_menu(number(a, 0));
        return Results{};
    });
    addPlain(table, "plot_cosqfig_feed", 3, 0, [](int, const Args& a) {
        plot_cosqfig_feed(arg(a, 0), arg(a, 1), arg(a, 2));
        return Results{};
    });
    addPlain(table, "plot_cosqfig_feed/enable_colorbar", 0, 0,
             [](int, const Args&) {
                 aw::enable_colorbar(g::gca());
                 return Results{};
             },
             66);

    add(table, "set_position", none(set_position));
    add(table, "set_new_position", none(set_new_position));
    // C++ does not fix the order in which these four arguments are evaluated, so with several bad
    // ones the message may name any of them.
    add(table, "set_cosq_feed", [](int, const Args& a) {
        set_cosq_feed(number(a, 0), number(a, 1), number(a, 2), number(a, 3));
        return Results{};
    });
    add(table, "f_cosq", [](int, const Args& a) {
        const Directions p = realArray(arg(a, 0), -1, 3, "The direction list");
        const Eigen::Matrix3d axis = realArray(arg(a, 1), 3, 3, "The element frame");
        return Results{fieldValue(f_cosq(p, axis, number(a, 2), number(a, 3), polarisation_code(arg(a, 4))))};
    });
    // Unlike f_cosq, which gets frame, exponents and polarisation as arguments, this takes just
    // the directions and reads the rest from the selected element of the window's working feed
    // record.
    add(table, "efield_cosq_feed", [](int, const Args& a) {
        return Results{fieldValue(efield_cosq_feed(realArray(arg(a, 0), -1, 3, "The direction list")))};
    });
    add(table, "acoplo", none(acoplo));
    add(table, "solve_integral", [](int, const Args& a) {
        // The results go into fixed-size Eigen types, which cannot be resized to fit, so realArray
        // has to settle the sizes first.
        const Eigen::Vector3d ri = realArray(arg(a, 0), 3, 1, "The position r_i");
        const Eigen::Vector3d rj = realArray(arg(a, 1), 3, 1, "The position r_j");
        const Eigen::Matrix3d ai = realArray(arg(a, 2), 3, 3, "The frame axis_i");
        const Eigen::Matrix3d aj = realArray(arg(a, 3), 3, 3, "The frame axis_j");
        const Eigen::Vector2d qi = realArray(arg(a, 4), 2, 1, "The exponents q_i");
        const Eigen::Vector2d qj = realArray(arg(a, 5), 2, 1, "The exponents q_j");
        const double lambda = number(a, 6);
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values.
        if (!(lambda > 0.0)) TOVRA_RAISE("The wavelength must be a positive number.");
        const std::complex<double> p = solve_integral(ri, rj, ai, aj, qi, qj, lambda, polarisation_code(arg(a, 7)));
        // An imaginary part of exactly zero gives a real number; one as small as 1e-20 keeps the
        // result complex.
        return Results{p.imag() == 0.0 ? Value(p.real()) : Value(p)};
    });
    // The values are passed on as they are, with just their presence checked: all four are
    // required, and a call with three stops at the missing option.
    add(table, "change_excitation", [](int, const Args& a) {
        change_excitation(arg(a, 0), arg(a, 1), arg(a, 2), arg(a, 3));
        return Results{};
    });
}

} // namespace feed
