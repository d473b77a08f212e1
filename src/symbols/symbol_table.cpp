#include "symbols/symbol_table.h"

#include <new>

#include "core/characters.h"
#include "core/errors.h"

namespace {

SymbolEntry* report_overflow(AssemblyState& state) {
    state.symbols.overflowed = true;
    return nullptr;
}

// The name as the table keys it: upper case unless names are case-sensitive.
// The readers fold names as they read them; a caller that has not is given the
// folded form here rather than an entry that cannot be found again.
std::string_view folded(AssemblyState& state, std::string_view name) {
    if (state.options.case_sensitive) return name;
    size_t i = 0;
    while (i < name.size() && !(name[i] >= 'a' && name[i] <= 'z')) ++i;
    if (i == name.size()) return name;
    std::string& folded_name = state.symbols.folded_name;
    folded_name.assign(name);
    for (char& c : folded_name) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return folded_name;
}

// Pass 2's search for a definition: the entry after the last one defined is
// usually the next one asked for.
SymbolEntry* find_definition(AssemblyState& state, std::string_view name) {
    SymbolTable& table = state.symbols;
    if (!table.definitions_begun) {
        table.definitions_begun = true;
        table.expected_definition = table.first_created;
    }
    SymbolEntry* entry = table.expected_definition;
    if (entry == nullptr || entry->name != name) {
        auto found = table.entries.find(make_symbol_key(name));
        entry = found == table.entries.end() ? nullptr : &found->second;
    }
    if (entry != nullptr) table.expected_definition = entry->next_created;
    return entry;
}

}  // namespace

SymbolKey make_symbol_key(std::string_view name) {
    SymbolKey key{0, name};
    for (size_t i = 0; i < 8; ++i) {
        uint64_t byte = i < name.size() ? static_cast<unsigned char>(name[i]) : 0;
        key.prefix = (key.prefix << 8) | byte;
    }
    return key;
}

SymbolEntry* find_or_add_symbol(AssemblyState& state, std::string_view name) {
    name = folded(state, name);
    SymbolTable& table = state.symbols;
    auto& entries = table.entries;
    SymbolKey key = make_symbol_key(name);
    // Sources often define names in ascending order: a name above the last one
    // goes at the end without a search.
    auto place = !entries.empty() && ByteOrder{}(entries.rbegin()->first, key)
                     ? entries.end()
                     : entries.lower_bound(key);
    if (place != entries.end() && place->first.name == name) return &place->second;
    if (entries.size() >= table.capacity) return report_overflow(state);
    try {
        char* characters = static_cast<char*>(table.arena.allocate(name.size() + 1, 1));
        name.copy(characters, name.size());
        characters[name.size()] = 0;
        auto added = entries.emplace_hint(
            place, make_symbol_key(std::string_view(characters, name.size())), SymbolEntry{});
        SymbolEntry* entry = &added->second;
        entry->name = added->first.name;
        (table.last_created != nullptr ? table.last_created->next_created : table.first_created) =
            entry;
        table.last_created = entry;
        return entry;
    } catch (const std::bad_alloc&) {
        return report_overflow(state);
    }
}

const SymbolEntry* find_symbol(AssemblyState& state, std::string_view name) {
    auto found = state.symbols.entries.find(make_symbol_key(folded(state, name)));
    return found == state.symbols.entries.end() ? nullptr : &found->second;
}

SymbolEntry* open_definition(AssemblyState& state, std::string_view name) {
    SymbolEntry* entry = find_or_add_symbol(state, name);
    if (entry == nullptr || entry->flags != 0) return nullptr;
    entry->flags = SYMBOL_PASS1 | SYMBOL_DEFINED;
    return entry;
}

void settle_definition(AssemblyState&, SymbolEntry& entry, uint16_t value) { entry.value = value; }

SymbolEntry* reach_definition(AssemblyState& state, std::string_view name) {
    SymbolEntry* entry = find_definition(state, folded(state, name));
    if (entry == nullptr) {
        record_error(state, ERR_PHASE);
        return nullptr;
    }
    entry->flags = SYMBOL_DEFINED;
    return entry;
}

void check_definition(AssemblyState& state, const SymbolEntry& entry, uint16_t value) {
    if (entry.value != value) record_error(state, ERR_DUPLICATE_SYMBOL);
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
