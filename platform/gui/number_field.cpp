/*
 * Keeps an exact number behind the rounded text of an edit field. Writing stores the short text
 * and the value together; reading goes through kept, which formats the stored value again and
 * compares it with the text on screen. No notice of user edits is needed: once the text differs,
 * the stored value is ignored and the text is parsed.
 */
#include "platform/gui/number_field.hpp"

#include "platform/gui/access.hpp"

#include "platform/text.hpp"

#include <cmath>

namespace platform::gui {

namespace g = platform::graphics;

namespace {

constexpr const char* kWrittenNumber = "written_number";

std::string stringOf(g::Handle h) {
    const Value s = g::get(h, "String");
    return s.isChar() ? s.str() : std::string();
}

bool usable(g::Handle h) { return h != 0 && g::isHandle(h); }

// The kept numbers when the text is still the one written for them.
const Value* kept(g::Handle h, Value& holder) {
    // The returned pointer refers to the caller's holder, so holder must outlive its use.
    if (!usable(h) || !g::isappdata(h, kWrittenNumber)) return nullptr;
    holder = g::getappdata(h, kWrittenNumber);
    if (!holder.isDouble() || stringOf(h) != shownNumber(holder)) return nullptr;
    return &holder;
}

// Whether a text that reads as `x` carries more significant digits than the
// short form shows ("0.0299792458" does, "10000.0" and "-30" do not).
bool moreDigitsThanShown(const std::string& text, double x) {
    // Whole numbers are left as typed, however many digits they have.
    if (x == std::floor(x)) return false;
    // Counts digits from the first nonzero one and stops at the exponent: "0.0299792458" gives 9,
    // and "1.50e-12" gives 3 because its trailing zero counts.
    int digits = 0;
    bool leading = true;
    for (const char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++digits;
    }
    return digits > shortFormDigits(x);
}

} // namespace

void setNumberField(g::Handle h, const Value& numbers) {
    if (!usable(h)) return;
    g::set(h, "String", Value(shownNumber(numbers)));
    g::setappdata(h, kWrittenNumber, numbers);
}

void setNumberField(g::Handle h, double x) { setNumberField(h, Value(x)); }

void setAcceptedNumbers(g::Handle h, const Value& numbers) {
    setNumberField(h, numbers);
    accept(h);
}

double fieldNumber(g::Handle h) {
    Value holder;
    // A kept row or matrix is not one number, so it falls through to reading the text.
    if (const Value* v = kept(h, holder); v && v->numel() == 1) return v->scalar();
    return usable(h) ? str2double(stringOf(h)) : std::nan("");
}

Value fieldNumbers(g::Handle h) {
    Value holder;
    if (const Value* v = kept(h, holder)) return *v;
    return usable(h) ? str2num(stringOf(h)) : Value();
}

std::string fieldText(g::Handle h) {
    Value holder;
    // A complex value is left to the field's own text.
    if (const Value* v = kept(h, holder); v && v->numel() == 1 && v->isReal()) return exactText(v->scalar());
    return usable(h) ? stringOf(h) : std::string();
}

void setNumberText(g::Handle h, const Value& text) {
    if (!usable(h)) return;
    // A value that is not text becomes NaN, so the finite test below fails before text.str() is
    // called on it.
    const double x = text.isChar() ? str2double(text.str()) : std::nan("");
    if (std::isfinite(x) && moreDigitsThanShown(text.str(), x))
        setNumberField(h, x);
    else
        g::set(h, "String", text);
}

bool showsWrittenNumber(g::Handle h) {
    Value holder;
    return kept(h, holder) != nullptr;
}

} // namespace platform::gui
