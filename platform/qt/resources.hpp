// The loaders' file reader through Qt, so that layouts, pictures and pages
// compiled into the program (paths beginning with ":/") read like files.
#pragma once

namespace platform::qt {

// Installs it (platform/gui/layout.hpp's setFileReader); disk paths still
// read as before.
void installResourceReader();

} // namespace platform::qt
