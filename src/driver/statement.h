// One source line as a statement: label field, mnemonic field, operands, and the
// check that nothing but blanks is left.
#pragma once

struct AssemblyState;

// Returns non-zero when the source ended before a statement began.
int process_statement(AssemblyState& state);
