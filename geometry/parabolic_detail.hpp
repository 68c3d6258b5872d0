// Shared by the window's own files only.
#pragma once

#include "geometry/trian_surfaces.hpp"

namespace geometry::detail {

// What trian_surfaces reads from the window, in its order.
TrianSurfacesInput trianSurfacesInput();

} // namespace geometry::detail
