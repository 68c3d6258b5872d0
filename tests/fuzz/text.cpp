// The number text every field goes through: str2num and str2double on any
// text, and the trip of a double through num2str and shortestText.
#include "fuzz_target.hpp"

#include "platform/text.hpp"
#include "platform/value.hpp"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

bool sameDouble(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Both texts of one double read back as the reader is meant to read them.
void roundTrip(double x) {
    const std::string shortest = platform::shortestText(x);
    if (!sameDouble(platform::str2double(shortest), x)) fuzzFinding("shortestText does not read back: " + shortest);
    const std::string shown = platform::num2str(x);
    const double back = platform::str2double(shown);
    // Ten significant digits: the text is within half a unit of its last digit.
    if (std::isfinite(x) ? !(std::fabs(back - x) <= 5e-10 * std::fabs(x) || back == x) : !sameDouble(back, x))
        fuzzFinding("num2str does not read back: " + shown);
    // What was read back is shown as a text that reads back to it again
    // (whole numbers are then written out as integers).
    if (!sameDouble(platform::str2double(platform::num2str(back)), back)) fuzzFinding("num2str is not stable: " + shown);
    const platform::Value parsed = platform::str2num(shown);
    if (parsed.numel() != 1 || !sameDouble(parsed.real()[0], back)) fuzzFinding("str2num disagrees with str2double: " + shown);
}

} // namespace

TOVRA_FUZZ_TARGET(text) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const double d = platform::str2double(text);
    const platform::Value v = platform::str2num(text);
    (void)platform::num2str(v);
    if (std::isfinite(d)) roundTrip(d);
    for (double x : v.real()) roundTrip(x);
    if (size >= 8) {
        double raw;
        std::memcpy(&raw, data, 8);
        roundTrip(raw);
    }
}
