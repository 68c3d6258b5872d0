/*
 * Connects the current solver and the feeds' radiation functions to the main window and to the
 * function table. The passes can be run in two ways: on records handed in, with the result only
 * returned, or on the main window's records, which are written back as the run proceeds. Both read
 * the PTD choice from the window during the run and tidy the current axes afterwards. Registration
 * adds the callable functions to the table and gives the feed module its entry points into the
 * solver.
 */
#include "solver/set_sumhfield_window.hpp"

#include "solver/apertureradiation.hpp"
#include "solver/feedradiation.hpp"
#include "solver/set_sumhfield.hpp"

#include "feed/aperture_model.hpp"
#include "feed/aperture_window.hpp"
#include "feed/array_window.hpp"
#include "solver/trian_near_he.hpp"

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

// Anything but a single numeric 1, an empty value included, counts as off and leaves PO alone.
bool ptdOn() {
    const Value v = gui::mainGet("checkboxPTD", "Value");
    return v.isNumeric() && v.numel() == 1 && v.scalar() == 1.0;
}

// "equal", "square", "equal" on the current axes, when there are any.
void finishAxes() {
    const auto fig = g::currentFigure();
    if (!fig) return;
    const Value ax = g::get(*fig, "CurrentAxes");
    // The figure may have no axes, or hold a handle that is no longer valid; either way the run
    // ends without touching the display.
    if (ax.isEmpty() || !g::isHandle(ax.scalar())) return;
    for (const char* mode : {"equal", "square", "equal"}) platform::plotting::axis(ax.scalar(), {Value(mode)});
}

using Passes = Value (*)(const Value&, const Value&, const SolverHooks&);

// The passes on given records, the PO/PTD choice read from the main window.
Value runOn(Passes passes, const Value& surfacedata, const Value& feeddata) {
    // The two store hooks stay empty, which the solver tests before each call, so the main
    // window's records are not written and the caller gets the outcome only as the return value.
    SolverHooks hooks;
    hooks.ptdOn = ptdOn;
    const Value out = passes(surfacedata, feeddata, hooks);
    finishAxes();
    return out;
}

// The passes on the main window's records, written back as they go.
void runOnMain(Passes passes, bool storeFeed) {
    SolverHooks hooks;
    hooks.ptdOn = ptdOn;
    hooks.storeSurfacedata = [](const Value& v) { gui::mainSet("surfacedata", "UserData", v); };
    if (storeFeed) hooks.storeFeeddata = [](const Value& v) { gui::mainSet("feeddata", "UserData", v); };
    // Both records are fetched once, before the first pass, and the solver works on its own
    // copies; a surfacedata set by other code during the run is replaced at the next store. The
    // returned record is dropped because the hook has already stored it. With one surface no pass
    // runs and nothing is written.
    passes(gui::mainGet("surfacedata", "UserData"), gui::mainGet("feeddata", "UserData"), hooks);
    finishAxes();
}

} // namespace

Value run_set_sumhfield(const Value& surfacedata, const Value& feeddata) {
    // The name is overloaded: the Passes parameter type selects the three-argument solver, not the
    // window function without arguments.
    return runOn(solver::set_sumhfield, surfacedata, feeddata);
}

void set_sumhfield() { runOnMain(solver::set_sumhfield, true); }

Value run_set_sumhfield_aperture(const Value& surfacedata, const Value& feeddata) {
    return runOn(solver::set_sumhfield_aperture, surfacedata, feeddata);
}

void set_sumhfield_aperture() {
    runOnMain(solver::set_sumhfield_aperture, false);
    // Reached only when the passes have returned, so an error leaves the button as it was.
    gui::mainSet("pushanalysis", "Enable", Value("on"));
}

namespace {
// The dipole kernels as the aperture model calls them.
feed::NearField apertureNearField(int kind, const feed::ApertureCurrents& c, const Eigen::MatrixXd& points, double k,
                                  const Eigen::VectorXd& ds, const Eigen::MatrixXd& Pc) {
    // By image theory one kind of current alone represents the aperture when doubled, so J = 0.5
    // enters as 1; when J and M radiate together, both are used as they are.
    NearHE f;
    if (kind == feed::kElectric) f = trian_near_he_j(2.0 * c.J, points, k, ds, Pc);
    else if (kind == feed::kMagnetic) f = trian_near_he_m(2.0 * c.M, points, k, ds, Pc);
    else f = trian_near_he_jm(c.J, c.M, points, k, ds, Pc);
    // The result is filled by position, H before E, so this order must match the members of
    // feed::NearField.
    return {std::move(f.H), std::move(f.E)};
}
} // namespace

void registerSolverWindowFunctions(platform::FunctionTable& table) {
    table.add({"set_sumhfield_aperture", 0, 0,
               [](int, const platform::Args&) {
                   set_sumhfield_aperture();
                   return platform::Results{};
               },
               1, 1});
    // The feed module receives plain function pointers. For the solver it gets the variant that
    // takes and returns records, so a call from there does not write the main window's holders by
    // itself.
    feed::setApertureNearField(apertureNearField);
    feed::setApertureSolver(run_set_sumhfield_aperture);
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
                   // The element number arrives as a double. The negated comparison also refuses
                   // NaN, the upper limit keeps the cast within int, and the floor test refuses a
                   // fraction such as 2.5.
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
                   // The second argument is the text that selects the kind of field, such as the
                   // "near" that the near-field computation passes.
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
