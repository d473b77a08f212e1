// Helpers shared by the unit tests: an AssemblyState over a source text held in
// memory, with no files behind it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/assembly_state.h"
#include "driver/statement.h"
#include "source/line_reader.h"

struct SourceFixture {
    std::unique_ptr<AssemblyState> owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;

    // Puts text in place as the source and starts a pass over it (pass 2 by
    // default, so that forward references are marked), then begins its first line.
    explicit SourceFixture(std::string_view text, int pass = 2) {
        state.source_data = std::string(text);
        state.pass_number = static_cast<int16_t>(pass);
        rewind_source(state);
        begin_line(state);
    }

    // Defines a symbol as pass 1 would have left it.
    void define(std::string_view name, uint16_t value, bool still_ahead = false) {
        SymbolEntry* entry = find_or_add_symbol(state, name);
        entry->flags = still_ahead ? (SYMBOL_PASS1 | SYMBOL_DEFINED) : SYMBOL_DEFINED;
        entry->value = value;
    }

    // Runs one whole statement (the current line) the way the driver does.
    void run_statement() {
        state.line_listable = true;
        state.line_error = 0;
        rewind_source(state);
        process_statement(state);
    }

    std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(state.code_buffer.begin(),
                                    state.code_buffer.begin() + static_cast<long>(state.code_length));
    }
};
