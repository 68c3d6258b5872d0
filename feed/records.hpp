// Named positions of the records the feed model reads and writes, and the
// small accessors that check what they read. Records are cell Values addressed
// 1-based and replaced whole: read, change a copy, write back.
#pragma once

#include "platform/value.hpp"

#include <Eigen/Dense>

#include <cstddef>

namespace feed {

// The feed record `feeddata`.
namespace feeddata {
inline constexpr std::size_t kLengthUnit = 1;     // 1 mm, 2 cm, 3 dm, 4 m, 5 wavelengths
inline constexpr std::size_t kWavelength = 2;     // in the project's length unit
inline constexpr std::size_t kPolarisation = 3;   // 1 x_f, 2 y_f, 3 and 4 circular
inline constexpr std::size_t kNormalisation = 4;  // sqrt(4 pi / radiated power), real
inline constexpr std::size_t kKindData = 5;       // sampled pattern or aperture data
inline constexpr std::size_t kElements = 11;      // the element cell
inline constexpr std::size_t kSources = 12;       // number of sources
inline constexpr std::size_t kPowerMatrix = 13;   // n x n power matrix (cos-q)
} // namespace feeddata

// The element cell (`feeddata` element 11, the `UserData` of the cos-q feed
// window): element i occupies cells 10 i + 1 to 10 i + 10.
namespace element {
inline constexpr std::size_t kFeed = 1;        // feed point, 3 x 1
inline constexpr std::size_t kFrame = 2;       // [x_f y_f z_f], 3 x 3
inline constexpr std::size_t kTarget = 3;      // aim point, 3 x 1
inline constexpr std::size_t kThetaOff = 4;    // rim half-angle, offset plane, rad
inline constexpr std::size_t kThetaTra = 5;    // rim half-angle, transverse plane, rad
inline constexpr std::size_t kGain = 6;        // gain constant
inline constexpr std::size_t kExponents = 7;   // [q_off q_tra]
inline constexpr std::size_t kTapers = 8;      // [taper_off taper_tra] in dB
inline constexpr std::size_t kDirections = 9;  // unit directions feed -> centroids, nt x 3
inline constexpr std::size_t kBlockage = 10;   // blockage cell

// Cell position of slot s of element i (both 1-based).
constexpr std::size_t cell(std::size_t i, std::size_t s) { return 10 * i + s; }
} // namespace element

// The analysis record (the `UserData` of `pushanalysis`). Elements 8 and 9
// tie a recorded result to the feed that produced it, so that re-exciting it
// later never mixes it with the feed of the day.
namespace analysis {
inline constexpr std::size_t kApertureBox = 1;
inline constexpr std::size_t kFrame = 2;
inline constexpr std::size_t kKind = 3;         // [far 1 / near 2, cut kind]
inline constexpr std::size_t kRanges = 4;
inline constexpr std::size_t kFieldTable = 5;   // N x 4 [co dB, co phase, cross dB, cross phase]
inline constexpr std::size_t kUnitFields = 6;   // per source: E1 at 10s+1, E2 at 10s+2
inline constexpr std::size_t kWeights = 7;      // 1 x n complex excitation row
inline constexpr std::size_t kCopolar = 8;      // 1: E1 is co-polar, 2: E2 is co-polar
inline constexpr std::size_t kPowerMatrix = 9;  // power matrix the result was normalised with
} // namespace analysis

// The geometry record `surfacedata` and its surface rows are read through the
// positions geometry/surface_record.hpp owns.

// Checked reads of one element's slots; each raises platform::RuntimeError
// with a message naming the element and the slot when the cell is missing or
// has the wrong shape.
Eigen::Vector3d element_point(const platform::Value& elements, std::size_t i, std::size_t slot);
Eigen::Matrix3d element_frame(const platform::Value& elements, std::size_t i);
Eigen::Vector2d element_pair(const platform::Value& elements, std::size_t i, std::size_t slot);

// A whole number >= 1 read from a record element (the element count, a code).
int record_integer(const platform::Value& v, const char* what);
// A real finite scalar read from a record element.
double record_scalar(const platform::Value& v, const char* what);
// The polarisation code, checked to be 1, 2, 3 or 4.
int polarisation_code(const platform::Value& v);
// A cell element of a record, or the empty value when the record is shorter.
const platform::Value& record_at(const platform::Value& record, std::size_t i);

} // namespace feed
