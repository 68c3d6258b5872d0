#include "app/register_all.hpp"

#include "app/tovra.hpp"
#include "geometry/functions.hpp"
#include "graphics/plot_all.hpp"
#include "solver/register_functions.hpp"

namespace app {

void registerAll(platform::FunctionTable& table) {
    registerTovra(table);
    geometry::registerGeometryFunctions(table);
    solver::registerSolverFunctions(table);
    graphics::registerGraphicsFunctions(table);
}

} // namespace app
