// The cos-q feed window `array`, where a single cos-q feed or a cos-q array
// is defined, and the feed model's functions in their window form.
//
// The window edits copies. Its own holders carry the working state: the
// figure's UserData is the element cell being edited, `n_source` the element
// count, `array_feeddata` the working feed record and `array_nelements` the
// selected element. The main window's `feeddata`, `surfacedata`,
// `edit_feed`, `frame_feeds`, `text_feed_g`, `tag_text_feed` and the
// currents mark change only when OK has computed the incident fields of every
// surface and the power matrix, all of them together; Cancel and the close
// box leave the project as it was.
//
// An element keeps its feed point, aim point, edge tapers and blockage cell
// in the element cell; the position fields only show them (an element is
// moved by typing into them), so showing an element never moves it. Every
// change of an element or of what its pattern depends on recomputes the
// selected element: placement (frame, rim half-angles, exponents from the
// tapers, gain constant), then set-up (spill-over and tapers shown, incident
// field on the first surface, preview). Each step computes before it writes:
// a refused input raises platform::RuntimeError with the message to show and
// leaves the window as it was.
#pragma once

#include "feed/f_cosq.hpp"

#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <functional>

namespace feed {

// `array`: no arguments opens the window (one instance, reused and raised
// when open) and returns its handle; the callback form (a local name, the
// object, [], the handles table) runs that local function of the window.
platform::Results array(int nargout, const platform::Args& args);

// Fill the open window for a new feed: element 1 at the feed point and aim
// point of surface row 1 with 12 dB tapers; `set_array_single` also hides the
// element list.
void set_array();
void set_array_single();
// Fill the open window with the stored feed, element 1 selected.
void set_edit_array();
void set_edit_array_single();

// Writes the feed kind (2 single, 4 array) into `tag_text_feed` and the feed
// summary texts into `text_feed_g`, from the open window.
void set_feed_menu(double kind);

// Placement of the selected element (`set_new_position`: element 1 of a new
// feed, 12 dB tapers), then its set-up.
void set_position();
void set_new_position();
// Set-up of the selected element with the given rim half-angles (radians)
// and exponents.
void set_cosq_feed(double thoff, double thtra, double qoff, double qtra);
// The pattern of the selected element of the window's working feed record.
Fields efield_cosq_feed(const Directions& p_i);
// The power matrix and normalisation of the stored feed (`feeddata`).
void acoplo();
// Re-excitation of the current analysis record (see change_excitation.hpp).
void change_excitation(const platform::Value& unitField, const platform::Value& excitation,
                       const platform::Value& coupledMatrix, const platform::Value& option);
// The preview of an incident field on surface row 1, in the current axes.
void plot_cosqfig_feed(const platform::Value& P, const platform::Value& T, const platform::Value& Hi);

// The current solver the OK runs: given the geometry record with row 1 of
// `incident` filled for every element and the new feed record, it returns the
// geometry record with the incident fields of every other surface. It reads
// the PO/PTD choice and shows its progress itself. The solver library
// installs it (solver/set_sumhfield_window.hpp); until then OK refuses.
using CurrentSolver = std::function<platform::Value(const platform::Value& surfacedata,
                                                    const platform::Value& feeddata)>;
void setCurrentSolver(CurrentSolver solver);
// Runs the installed solver on a geometry record whose first surface holds
// the feed's incident field; raises when no solver is installed.
platform::Value solve_currents(const platform::Value& surfacedata, const platform::Value& feeddata);

// Enters `array` with its local functions, the initialisers, `set_feed_menu`,
// `plot_cosqfig_feed` and the feed model's functions (`set_position`,
// `set_new_position`, `set_cosq_feed`, `f_cosq`, `efield_cosq_feed`,
// `acoplo`, `solve_integral`, `change_excitation`) in the function table.
void registerFeedFunctions(platform::FunctionTable& table = platform::functions());
// The blocking-ellipse dialog `horn_blockage` and `set_horn_blockage`
// (feed/horn_blockage.hpp); registerFeedFunctions adds them.
void registerHornBlockage(platform::FunctionTable& table);

} // namespace feed
