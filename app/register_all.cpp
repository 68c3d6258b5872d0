/*
 * Fills one function table by handing it in turn to the register function of each part of the
 * program, starting with the main window's.
 */
#include "app/register_all.hpp"

#include "app/tovra.hpp"
#include "analysis/analysis_windows.hpp"
#include "feed/array_window.hpp"
#include "geometry/functions.hpp"
#include "graphics/plot_all.hpp"
#include "lobe_analysis/lobe_analysis.hpp"
#include "sampling/interpolation_window.hpp"
#include "solver/register_functions.hpp"
#include "solver/set_sumhfield_window.hpp"

namespace app {

// Called without an argument, it fills the table that platform::functions() returns; another table
// can be passed instead.
void registerAll(platform::FunctionTable& table) {
    registerTovra(table);
    geometry::registerGeometryFunctions(table);
    solver::registerSolverFunctions(table);
    feed::registerFeedFunctions(table);
    solver::registerSolverWindowFunctions(table);
    graphics::registerGraphicsFunctions(table);
    analysis::registerAnalysisFunctions(table);
    sampling::registerSamplingFunctions(table);
    lobe_analysis::registerLobeAnalysisFunctions(table);
}

} // namespace app
