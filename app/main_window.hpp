// The main window's names, the positions of its workflow cells and the small
// record helpers every module of the main window shares.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/gui/access.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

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

// The main window's holders and calls by name are the window-access
// module's (platform/gui/access.hpp).
using platform::gui::callByName;
using platform::gui::mainGet;
using platform::gui::mainObjects;
using platform::gui::mainSet;
using platform::gui::mainWindow;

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

// Sets availability flags (1, i) of `tag_text_analysis` to the given values;
// a row that is not numeric starts empty, a shorter one grows.
void setFlags(std::initializer_list<std::pair<std::size_t, double>> changes);

// --- globals ---------------------------------------------------------------

Value& global(const std::string& name);
// `Save_project` as a number (empty reads as 0).
double saveState();

} // namespace app
