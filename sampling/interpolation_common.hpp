// What the two interpolation windows share: the record they were opened
// for, their fields, the complex samples of a field table, and the new
// record a Save appends to the record store.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/registry.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sampling::detail {

using platform::Value;
using Handle = platform::graphics::Handle;

// Largest result a window computes: a factor or range typed by mistake
// must not take the machine's memory.
inline constexpr double kMaxCutPoints = 1e6;
inline constexpr double kMaxGridPoints = 4e6;

// Farthest a wanted end may lie beyond the recorded samples, in sample
// intervals. Within it every fine position is an exact whole number and a
// typed end cannot overflow to infinity on the fine grid.
inline constexpr double kMaxReach = 1e6;
inline constexpr const char* kReachMessage =
    "The wanted range must lie within 1000000 sample intervals of the recorded samples.";

// Whether x lies within kMaxReach sample intervals of an axis sampled from
// A to B in n samples (either way round); false for a non-finite x.
bool withinReach(double x, double A, double B, double n);

// "Before" along the axis's own direction (sampled from start to end), so a
// descending axis takes its wanted range descending too.
bool before(double x, double y, double start, double end);

// The record selected in the lobe-analysis window when an interpolation
// window opens: row `row` of the record store (1-based) and its analysis
// record. Fixed for the life of the window, so a later change of the lobe
// selection does not change what is computed and saved.
struct Source {
    std::size_t row = 0;
    Value record;
};

// The lobe window's selection; nullopt with `why` set when nothing can be
// interpolated (no lobe window, the heading selected, a row that is gone).
std::optional<Source> lobeSelection(std::string& why);

// Keeps and finds the window's source in the window itself.
void keepSource(Handle fig, const Source& s);
std::optional<Source> keptSource(Handle fig);

// The window's own control tagged `tag` (0 when absent).
Handle own(Handle fig, const std::string& tag);
// The open figure tagged `tag` (0 when none).
Handle figureTagged(const std::string& tag);

double readNumber(Handle fig, const std::string& tag);
// Numbers go into fields as the text that reads back to the same value.
void writeNumber(Handle fig, const std::string& tag, double x);

// A factor is a whole number from 0 to 1000; -0 is not one (it would be
// shown and saved as typed).
bool validFactor(double m);

// The checks of a range end typed into `field`, one of the range fields `lo`
// and `hi` of an axis sampled from start to end in `count` points. A field
// that holds no number (`notANumber` is told) or lies beyond reach falls back
// to the sampled end on its side; the reach check comes before the order
// check, so that an end put back here is ordered there. Ends then facing the
// wrong way put the field back too, and when they still do (both ends typed
// beyond the samples) the whole sampled range comes back.
void checkRangeEntry(Handle fig, const std::string& field, const std::string& lo, const std::string& hi,
                     double start, double end, double count, const char* notANumber);
// A factor field holding no number or no valid factor goes back to 2, with a
// message.
void checkFactorEntry(Handle fig, const std::string& field);

// Element i of the sampling ranges (1-based), NaN when absent.
double rangesAt(const Value& record, std::size_t i);

// Column c (1-based) of the field table of a record, as numbers.
Eigen::VectorXd tableColumn(const Value& record, std::size_t c);
// The complex samples 10^(level / 20) e^{j phase} of the co-polar (cross =
// false) or cross-polar columns.
Eigen::VectorXcd complexSamples(const Value& record, bool cross);

// Levels and phases of interpolated values: 20 log10 |z| (no floor) and the
// phase in degrees.
Eigen::ArrayXd levelsOf(const Eigen::ArrayXcd& z);
Eigen::ArrayXd phasesDegOf(const Eigen::ArrayXcd& z);

// The far-field record a Save appends: box, no frame, kind pair, ranges,
// the field table built from the complex values (levels floored at -60 dB
// as computed tables are), the values themselves as the single source of
// weight 1.
Value interpolatedRecord(const Value& box, const Value& kindPair, const Value& ranges, const Eigen::VectorXcd& co,
                         const Eigen::VectorXcd& cross);

// A row Value of the numbers; the complex column of a Value's elements.
Value rowOf(const Eigen::VectorXd& v);
Eigen::VectorXcd columnOf(const Value& v);

// Deletes the figure tagged `tag`, if open.
void closeWindow(const std::string& tag);
// Says why nothing can be refined, then closes the window tagged `tag`.
void refuseAndClose(const std::string& tag, const std::string& why);

// The opening step both windows share: the handles table's `output`, the
// window centred, the lobe selection taken and checked by `refusal` (empty
// text: refinable) and kept. Refused: a message, the window closed, nullopt.
std::optional<Source> openOn(Handle fig, const std::string& tag, std::string (*refusal)(const Value&));
// The output step: the handles table's `output`.
std::vector<Value> outputOf(const std::vector<Value>& args);

// Appends {name, kind pair, record} to the record store, rebuilds every
// record list from the store (the lobe window's, the main window's and the
// graphics window's), keeps the interpolated record selected and marks the
// project modified.
void appendRecord(const std::string& name, const Value& kindPair, const Value& record, std::size_t selectRow);

} // namespace sampling::detail
