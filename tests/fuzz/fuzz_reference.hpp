// Pieces of the reference readings the text targets hold their readers to,
// written apart from the readers (a regular expression where they scan by
// hand, strtod where they use their own conversion).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tovra_fuzz {

// A plain decimal filling the whole token: optional sign, digits with an
// optional point (or a point and digits), optional exponent (e, E, or the
// d, D that data files written by Fortran programs carry).
bool isPlainDecimal(const std::string& token);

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
