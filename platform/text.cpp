#include "platform/text.hpp"

#include "platform/error.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One printf conversion of a double, "%[flags][width][.precision]conv" with
// conv one of f F e E g G, written with std::to_chars: the C library's
// printf follows LC_NUMERIC, which the Qt application sets from the user's
// locale, and a decimal comma would change what every field and file means.
// The digits are those printf writes in the "C" locale; flags, width and
// precision keep their printf meaning ('#' included).

struct Conversion {
    bool left = false, plus = false, space = false, alternate = false, zeros = false;
    std::size_t width = 0;
    int precision = 6;
    char conv = 'g';
};

Conversion parseConversion(std::string_view fmt) {
    Conversion c;
    std::size_t i = 0;
    if (i >= fmt.size() || fmt[i] != '%') TOVRA_RAISE("Unsupported format conversion.");
    for (++i; i < fmt.size(); ++i) {
        const char f = fmt[i];
        if (f == '-') c.left = true;
        else if (f == '+') c.plus = true;
        else if (f == ' ') c.space = true;
        else if (f == '#') c.alternate = true;
        else if (f == '0') c.zeros = true;
        else break;
    }
    for (; i < fmt.size() && isDigit(fmt[i]); ++i) c.width = std::min<std::size_t>(c.width * 10 + std::size_t(fmt[i] - '0'), 1u << 20);
    if (i < fmt.size() && fmt[i] == '.') {
        c.precision = 0;
        for (++i; i < fmt.size() && isDigit(fmt[i]); ++i) c.precision = std::min(c.precision * 10 + (fmt[i] - '0'), 1 << 20);
    }
    if (i + 1 != fmt.size() || std::string_view("fFeEgG").find(fmt[i]) == std::string_view::npos)
        TOVRA_RAISE("Unsupported format conversion.");
    c.conv = fmt[i];
    return c;
}

// |x| in the given form and precision, as printf writes it.
std::string digitsOf(double a, std::chars_format form, int precision) {
    std::string buf(64 + static_cast<std::size_t>(precision), '\0');
    for (;;) {
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, form, precision);
        if (r.ec == std::errc()) {
            buf.resize(static_cast<std::size_t>(r.ptr - buf.data()));
            return buf;
        }
        buf.resize(buf.size() * 2); // %f of a large number: up to 309 digits before the point
    }
}

// The '#' form of %g keeps its trailing zeros: P significant digits in the
// style %g's exponent rule picks (the point is added by the caller).
std::string alternateGeneral(double a, int precision) {
    const int P = precision == 0 ? 1 : precision;
    if (a == 0.0) return digitsOf(0.0, std::chars_format::fixed, P - 1);
    // The exponent %e gives after rounding to P digits.
    const std::string e = digitsOf(a, std::chars_format::scientific, P - 1);
    const int X = std::stoi(e.substr(e.find('e') + 1));
    return (X < P && X >= -4) ? digitsOf(a, std::chars_format::fixed, P - 1 - X) : e;
}

std::string formatDouble(std::string_view fmt, double x) {
    const Conversion c = parseConversion(fmt);
    const bool negative = std::signbit(x);
    const double a = std::abs(x);
    std::string body;
    if (!std::isfinite(a)) body = std::isnan(a) ? "nan" : "inf";
    else if (c.conv == 'f' || c.conv == 'F') body = digitsOf(a, std::chars_format::fixed, c.precision);
    else if (c.conv == 'e' || c.conv == 'E') body = digitsOf(a, std::chars_format::scientific, c.precision);
    else if (c.alternate) body = alternateGeneral(a, c.precision);
    else body = digitsOf(a, std::chars_format::general, c.precision == 0 ? 1 : c.precision);
    if (c.alternate && std::isfinite(a) && body.find('.') == std::string::npos) {
        const std::size_t at = body.find('e');
        body.insert(at == std::string::npos ? body.size() : at, 1, '.');
    }
    if (c.conv == 'F' || c.conv == 'E' || c.conv == 'G')
        for (char& ch : body) // not toupper, which follows LC_CTYPE ("inf" to "İNF" in Turkish)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    const std::string sign = negative ? "-" : c.plus ? "+" : c.space ? " " : "";
    const std::size_t length = sign.size() + body.size();
    if (c.width <= length) return sign + body;
    const std::size_t fill = c.width - length;
    if (c.left) return sign + body + std::string(fill, ' ');
    if (c.zeros && std::isfinite(a)) return sign + std::string(fill, '0') + body;
    return std::string(fill, ' ') + sign + body;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// --- the number scanner shared by every reader of numbers -------------------

// ASCII only: isalnum follows LC_CTYPE, which stays the user's.
bool isWordChar(char c) { return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// The exponent of the leading significant digit of a decimal literal that
// the conversion found out of range, from its digits and its exponent text
// (saturated, so an exponent of any length is judged): positive for an
// overflow, negative for an underflow.
long long leadingExponent(std::string_view digits, std::string_view exponent) {
    long long e = 0;
    bool negative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
    for (; i < exponent.size(); ++i) e = std::min(e * 10 + (exponent[i] - '0'), 1000000000LL);
    if (negative) e = -e;
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos) return e + static_cast<long long>(whole.size() - firstWhole) - 1;
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    return e - static_cast<long long>(firstFraction == std::string_view::npos ? 0 : firstFraction) - 1;
}

// An unsigned decimal literal at s[pos]: digits with an optional point (or a
// point and digits), an optional exponent (e, E, d or D, optional sign,
// digits). Judged by its value: beyond the largest double it reads as
// infinity, below the smallest subnormal as zero. nullopt when none starts
// there; on success pos is past it.
std::optional<double> scanDecimal(std::string_view s, std::size_t& pos) {
    std::size_t p = pos;
    bool digits = false;
    while (p < s.size() && isDigit(s[p])) ++p, digits = true;
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (p < s.size() && isDigit(s[p])) ++p, digits = true;
    }
    if (!digits) return std::nullopt;
    const std::size_t mantissaEnd = p;
    std::size_t exponentStart = p;
    if (p < s.size() && (s[p] == 'e' || s[p] == 'E' || s[p] == 'd' || s[p] == 'D')) {
        std::size_t q = p + 1;
        exponentStart = q;
        if (q < s.size() && (s[q] == '+' || s[q] == '-')) ++q;
        if (q >= s.size() || !isDigit(s[q])) return std::nullopt;
        while (q < s.size() && isDigit(s[q])) ++q;
        p = q;
    }
    std::string lit(s.substr(pos, p - pos));
    for (char& c : lit)
        if (c == 'd' || c == 'D') c = 'e';
    double x = 0;
    // from_chars does not depend on the locale the front end sets.
    const auto r = std::from_chars(lit.data(), lit.data() + lit.size(), x);
    if (r.ec == std::errc::result_out_of_range) {
        const std::string_view mantissa = s.substr(pos, mantissaEnd - pos);
        const std::string_view exponent = exponentStart < p ? s.substr(exponentStart, p - exponentStart) : std::string_view();
        x = leadingExponent(mantissa, exponent) > 0 ? HUGE_VAL : 0.0;
    } else if (r.ec != std::errc() || r.ptr != lit.data() + lit.size()) {
        return std::nullopt;
    }
    pos = p;
    return x;
}

// An unsigned real literal: a decimal, or the words "Inf"/"inf" and
// "NaN"/"nan". A word continued by letters or digits ("Infinity", "nan2") is
// none, except for an imaginary unit right after it.
std::optional<double> scanUnsigned(std::string_view s, std::size_t& pos) {
    for (auto [w, v] : {std::pair<std::string_view, double>{"Inf", HUGE_VAL}, {"inf", HUGE_VAL},
                        {"NaN", std::nan("")}, {"nan", std::nan("")}}) {
        if (s.substr(pos, w.size()) != w) continue;
        const std::size_t end = pos + w.size();
        const bool unitAfter = end < s.size() && (s[end] == 'i' || s[end] == 'j') &&
                               (end + 1 >= s.size() || !isWordChar(s[end + 1]));
        if (end < s.size() && isWordChar(s[end]) && !unitAfter) return std::nullopt;
        pos = end;
        return v;
    }
    return scanDecimal(s, pos);
}

// One term: an unsigned literal with an optional imaginary suffix, or a lone
// imaginary unit. `imaginary` tells which it was.
std::optional<double> scanTerm(std::string_view s, std::size_t& pos, bool& imaginary) {
    auto isSuffix = [&](std::size_t p) {
        return p < s.size() && (s[p] == 'i' || s[p] == 'j') && (p + 1 >= s.size() || !isWordChar(s[p + 1]));
    };
    imaginary = false;
    if (isSuffix(pos)) {
        ++pos;
        imaginary = true;
        return 1.0;
    }
    auto x = scanUnsigned(s, pos);
    if (!x) return std::nullopt;
    if (isSuffix(pos)) {
        ++pos;
        imaginary = true;
        return x;
    }
    // A letter glued to a number ("2x", "3pi") is not a number.
    if (pos < s.size() && isWordChar(s[pos])) return std::nullopt;
    return x;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// One number as written: an optional sign and a term, and for a complex
// number a real term followed by a signed imaginary one ("1+2i", "1 - 2i").
// Two real terms joined by a sign ("1+2", "-3.500-0.200") are arithmetic,
// not a number. In a row, "1 -2i" is two elements, as the array syntax reads
// it; `inRow` enables that rule.
std::optional<cdouble> scanElement(std::string_view s, std::size_t& pos, bool inRow) {
    double sign = 1.0;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) sign = s[pos++] == '-' ? -1.0 : 1.0;
    bool imaginary = false;
    const auto t = scanTerm(s, pos, imaginary);
    if (!t) return std::nullopt;
    const cdouble first = imaginary ? cdouble(0.0, sign * *t) : cdouble(sign * *t, 0.0);
    std::size_t p = pos;
    bool spaceBefore = false;
    while (p < s.size() && isSpace(s[p])) ++p, spaceBefore = true;
    if (p >= s.size() || (s[p] != '+' && s[p] != '-')) return first;
    const bool spaceAfter = p + 1 < s.size() && isSpace(s[p + 1]);
    if (inRow && spaceBefore && !spaceAfter) return first; // "1 -2": a new element
    if (imaginary) return std::nullopt;                    // "2i+1" is arithmetic
    const double op = s[p] == '-' ? -1.0 : 1.0;
    ++p;
    while (p < s.size() && isSpace(s[p])) ++p;
    bool secondImaginary = false;
    const auto u = scanTerm(s, p, secondImaginary);
    if (!u || !secondImaginary) return std::nullopt;
    pos = p;
    return cdouble(first.real(), op * *u);
}

} // namespace

// --- num2str -------------------------------------------------------------------

std::string num2str(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == std::floor(x)) {
        if (x == 0.0) return "0";
        return formatDouble("%.0f", x);
    }
    return formatDouble("%.10g", x);
}

namespace {

using ScalarText = std::string (*)(double);

std::string complexText(cdouble z, ScalarText part) {
    if (z.imag() == 0.0) return part(z.real());
    std::string im = part(std::abs(z.imag()));
    const bool negative = std::signbit(z.imag()) && !std::isnan(z.imag());
    return part(z.real()) + (negative ? "-" : "+") + im + "i";
}

std::string arrayText(const Value& v, ScalarText part) {
    if (v.isChar()) return v.str();
    if (v.isEmpty()) return {};
    if (v.isCell() || v.isStruct()) TOVRA_RAISE("Input to num2str must be numeric.");
    std::string out;
    const std::size_t R = v.rows(), C = v.cols();
    for (std::size_t r = 1; r <= R; ++r) {
        if (r > 1) out += '\n';
        for (std::size_t c = 1; c <= C; ++c) {
            if (c > 1) out += "  ";
            out += complexText(v.complexAt(r, c), part);
        }
    }
    return out;
}

std::string readBackText(double x) { return num2str(x); }

} // namespace

std::string num2str(cdouble z) { return complexText(z, readBackText); }

std::string num2str(const Value& v) { return arrayText(v, readBackText); }

int shortFormDigits(double x) { return std::max(static_cast<int>(std::floor(std::log10(std::abs(x)))) + 5, 5); }

std::string shownNumber(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == std::floor(x)) return num2str(x);
    return formatDouble("%." + std::to_string(std::min(shortFormDigits(x), 17)) + "g", x);
}

std::string shownNumber(cdouble z) { return complexText(z, static_cast<ScalarText>(shownNumber)); }

std::string shownNumber(const Value& v) { return arrayText(v, static_cast<ScalarText>(shownNumber)); }

std::string num2str(double x, int precision) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (precision < 1) precision = 1;
    if (precision > 17) precision = 17;
    return formatDouble("%." + std::to_string(precision) + "g", x);
}

std::string num2str(double x, const std::string& format) {
    return sprintf(format, {Value(x)});
}

std::string shortestText(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    if (x == 0.0) return "0";
    for (int p = 1; p <= 17; ++p) {
        std::string s = formatDouble("%." + std::to_string(p) + "g", x);
        double back = 0;
        std::from_chars(s.data(), s.data() + s.size(), back);
        if (back == x) return s;
    }
    return formatDouble("%.17g", x);
}

std::string exactText(double x) {
    if (std::isfinite(x) && x == std::floor(x) && std::abs(x) < 1e15) return num2str(x);
    return shortestText(x);
}

// --- parsers -------------------------------------------------------------------

double str2double(std::string_view text) {
    std::string_view s = trim(text);
    if (s.empty()) return std::nan("");
    std::size_t pos = 0;
    auto z = scanElement(s, pos, false);
    if (!z || pos != s.size()) return std::nan("");
    if (z->imag() != 0.0) return std::nan("");
    return z->real();
}

std::optional<double> decimalNumber(std::string_view token) {
    std::size_t pos = 0;
    double sign = 1.0;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) sign = token[pos++] == '-' ? -1.0 : 1.0;
    const auto x = scanDecimal(token, pos);
    if (!x || pos != token.size()) return std::nullopt;
    return sign * *x;
}

namespace {

// Calls `take` with each number of a data line in turn; false where a text
// between its separators is no number.
template <class Take>
bool eachDecimal(std::string_view line, Take&& take) {
    auto isSeparator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(line[i])) ++i;
        if (i >= line.size()) break;
        std::size_t j = i;
        while (j < line.size() && !isSeparator(line[j])) ++j;
        const auto x = decimalNumber(line.substr(i, j - i));
        if (!x) return false;
        take(*x);
        i = j;
    }
    return true;
}

} // namespace

std::vector<double> decimalNumbers(std::string_view line) {
    std::vector<double> out;
    if (!eachDecimal(line, [&](double x) { out.push_back(x); })) return {};
    return out;
}

std::optional<std::size_t> leadingNumbers(std::string_view line, std::span<double> first) {
    std::size_t n = 0;
    if (!eachDecimal(line, [&](double x) {
            if (n < first.size()) first[n] = x;
            ++n;
        }))
        return std::nullopt;
    return n;
}

Value str2num(std::string_view text) {
    std::string_view s = trim(text);
    // Optional outer brackets.
    if (!s.empty() && s.front() == '[') {
        if (s.back() != ']') return {};
        s = trim(s.substr(1, s.size() - 2));
    }
    std::vector<std::vector<cdouble>> rows(1);
    std::size_t pos = 0;
    bool needSeparator = false;
    bool afterComma = false;
    while (pos < s.size()) {
        const char c = s[pos];
        if (c == ' ' || c == '\t' || c == '\r') { ++pos; needSeparator = false; continue; }
        if (c == ',') {
            if (rows.back().empty() || afterComma) return {}; // leading or doubled comma
            ++pos;
            needSeparator = false;
            afterComma = true;
            continue;
        }
        if (c == ';' || c == '\n') {
            if (afterComma) return {};
            ++pos;
            needSeparator = false;
            if (!rows.back().empty()) rows.emplace_back();
            continue;
        }
        if (needSeparator) return {};
        auto z = scanElement(s, pos, true);
        if (!z) return {};
        rows.back().push_back(*z);
        needSeparator = true;
        afterComma = false;
        // The element must end at a separator.
        if (pos < s.size() && !(isBlank(s[pos]) || s[pos] == ',' || s[pos] == ';')) return {};
    }
    if (afterComma) return {};
    if (rows.back().empty()) rows.pop_back();
    if (rows.empty()) return {};
    const std::size_t C = rows.front().size();
    for (const auto& r : rows)
        if (r.size() != C) return {};
    const std::size_t R = rows.size();
    std::vector<double> re(R * C), im(R * C);
    bool complex = false;
    for (std::size_t i = 0; i < R; ++i)
        for (std::size_t j = 0; j < C; ++j) {
            re[j * R + i] = rows[i][j].real();
            im[j * R + i] = rows[i][j].imag();
            complex = complex || rows[i][j].imag() != 0.0;
        }
    if (!complex) im.clear();
    return Value::fromColumnMajor(R, C, std::move(re), std::move(im));
}

// --- sprintf -------------------------------------------------------------------

std::string sprintf(const std::string& format, const std::vector<Value>& args) {
    // Flatten the arguments: texts stay whole for %s, numbers go one by one.
    struct Arg {
        bool isText;
        std::string text;
        double number;
    };
    std::vector<Arg> flat;
    for (const Value& a : args) {
        if (a.isChar()) flat.push_back({true, a.str(), 0.0});
        else if (a.isDouble() || a.isLogical())
            for (std::size_t i = 1; i <= a.numel(); ++i) flat.push_back({false, {}, a(i)});
        else TOVRA_RAISE("Only numbers and texts can be formatted.");
    }
    std::string out;
    std::size_t next = 0;
    bool consumedAny = false;
    do {
        consumedAny = false;
        for (std::size_t i = 0; i < format.size(); ++i) {
            const char c = format[i];
            if (c != '%') { out += c; continue; }
            if (i + 1 < format.size() && format[i + 1] == '%') { out += '%'; ++i; continue; }
            std::size_t j = i + 1;
            while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            if (j < format.size() && format[j] == '.') {
                ++j;
                while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) ++j;
            }
            if (j >= format.size()) { out += format.substr(i); break; }
            const char conv = format[j];
            std::string convSpec = format.substr(i, j - i);
            i = j;
            if (next >= flat.size()) {
                // Out of arguments: the rest of the format stops here, except on
                // the first pass where conversions print nothing.
                if (!flat.empty()) goto done;
                continue;
            }
            const Arg& a = flat[next++];
            consumedAny = true;
            switch (conv) {
            case 's': {
                const std::string t = a.isText ? a.text : shortestText(a.number);
                const std::string fmt = convSpec + "s";
                const int n = std::snprintf(nullptr, 0, fmt.c_str(), t.c_str());
                if (n > 0) {
                    std::string piece(static_cast<std::size_t>(n) + 1, '\0');
                    std::snprintf(piece.data(), piece.size(), fmt.c_str(), t.c_str());
                    piece.resize(static_cast<std::size_t>(n));
                    out += piece;
                }
                break;
            }
            case 'd':
            case 'i':
            case 'u':
                if (a.isText) { out += a.text; break; }
                // A precision means something else for integers; a whole
                // number is written with none.
                if (std::isfinite(a.number) && a.number == std::floor(a.number))
                    out += formatDouble(convSpec.substr(0, convSpec.find('.')) + ".0f", a.number);
                else
                    out += formatDouble(convSpec + "e", a.number);
                break;
            case 'f': case 'F': case 'e': case 'E': case 'g': case 'G':
                if (a.isText) { out += a.text; break; }
                if (!std::isfinite(a.number)) { out += num2str(a.number); break; }
                out += formatDouble(convSpec + conv, a.number);
                break;
            default:
                TOVRA_RAISE("Unsupported format conversion.");
            }
        }
    } while (consumedAny && next < flat.size());
done:
    return out;
}

HeadLines::HeadLines(std::string_view head, bool whole) : lines_(head), pending_(!whole) {
    if (whole) return;
    // The whole lines are those up to the head's last line end; what
    // follows it is the start of the line the head cuts (empty when the
    // head ends with a line end: the next line lies wholly beyond it).
    const std::size_t nl = head.rfind('\n');
    const std::size_t cut = nl == std::string_view::npos ? 0 : nl + 1;
    lines_ = TextLines(head.substr(0, cut));
    rest_ = head.substr(cut);
    if (!rest_.empty() && rest_.back() == '\r') rest_.remove_suffix(1);
}

std::optional<std::string_view> HeadLines::next() {
    if (auto line = lines_.next()) return line;
    if (!pending_) return std::nullopt;
    pending_ = false;
    cut_ = true;
    return rest_;
}

} // namespace platform
