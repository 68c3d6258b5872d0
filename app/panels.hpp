// The configuration summary panels of the main window: the geometry panel,
// the feed panel, and the project-modified mark that whichever refresh comes
// first puts at the end of the main window's Name.
#pragma once

#include "platform/registry.hpp"

namespace app {

// A pending modification (Save_project -1) becomes a marked one: "*" is
// appended to the main window's Name and Save_project becomes 1.
void markModified();

void gconfupdate();
// Shows a geometry kind (edit_surface element 1: 2 single paraboloid, 3
// Cassegrain family, 4 Gregorian family, 5 or 6 file-defined surfaces) in
// the kind popup with its full list; any other value shows the heading.
void showGeometryKind(double kind);
void feedconfupdate();

void registerPanels(platform::FunctionTable& table);

} // namespace app
