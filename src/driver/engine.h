// The assembly engine: both passes and the end sequence over a source already
// loaded and streams already attached, whether to files or to memory.
#pragma once

#include <cstdint>
#include <string_view>

struct AssemblyState;

enum class StatementOutcome { assembled, pass_ended, fatal };

// Resets what each pass starts afresh, and rewinds the source.
void begin_pass(AssemblyState& state, int16_t pass_number);
// Reads, assembles and (in pass 2) lists and writes one statement.
StatementOutcome assemble_next_statement(AssemblyState& state);
// Both passes and the end sequence; returns the exit status.
int assemble_loaded_source(AssemblyState& state);
// A file that cannot be opened, read or written: "Unable to access" with its
// path; returns the fatal status.
int report_unable_to_access(AssemblyState& state, std::string_view path);
// Fourteen characters: a short string holds them without an allocation.
inline constexpr const char* OUT_OF_MEMORY_MESSAGE = "Out of memory\n";
// Memory ran out somewhere in a run: "Out of memory" on the messages stream,
// the outputs closed as far as they got; returns the fatal status. Allocates
// nothing.
int report_out_of_memory(AssemblyState& state);
// The same over a source held in memory, with the listing, the object file and
// the messages kept in the state's stream buffers; opens no file.
int assemble_in_memory(AssemblyState& state, std::string_view source);
