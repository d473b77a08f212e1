#include "core/errors.h"

#include "core/assembly_state.h"

void record_error(AssemblyState& state, uint8_t code) {
    ErrorState& errors = state.errors;
    if (errors.line_error != 0) return;
    errors.line_error = code;
    // Saturate rather than wrap: 65536 bad lines must not read as none.
    if (errors.error_count != UINT16_MAX) ++errors.error_count;
}

void expression_error(AssemblyState& state, uint8_t code) {
    state.errors.expression_invalid = true;
    state.errors.forward_reference = true;
    record_error(state, code);
}

void note_forward_reference(AssemblyState& state) { state.errors.forward_reference = true; }

void start_pass_errors(AssemblyState& state) { state.errors.error_count = 0; }

void start_line_errors(AssemblyState& state) { state.errors.line_error = 0; }

void start_statement_errors(AssemblyState& state) { state.errors.forward_reference = false; }

void start_expression_errors(AssemblyState& state) { state.errors.expression_invalid = false; }
