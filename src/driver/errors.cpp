#include "driver/errors.h"

#include "driver/assembly_state.h"

void record_error(AssemblyState& state, uint8_t code) {
    if (state.line_error != 0) return;
    state.line_error = code;
    // Saturate rather than wrap: 65536 bad lines must not read as none.
    if (state.error_count != UINT16_MAX) ++state.error_count;
}

void expression_error(AssemblyState& state, uint8_t code) {
    state.expression_invalid = true;
    state.forward_reference = true;
    record_error(state, code);
}
