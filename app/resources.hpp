// The program's layouts, pictures and help page, compiled in (one resource
// file generated from layouts/ and resources/ by the build), and the check
// that an installed program starts.
#pragma once

#include "platform/qt/frontend.hpp"

#include <ostream>

namespace app {

// Points the layout and picture loaders at the compiled-in copies, so that
// the program never reads its source tree. Needs the QApplication.
void useCompiledResources();

// `tovra --check`: starts the program as a user would (the disclaimer
// accepted), checks that the main window opened and that the pictures and
// the question icon read, then closes every window. Writes one line of
// verdict to `out` (a question icon that does not read with its reason);
// 0 when everything held, else 1.
int startupCheck(platform::qt::QtFrontend& front, std::ostream& out);

} // namespace app
