// The local functions of the lobe-analysis window, each taking the three
// callback arguments (hObject, eventdata, handles). Callbacks that hand over
// to another pass their own arguments on.
#pragma once

#include "lobe_analysis/access.hpp"

namespace lobe_analysis::detail {

using Callback = void (*)(const Args&);

// Frame.
void l_close_Callback(const Args& a);
void togglebutton_export_Callback(const Args& a);
void backgroundCreateFcn(const Args& a);

// Field text file.
void p_load_file_Callback(const Args& a);
void e_l_anle_min_Callback(const Args& a);
void e_l_anle_max_Callback(const Args& a);
void l_saveEfield_Callback(const Args& a);

// Records.
void push_hold_lobe_Callback(const Args& a);
void id_lobe_analysis_Callback(const Args& a);
void lixtbox_lobe_analysis_Callback(const Args& a);
void radiobutton_lobeplot_Callback(const Args& a);
void radiobutton_lobehold_Callback(const Args& a);
void radiobutton_loberename_Callback(const Args& a);
void radiobutton_lobedelete_Callback(const Args& a);

// Plot choices.
void radiomag_l_Callback(const Args& a);
void radiophase_l_Callback(const Args& a);
void radiofieldauto_l_Callback(const Args& a);
void radiofieldman_l_Callback(const Args& a);
void plot3d_Callback(const Args& a);
void plot3dpolar_Callback(const Args& a);
void contourplot_Callback(const Args& a);
void sphereplot_Callback(const Args& a);
void xminfield_l_Callback(const Args& a);
void xmaxfield_l_Callback(const Args& a);
void yminfield_l_Callback(const Args& a);
void ymaxfield_l_Callback(const Args& a);

// Axis limits and view switches.
void tag_axisauto_Callback(const Args& a);
void tag_axismanual_Callback(const Args& a);
void radiobutton_H_view_Callback(const Args& a);
void checkbox_rotate3D_Callback(const Args& a);
// Sets the rotation switch to 0 and runs its callback.
void stopRotation(const Args& a);

// Interpolation.
void interpolation_button_Callback(const Args& a);

// Excitation rows: the edit and slider of part `imag` (0 real, 1 imaginary)
// in row k, and the source selector of row k.
void excitationEdit(const Args& a, int k, bool imag);
void excitationSlider(const Args& a, int k, bool imag);
void sourceSelector(int k);

// The current analysis record's kind pair, {0, 0} when it has none.
struct Kind {
    double farNear = 0;
    double cut = 0;
    bool isCut() const; // far cuts 1, 2; near axis samples 1 to 3
};
Kind currentKind();

} // namespace lobe_analysis::detail
