// Declared input and output counts of the feed model's functions that can be
// called by name, with the line of their declaration, for the function
// table: a call by name with more arguments or results than declared stops
// with "Run-time Error: File: <file> Line: <line> Column: 1 The function
// "<name>" was called with more than the declared number of outputs (<n>)."
// (results are checked first) or "... of inputs (<n>).".
#pragma once

#include <array>
#include <string_view>

namespace feed {

struct Signature {
    std::string_view name; // also the file name of the message
    int inputs;
    int outputs;
    int line;
};

inline constexpr std::array<Signature, 8> kSignatures{{
    {"set_position", 0, 0, 1},
    {"set_new_position", 0, 0, 1},
    {"set_cosq_feed", 4, 0, 3},
    {"f_cosq", 5, 1, 4},
    {"efield_cosq_feed", 1, 1, 2},
    {"acoplo", 0, 0, 1},
    {"solve_integral", 8, 1, 1},
    {"change_excitation", 4, 0, 1},
}};

} // namespace feed
