// The feed and analysis coordinate-system dialogs: their window functions,
// initialisers, sketches and the by-name forms of the frame rules.
//
// The feed dialog `axisaperture` (figure `axis_aperture`) edits row 1 of the
// aperture feed window's working `surface` record: that window (figure
// tagged `aperture`) holds it as the UserData of its control tagged
// `surface`. Its button callback calls `axisaperture` and then
// `setaxisaperture`; the dialog's OK writes the feed point, the frame and
// the target into row 1 (everything else kept), shows the two points in the
// window's `ap_feedx` ... `ap_targetz`, closes the dialog and runs
// `aperture_field_new` when the program has it.
//
// The analysis dialog `axisanalysis` (figure `axis_analysis`) edits element
// 2 of the analysis record (`pushanalysis` of the main window); the far
// field window's menu item opens it.
#pragma once

#include "platform/registry.hpp"

namespace analysis {

platform::Results axisaperture(int nargout, const platform::Args& args);
void setaxisaperture();
void plot_axisaperture();
void set_from_feedtarget();
void set_from_zf();
void set_from_phi_rot();
double set_from_theta_phi();

platform::Results axisanalysis(int nargout, const platform::Args& args);
void setaxisanalysis();
void plot_axisanalysis();
void set_from_zf_analysis();
void set_from_phi_rot_analysis();
double set_from_theta_phi_analysis();

void registerFeedFrameDialog(platform::FunctionTable& table);
void registerAnalysisFrameDialog(platform::FunctionTable& table);

} // namespace analysis
