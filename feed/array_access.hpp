// Inside the cos-q feed window: its controls and holders, the readings every
// callback shares, and the recomputation of one element.
#pragma once

#include "feed/f_cosq.hpp"
#include "feed/set_cosq_feed.hpp"

#include "platform/graphics/graphics.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <functional>
#include <optional>
#include <string>

namespace feed::aw {

using Handle = platform::graphics::Handle;
using platform::Value;

inline constexpr const char* kModule = "array";

// The open window (0 when closed) and its objects by tag.
Handle window();
Handle requireWindow();
Handle control(const char* tag); // raises when the window or the control is missing
Value get(const char* tag, const char* property);
void set(const char* tag, const char* property, const Value& v);
std::string text(const char* tag);
void setText(const char* tag, const std::string& s);
// A computed number: shown short, kept exactly behind the text (fieldNumber).
void setNumber(const char* tag, double x);
double value(const char* tag);
void setValue(const char* tag, double v);
void setVisible(std::initializer_list<const char*> tags, bool on);

// The window's holders.
Value elementCell();
void setElementCell(const Value& cell);
int count();
void setCount(int n);
Value workingFeed();
void setWorkingFeed(const Value& feeddata);

// One real number, when `v` is exactly that (the numbers a field stands for).
std::optional<double> oneNumber(const Value& v);
std::optional<double> fieldNumber(const char* tag);
// A whole number from 1 to n, when `v` is exactly that.
std::optional<int> elementNumber(const Value& v, int n);

// Frequency and wavelength entries hold one positive finite number.
bool positive(const std::optional<double>& x);
// The frequency in the unit of code h (10^(3(h-1)) Hz) for wavelength L in
// the length unit of code u (one unit counts as 10^(u-4) m), and back.
double frequencyOf(double L, double h, double u);
double wavelengthOf(double F, double h, double u);
// Why a typed frequency (or wavelength) is refused when the other of the
// pair it gives is beyond the range of numbers (1e-310 GHz).
std::string pairOutOfRange(bool frequencyTyped, double typed);

// The selected element (array_nelements), checked against the count.
int selected();
// The length-unit code (array_popwaveunit), the wavelength in force (1 when
// lengths are in wavelengths, else the wavelength field, which must hold one
// positive number) and the polarisation code.
double lengthUnit();
double wavelength();
int polarisation();

// The first `cells` cells of an element cell (padded with empty cells): a
// list of n elements has exactly 10 n + 10.
Value resizedCell(const Value& cell, std::size_t cells);

// The record of the main window's geometry the window places elements on.
Value geometryRecord();

// --- blocking elements ------------------------------------------------------------

// A blocking element weakens the rays from one surface to the next, so on a
// geometry of fewer than two surfaces it acts on nothing.
inline constexpr const char* kBlockingNeedsTwoSurfaces = "The blocking element needs two or more surfaces.";
bool blockingActs();
// Whether element e of the cell is flagged as a blocking element and the
// geometry has two or more surfaces for it to act between.
bool blocks(const Value& cell, int e);
// The cell with the blockage cells of elements 1 .. n cleared to {0}.
Value withoutBlocking(Value cell, int n);
// The blockage box as the geometry allows it: on a single surface it is off
// and disabled, with a note saying why.
void offerBlocking();

// --- recomputing one element ------------------------------------------------------

// The set-up core for element k of `cell` with the window's wavelength and
// polarisation.
CosqFeedOutput setupCore(const Value& cell, int k, double thoff, double thtra, double qoff, double qtra);

// Placement of element k of `cell` at feed/target (tapers from the cell, or
// 12 dB in both planes for the first element of a new feed), then its
// set-up; both cores run before anything is written. `beforeWrite` runs
// once both have succeeded and before the results are written (the callers'
// own writes: counts, the selected number, the shown fields).
void placeAndSetup(const Value& cell, int k, const Eigen::Vector3d& feed, const Eigen::Vector3d& target,
                   bool newFeed = false, const std::function<void()>& beforeWrite = {});
// Set-up of element k of `cell` with given half-angles and exponents, then
// the writes (the taper and exponent callbacks).
void setupAndWrite(const Value& cell, int k, double thoff, double thtra, double qoff, double qtra);

// Shows element e of `cell`: its blockage flag in the check box,
// its feed point and aim point in the six position fields.
void showElement(const Value& cell, int e);

// The texts of the window's entry fields as the last callback that ended
// well left them; an entry a failed callback refused goes back to its text.
void acceptEntries();
void restoreEntries();

// The preview axes of the window (tagged `axes_off`).
Handle previewAxes();

// Draws the preview of a field on surface row 1 into `ax`: the triangles
// coloured by the field's level in dB relative to its maximum, floored at
// -20 dB, with a colour bar; blue circles at the feed points of the first n
// elements except s, a red circle at element s and its red dash-dot aim
// line, and the blocking ellipses. Display coordinates are global (y, z, x).
void drawPreview(Handle ax, const Nodes& P, const Triangles& T, const Fields& H, const Value& cell, int s, int n);

// The blocking ellipses of the first n elements of `cell` whose blockage
// flag is 1, as closed magenta lines tagged "blocking_ellipse" in `ax`;
// lines left from an earlier drawing go first.
void drawBlockingEllipses(Handle ax, const Value& cell, int n);

// `enable_colorbar`: gives the axes their colour bar (tagged "Colorbar1",
// width 0.025, font size 8); the axes stay current.
void enable_colorbar(Handle ax);

} // namespace feed::aw
