// Field text files of the lobe analysis: any text through the reader; rows
// that are read hold four finite numbers each, and a refusal says why.
#include "fuzz_target.hpp"

#include "lobe_analysis/lobe_analysis.hpp"

#include <cmath>
#include <string>

TOVRA_FUZZ_TARGET(field_text) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto rows = lobe_analysis::readFieldText(text, &why);
    if (!rows) {
        if (why.empty()) fuzzFinding("a field text file was refused without a reason");
        return;
    }
    if (rows->empty()) fuzzFinding("a field text file was read without rows");
    for (const auto& row : *rows) {
        if (row.size() != 4) fuzzFinding("a field text row does not hold four numbers");
        for (const double v : row)
            if (!std::isfinite(v)) fuzzFinding("a field text row holds a number that is not finite");
    }
}
