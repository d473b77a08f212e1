// The symbol table's order: entries by number, and the B-tree of their numbers
// in name order (the layout is described with SymbolTable).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/assembly_state.h"

inline SymbolRecord& numbered_entry(const SymbolTable& table, uint32_t number) {
    return table.entry_blocks[number >> SymbolTable::BLOCK_BITS]
                             [number & (SymbolTable::ENTRIES_PER_BLOCK - 1)];
}

inline SymbolKey key_of(const SymbolRecord& record) {
    return SymbolKey{record.prefix, record.name()};
}

// Byte-by-byte order of unsigned values; a name that is a prefix of another sorts first.
inline bool name_before(const SymbolKey& a, const SymbolKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    // The first eight bytes agree: a name of eight or fewer is a prefix of the other.
    if (a.name.size() <= 8 || b.name.size() <= 8) return a.name.size() < b.name.size();
    // The character traits compare as memcmp does, as unsigned bytes.
    return a.name.substr(8).compare(b.name.substr(8)) < 0;
}

// Equal names: most are told apart, or found equal, by the key's number and
// the length.
inline bool same_name(const SymbolKey& a, const SymbolKey& b) {
    size_t size = a.name.size();
    if (a.prefix != b.prefix || size != b.name.size()) return false;
    return size <= 8 || std::memcmp(a.name.data() + 8, b.name.data() + 8, size - 8) == 0;
}

// Where a name stands in the tree, or the place in a leaf where it belongs,
// with the branches passed on the way down and the child taken in each.
struct TreePlace {
    // More levels than 2^32 entries can fill: a branch that is neither the
    // root nor the last of its level holds at least half of what it can, and
    // a leaf with fewer follows one that holds half.
    static constexpr unsigned MAX_BRANCH_LEVELS = 8;
    SymbolLeaf* leaf = nullptr;
    uint32_t place = 0;
    bool found = false;
    SymbolBranch* branches[MAX_BRANCH_LEVELS];
    uint32_t children[MAX_BRANCH_LEVELS];
};

// Whether a place for a new name is above every name in the table.
inline bool above_highest(const SymbolTable& table, const TreePlace& place) {
    return place.leaf == table.last_leaf && place.place == place.leaf->count;
}

// Fills in the place of a name in a table that is not empty.
void search_tree(const SymbolTable& table, const SymbolKey& key, TreePlace& place);

// A leaf that is the whole tree of an empty table. Throws std::bad_alloc, with
// the table unchanged, when there is no memory for it.
void plant_tree(SymbolTable& table);

// Puts entry number at a place that search_tree gave for a name not found,
// splitting the nodes that are full: a full leaf's last place takes a new leaf
// of its own when the leaf after it holds half (or there is none), so that
// names added in ascending order fill their leaves, and any other place splits
// the leaf in halves; only the branches above the highest name keep all their
// children. Every node a split needs is allocated first, so that std::bad_alloc
// leaves the tree as it was. The place is then the leaf and place where the
// number stands.
void add_to_tree(SymbolTable& table, TreePlace& place, uint32_t number);

inline void add_to_leaf(SymbolLeaf& leaf, uint32_t place, uint32_t number) {
    if (place < leaf.count)
        std::memmove(&leaf.numbers[place + 1], &leaf.numbers[place],
                     (leaf.count - place) * sizeof leaf.numbers[0]);
    leaf.numbers[place] = number;
    ++leaf.count;
}

// Calls visit(const SymbolRecord&) for every entry, in name order.
template <typename Visit>
void visit_in_name_order(const SymbolTable& table, Visit&& visit) {
    for (const SymbolLeaf* leaf = table.first_leaf; leaf != nullptr; leaf = leaf->next) {
        for (uint32_t i = 0; i < leaf->count; ++i) visit(numbered_entry(table, leaf->numbers[i]));
    }
}
