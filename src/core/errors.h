// Error codes of source lines: the first error of a line is kept, and the lines
// with an error are counted.
#pragma once

#include <cstddef>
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
// record_error, with the bytes [begin, end) of the line that the error is
// about, for an editor to mark.
void record_error_at(AssemblyState& state, uint8_t code, size_t begin, size_t end);
// record_error for the name of name_chars characters in the label field.
void record_label_error(AssemblyState& state, uint8_t code, size_t name_chars);
// For the expression machinery: also marks the expression invalid and the
// statement as not settled in this pass.
void expression_error(AssemblyState& state, uint8_t code);
void expression_error_at(AssemblyState& state, uint8_t code, size_t begin, size_t end);
// The statement used a symbol that pass 1 defined but pass 2 has not met yet.
void note_forward_reference(AssemblyState& state);

// The resets of error state at the start of a pass, a line, a statement and an
// expression.
void start_pass_errors(AssemblyState& state);
void start_line_errors(AssemblyState& state);
void start_statement_errors(AssemblyState& state);
void start_expression_errors(AssemblyState& state);
