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

SymbolEntry* find_or_add_symbol(AssemblyState& state, std::string_view name) {
    auto& entries = state.symbols.entries;
    auto found = entries.lower_bound(name);
    if (found != entries.end() && found->first == name) return &found->second;
    if (entries.size() >= state.symbols.capacity) return report_overflow(state);
    std::string key;
    try {
        key.reserve(name.size());
        for (char ch : name) key.push_back(static_cast<char>(fold_case(state, static_cast<unsigned char>(ch))));
        auto added = entries.emplace_hint(found, std::move(key), SymbolEntry{});
        added->second.name = added->first;
        return &added->second;
    } catch (const std::bad_alloc&) {
        return report_overflow(state);
    }
}

SymbolEntry* find_symbol(AssemblyState& state, std::string_view name) {
    auto& entries = state.symbols.entries;
    auto found = entries.find(name);
    return found == entries.end() ? nullptr : &found->second;
}
