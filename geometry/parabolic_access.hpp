// How the geometry window's functions reach their controls and the window's
// working copies of the geometry record and kind (the main window's holders
// and calls by name are platform/gui/access.hpp's).
//
// The geometry window edits copies: the geometry record and the geometry kind
// it designs live in two hidden holders of the window itself
// (`parabolic_surfacedata` UserData, `parabolic_kind` Value), taken from the
// main window's `surfacedata` and `popreflector` each time the window is
// asked for, and written into the main window only by the commit. Closing
// the window without OK leaves the project as it was.
//
// Every write that a window routine makes into a field is the field's
// accepted value: when a later entry is refused, the field returns to it.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace geometry::gw {

using Handle = platform::graphics::Handle;
using platform::Value;

inline constexpr const char* kWindowTag = "parabolic";
inline constexpr const char* kRecordHolder = "parabolic_surfacedata";
inline constexpr const char* kKindHolder = "parabolic_kind";

// --- the geometry window -------------------------------------------------------

// The open geometry window, or 0.
Handle window();
// The open geometry window; raises when it is not open.
Handle requireWindow();
// A control of the geometry window by tag (through its handles table), or 0.
Handle control(std::string_view tag);
// The same; raises naming the tag when the window or the control is missing.
Handle requireControl(std::string_view tag);
// The window's sketch axes.
Handle sketchAxes();

Value get(std::string_view tag, std::string_view property);
std::string text(std::string_view tag);
// The one finite real number a field stands for, if it holds one.
std::optional<double> number(std::string_view tag);
// The same, NaN when the text holds none.
double numberOrNaN(std::string_view tag);
// A control's Value as a number (NaN when it is not one number).
double value(std::string_view tag);
// The subreflector type the window shows (`popsubreflector` Value 1 to 7),
// 0 for any other Value.
int subreflectorTypeCode();
// Shows a subreflector type in the type popup: the full list while a
// paraboloidal type (6 or 7) is in force, so that the popup never shows a
// blank, and the five types the user picks from otherwise.
void showSubreflectorType(int type);
// The note under the length unit that tells why the type changed; an empty
// text hides it.
void noteTypeChange(const std::string& text);

// Writes from the window's routines; each becomes the field's accepted value.
void setText(std::string_view tag, const Value& text);
void setNumber(std::string_view tag, double x); // shown short, kept exactly
// The text the typed record keeps for a field: every digit of a number the
// window wrote, the text itself of an entry typed.
Value storedText(std::string_view tag);
void setValue(std::string_view tag, double v);
void set(std::string_view tag, std::string_view property, const Value& v);

// The chosen entry's text of a popup (entry Value of its String), empty when
// the Value has no entry.
Value chosenEntry(std::string_view tag);

// --- working copies ------------------------------------------------------------

Value workingRecord();
void setWorkingRecord(const Value& record);
// 2 single paraboloid, 3 Cassegrain family, 4 Gregorian family.
double workingKind();
void setWorkingKind(double kind);

// --- all-or-nothing callbacks ------------------------------------------------------

// What a callback may change in the window (each control's String, Value,
// Min, Max, Enable, UserData and accepted value, the working holders
// included), kept so that a callback that fails half way can be undone.
platform::gui::WindowSnapshot snapshot(Handle window);

} // namespace geometry::gw
