// How the lobe-analysis window reaches its own controls, the main window's
// record holders and the functions of other folders.
//
// The window shares tags with the graphics window (`a_lobe`, the six cursor
// marks), so its own objects are searched inside its figure only; the main
// window's holders inside the figure tagged `tovra`.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace lobe_analysis::detail {

using platform::Args;
using platform::Results;
using platform::Value;
using Handle = platform::graphics::Handle;

inline constexpr const char* kWindow = "lobe_analysis";
inline constexpr const char* kExportFigure = "Picture_Lobe";

// The open lobe-analysis window, 0 when none.
Handle window();
// The export figure, 0 when none.
Handle exportFigure();
// Objects tagged `tag` inside the lobe window (a column, empty when closed).
Value own(std::string_view tag);
Value getOwn(std::string_view tag, std::string_view property);
void setOwn(std::string_view tag, std::string_view property, const Value& v);
// A computed number in one of the window's fields: shown short, kept exactly.
void setOwnNumber(std::string_view tag, double x);
// The number a field of the window still shows as written, if it does.
std::optional<double> writtenNumber(std::string_view tag);
// The main window's holders.
Value getMain(std::string_view tag, std::string_view property);
void setMain(std::string_view tag, std::string_view property, const Value& v);

// A control's Value as one number, `otherwise` when it is not one.
double number(const Value& v, double otherwise = 0);
double ownNumber(std::string_view tag, double otherwise = 0);
std::string ownText(std::string_view tag);
// Element i (1-based) of a record, [] when absent.
Value element(const Value& record, std::size_t i);

// The axes the lobe plots draw into: the export figure's while the export
// toggle is down and that figure exists, else the lobe window's plot axes
// (its axes that is not a colour bar). 0 when there is none.
Handle plotAxes();

// Calls of functions of other folders by name are the window-access
// module's.
using platform::gui::callIfDefined;
// Runs another local function of the window with the caller's callback
// arguments, through the function table, so that the count checks apply.
void runLocal(const std::string& local, const Args& a);

// The lobe plots, through the function table (so the count checks apply):
// prepare the current analysis record and draw it, or draw again what the
// lobe curve record holds.
void prepareAndDraw();
void redraw();

// The plot axes of a figure: its first axes that is no colour bar or tool
// axes. 0 when it has none.
Handle plotAxesOf(Handle fig);

// A limit as the limit edits show it: a short text that, read back, still
// holds the limit (the lower end rounded down, the upper up).
std::string limitText(double x, bool lower);

} // namespace lobe_analysis::detail
