// Pieces of the reference readings the text targets hold their readers to,
// written apart from the readers (a scanner of the number grammar of its
// own, strtod where they use their own conversion). Every check runs in one
// pass over its token: a backtracking regular expression took a minute on a
// few kilobytes of digits, and the fuzzer stopped on the oracle.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovra_fuzz {

// Where a plain decimal that starts at `at` ends, npos when none starts
// there: a sign (when `signed_`), digits with an optional point and more
// digits (or a point and digits), then an exponent when one of `exponents`
// follows with an optional sign and digits. The exponent letter is left
// unread when no digit follows it.
std::size_t decimalEnd(std::string_view text, std::size_t at, bool signed_, std::string_view exponents);

// A plain decimal filling the whole token: optional sign, digits with an
// optional point (or a point and digits), optional exponent (e, E, or the
// d, D that data files written by Fortran programs carry).
bool isPlainDecimal(const std::string& token);

// Two plain decimals joined by a sign filling the whole token ("1+2",
// "-3.500-0.200"): a signed decimal, a sign, an unsigned decimal, e and E
// exponents only, as the number reader writes them.
bool isRunTogether(const std::string& token);

// strtod of a plain decimal, its d or D exponent read as e.
double plainDecimalValue(const std::string& token);

// A value below the smallest normal double, read as a zero of its sign: the
// number as written, like its subnormal.
bool underflowsAsWritten(double got, double want);

// A "//" comment line.
bool isCommentLine(const std::string& line);

// The lines of a text: LF ends a line, a CR just before it is dropped, a
// final LF opens no empty line.
std::vector<std::string> linesOf(std::string_view text);

// The tokens of a line split at every character `separator` says is one
// (empty tokens dropped).
std::vector<std::string> tokensOf(std::string_view line, bool (*separator)(char));

} // namespace tovra_fuzz
