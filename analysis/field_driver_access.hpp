// How the field drivers (solver/field_drivers.hpp) see the windows: a tag
// that the active analysis window carries is read from and written into that
// window only; any other tag is a holder or control of the main window.
#pragma once

#include "solver/field_drivers.hpp"

namespace analysis {

solver::ControlAccess fieldDriverAccess();

} // namespace analysis
