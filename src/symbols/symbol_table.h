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
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint16_t SYMBOL_PASS1 = 0x8000;
inline constexpr uint16_t SYMBOL_DEFINED = 0x0004;

struct SymbolEntry {
    uint16_t flags = 0;  // 0 when just created
    uint16_t value = 0;
    std::string_view name;  // refers to the key that owns the characters
    SymbolEntry* next_created = nullptr;  // the entry pass 1 created after this one
};

// A name as a key of the table: its first eight bytes as one big-endian number
// (zero-filled) decide most comparisons at once. Names hold no zero bytes, so the
// number's order is the byte order of the names, a prefix sorting first.
struct SymbolKey {
    uint64_t prefix = 0;
    std::string_view name;
};

SymbolKey make_symbol_key(std::string_view name);

// Byte-by-byte order of unsigned values; a name that is a prefix of another sorts first.
struct ByteOrder {
    bool operator()(const SymbolKey& a, const SymbolKey& b) const {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        // The first eight bytes agree: a name of eight or fewer is a prefix of the other.
        if (a.name.size() <= 8 || b.name.size() <= 8) return a.name.size() < b.name.size();
        std::string_view rest_a = a.name.substr(8);
        std::string_view rest_b = b.name.substr(8);
        size_t common = rest_a.size() < rest_b.size() ? rest_a.size() : rest_b.size();
        for (size_t i = 0; i < common; ++i) {
            if (rest_a[i] != rest_b[i]) {
                return static_cast<unsigned char>(rest_a[i]) < static_cast<unsigned char>(rest_b[i]);
            }
        }
        return rest_a.size() < rest_b.size();
    }
};

struct SymbolTable {
    // Entries and their names are never freed before the run ends, so they come
    // from one growing arena.
    std::pmr::monotonic_buffer_resource arena;
    // Keyed by the name's bytes; the characters live in the arena.
    std::pmr::map<SymbolKey, SymbolEntry, ByteOrder> entries{&arena};
    // Entries that may be allocated before the table counts as full.
    size_t capacity = SIZE_MAX;
    // Pass 2 meets the definitions in the order pass 1 created their entries, so
    // the entry after the last one defined is usually the next one asked for.
    SymbolEntry* first_created = nullptr;
    SymbolEntry* last_created = nullptr;
    SymbolEntry* expected_definition = nullptr;
    bool definitions_begun = false;
};

struct AssemblyState;

// Returns the entry for name, adding one with flags 0 when there is none.
// Returns nullptr, and marks the run fatal, when the table cannot grow.
SymbolEntry* find_or_add_symbol(AssemblyState& state, std::string_view name);
SymbolEntry* find_symbol(AssemblyState& state, std::string_view name);
// find_symbol for a definition in pass 2 (a label, an EQU): the same entry, found
// without a search when definitions come in the order pass 1 met them.
SymbolEntry* find_definition(AssemblyState& state, std::string_view name);
