// The listing of pass 2: listed statements with address, up to six bytes, line
// number and source text; page headers; and the symbol table.
#pragma once

#include <string_view>

struct AssemblyState;

// Each pass starts with no title.
void begin_listing_pass(AssemblyState& state);
void set_listing_title(AssemblyState& state, std::string_view title);
// The next listed line starts a new page.
void request_page_break(AssemblyState& state);
void list_line(AssemblyState& state);
void page_check(AssemblyState& state);
// Writes the symbol table when asked for, then closes the listing.
void list_symbols(AssemblyState& state);
void walk_symbols(AssemblyState& state);
