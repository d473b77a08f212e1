// The symbol table: labels and EQU names with their 16-bit values, and the flags
// by which pass 2 tells a definition it has met again from one still ahead.
//
// Names are ordered byte by byte as unsigned values (a prefix sorts first). The
// table is a balanced tree, so names defined in ascending order cost no more
// than any other order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

inline constexpr uint16_t SYMBOL_PASS1 = 0x8000;
inline constexpr uint16_t SYMBOL_DEFINED = 0x0004;

struct SymbolEntry {
    uint16_t flags = 0;  // 0 when just created
    uint16_t value = 0;
    std::string_view name;  // refers to the key that owns the characters
};

struct SymbolTable {
    // std::string compares as unsigned bytes, which is the listing order.
    std::map<std::string, SymbolEntry, std::less<>> entries;
    // Entries that may be allocated before the table counts as full.
    size_t capacity = SIZE_MAX;
};

struct AssemblyState;

// Returns the entry for name, adding one with flags 0 when there is none.
// Returns nullptr, and marks the run fatal, when the table cannot grow.
SymbolEntry* find_or_add_symbol(AssemblyState& state, std::string_view name);
SymbolEntry* find_symbol(AssemblyState& state, std::string_view name);
