// The listing of pass 2: listed statements with address, up to six bytes, line
// number and source text; page headers; and the symbol table.
#pragma once

struct AssemblyState;
struct SymbolEntry;

void list_line(AssemblyState& state);
void page_check(AssemblyState& state);
// Writes the symbol table when asked for, then closes the listing.
void list_symbols(AssemblyState& state);
void walk_symbols(AssemblyState& state);
