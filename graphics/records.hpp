// Recorded analyses: the record store in the main window's `hold_plot_data`
// (rows {name, kind pair, analysis record}), its two record lists
// (`list_plot` here, `get_analysis` in the main window), holding and choosing
// records, the record editor, the summary line that names a result, the
// field export dialog and the hand-over to the lobe-analysis window.
#pragma once

#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <optional>
#include <string>

namespace graphics {

using platform::Args;
using platform::Results;
using platform::Value;

// Heading of every record list: entry 1, before the record names.
inline constexpr const char* kRecordHeading = "Select Recorded Data";

// --- the store and its lists ---------------------------------------------------

// Rows of a store value; anything but a non-empty cell counts as no rows.
std::size_t recordCount(const Value& store);
// The heading followed by the names of the store's rows, as a list String.
Value recordList(const Value& store);
// A store with one row more: {name, element 3 of the record, the record}.
Value heldStore(const Value& store, const Value& name, const Value& record);

// Refills `list_plot` and `get_analysis` from the store, enables Hold, makes
// the name field inactive, switches the record-list label off and, when
// records exist, sets flag 13. Selections stay, unless one lies past the end
// of its rebuilt list: it then moves to the last entry.
void set_display_save_data2plot();
// Switches the record controls on (w true by the truth rule) or off.
void enable_userdata(const Value& w);

// Marks a change of the record store: Save_project 0 becomes -1, and a
// pending -1 puts "*" on the main window's Name and becomes 1.
void markRecordsModified();

// --- callbacks of the graphics window (hObject, eventdata, handles) -------------

void hold_plot_Callback(const Args& a);
void list_plot_Callback(const Args& a);
void View_register_Callback(const Args& a);
void Del_userdata_Callback(const Args& a);
void rename_data_Callback(const Args& a);
void list_delete_Callback(const Args& a);
void push_lobe_analysis1_Callback(const Args& a);

// --- the summary line ---------------------------------------------------------

// The summary line of a result of display kind 3..12 named `kindName`, from
// its sampling ranges (element 4 of the analysis record). nullopt for any
// other kind, or when the ranges hold fewer values than the kind reads (six
// for far kinds, nine for near ones).
std::optional<std::string> summaryLine(int displayKind, const std::string& kindName, const Value& ranges);

// The last step of a field computation: marks the project modified, enables
// the controls that offer the new result and writes its summary line into
// `Name_plot`. Returns 0.
double analysisupdate();

// --- the field export ------------------------------------------------------------

// The text of a field text file for a field table of N x 4 (N may be 0):
// "Efar=", one line per row, "endEfar;" with no line end after it.
std::string fieldFileText(const Value& table);
// Writes that text through a temporary file in the same folder, renamed over
// `path`, so that a failed write leaves any previous file as it was.
void writeFieldFile(const std::string& path, const Value& table);

// The dialog's window function: no arguments opens it (result 1 its figure
// when asked for); a local function's name runs that function, and an error
// it raises is printed on standard error instead of reaching the caller.
Results save_efield(int nargout, const Args& args);

// Registers analysisupdate, save_efield and the dialog's local functions.
void registerRecordFunctions(platform::FunctionTable& table);

} // namespace graphics
