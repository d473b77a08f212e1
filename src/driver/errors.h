// Error codes of source lines: the first error of a line is kept, and the lines
// with an error are counted.
#pragma once

#include <cstdint>
#include <string_view>

struct AssemblyState;

inline constexpr std::string_view error_message_table[11] = {
    "?",
    "Unknown Instruction",
    "Out of range",
    "Duplicate symbol",
    "Invalid register specification",
    "Undefined symbol",
    "Invalid expression syntax",
    "Invalid argument format",
    "Improperly delimited string",
    "Improper use of label",
    "Phase error",
};

void record_error(AssemblyState& state, uint8_t code);
// For the expression machinery: also marks the expression invalid and the
// statement as not settled in this pass.
void expression_error(AssemblyState& state, uint8_t code);
