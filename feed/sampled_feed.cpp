#include "feed/sampled_feed.hpp"

#include "platform/error.hpp"
#include "platform/read_file.hpp"
#include "platform/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>
#include <system_error>
#include <vector>

namespace feed {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

bool startsWith(std::string_view line, std::string_view marker) {
    return line.size() >= marker.size() && line.substr(0, marker.size()) == marker;
}

// A data line that is no row, or a row out of place, in the words the
// surface readers use.
[[noreturn]] void damagedAt(std::size_t line, const std::string& why) {
    TOVRA_RAISE("The feed pattern file is damaged at line " + std::to_string(line) + ": " + why);
}

// The cuts are placed at (k - 1) 360 / Nph whatever phi the file writes, so
// a file whose phi values say otherwise (cuts from 0 to 180, a cut written
// twice, cuts out of order) would be placed at angles it does not hold. Phi
// is compared modulo a full turn ("-90" is 270), to a thousandth of the
// step, so values rounded in the file still match.
template <class LineOf>
void checkCutAngles(const Eigen::MatrixXd& rows, LineOf lineOf) {
    const int nph = feed_grid(rows).nph;
    if (nph == 1) return; // a single cut serves every phi
    const double step = 360.0 / nph;
    int cut = 0;
    for (Eigen::Index r = 0; r < rows.rows(); ++r) {
        if (r > 0 && rows(r, 0) == rows(r - 1, 0)) continue;
        if (r > 0) ++cut;
        const double expected = cut * step;
        double d = std::fmod(rows(r, 0) - expected, 360.0);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        if (std::abs(d) > 1e-3 * step)
            damagedAt(lineOf(r), "its " + std::to_string(nph) + " cuts lie every " + platform::shownNumber(step) +
                                     " degrees from phi 0, so cut " + std::to_string(cut + 1) + " lies at phi " +
                                     platform::shownNumber(expected) + ", not at " +
                                     platform::shownNumber(rows(r, 0)) + ".");
    }
}

const std::string_view kHeader = "feedfile=";

[[noreturn]] void notAPattern() {
    throw NotAFeedPatternFile(
        "This is not a feed pattern file: its first line after the comments must begin with \"feedfile=\".");
}

// The header, on the file's head before the rest is read. A header line
// the head cuts is judged by its start: one that already differs from
// "feedfile=" (and could not be a comment) is none. Comments that run past
// the head leave it to the whole text.
std::string judgeHead(std::string_view head, bool whole) {
    platform::HeadLines lines(head, whole);
    auto line = lines.next();
    while (line && startsWith(*line, "//")) line = lines.next();
    if (!line) return {};
    if (lines.cut() && (platform::mayBegin(*line, "//") || platform::mayBegin(*line, kHeader))) return {};
    if (!startsWith(*line, kHeader)) notAPattern();
    return {};
}

// No row is shorter than six one-digit numbers and their separators
// ("0 0 0 0 0 0").
constexpr std::size_t kShortestRow = 11;

bool isComment(std::string_view line) { return startsWith(line, "//"); }
bool isEnd(std::string_view line) { return startsWith(line, "endfeedfile;"); }

// Walks `lines` over the comments and the header line, which must be one.
void toTheHeader(platform::TextLines& lines) {
    auto line = lines.next();
    while (line && isComment(*line)) line = lines.next();
    if (!line || !startsWith(*line, kHeader)) notAPattern();
}

// The rows of the file as a walk of its own counts them, to its end before
// the rows are read (so that no two walks are under way at once), so that
// they are read into a matrix of their size: the lines after the header
// that are not comments, up to the end line (or the end of the text) or to
// the first line that cannot be a row, being shorter than the shortest
// one. That line refuses the file where it stands, so nothing is reserved
// for the lines after it; each line counted is a row or the refusal.
Eigen::Index rowsToRead(platform::TextLines lines) {
    toTheHeader(lines);
    Eigen::Index n = 0;
    while (const auto line = lines.next()) {
        if (isEnd(*line)) break;
        if (isComment(*line)) continue;
        if (line->size() < kShortestRow) break;
        ++n;
    }
    return n;
}

// The line of row `r` (from 0), for a message: found by a walk of its own,
// so that no line number is kept for the rows, nor a place for the comments
// among them.
std::size_t lineOfRow(platform::TextLines lines, Eigen::Index r) {
    toTheHeader(lines);
    Eigen::Index row = -1;
    while (const auto line = lines.next())
        if (!isComment(*line) && ++row == r) break;
    return static_cast<std::size_t>(lines.number());
}

[[noreturn]] void changedWhileRead() {
    TOVRA_RAISE("The feed pattern file changed while it was read; read it again once it is written.");
}

// The file each call of `walk` walks from its start: one walk counts the
// rows, then another reads them, and one more finds the line of a row that
// a message names; each has ended before the next begins.
FeedPatternFile readPatternLines(const std::function<platform::TextLines()>& walk) {
    FeedPatternFile out;
    out.rows.resize(rowsToRead(walk()), 6);
    Eigen::Index count = 0;
    bool ended = false;
    {
        platform::TextLines lines = walk();
        toTheHeader(lines);
        while (const auto line = lines.next()) {
            if (isEnd(*line)) {
                ended = true;
                break;
            }
            const std::size_t at = static_cast<std::size_t>(lines.number());
            if (line->size() < 2) damagedAt(at, "an empty or one-character line among the data.");
            if (isComment(*line)) continue;
            // The numbers a row needs; any more are only counted, for the
            // warning.
            std::array<double, 6> numbers{};
            const std::optional<std::size_t> held = platform::leadingNumbers(*line, numbers);
            if (!held || *held == 0) damagedAt(at, "not a list of numbers.");
            if (*held < 6)
                damagedAt(at, "it holds " + std::to_string(*held) +
                        " numbers; 6 are needed (phi, theta, co-polar dB and phase, cross-polar dB and phase).");
            for (const double x : numbers)
                if (!std::isfinite(x))
                    damagedAt(at, "a value is not finite.");
            // A cut written from -90 to 90 would count its negative half as
            // negative power; such a cut is two cuts of this format.
            if (numbers[1] < 0 || numbers[1] > 180)
                damagedAt(at, "theta " + platform::shownNumber(numbers[1]) +
                                  " lies outside 0 to 180 degrees. Write a cut from -90 to 90 degrees as two cuts, "
                                  "phi and phi + 180, each from 0 to 90.");
            if (*held > 6) ++out.warnings;
            // The two walks see the same text unless the file changed
            // between them.
            if (count == out.rows.rows()) changedWhileRead();
            for (Eigen::Index c = 0; c < 6; ++c) out.rows(count, c) = numbers[static_cast<std::size_t>(c)];
            ++count;
        }
    }
    if (!ended) TOVRA_RAISE("The feed pattern file is damaged: its end line \"endfeedfile;\" is missing.");
    if (count == 0) TOVRA_RAISE("The feed pattern file holds no data rows.");
    if (count != out.rows.rows()) changedWhileRead();
    checkCutAngles(out.rows, [&](Eigen::Index r) { return lineOfRow(walk(), r); });
    return out;
}

} // namespace

FeedPatternFile read_feed_pattern(std::string_view text) {
    return readPatternLines([text] { return platform::TextLines(text); });
}

FeedPatternFile read_feed_pattern_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) TOVRA_RAISE("'" + path.string() + "' is a folder, not a feed pattern file.");
    std::string why;
    try {
        // A file of another kind is refused by its head; the rows of a
        // pattern are read from the open file a piece at a time.
        const auto file = platform::openTextFile(path, why, kFeedPatternFileBound, judgeHead);
        if (!file) TOVRA_RAISE("The file '" + path.string() + "' cannot be read: " + why + ".");
        return platform::readUnchanged(*file, [&] { return readPatternLines([&] { return file->lines(); }); },
                                       changedWhileRead);
    } catch (const platform::TextFileError& e) {
        TOVRA_RAISE("The file '" + path.string() + "' cannot be read: " + e.what() + ".");
    } catch (const std::bad_alloc&) {
        TOVRA_RAISE(platform::notEnoughMemory(path));
    }
}

std::string feed_pattern_text(const Eigen::MatrixXd& rows, const std::string& comment) {
    std::string out;
    if (!comment.empty()) out += "// " + comment + "\n";
    out += "feedfile=\n";
    for (Eigen::Index r = 0; r < rows.rows(); ++r) {
        for (Eigen::Index c = 0; c < 6; ++c) {
            if (c) out += ' ';
            out += platform::num2str(rows(r, c), 17);
        }
        out += "\n";
    }
    out += "endfeedfile;\n";
    return out;
}

FeedGrid feed_grid(const Eigen::MatrixXd& rows) {
    FeedGrid g;
    if (rows.rows() == 0) return g;
    g.nph = 1;
    double current = rows(0, 0);
    for (Eigen::Index r = 0; r < rows.rows(); ++r)
        if (rows(r, 0) != current) {
            ++g.nph;
            current = rows(r, 0);
        }
    while (g.nth < rows.rows() && rows(g.nth, 0) == rows(0, 0)) ++g.nth;
    g.dthDeg = rows.rows() >= 2 ? rows(1, 1) - rows(0, 1) : 0;
    return g;
}

Eigen::MatrixXcd sampled_pattern(const Eigen::MatrixXd& rows, int nph, int nth) {
    if (nph < 1 || nth < 1 || rows.rows() != static_cast<Eigen::Index>(nph) * nth)
        TOVRA_RAISE("The dimension of file is not good: " + std::to_string(rows.rows()) + " rows for " +
                    std::to_string(nph) + " cuts of " + std::to_string(nth) + " points.");
    if (nth < 3) TOVRA_RAISE("A sampled pattern needs at least three theta points per cut.");
    const double th1 = rows(0, 1), dth = (rows(nth - 1, 1) - th1) / (nth - 1);
    if (!(dth > 0)) TOVRA_RAISE("The theta values of a cut must increase.");
    const double tol = 1e-6 * std::max(1.0, std::abs(dth));
    for (int k = 0; k < nph; ++k)
        for (int i = 0; i < nth; ++i) {
            const double th = rows(static_cast<Eigen::Index>(k) * nth + i, 1);
            if (std::abs(th - (th1 + i * dth)) > tol)
                TOVRA_RAISE("The theta values of cut " + std::to_string(k + 1) +
                            " are not those of the first cut, equally spaced.");
        }
    Eigen::MatrixXcd s(2 * nph + 1, nth);
    for (int i = 0; i < nth; ++i) s(0, i) = (th1 + i * dth) * kDeg;
    for (int k = 0; k < nph; ++k)
        for (int i = 0; i < nth; ++i) {
            const Eigen::Index r = static_cast<Eigen::Index>(k) * nth + i;
            s(1 + k, i) = std::polar(std::pow(10.0, rows(r, 2) / 20), rows(r, 3));
            s(1 + nph + k, i) = std::polar(std::pow(10.0, rows(r, 4) / 20), rows(r, 5));
        }
    return s;
}

SampledPower sampled_power(const Eigen::MatrixXcd& sampled) {
    const Eigen::Index nth = sampled.cols(), nph = (sampled.rows() - 1) / 2;
    if (nph < 1 || nth < 3 || sampled.rows() != 2 * nph + 1) TOVRA_RAISE("The sampled pattern is not complete.");
    const double dth = (sampled(0, nth - 1).real() - sampled(0, 0).real()) / static_cast<double>(nth - 1);
    const double dph = 2 * kPi / static_cast<double>(nph);
    // The extended trapezoidal rule with its end corrections; three points
    // are too few for them and take the plain trapezoid.
    Eigen::VectorXd w = Eigen::VectorXd::Ones(nth);
    if (nth >= 4) {
        w(0) = w(nth - 1) = 5.0 / 12;
        w(1) = w(nth - 2) = 13.0 / 12;
    } else {
        w(0) = w(nth - 1) = 0.5;
    }
    double power = 0, peak = 0;
    for (Eigen::Index i = 0; i < nth; ++i) {
        double ring = 0;
        for (Eigen::Index k = 0; k < nph; ++k) {
            ring += std::norm(sampled(1 + k, i)) + std::norm(sampled(1 + nph + k, i));
            peak = std::max(peak, std::abs(sampled(1 + k, i)));
        }
        power += w(i) * ring * std::sin(sampled(0, i).real());
    }
    power *= dth * dph;
    if (std::isinf(power) || std::isnan(power) || std::isinf(peak))
        TOVRA_RAISE("The levels of the sampled pattern overflow: its power is beyond the range of numbers. Lower "
                    "every level of the file by the same number of dB; the gain does not change.");
    if (!(power > 0)) TOVRA_RAISE("The sampled pattern radiates no power: check the levels of the file.");
    SampledPower out;
    out.power = power;
    out.normalisation = std::sqrt(4 * kPi / power);
    out.gain = std::pow(out.normalisation * peak, 2);
    return out;
}

Fields efield_sampled(const Directions& p, const Eigen::MatrixXcd& sampled, const Eigen::Matrix3d& frame, int pol) {
    const Eigen::Index nth = sampled.cols(), nph = (sampled.rows() - 1) / 2;
    if (nph < 1 || nth < 3 || sampled.rows() != 2 * nph + 1) TOVRA_RAISE("The sampled pattern is not complete.");
    if (pol < 1 || pol > 4) TOVRA_RAISE("The polarisation code must be 1, 2, 3 or 4.");
    const double th1 = sampled(0, 0).real(), thN = sampled(0, nth - 1).real();
    const double dth = (thN - th1) / static_cast<double>(nth - 1);
    const double dph = 2 * kPi / static_cast<double>(nph);
    const double edge = 1e-9 * std::max(1.0, dth);
    const cdouble j(0, 1);
    const double r2 = std::sqrt(2.0);
    Fields E(p.rows(), 3);
    for (Eigen::Index r = 0; r < p.rows(); ++r) {
        const Eigen::Vector3d u = p.row(r).transpose();
        // Its angles would index the samples at a place that is none.
        if (!u.allFinite())
            TOVRA_RAISE("The sampled pattern cannot be read at direction " + std::to_string(r + 1) +
                        ": it is not a finite number.");
        const double vx = u.dot(frame.col(0)), vy = u.dot(frame.col(1));
        const double vz = std::clamp(u.dot(frame.col(2)), -1.0, 1.0);
        const double th = std::acos(vz), sth = std::sin(th);
        double ph = (vx == 0 && vy == 0) ? 0.0 : std::atan2(vy, vx);
        const double c = std::cos(ph), s = std::sin(ph);
        if (th < th1 - edge || th > thN + edge) {
            E.row(r).setZero();
            continue;
        }
        if (ph < 0) ph += 2 * kPi;
        // Phi: the two cuts around the direction, the last one wrapping to
        // the first.
        const double t = ph / dph;
        const Eigen::Index k0 = std::min<Eigen::Index>(static_cast<Eigen::Index>(std::floor(t)), nph - 1);
        const Eigen::Index k1 = (k0 + 1) % nph;
        const double f1 = t - static_cast<double>(k0), f0 = 1 - f1;
        // Theta: the quadratic through three neighbouring samples.
        const Eigen::Index i0 = std::clamp<Eigen::Index>(static_cast<Eigen::Index>(std::floor((th - th1) / dth)), 0, nth - 3);
        const double x = (th - th1) / dth - static_cast<double>(i0); // position from sample i0, in steps
        const double g0 = 0.5 * (1 - x) * (2 - x), g1 = x * (2 - x), g2 = -0.5 * x * (1 - x);
        auto at = [&](Eigen::Index row0) {
            auto cut = [&](Eigen::Index k) {
                return g0 * sampled(row0 + k, i0) + g1 * sampled(row0 + k, i0 + 1) + g2 * sampled(row0 + k, i0 + 2);
            };
            return f0 * cut(k0) + f1 * cut(k1);
        };
        const cdouble co = at(1), cross = at(1 + nph);
        cdouble eth, eph;
        switch (pol) {
        case 1: eth = c * co + s * cross, eph = -s * co + c * cross; break;
        case 2: eth = s * co - c * cross, eph = c * co + s * cross; break;
        case 3: {
            const cdouble ejf = cdouble(c, s) / r2, ejmf = cdouble(c, -s) / r2;
            eth = ejf * co + ejmf * cross;
            eph = j * (ejf * co - ejmf * cross);
            break;
        }
        default: {
            // The other hand: the co-polar samples go with the sense the
            // feed radiates, as the cos-q feed and the field tables define
            // code 4, so the beam lands in the co-polar column.
            const cdouble ejf = cdouble(c, s) / r2, ejmf = cdouble(c, -s) / r2;
            eth = ejmf * co + ejf * cross;
            eph = -j * (ejmf * co - ejf * cross);
        }
        }
        const Eigen::Vector3cd local(vz * c * eth - s * eph, vz * s * eth + c * eph, -sth * eth);
        E.row(r) = (frame.cast<cdouble>() * local).transpose();
    }
    return E;
}

} // namespace feed
