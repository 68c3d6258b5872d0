// Feed pattern files: any text through the reader, and a file that is read
// through the steps a Compute of the file-defined feed takes (the grid, the
// stored pattern, its power). Those steps may refuse a file whose grid is
// not regular; only their documented error is expected. A file that is read
// is written out again and must read back to the same rows.
#include "fuzz_reference.hpp"
#include "fuzz_target.hpp"

#include "feed/sampled_feed.hpp"

#include "platform/error.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::optional<feed::FeedPatternFile> read(std::string_view text) {
    try {
        return feed::read_feed_pattern(text);
    } catch (const platform::RuntimeError&) {
        return std::nullopt;
    }
}

bool feedSeparator(char c) { return c == ' ' || c == '\t' || c == ','; }

bool plainNumbers(const std::string& line) {
    const std::vector<std::string> tokens = tovra_fuzz::tokensOf(line, feedSeparator);
    for (const auto& t : tokens)
        if (!tovra_fuzz::isPlainDecimal(t)) return false;
    return tokens.size() >= 6;
}

// The data lines of a file the reader accepted, by the rules above; the
// number of rows they make, or nullopt when one is not a row.
std::optional<Eigen::Index> referenceRows(std::string_view text) {
    const std::vector<std::string> lines = tovra_fuzz::linesOf(text);
    std::size_t i = 0;
    while (i < lines.size() && tovra_fuzz::isCommentLine(lines[i])) ++i;
    Eigen::Index rows = 0;
    for (++i; i < lines.size() && lines[i].compare(0, 12, "endfeedfile;") != 0; ++i) {
        if (tovra_fuzz::isCommentLine(lines[i])) continue;
        if (!plainNumbers(lines[i])) return std::nullopt;
        ++rows;
    }
    return rows;
}

} // namespace

TOVRA_FUZZ_TARGET(feed_pattern) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = read(text);
    if (!file) return;
    const Eigen::MatrixXd& rows = file->rows;
    if (rows.rows() < 1 || rows.cols() != 6) fuzzFinding("a feed pattern file was read without a full data row");
    const auto want = referenceRows(text);
    if (!want) fuzzFinding("a feed pattern file is read although a data line is not six numbers as written");
    if (*want != rows.rows()) fuzzFinding("a feed pattern file is read with another number of rows than it has data lines");
    const auto back = read(feed::feed_pattern_text(rows));
    if (!back || back->rows != rows || back->warnings != 0)
        fuzzFinding("a written feed pattern file does not read back to the same rows");
    const feed::FeedGrid grid = feed::feed_grid(rows);
    if (grid.nph < 1 || grid.nth < 1 || grid.nph > rows.rows() || grid.nth > rows.rows())
        fuzzFinding("the grid of a feed pattern file does not fit its rows");
    try {
        const Eigen::MatrixXcd sampled = feed::sampled_pattern(rows, grid.nph, grid.nth);
        (void)feed::sampled_power(sampled);
    } catch (const platform::RuntimeError&) {
    }
}
