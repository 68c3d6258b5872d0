// The file-defined feed: a radiation pattern sampled on Nph cuts of constant
// phi with the same Nth theta points each, read from a feed pattern file.
//
// Conventions, the same for the reader, the power integral and the field:
// - cut k (1-based) lies at phi = (k - 1) 360 / Nph degrees; the cuts cover
//   the full turn without repeating phi = 0, and the interpolation wraps from
//   the last cut back to the first;
// - theta is referred to the first sample of the file: samples lie at
//   theta_1 + (n - 1) dth, and outside theta_1 .. theta_Nth the field is zero
//   (a hemisphere file radiates nothing behind it);
// - levels are 20 log10 of the field amplitude, phases in radians; the
//   co- and cross-polar components follow the polarisation code (Ludwig's
//   third definition for the linear codes).
// No window header: the window feedfile_window.cpp reads and writes fields.
#pragma once

#include "feed/f_cosq.hpp"

#include "platform/error.hpp"
#include "platform/read_file.hpp"
#include "platform/value.hpp"

#include <Eigen/Dense>

#include <filesystem>
#include <string>
#include <string_view>

namespace feed {

// The rows of a feed pattern file: N x 6 [phi deg, theta deg, co dB, co rad,
// cross dB, cross rad], and how many data lines held more than six numbers.
struct FeedPatternFile {
    Eigen::MatrixXd rows;
    int warnings = 0;
};

// Raised when the first line after the leading comments is not the header
// line "feedfile=" (or there is none): the file is of another kind, not a
// damaged pattern.
class NotAFeedPatternFile : public platform::RuntimeError {
public:
    using platform::RuntimeError::RuntimeError;
};

// Reads the text of a feed pattern file: "//" comment lines, a header line
// beginning "feedfile=", data lines of six numbers (blanks, tabs or commas
// between them), an end line beginning "endfeedfile;". Raises
// platform::RuntimeError with a message naming the line for a missing
// header or end line, a data line with fewer than six decimal numbers or
// with text that is not one (an expression, numbers run together), a value
// that is not finite, a theta outside 0 to 180 degrees, a cut whose phi is
// not the angle (k - 1) 360 / Nph at which cut k is placed, and a file
// without data rows. Never evaluates text.
FeedPatternFile read_feed_pattern(std::string_view text);

// The largest feed pattern file read: a pattern sampled every 0.1 degree in
// phi and theta over the whole sphere (3600 cuts of 1801 points, 6.5 million
// rows) at the widest line of six round-trip numbers (150 bytes) is 970 MB;
// measured patterns are sampled a degree or a quarter of one apart (a few
// MB to 150 MB).
inline constexpr platform::SizeBound kFeedPatternFileBound{1024 * platform::kMiB, "a feed pattern file"};

// The same on the file at `path`, naming the file when it is a folder
// ("'<path>' is a folder, not a feed pattern file."), cannot be read ("The
// file '<path>' cannot be read: <reason>.") or does not fit in memory. A
// file of another kind is refused by its head, whatever its size; a
// pattern costs at most its rows (48 bytes a row, 4 times the file at the
// narrowest rows) and the pieces of text not yet read into them, never
// both whole.
FeedPatternFile read_feed_pattern_file(const std::filesystem::path& path);

// The text of a feed pattern file for those rows, numbers with round-trip
// precision (the inverse of read_feed_pattern).
std::string feed_pattern_text(const Eigen::MatrixXd& rows, const std::string& comment = {});

// The grid a file describes: the number of runs of equal phi, the rows from
// the first on that share its phi, and the step between the first two
// theta values (0 with a single row).
struct FeedGrid {
    int nph = 0;
    int nth = 0;
    double dthDeg = 0;
};
FeedGrid feed_grid(const Eigen::MatrixXd& rows);

// The stored pattern (element 5 of the feed record): (2 Nph + 1) x Nth
// complex, row 1 the theta values in radians, rows 2 .. Nph + 1 the
// co-polar samples of each cut, the rest the cross-polar ones. Raises for a
// row count other than Nph Nth, fewer than three theta points, theta values
// that are not equally spaced increasing from the first cut's, or cuts whose
// theta points differ from the first cut's.
Eigen::MatrixXcd sampled_pattern(const Eigen::MatrixXd& rows, int nph, int nth);

// The radiated power of the samples (no impedance factor: |E|^2 sin theta
// integrated over the sphere with the extended trapezoidal rule in theta
// and the plain sum over the periodic cuts in phi), the normalisation
// sqrt(4 pi / P) and the peak co-polar directivity (linear).
struct SampledPower {
    double power = 0;
    double normalisation = 0;
    double gain = 0;
};
// Raises for a power that is not positive and finite.
SampledPower sampled_power(const Eigen::MatrixXcd& sampled);

// The pattern in the unit directions p (N x 3, global axes) for the feed
// frame [x_f y_f z_f] and polarisation code 1 to 4: global Cartesian
// components, no distance factor, no feed-point phase, no normalisation.
// Quadratic in theta, linear in phi.
Fields efield_sampled(const Directions& p, const Eigen::MatrixXcd& sampled, const Eigen::Matrix3d& frame, int pol);

} // namespace feed
