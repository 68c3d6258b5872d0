// The local functions of the cos-q feed window, each with the callback
// arguments (hObject, eventdata, handles).
#pragma once

#include "platform/registry.hpp"

namespace feed::aw {

using Local = void (*)(const platform::Args&);

// Frequency, wavelength and polarisation.
void array_freq_Callback(const platform::Args& a);
void array_popfreq_Callback(const platform::Args& a);
void array_wavelength_Callback(const platform::Args& a);
void array_poppolarization_Callback(const platform::Args& a);
// The six position fields.
void array_feedx_Callback(const platform::Args& a);
void array_feedy_Callback(const platform::Args& a);
void array_feedz_Callback(const platform::Args& a);
void array_targetx_Callback(const platform::Args& a);
void array_targety_Callback(const platform::Args& a);
void array_targetz_Callback(const platform::Args& a);
// Tapers and exponents.
void array_taperoff_Callback(const platform::Args& a);
void array_tapertra_Callback(const platform::Args& a);
void array_qoff_Callback(const platform::Args& a);
void array_qtra_Callback(const platform::Args& a);
// The element list.
void array_addnew_Callback(const platform::Args& a);
void array_delete_Callback(const platform::Args& a);
void array_nelements_Callback(const platform::Args& a);
// Blockage and preview rotation.
void c_subreflectorblockage_Callback(const platform::Args& a);
void checkbox_rotate_Callback(const platform::Args& a);
// OK.
void array_ok_Callback(const platform::Args& a);

// The length-unit rule of the frequency controls: hidden when lengths are
// in wavelengths, shown otherwise.
void showFrequencyControls(double lengthUnit);

} // namespace feed::aw
