// The listing of pass 2: listed statements with address, up to six bytes, line
// number and source text; page headers; and the symbol table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

struct AssemblyState;

// The listing's stream: a file created (false when it cannot be), standard
// output, or memory. The driver chooses; only the listing writes it.
bool open_listing_file(AssemblyState& state, const std::string& path);
void list_to_standard_output(AssemblyState& state, std::FILE* out);
void list_to_memory(AssemblyState& state);
// Flushes and closes the listing as far as it got (a fatal run's end).
void close_listing(AssemblyState& state);
// The text of a listing kept in memory, handed over; the stream is left empty.
std::string release_listing_text(AssemblyState& state);
// The total line written after the last listed line of a run with errors.
void list_error_total(AssemblyState& state, uint16_t error_count);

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
