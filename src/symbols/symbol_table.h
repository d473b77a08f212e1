// The symbol table: labels and EQU names with their 16-bit values, and the flags
// by which pass 2 tells a definition it has met again from one still ahead.
//
// A definition follows one protocol. Pass 1 creates the entry, flagged
// SYMBOL_PASS1 | SYMBOL_DEFINED, unless the name is already defined (then the
// first definition stands). Pass 2 finds it again, clears SYMBOL_PASS1 (uses
// after this point are settled) and checks that the value is the same.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/assembly_state.h"

SymbolKey make_symbol_key(std::string_view name);

// Returns the entry for name, adding one with flags 0 when there is none.
// Returns nullptr, and marks the table overflowed, when it cannot grow.
SymbolEntry* find_or_add_symbol(AssemblyState& state, std::string_view name);
const SymbolEntry* find_symbol(AssemblyState& state, std::string_view name);

// Pass 1: the new entry of a definition, or nullptr when the name was defined
// before (or the table is full). Its value is 0 until it is settled.
SymbolEntry* open_definition(AssemblyState& state, std::string_view name);
void settle_definition(AssemblyState& state, SymbolEntry& entry, uint16_t value);
// Pass 2: the entry of a definition met again, now settled; nullptr, with a
// phase error, when pass 1 did not create it here.
SymbolEntry* reach_definition(AssemblyState& state, std::string_view name);
// Pass 2: a duplicate-symbol error when the value differs from pass 1's.
void check_definition(AssemblyState& state, const SymbolEntry& entry, uint16_t value);

// The statement's label, defined at address in pass 1 and checked in pass 2.
void define_label(AssemblyState& state, uint16_t address);
// Most statements have no label: that costs them no call.
inline void define_label(AssemblyState& state) {
    if (!state.driver.label_text.empty()) define_label(state, state.driver.location_counter);
}
