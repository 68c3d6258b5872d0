// The radiation kernels in the function table, callable by name on array
// values with their declared argument and result counts (a call with more
// stops with the run-time count error naming the function and the line of
// its declaration).
#pragma once

#include "platform/registry.hpp"

namespace solver {

// Registers trian_i, trian_farpo, elimina_triangulos, trian_nearpo,
// trian_nearpo_array, ptd_parche_radiada, ptd_sup_radiada_far,
// ptd_sup_radiada_near, trian_far_j, trian_far_m, trian_near_he_j,
// trian_near_he_m, trian_near_he_jm and set_blocknear. The functions that
// read the main window's holders (feedradiation, apertureradiation,
// set_sumhfield, set_sumhfield_aperture) are registered by the window layer,
// which owns the holders, around their record cores.
void registerSolverFunctions(platform::FunctionTable& table = platform::functions());

} // namespace solver
