// The lobe-analysis window `lobe_analysis` (layouts/lobe_analysis.json): the
// post-processing window in which one far-field or near-field result, the
// current analysis record of the main window, is examined; its record lists
// and record-store editor, plot choices, axis limits, view switches, field
// text file, interpolation launch and the array excitation editor.
//
// The drawing belongs to the lobe plots (lobe_analysis/lobe_plots.hpp),
// which the callbacks reach by name, so that the function table's count
// checks apply and tests can stand in for them.
#pragma once

#include "graphics/records.hpp"
#include "platform/read_file.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lobe_analysis {

using platform::Args;
using platform::Results;
using platform::Value;

// The window function: no arguments opens the window (or takes the open
// one) and returns its figure; a local function's name followed by the
// callback arguments runs that local function.
Results lobe_analysis(int nargout, const Args& args);

// Makes the record chosen in the main window's recorded-data list the
// current analysis record and fills the window's record lists.
void setup_lobe_analysis();
// Number of sources, the four source selectors and the record list.
void init_lobe_analysis();
// Hide and show the eight field-axis controls.
void disable_axisfield_l();
void enable_axisfield_l();

// Registers the window function, its local functions and the public
// functions above.
void registerLobeAnalysisFunctions(platform::FunctionTable& table = platform::functions());

// --- field text files ---------------------------------------------------------

// The levels of a field text file's rows, columns 1 and 3 of each: what the
// window draws (the phases of columns 2 and 4 are read and checked, not
// kept). The file: comment lines "//..." before a header line, which is
// dropped, then lines of exactly four decimal numbers, ended by the first
// line that is not one. A file that ends before that line, or holds no row,
// is malformed: nullopt, and `why` says what is wrong. Read where the text
// lies: the curves cost 16 bytes a row, and a row takes at least 8 bytes of
// the file, so a file costs at most three times its size with its text.
struct FieldCurves {
    std::vector<double> co, cross;
};
std::optional<FieldCurves> readFieldText(std::string_view text, std::string* why = nullptr);
// The same on the file at `path`, read in pieces given back as they are
// read: a file of another kind is refused by its head (a header line of
// 32 KB or more that does not end within its first 64 KB, a first row that
// is not four numbers), whatever its size; `why` also gives a folder ("it
// is a folder, not a file.") and the reason a file cannot be read. A file
// whose curves do not fit in memory raises std::bad_alloc.
std::optional<FieldCurves> readFieldTextFile(const std::filesystem::path& path, std::string* why = nullptr);
// The numbers of one line when it is exactly four decimal numbers separated
// by blanks or commas.
std::optional<std::array<double, 4>> fourNumbers(std::string_view line);

// The largest field text file read: the most rows one analysis computes
// (10 million) at the widest row the export writes (four numbers of %.10g,
// 72 bytes) is 720 MB; a u-v grid of 1001 x 1001 points is some 45 MB.
inline constexpr platform::SizeBound kFieldTextFileBound{1024 * platform::kMiB, "a field text file"};

// --- the record store ------------------------------------------------------------

// A store with one row more: the graphics window's Hold, shared.
using graphics::heldStore;
// The store with row r renamed, or nullopt when it has no row r.
std::optional<Value> renamedStore(const Value& store, std::size_t r, const Value& name);
// The store without row r, or nullopt when it has no row r. No rows left
// gives the empty cell.
std::optional<Value> storeWithout(const Value& store, std::size_t r);

// --- the interpolation launch -------------------------------------------------------

enum class Launch { Nothing, CutWindow, GridWindow, EvenCount, NearField, NoRanges };
// What the interpolation button does for a store row's kind pair and
// sampling ranges.
Launch interpolationLaunch(const Value& kindPair, const Value& ranges);

// --- the excitation editor ------------------------------------------------------------

// How a record's field can follow new weights or a magnitude/phase switch.
enum class Recombination {
    Recombine, // per-source fields of every weight, and a power matrix that fits
    FromTable, // one source and no feed data of its own (interpolated and older
               // single-source records): levels and phases come from its table
    Refuse,    // nothing to recombine; `why` says what is missing
};
// `currentPowerMatrix` is the feed's matrix of today, used only for records
// computed before they kept their own.
Recombination recombination(const Value& analysis, const Value& currentPowerMatrix, std::string* why = nullptr);

// The value of one part of a weight typed into its field: exactly one
// number, else nullopt (the caller puts the default in).
std::optional<platform::cdouble> weightPart(const Value& text);

} // namespace lobe_analysis
