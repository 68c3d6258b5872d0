#include "solver/set_sumhfield_window.hpp"

#include "solver/apertureradiation.hpp"
#include "solver/feedradiation.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/array_window.hpp"

#include "platform/eigen.hpp"
#include "platform/error.hpp"
#include "platform/gui/access.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/render/plotting.hpp"

#include <cmath>

namespace solver {

namespace g = platform::graphics;
namespace gui = platform::gui;
using platform::Value;

namespace {

bool ptdOn() {
    const Value v = gui::mainGet("checkboxPTD", "Value");
    return v.isNumeric() && v.numel() == 1 && v.scalar() == 1.0;
}

// "equal", "square", "equal" on the current axes, when there are any.
void finishAxes() {
    const auto fig = g::currentFigure();
    if (!fig) return;
    const Value ax = g::get(*fig, "CurrentAxes");
    if (ax.isEmpty() || !g::isHandle(ax.scalar())) return;
    for (const char* mode : {"equal", "square", "equal"}) platform::plotting::axis(ax.scalar(), {Value(mode)});
}

} // namespace

Value run_set_sumhfield(const Value& surfacedata, const Value& feeddata) {
    SolverHooks hooks;
    hooks.ptdOn = ptdOn;
    const Value out = solver::set_sumhfield(surfacedata, feeddata, hooks);
    finishAxes();
    return out;
}

void set_sumhfield() {
    SolverHooks hooks;
    hooks.ptdOn = ptdOn;
    hooks.storeSurfacedata = [](const Value& v) { gui::mainSet("surfacedata", "UserData", v); };
    hooks.storeFeeddata = [](const Value& v) { gui::mainSet("feeddata", "UserData", v); };
    solver::set_sumhfield(gui::mainGet("surfacedata", "UserData"), gui::mainGet("feeddata", "UserData"),
                          hooks);
    finishAxes();
}

void registerSolverWindowFunctions(platform::FunctionTable& table) {
    table.add({"set_sumhfield", 0, 0,
               [](int, const platform::Args&) {
                   set_sumhfield();
                   return platform::Results{};
               },
               1, 1});
    // The feeds' direct radiation reads the records from the holders at
    // every call, so a record changed between two calls counts at the next.
    table.add({"feedradiation", 2, 1,
               [](int, const platform::Args& a) {
                   if (a.size() < 2) TOVRA_RAISE("Not enough input arguments.");
                   const double n = a[1].scalar();
                   if (!(n >= 1.0) || n > 1e8 || n != std::floor(n)) TOVRA_RAISE("Index exceeds matrix dimensions.");
                   Value e = platform::fromMatrix(solver::feedradiation(platform::toMatrix(a[0]), static_cast<int>(n),
                                                                        gui::mainGet("feeddata", "UserData")));
                   e.dropZeroImag();
                   return platform::Results{e};
               },
               1, 1});
    table.add({"apertureradiation", 2, 1,
               [](int, const platform::Args& a) {
                   if (a.size() < 2) TOVRA_RAISE("Not enough input arguments.");
                   Value e = platform::fromMatrix(solver::apertureradiation(
                       platform::toMatrix(a[0]), a[1].str(), gui::mainGet("surfacedata", "UserData"),
                       gui::mainGet("feeddata", "UserData")));
                   e.dropZeroImag();
                   return platform::Results{e};
               },
               1, 1});
    feed::setCurrentSolver(run_set_sumhfield);
}

} // namespace solver
