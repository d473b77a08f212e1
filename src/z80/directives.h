// The directives: data, storage, strings, symbols, the location counter, the end
// of the source and the listing controls.
#pragma once

struct AssemblyState;

void process_directive(AssemblyState& state);
