/*
 * Keeps the first error of each line and counts the lines that have one. The recorders all end in
 * record_error_at, which ignores a report while line_error is set, so start_line_errors must run
 * between lines. Expression errors also raise two flags with resets of their own.
 */
#include "core/errors.h"

#include "core/assembly_state.h"
#include "core/characters.h"

void record_error_at(AssemblyState& state, uint8_t code, size_t begin, size_t end) {
    ErrorState& errors = state.errors;
    if (errors.line_error != 0) return;
    errors.line_error = code;
    errors.error_begin = static_cast<uint32_t>(begin);
    errors.error_end = static_cast<uint32_t>(end);
    // Saturate rather than wrap: 65536 bad lines must not read as none.
    if (errors.error_count != UINT16_MAX) ++errors.error_count;
}

void record_error(AssemblyState& state, uint8_t code) { record_error_at(state, code, 0, 0); }

void record_label_error(AssemblyState& state, uint8_t code, size_t name_chars) {
    // The label field starts the line, after any bytes the reader drops.
    std::string_view line = line_bytes(state.reader);
    size_t begin = 0;
    while (begin < line.size() && !is_name_char(static_cast<unsigned char>(line[begin]))) ++begin;
    // For the bytes A, 0x01, B and name_chars 2 the range is [0, 3): the dropped byte is spanned,
    // not counted.
    record_error_at(state, code, begin, name_end_in(line, begin, name_chars));
}

void expression_error_at(AssemblyState& state, uint8_t code, size_t begin, size_t end) {
    // Set even when the line already has an error and the report below is ignored.
    state.errors.expression_invalid = true;
    state.errors.forward_reference = true;
    record_error_at(state, code, begin, end);
}

void expression_error(AssemblyState& state, uint8_t code) {
    expression_error_at(state, code, 0, 0);
}

void note_forward_reference(AssemblyState& state) { state.errors.forward_reference = true; }

void start_pass_errors(AssemblyState& state) { state.errors.error_count = 0; }

// The old range stays until the next recorded error overwrites it.
void start_line_errors(AssemblyState& state) { state.errors.line_error = 0; }

void start_statement_errors(AssemblyState& state) { state.errors.forward_reference = false; }

void start_expression_errors(AssemblyState& state) { state.errors.expression_invalid = false; }
