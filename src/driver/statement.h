// One source line as a statement: label field, mnemonic field, operands, and the
// check that nothing but blanks is left.
#pragma once

struct AssemblyState;

// Returns non-zero when the source ended before a statement began.
int process_statement(AssemblyState& state);
// Defines the line's label at location_counter (pass 1) or checks it (pass 2).
void define_label(AssemblyState& state);
