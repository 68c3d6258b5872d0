#include "app/register_all.hpp"

#include "app/tovra.hpp"
#include "analysis/analysis_windows.hpp"
#include "geometry/functions.hpp"
#include "solver/register_functions.hpp"

namespace app {

void registerAll(platform::FunctionTable& table) {
    registerTovra(table);
    geometry::registerGeometryFunctions(table);
    solver::registerSolverFunctions(table);
    analysis::registerAnalysisFunctions(table);
}

} // namespace app
