// The number text every field goes through: str2num and str2double on any
// text, held to a reference reading of the same text, and the trip of a
// double through num2str and shortestText.
//
// The reference: the text split at blanks, tabs, commas, semicolons, line
// ends and brackets into tokens. A text whose tokens are all plain decimals
// (sign, digits, point, exponent) is a number or a row of numbers, each what
// strtod makes of its token as written. A token that joins two decimals by a
// sign without an imaginary unit ("1+2", "-3.500-0.200") or names a constant
// ("pi") is no number: nothing is evaluated and nothing is merged.
#include "fuzz_reference.hpp"
#include "fuzz_target.hpp"

#include "platform/text.hpp"
#include "platform/value.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool sameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Both texts of one double read back as the reader is meant to read them.
void roundTrip(double x) {
    const std::string shortest = platform::shortestText(x);
    if (!sameDouble(platform::str2double(shortest), x)) fuzzFinding("shortestText does not read back: " + shortest);
    const std::string shown = platform::num2str(x);
    const double back = platform::str2double(shown);
    // Ten significant digits: the text is within half a unit of its last
    // digit, at most 5e-10 of x. Read back, it is rounded to the double
    // nearest it, half an ulp of `back` at most; `back - x` is then exact
    // (the two are within a factor of two). So the distance allows that
    // rounding too: 100000.00115 is shown as "100000.0011", 4.99999964e-5
    // below it, within the 5.0000000575e-5, but reads back as a double
    // 5.96e-12 below that text, 5.00000024e-5 below it.
    const double readError = std::fabs(back) * DBL_EPSILON;
    if (std::isfinite(x) ? !(std::fabs(back - x) <= 5e-10 * std::fabs(x) + readError || back == x)
                         : !sameDouble(back, x))
        fuzzFinding("num2str does not read back: " + shown);
    // What was read back is shown as a text that reads back to it again
    // (whole numbers are then written out as integers).
    if (!sameDouble(platform::str2double(platform::num2str(back)), back)) fuzzFinding("num2str is not stable: " + shown);
    const platform::Value parsed = platform::str2num(shown);
    if (parsed.numel() != 1 || !sameDouble(parsed.real()[0], back)) fuzzFinding("str2num disagrees with str2double: " + shown);
}

bool textSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';' || c == '[' || c == ']';
}

// strtod of a whole token. A value that underflows may be read as its
// subnormal or as a zero of its sign; both are the number as written.
bool readsAs(double got, const std::string& token) {
    const double want = tovra_fuzz::plainDecimalValue(token);
    if (sameDouble(got, want)) return true;
    return tovra_fuzz::underflowsAsWritten(got, want);
}

void checkAgainstReference(std::string_view text, double d, const platform::Value& v) {
    // Only printable texts without a bracket inside are judged: the reference
    // does not model bracket nesting or control characters.
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x7e || (u < 0x20 && c != '\t' && c != '\r' && c != '\n')) return;
    }
    const std::vector<std::string> tokens = tovra_fuzz::tokensOf(text, textSeparator);
    if (tokens.empty()) return;
    bool allPlain = true;
    for (const auto& t : tokens) allPlain = allPlain && tovra_fuzz::isPlainDecimal(t);
    // Rows of blank-separated numbers only: commas must stand between two
    // numbers, which the reference does not check.
    const bool oneLine = text.find_first_of(",;\n[]") == std::string_view::npos;
    if (allPlain && oneLine) {
        if (v.numel() != tokens.size() || v.rows() != 1 || !v.isReal())
            fuzzFinding("str2num does not read a row of plain numbers as that row");
        for (std::size_t i = 0; i < tokens.size(); ++i)
            if (!readsAs(v.real()[i], tokens[i])) fuzzFinding("str2num reads '" + tokens[i] + "' as another number");
        if (tokens.size() == 1 && !readsAs(d, tokens[0]))
            fuzzFinding("str2double reads '" + tokens[0] + "' as another number");
        return;
    }
    for (const auto& t : tokens)
        if (tovra_fuzz::isRunTogether(t) || t == "pi" || t == "+pi" || t == "-pi") {
            if (!v.isEmpty()) fuzzFinding("str2num evaluates or merges '" + t + "'");
            if (tokens.size() == 1 && !std::isnan(d)) fuzzFinding("str2double evaluates or merges '" + t + "'");
            return;
        }
}

} // namespace

TOVRA_FUZZ_TARGET(text) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double d = platform::str2double(text);
    const platform::Value v = platform::str2num(text);
    (void)platform::num2str(v);
    checkAgainstReference(text, d, v);
    if (std::isfinite(d)) roundTrip(d);
    for (double x : v.real()) roundTrip(x);
    if (size >= 8) {
        double raw;
        std::memcpy(&raw, data, 8);
        roundTrip(raw);
    }
}
