#include "symbols/symbol_table.h"

#include <bit>
#include <cstring>
#include <functional>
#include <new>

#include "core/characters.h"
#include "core/errors.h"
#include "core/short_paths.h"
#include "symbols/symbol_tree.h"

namespace {

SymbolEntry* report_overflow(AssemblyState& state) {
    state.symbols.overflowed = true;
    return nullptr;
}

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

// Loads of a name's bytes as one number, the first byte highest; the name's
// bytes are all that is read.
uint64_t big_endian_word(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

uint32_t big_endian_half(const char* bytes) {
    uint32_t half;
    std::memcpy(&half, bytes, sizeof half);
    if constexpr (std::endian::native == std::endian::little) half = __builtin_bswap32(half);
    return half;
}

// The first eight bytes of a name, zero-filled, the first byte highest. A
// shorter name is read in two overlapping loads (or three single bytes), which
// put the same byte in the same place where they overlap.
[[gnu::always_inline]] inline uint64_t name_prefix(std::string_view name) {
    const char* bytes = name.data();
    size_t size = name.size();
    if (size >= 8) return big_endian_word(bytes);
    if (size >= 4) {
        uint64_t head = big_endian_half(bytes);
        uint64_t tail = big_endian_half(bytes + size - 4);
        return head << 32 | tail << (64 - 8 * size);
    }
    if (size == 0) return 0;
    auto byte_at = [bytes](size_t i) { return uint64_t{static_cast<unsigned char>(bytes[i])}; };
    return byte_at(0) << 56 | byte_at(size / 2) << (56 - 8 * (size / 2)) |
           byte_at(size - 1) << (56 - 8 * (size - 1));
}

// Whether any of eight bytes is a lower-case letter, all at once: a byte below
// 80H gains its top bit from adding 80H - 'a' when it is 'a' or above, and from
// adding 80H - 'z' - 1 when it is above 'z'. Bytes of 80H and above are masked
// to seven bits for the sums, so that no sum carries into the next byte, and are
// then left out.
bool holds_lower_case(uint64_t word) {
    constexpr uint64_t EVERY_BYTE = 0x0101010101010101u;
    constexpr uint64_t TOP_BITS = 0x80 * EVERY_BYTE;
    uint64_t seven_bits = word & ~TOP_BITS;
    uint64_t from_a = seven_bits + (0x80 - 'a') * EVERY_BYTE;
    uint64_t past_z = seven_bits + (0x80 - 'z' - 1) * EVERY_BYTE;
    return (from_a & ~past_z & ~word & TOP_BITS) != 0;
}

// The bytes after the first eight, a word at a time; the last word may overlap
// the one before it.
bool rest_holds_lower_case(std::string_view name) {
    const char* bytes = name.data();
    size_t size = name.size();
    size_t at = 8;
    for (; at + 8 <= size; at += 8) {
        if (holds_lower_case(big_endian_word(bytes + at))) return true;
    }
    return at < size && holds_lower_case(big_endian_word(bytes + size - 8));
}

// A name longer than eight bytes, or one with lower case in its first eight:
// the rest is tested too, and a name with lower case folded into folded_name.
[[gnu::noinline]] SymbolKey key_of_longer_or_lower(AssemblyState& state, SymbolKey key) {
    std::string_view name = key.name;
    if (!holds_lower_case(key.prefix) && !rest_holds_lower_case(name)) return key;
    std::string& folded_name = state.symbols.folded_name;
    folded_name.assign(name);
    for (char& c : folded_name) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return make_symbol_key(folded_name);
}

// The name as the table keys it: upper case unless names are case-sensitive.
// The readers fold names as they read them; a caller that has not is given the
// folded form here rather than an entry that cannot be found again. The prefix
// is loaded once, for the key and for the test; a short name in upper case, the
// usual one, takes no call.
[[gnu::always_inline]] inline SymbolKey folded_key(AssemblyState& state, std::string_view name) {
    SymbolKey key{name_prefix(name), name};
    if (state.options.case_sensitive || (name.size() <= 8 && !holds_lower_case(key.prefix))) {
        return key;
    }
    return key_of_longer_or_lower(state, key);
}

// A multiplicative hash of the first eight bytes and the length, and of the
// last eight for a longer name, whose top bits choose a recent slot.
size_t recent_slot(const SymbolKey& key) {
    std::string_view name = key.name;
    uint64_t mixed = key.prefix ^ name.size();
    if (name.size() > 8) mixed ^= std::rotl(big_endian_word(name.data() + name.size() - 8), 29);
    return static_cast<size_t>((mixed * 0x9E3779B97F4A7C15u) >>
                               (64 - SymbolTable::RECENT_SLOT_BITS));
}

void remember(SymbolTable& table, SymbolRecord& record) {
    if (table.names_looked_up) table.recent[recent_slot(key_of(record))] = &record;
}

// Pass 2's search for a definition: the entry after the last one defined is
// usually the next one asked for.
SymbolEntry* find_definition(AssemblyState& state, const SymbolKey& key) {
    SymbolTable& table = state.symbols;
    uint32_t number = table.expected_definition;
    if (number >= table.entry_count || !same_name(key_of(numbered_entry(table, number)), key)) {
        if (table.height == 0) return nullptr;
        TreePlace place;
        search_tree(table, key, place);
        if (!place.found) return nullptr;
        number = place.leaf->numbers[place.place];
    }
    SymbolRecord& record = numbered_entry(table, number);
    remember(table, record);
    table.expected_definition = number + 1;
    return &record.entry;
}

// Pass 2's forward reference is most often to one of the next few names the
// source defines, which pass 1 created in that order: those entries are
// compared before the tree is searched.
SymbolRecord* definition_just_ahead(SymbolTable& table, const SymbolKey& key) {
    constexpr uint32_t AHEAD = 4;
    uint32_t first = table.expected_definition;
    uint32_t end = table.entry_count - first > AHEAD ? first + AHEAD : table.entry_count;
    for (uint32_t number = first; number < end; ++number) {
        SymbolRecord& record = numbered_entry(table, number);
        if (same_name(key_of(record), key)) return &record;
    }
    return nullptr;
}

// The table's own copy of a name, with a zero byte after it. A name of up to
// eight bytes is stored at once from its key's number, whose zero fill ends it;
// its storage is at least eight bytes for that.
std::string_view stored_name(SymbolArena& arena, const SymbolKey& key) {
    size_t size = key.name.size();
    char* characters = static_cast<char*>(allocate_from_arena(arena, size < 8 ? 8 : size + 1, 1));
    if (size <= 8) {
        uint64_t word = key.prefix;
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        std::memcpy(characters, &word, sizeof word);
    } else {
        std::memcpy(characters, key.name.data(), size);
    }
    characters[size] = 0;
    return std::string_view(characters, size);
}

// The name as the table keeps it. The loaded source outlives the assembly, so a
// name that is a slice of it stays where it stands; any other (a folded copy, a
// caller's own string) gets the table's own copy.
std::string_view kept_name(AssemblyState& state, const SymbolKey& key) {
    std::string_view source = state.reader.source;
    const char* first = key.name.data();
    std::less_equal<const char*> not_after;
    if (!key.name.empty() && not_after(source.data(), first) &&
        not_after(first + key.name.size(), source.data() + source.size())) {
        return key.name;
    }
    return stored_name(state.symbols.arena, key);
}

// Where a new name goes when that is plain without a search: above the
// highest, at the end of the last leaf; or just after the last one added below
// it, when it comes between that one and the next. False when a search must
// tell.
bool quick_place(const SymbolTable& table, const SymbolKey& key, TreePlace& quick) {
    SymbolLeaf* last = table.last_leaf;
    if (name_before(key_of(numbered_entry(table, last->numbers[last->count - 1])), key)) {
        quick.leaf = last;
        quick.place = last->count;
        return true;
    }
    SymbolLeaf* leaf = table.inner_leaf;
    uint32_t at = table.inner_place;
    if (leaf == nullptr || at >= leaf->count) return false;
    if (!name_before(key_of(numbered_entry(table, leaf->numbers[at])), key)) return false;
    // When the last one added ends its leaf, the name after it is the next
    // leaf's first; with no next leaf it was the highest, tested above.
    if (at + 1 == leaf->count && leaf->next == nullptr) return false;
    uint32_t next = at + 1 < leaf->count ? leaf->numbers[at + 1] : leaf->next->numbers[0];
    if (!name_before(key, key_of(numbered_entry(table, next)))) return false;
    quick.leaf = leaf;
    quick.place = at + 1;
    return true;
}

// The record for entry number entry_count, in a block of the arena's that is
// allocated when the last one is full.
SymbolRecord& next_entry_record(SymbolTable& table) {
    uint32_t number = table.entry_count;
    if ((number >> SymbolTable::BLOCK_BITS) == table.entry_blocks.size()) {
        void* block =
            allocate_from_arena(table.arena, SymbolTable::ENTRIES_PER_BLOCK * sizeof(SymbolRecord),
                                alignof(SymbolRecord));
        table.entry_blocks.reserve(table.entry_blocks.size() + 1);
        table.entry_blocks.push_back(static_cast<SymbolRecord*>(block));
    }
    return numbered_entry(table, number);
}

// A new entry at place (from quick_place or search_tree): its record, its name
// and its place in the tree are all allocated before the entry counts, so that
// std::bad_alloc on the way leaves the table as it was.
SymbolRecord& add_entry(AssemblyState& state, const SymbolKey& key, TreePlace& place) {
    SymbolTable& table = state.symbols;
    std::string_view name = kept_name(state, key);
    SymbolRecord& record = next_entry_record(table);
    record =
        SymbolRecord{key.prefix, name.data(), static_cast<uint32_t>(name.size()), SymbolEntry{}};
    // A place found without a search has no path for a split to climb.
    if (place.leaf == nullptr || place.leaf->count == SymbolLeaf::CAPACITY) {
        if (table.height == 0) plant_tree(table);
        search_tree(table, key, place);
    }
    bool highest = above_highest(table, place);
    add_to_tree(table, place, table.entry_count);
    ++table.entry_count;
    if (highest) {
        table.highest_prefix = key.prefix;
    } else {
        table.inner_leaf = place.leaf;
        table.inner_place = place.place;
    }
    return record;
}

}  // namespace

SymbolKey make_symbol_key(std::string_view name) { return SymbolKey{name_prefix(name), name}; }

SymbolEntry* find_or_add_symbol(AssemblyState& state, std::string_view name) {
    SymbolKey key = folded_key(state, name);
    SymbolTable& table = state.symbols;
    TreePlace place;
    if (table.height != 0 && (!SHORT_PATHS || !quick_place(table, key, place))) {
        search_tree(table, key, place);
        if (place.found) return &numbered_entry(table, place.leaf->numbers[place.place]).entry;
    }
    if (table.entry_count >= table.capacity || table.entry_count == UINT32_MAX ||
        key.name.size() > UINT32_MAX) {
        return report_overflow(state);
    }
    try {
        SymbolRecord& record = add_entry(state, key, place);
        remember(table, record);
        return &record.entry;
    } catch (const std::bad_alloc&) {
        return report_overflow(state);
    }
}

const SymbolEntry* find_symbol(AssemblyState& state, std::string_view name) {
    SymbolKey key = folded_key(state, name);
    SymbolTable& table = state.symbols;
    SymbolRecord*& recent = table.recent[recent_slot(key)];
    if (SHORT_PATHS && recent != nullptr && same_name(key_of(*recent), key)) return &recent->entry;
    table.names_looked_up = true;
    if (table.height == 0) return nullptr;
    // A name whose first eight bytes sort above the highest name's is in no
    // leaf. In pass 1 every forward reference to a label of a source whose
    // labels ascend is such a name.
    if (SHORT_PATHS && key.prefix > table.highest_prefix) return nullptr;
    if (SHORT_PATHS && state.driver.pass_number == 2) {
        if (SymbolRecord* ahead = definition_just_ahead(table, key)) {
            recent = ahead;
            return &ahead->entry;
        }
    }
    TreePlace place;
    search_tree(table, key, place);
    if (!place.found) return nullptr;
    recent = &numbered_entry(table, place.leaf->numbers[place.place]);
    return &recent->entry;
}

SymbolEntry* open_definition(AssemblyState& state, std::string_view name) {
    SymbolEntry* entry = find_or_add_symbol(state, name);
    if (entry == nullptr || entry->flags != 0) return nullptr;
    entry->flags = SYMBOL_PASS1 | SYMBOL_DEFINED;
    return entry;
}

void settle_definition(AssemblyState&, SymbolEntry& entry, uint16_t value) { entry.value = value; }

SymbolEntry* reach_definition(AssemblyState& state, std::string_view name) {
    SymbolEntry* entry = find_definition(state, folded_key(state, name));
    if (entry == nullptr) {
        record_label_error(state, ERR_PHASE, name.size());
        return nullptr;
    }
    entry->flags = SYMBOL_DEFINED;
    return entry;
}

void check_definition(AssemblyState& state, const SymbolEntry& entry, uint16_t value) {
    if (entry.value != value)
        record_label_error(state, ERR_DUPLICATE_SYMBOL, state.driver.label_text.size());
}

void define_label(AssemblyState& state, uint16_t address) {
    std::string_view label = state.driver.label_text;
    if (label.empty()) return;
    if (state.driver.pass_number == 1) {
        if (SymbolEntry* entry = open_definition(state, label))
            settle_definition(state, *entry, address);
        return;
    }
    if (const SymbolEntry* entry = reach_definition(state, label))
        check_definition(state, *entry, address);
}
