#include "symbols/symbol_table.h"

#include <new>

#include "driver/assembly_state.h"
#include "output/formatter.h"
#include "source/line_reader.h"

namespace {

SymbolEntry* report_overflow(AssemblyState& state) {
    write_message(state.error_file, "Symbol table overflow");
    state.fatal = true;
    return nullptr;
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
    auto& entries = state.symbols.entries;
    SymbolKey key = make_symbol_key(name);
    // Sources often define names in ascending order: a name above the last one
    // goes at the end without a search.
    auto place = !entries.empty() && ByteOrder{}(entries.rbegin()->first, key)
                     ? entries.end()
                     : entries.lower_bound(key);
    if (place != entries.end() && place->first.name == name) return &place->second;
    if (entries.size() >= state.symbols.capacity) return report_overflow(state);
    try {
        char* characters = static_cast<char*>(state.symbols.arena.allocate(name.size() + 1, 1));
        for (size_t i = 0; i < name.size(); ++i) {
            characters[i] = static_cast<char>(fold_case(state, static_cast<unsigned char>(name[i])));
        }
        characters[name.size()] = 0;
        auto added = entries.emplace_hint(
            place, make_symbol_key(std::string_view(characters, name.size())), SymbolEntry{});
        SymbolEntry* entry = &added->second;
        entry->name = added->first.name;
        SymbolTable& table = state.symbols;
        (table.last_created != nullptr ? table.last_created->next_created : table.first_created) = entry;
        table.last_created = entry;
        return entry;
    } catch (const std::bad_alloc&) {
        return report_overflow(state);
    }
}

SymbolEntry* find_symbol(AssemblyState& state, std::string_view name) {
    auto found = state.symbols.entries.find(make_symbol_key(name));
    return found == state.symbols.entries.end() ? nullptr : &found->second;
}

SymbolEntry* find_definition(AssemblyState& state, std::string_view name) {
    SymbolTable& table = state.symbols;
    if (!table.definitions_begun) {
        table.definitions_begun = true;
        table.expected_definition = table.first_created;
    }
    SymbolEntry* entry = table.expected_definition;
    if (entry == nullptr || entry->name != name) entry = find_symbol(state, name);
    if (entry != nullptr) table.expected_definition = entry->next_created;
    return entry;
}
