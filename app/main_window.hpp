// Access to the main window and its record holders, and the small record
// helpers every module of the main window shares.
//
// The main window is the figure tagged "tovra". Its record holders and
// controls are always looked up inside that figure, never by a search across
// every window: other windows reuse some of its tags (`figure1`, `edit_feed`).
// A tag that the main window does not carry reads as the empty value and
// ignores writes, as setting a property on no objects does.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <string>
#include <string_view>

namespace app {

using platform::Args;
using platform::Results;
using platform::Value;
using Handle = platform::graphics::Handle;

inline constexpr const char* kMainTag = "tovra";
inline constexpr const char* kProgramName = "TOVRA v1.2: Induced Currents Analysis of Reflector Antennas";
inline constexpr const char* kProgramShortName = "TOVRA v1.2";
// The title an opened project file gets (not the program name).
inline constexpr const char* kOpenedTitle = "TOVRA:Induced Current Analysis Reflector Antenas";
inline constexpr const char* kRecordedHeading = "Select Recorded Data";

// Positions in the workflow state cells.
namespace cells {
// edit_surface: {geometry kind, surface defined}
constexpr std::size_t kGeometryKind = 1;
constexpr std::size_t kSurfaceDefined = 2;
// edit_feed: {feed kind, element count, currents computed, element cell copy}
constexpr std::size_t kFeedKind = 1;
constexpr std::size_t kElementCount = 2;
constexpr std::size_t kCurrentsComputed = 3;
constexpr std::size_t kElementCellCopy = 4;
// edit_options: {PO only 1 / PO with PTD 0, method changed}
constexpr std::size_t kPoChoice = 1;
constexpr std::size_t kMethodChanged = 2;
// surfacedata: {surface, number of surfaces, incident, back_data}
constexpr std::size_t kSurface = 1;
constexpr std::size_t kSurfaceCount = 2;
constexpr std::size_t kIncident = 3;
constexpr std::size_t kBackData = 4;
// Columns of a surface row.
constexpr std::size_t kFeedColumn = 1;
constexpr std::size_t kFsystemColumn = 2;
constexpr std::size_t kTargetColumn = 3;
constexpr std::size_t kTriangleColumn = 7;
// feeddata
constexpr std::size_t kElementCell = 11;
// Availability flags: 1 x 14.
constexpr std::size_t kFlagCount = 14;
} // namespace cells

// The main window, or 0 when it is not open.
Handle mainWindow();
// The objects of the main window carrying `tag` (a column of handles,
// empty when none; the figure itself for "tovra").
Value mainObjects(std::string_view tag);
// The property of the first object tagged `tag`; [] when there is none.
Value mainGet(std::string_view tag, std::string_view property);
void mainSet(std::string_view tag, std::string_view property, const Value& v);

// --- records ---------------------------------------------------------------

// The value as a cell (a non-cell, the layout's [] for example, reads as an
// empty cell), so that records can be read and grown without a kind test.
Value asCell(const Value& v);
// Element i of a record; [] when the record is no cell or is shorter.
Value element(const Value& record, std::size_t i);
// The run time's condition `v == x`: true when v is a non-empty numeric or
// logical array whose every element equals x.
bool equals(const Value& v, double x);
// The first element as a number, or `otherwise` when there is none.
double numberOr(const Value& v, double otherwise);
// A record's element read as a number (missing or empty: `otherwise`).
double elementNumber(const Value& record, std::size_t i, double otherwise = 0.0);
// A value shown as a control's text: texts as they are, numbers in the
// default format, anything else as an empty text.
Value displayText(const Value& v);

// --- globals ---------------------------------------------------------------

Value& global(const std::string& name);
// `Save_project` as a number (empty reads as 0).
double saveState();

// --- calls by name ----------------------------------------------------------

// A function of another window or subsystem, called by name through the
// function table with its count checks.
Results callByName(const std::string& name, int nargout = 0, const Args& args = {});

// Whether every named function is registered. When one is missing, an error
// dialog says that `what` is not available in this build and false is
// returned, before anything has been changed.
bool available(std::initializer_list<const char*> names, const std::string& what);

} // namespace app
