// Field text files of the lobe analysis: any text through the reader, held
// to a reference reading of the file's rules. The reference: lines end at LF
// (a CR before it dropped); leading "//" lines, then the header, whatever it
// holds; then rows, each a line of exactly four plain decimals (split at
// commas and white space) that strtod reads as finite numbers, up to the
// first line that is not one, which must be there; at least one row. A
// refusal must say why.
#include "fuzz_reference.hpp"
#include "fuzz_target.hpp"

#include "lobe_analysis/lobe_analysis.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

bool fieldSeparator(char c) { return c == ',' || std::isspace(static_cast<unsigned char>(c)); }

std::optional<std::vector<double>> referenceRow(const std::string& line) {
    std::vector<double> out;
    for (const auto& token : tovra_fuzz::tokensOf(line, fieldSeparator)) {
        if (!tovra_fuzz::isPlainDecimal(token)) return std::nullopt;
        const double v = tovra_fuzz::plainDecimalValue(token);
        if (!std::isfinite(v)) return std::nullopt;
        out.push_back(v);
    }
    if (out.size() != 4) return std::nullopt;
    return out;
}

std::optional<std::vector<std::vector<double>>> reference(const std::string& text) {
    const std::vector<std::string> lines = tovra_fuzz::linesOf(text);
    std::size_t i = 0;
    while (i < lines.size() && tovra_fuzz::isCommentLine(lines[i])) ++i;
    if (i == lines.size()) return std::nullopt;
    std::vector<std::vector<double>> rows;
    for (++i; i < lines.size(); ++i) {
        auto row = referenceRow(lines[i]);
        if (!row) break;
        rows.push_back(*row);
    }
    if (i == lines.size() || rows.empty()) return std::nullopt;
    return rows;
}

} // namespace

TOVRA_FUZZ_TARGET(field_text) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto rows = lobe_analysis::readFieldText(text, &why);
    const auto want = reference(text);
    if (rows.has_value() != want.has_value())
        fuzzFinding(rows ? "a field text file the reference refuses is read" : "a field text file the reference reads is refused");
    if (!rows) {
        if (why.empty()) fuzzFinding("a field text file was refused without a reason");
        return;
    }
    bool same = rows->co.size() == want->size() && rows->cross.size() == want->size();
    for (std::size_t r = 0; same && r < want->size(); ++r)
        same = rows->co[r] == (*want)[r][0] && rows->cross[r] == (*want)[r][2];
    if (!same) fuzzFinding("a field text file is read with other levels than the reference reads");
}
