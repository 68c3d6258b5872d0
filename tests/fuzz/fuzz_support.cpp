/*
 * Runs the shared machinery of the fuzz targets: the name table they register in, the way a
 * finding ends the process, the scratch files for readers that take a path, and the reference
 * scanners. One number scanner, decimalEnd, sits under both token checks, which accept a token
 * only when the scan ends exactly at its last character.
 */
#include "fuzz_target.hpp"

#include <cstdio>
#include <cstdlib>

namespace tovra_fuzz {
// Built on first call, because targets register from static initializers of other source files,
// whose order against this one is not fixed.
std::map<std::string, Target>& targets() {
    static std::map<std::string, Target> all;
    return all;
}
} // namespace tovra_fuzz

void fuzzFinding(const std::string& what) {
    std::fprintf(stderr, "FUZZ FINDING: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

#include "fuzz_files.hpp"

#include <fstream>

#include <unistd.h>

namespace tovra_fuzz {
std::filesystem::path writeInput(const char* name, const std::uint8_t* data, std::size_t size) {
    // One folder per process id, made on the first call and removed at normal exit; a finding
    // aborts, which skips the destructor and leaves the last input on disk.
    struct Folder {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("tovra_fuzz_" + std::to_string(::getpid()));
        Folder() { std::filesystem::create_directories(path); }
        ~Folder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder dir;
    const auto file = dir.path / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}
} // namespace tovra_fuzz

#include "fuzz_reference.hpp"

#include <cfloat>
#include <cmath>

namespace tovra_fuzz {

namespace {
bool digit(char c) { return c >= '0' && c <= '9'; }
} // namespace

// Returns an index into the whole text, not a length: "1e+" from 0 gives 1, since the exponent is
// taken only once a digit is seen.
std::size_t decimalEnd(std::string_view text, std::size_t at, bool signed_, std::string_view exponents) {
    std::size_t i = at;
    const std::size_t n = text.size();
    if (signed_ && i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t whole = i;
    while (i < n && digit(text[i])) ++i;
    const bool before = i > whole;
    if (i < n && text[i] == '.') {
        const std::size_t point = ++i;
        while (i < n && digit(text[i])) ++i;
        if (!before && i == point) return std::string_view::npos; // "." or "+."
    } else if (!before) {
        return std::string_view::npos;
    }
    if (i < n && exponents.find(text[i]) != std::string_view::npos) {
        std::size_t e = i + 1;
        if (e < n && (text[e] == '+' || text[e] == '-')) ++e;
        const std::size_t first = e;
        while (e < n && digit(text[e])) ++e;
        if (e > first) i = e;
    }
    return i;
}

bool isPlainDecimal(const std::string& token) {
    return !token.empty() && decimalEnd(token, 0, true, "eEdD") == token.size();
}

// In "1+2" the first scan stops at 1, on the sign. In "1e+2" the exponent takes the sign, the scan
// reaches the end and the token is refused; "1+-2" fails because the second number is scanned
// unsigned.
bool isRunTogether(const std::string& token) {
    const std::size_t first = decimalEnd(token, 0, true, "eE");
    if (first == std::string::npos || first >= token.size() || (token[first] != '+' && token[first] != '-'))
        return false;
    return decimalEnd(token, first + 1, false, "eE") == token.size();
}

double plainDecimalValue(const std::string& token) {
    std::string t = token;
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'e';
    return std::strtod(t.c_str(), nullptr);
}

// Since -0.0 == 0 holds, the sign bits are compared separately.
bool underflowsAsWritten(double got, double want) {
    return std::fabs(want) < DBL_MIN && got == 0 && std::signbit(got) == std::signbit(want);
}

bool isCommentLine(const std::string& line) { return line.compare(0, 2, "//") == 0; }

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        // Without a final LF, end is the text's size, so start passes it and the loop stops.
        start = end + 1;
    }
    return out;
}

std::vector<std::string> tokensOf(std::string_view line, bool (*separator)(char)) {
    std::vector<std::string> out;
    std::string token;
    for (const char c : line) {
        if (separator(c)) {
            if (!token.empty()) out.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) out.push_back(token);
    return out;
}

} // namespace tovra_fuzz
