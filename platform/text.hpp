// Text <-> number conversion. Values travel between windows as field texts,
// so the digits written here are behaviour: one formatter and one parser serve
// every window.
#pragma once

#include "platform/value.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Default form: whole finite numbers as plain integers ("-1", "10000000000",
// -0 as "0"); "Inf", "-Inf", "NaN"; any other value with %g at 10
// significant digits, so what a user typed survives the trip through a field.
std::string num2str(double x);
// Complex scalars as "a+bi" / "a-bi" with each part in the default form.
std::string num2str(cdouble z);
// Rows: elements in the default form separated by two blanks; matrices one
// row per line.
std::string num2str(const Value& v);
// The short form for texts that are only shown (readouts, labels, titles,
// summary lines, panel values): whole finite numbers as plain integers,
// "Inf", "-Inf", "NaN", any other value with max(floor(log10|x|) + 5, 5)
// significant digits, so pi shows "3.1416" and 38.92964904 "38.9296". Never
// for a text that is read back: it drops digits.
std::string shownNumber(double x);
// The significant digits that rule gives a finite, non-whole x (before
// the printf limit of 17).
int shortFormDigits(double x);
// Complex scalars as "a+bi" / "a-bi", rows and matrices as num2str lays them
// out, each element in the short form.
std::string shownNumber(cdouble z);
std::string shownNumber(const Value& v);

// With a precision: %.{precision}g.
std::string num2str(double x, int precision);
// With a printf-style format for one double ("%6.2f").
std::string num2str(double x, const std::string& format);

// The shortest text that reads back to exactly the same double, for numbers
// written straight into a field's String.
std::string shortestText(double x);
// The text a record or a field keeps for a number: whole numbers as plain
// integers ("10", not "1e+01"), any other value as its shortest text.
std::string exactText(double x);

// Numbers are read as written and never evaluated: a name ("pi"), an
// expression ("1+2", "2*3") or numbers run together ("-3.500-0.200") is not
// a number. A decimal is judged by its value: one beyond the largest double
// reads as infinity, one below the smallest subnormal as zero.

// One number filling the whole text (blanks around allowed), else NaN.
// Accepts "Inf", "-Inf", "NaN" and complex "a+bi" (real part returned when
// the imaginary part is zero; NaN otherwise).
double str2double(std::string_view text);

// Numbers (signed decimals with exponent, "Inf", "NaN", complex "1+2i",
// "1 - 2i", "3j"), rows and matrices with blanks, tabs, commas, optional
// brackets and ";" or newlines between rows. Anything else gives the empty
// value.
Value str2num(std::string_view text);

// One decimal number filling `token` exactly (no blanks): optional sign,
// digits with an optional point, optional exponent (e, E, d or D). No words,
// no complex; nullopt for anything else.
std::optional<double> decimalNumber(std::string_view token);

// The numbers of a data line or a typed entry: decimal numbers as above
// separated by blanks, tabs or commas. Any other text on the line gives no
// numbers at all.
std::vector<double> decimalNumbers(std::string_view line);

// The same rule for a data line of which a reader needs the first
// `first.size()` numbers: those are put in `first`, the ones after them are
// read (any other text on the line still makes it no list of numbers) and
// counted, not kept, so that a line of many numbers costs nothing beyond
// its text. How many numbers the line holds; nullopt where it holds other
// text.
std::optional<std::size_t> leadingNumbers(std::string_view line, std::span<double> first);

// The lines of a file's text as a text-mode read gives them, viewed where
// the text lies: LF ends a line, a CR just before it belongs to the line
// end, the last line needs no end. `number()` is the 1-based number of the
// line last given.
class TextLines {
public:
    explicit TextLines(std::string_view text) : text_(text) {}
    // The lines of a text that `more` hands over in pieces, each but the
    // last ending with a line end, walked as if they were one text: `more`
    // puts the next piece in place of the one it is given (whose memory it
    // may reuse) and says false once the text has ended. One piece is held
    // at a time, so a line is valid until the next call.
    using PieceSource = std::function<bool(std::string& piece)>;
    explicit TextLines(PieceSource more) : more_(std::move(more)), held_(true) {}
    std::optional<std::string_view> next() {
        while (pos_ >= text().size())
            if (!nextPiece()) return std::nullopt;
        const std::string_view text = this->text();
        const std::size_t nl = text.find('\n', pos_);
        const std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
        std::string_view line = text.substr(pos_, stop - pos_);
        pos_ = nl == std::string_view::npos ? text.size() : nl + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return line;
    }
    int number() const { return number_; }

private:
    std::string_view text() const { return held_ ? std::string_view(piece_) : text_; }
    bool nextPiece() {
        if (!more_) return false;
        pos_ = 0;
        if (more_(piece_)) return true;
        // The walk has ended: its piece goes back.
        more_ = nullptr;
        std::string().swap(piece_);
        return false;
    }
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
    PieceSource more_;
    std::string piece_;
    bool held_ = false;
};

// The lines of the head of a text file (its first bytes, which a reader
// judges before it reads the rest: openTextFile), as TextLines gives them,
// up to the line the head's end cuts: that one comes last, as far as the
// head holds it, with `cut()` true (a CR at the cut left off, since it may
// belong to the line end). A reader judges a cut line only by what its
// start already rules out. With `whole` (the head is all of the file) no
// line is cut.
class HeadLines {
public:
    HeadLines(std::string_view head, bool whole);
    std::optional<std::string_view> next();
    // Whether the line last given runs on past the head.
    bool cut() const { return cut_; }
    int number() const { return lines_.number() + (cut_ ? 1 : 0); }

private:
    TextLines lines_;
    std::string_view rest_;
    bool pending_; // the cut line is still to be given
    bool cut_ = false;
};

// Whether a line that runs on past a head, of which the head holds `start`,
// may still begin with `prefix`: `start` is shorter and begins it.
inline bool mayBegin(std::string_view start, std::string_view prefix) {
    return start.size() < prefix.size() && prefix.substr(0, start.size()) == start;
}

// printf-style formatting of doubles and texts, for the few fixed formats the
// system writes ("%s", "%g", "%d", "%f" with flags, width and precision).
std::string sprintf(const std::string& format, const std::vector<Value>& args);

} // namespace platform
