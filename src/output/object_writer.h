// The object file writer: pass 2's bytes as Motorola S-records (S1 data, S9 end)
// or, with -i, Intel HEX, in records of at most 32 bytes.
#pragma once

#include <cstdint>
#include <string>

struct AssemblyState;

// The object file's stream: a file created (false when it cannot be) or
// memory. The driver chooses; only the object writer writes it.
bool open_object_file(AssemblyState& state, const std::string& path);
void object_to_memory(AssemblyState& state);
// Flushes and closes the object file; false when anything written was lost.
bool close_object_file(AssemblyState& state);
// The text of an object file kept in memory, handed over; the stream is left empty.
std::string release_object_text(AssemblyState& state);

void object_byte(AssemblyState& state, uint8_t value);
// Ends the pending record and continues at a new load address.
void object_address(AssemblyState& state, uint16_t address);
void object_end(AssemblyState& state);
void object_flush(AssemblyState& state);
