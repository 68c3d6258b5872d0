// Fields of the two coordinate-system dialogs: numbers written and read as
// text, the entry check their edit callbacks share, and the running of a
// frame rule after an accepted entry.
//
// A number a dialog writes is remembered with the text it wrote, so a field
// whose text is still that text stands for the number exactly: opening a
// dialog and pressing OK stores what was there, not what ten digits of it
// read back as. A field the user typed into stands for what its text reads.
#pragma once

#include "analysis/frame_rules.hpp"
#include "analysis/window_access.hpp"

#include <Eigen/Dense>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace analysis::frame_fields {

// The open dialog whose figure has this tag; raises `what` is not open.
Handle dialog(const char* figureTag, const char* what);

void writeNumber(Handle dlg, std::string_view tag, double x);
void writeText(Handle dlg, std::string_view tag, const std::string& text);
// The number the field stands for; NaN for a text that is not one number.
double readNumber(Handle dlg, std::string_view tag);
// The number, or nothing for a field that holds none (a blank phi).
std::optional<double> readOptional(Handle dlg, std::string_view tag);

// The fields <prefix>_x, <prefix>_y, <prefix>_z.
Eigen::Vector3d readVector(Handle dlg, const std::string& prefix);
void writeVector(Handle dlg, const std::string& prefix, const Eigen::Vector3d& v);

// The frame fields <prefix>_xf_*, _yf_*, _norm and, when writeAxis, _zf_*.
void writeFrame(Handle dlg, const std::string& prefix, const frames::FrameFields& f, bool writeAxis);
// <prefix>_theta_axis and <prefix>_phi_axis, `noPhi` where the axis has no
// azimuth.
void writeAngles(Handle dlg, const std::string& prefix, const frames::AxisAngles& a, const char* noPhi);
// What a typed-angle rule leaves: the reduced angles (`noPhi` for a missing
// phi) and, when it built one, the frame; a missing phi that was needed says
// "Needs a value in Phi" and gives false.
bool writeThetaPhi(Handle dlg, const std::string& prefix, const frames::ThetaPhi& r, const char* noPhi);
// The frame as the fields show it: x_f and y_f, z_f divided by the norm.
Eigen::Matrix3d readFrame(Handle dlg, const std::string& prefix);

// The entry check of every edit field: one finite number. A refused entry
// gets its field's previous text back and the message "La entrada ha de ser
// un numero"; false then.
bool acceptNumber(Handle control);
// Puts the field's previous text back and shows `message` in an error
// dialog titled "Error".
void refuse(Handle control, const std::string& message);

// After an accepted entry in `control`: runs the rule; a rule that refuses
// (raises) puts the entry back and shows why, and nothing is redrawn. The
// rule returns whether the sketch is to be redrawn.
void runRule(Handle control, const std::function<bool()>& rule, const std::function<void()>& redraw);
// The same with the entry check first, for the control of callback `a`.
void entry(const Args& a, const std::function<bool()>& rule, const std::function<void()>& redraw);

// The control whose callback runs (the first callback argument).
Handle callbackObject(const Args& a);

// --- what both window modules share --------------------------------------------------

// Opening step: the handles table gets `output` = the figure, stored with
// it, and the dialog is centred over the window whose control opened it, not
// left at the screen's corner where its layout would put it.
Results openingStep(const char* figureTag, const Args& a);
// Output step: the handles table's `output`.
Results outputStep(int nargout, const Args& a);
// The OK of a dialog: a refused frame (a RuntimeError from `store`) is told
// in an error dialog titled "Error" and nothing is stored; the dialog stays
// open for a correction.
void storeOrTell(void (*store)());
// The end of a sketch: the axes labelled as the sketches draw them (the
// frame's x upwards: plot3 takes y, z, x), a grid, the oblique view, hold off.
void finishSketch(Handle ax);
// A command without inputs or results.
void addCommand(platform::FunctionTable& table, const std::string& name, void (*f)());

} // namespace analysis::frame_fields
