// Fields the program fills with computed numbers.
//
// A computed number is shown in the short form ("3.1416", "-7.0352e-18"), so
// a field reads at a glance and its text fits the field; the exact number is
// kept beside the text. Reading the field gives that exact number for as long
// as its text is the one written (a refused entry that puts the text back
// included), and what the text reads once the user has typed something else.
// So nothing is lost between a window writing a number and reading it back.
#pragma once

#include "platform/graphics/graphics.hpp"
#include "platform/value.hpp"

#include <string>

namespace platform::gui {

// Writes an edit's String as the short form of `x` and keeps `x` behind it.
void setNumberField(graphics::Handle control, double x);
// The same for a row or matrix of real numbers (elements in the short form,
// laid out as num2str lays them out).
void setNumberField(graphics::Handle control, const Value& numbers);
// Either, then records the text as the one the edit accepted (see
// access.hpp), so that a later refused entry puts it back.
void setAcceptedNumbers(graphics::Handle control, const Value& numbers);

// The number the field stands for: the kept number while the text is the one
// written, else `str2double` of the text (NaN for a text that is not one
// number, an empty or absent field included).
double fieldNumber(graphics::Handle control);
// The same for a field that may hold several numbers: the kept numbers, else
// `str2num` of the text.
Value fieldNumbers(graphics::Handle control);

// The text a record keeps for what the field holds: the kept number's
// round-trip text while the field shows it, else the field's own text.
std::string fieldText(graphics::Handle control);
// Writes a text that may hold a number (one `fieldText` gave, a preset, an
// accepted entry): one finite number with more digits than its short form is
// shown as a computed number (short, kept exactly); anything else, a number
// as typed among them ("10000.0"), as it stands.
void setNumberText(graphics::Handle control, const Value& text);

// Whether the field still shows the number the program wrote into it.
bool showsWrittenNumber(graphics::Handle control);

} // namespace platform::gui
