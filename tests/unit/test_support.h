// Helpers shared by the unit tests: an AssemblyState over a source text held in
// memory, with no files behind it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/assembly_state.h"
#include "driver/statement.h"
#include "output/object_writer.h"
#include "source/line_reader.h"
#include "symbols/symbol_table.h"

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

// What one statement left behind in a pass.
struct LineResult {
    uint16_t address = 0;          // location counter before the statement
    uint16_t next_address = 0;     // location counter after it
    uint16_t listing_address = 0;  // the address the listing shows for it
    uint16_t line_number = 0;      // the source line it ended on
    std::vector<uint8_t> bytes;
    uint8_t error = 0;
    bool forward_reference = false;
    bool listable = true;
};

// Whether a run hands the bytes of pass 2 to the object writer, as the driver
// does; without it the object file is left alone.
enum class ObjectOutput { none, pass_2_bytes };

// Runs passes over a source held in memory the way the driver does: per-pass and
// per-line resets, the location counter advanced by each statement's length, the
// pass ended by the last statement or by a fatal condition.
struct TwoPassRun {
    std::unique_ptr<AssemblyState> owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    ObjectOutput object_output = ObjectOutput::none;
    std::vector<LineResult> lines[3];  // indexed by pass number
    uint16_t error_total[3] = {};      // error_count at the end of each pass

    TwoPassRun() = default;
    explicit TwoPassRun(ObjectOutput output) : object_output(output) {}

    void run_pass(int pass, std::string_view text) {
        state.source_data = std::string(text);
        state.pass_number = static_cast<int16_t>(pass);
        rewind_source(state);
        state.end_of_pass = false;
        state.line_number = 0;
        state.location_counter = 0;
        state.error_count = 0;
        state.title_text.clear();
        while (!state.end_of_pass) {
            state.line_listable = true;
            state.line_error = 0;
            LineResult line;
            line.address = state.location_counter;
            if (process_statement(state) != 0) break;
            if (state.fatal) break;
            line.bytes.assign(state.code_buffer.begin(),
                              state.code_buffer.begin() + static_cast<long>(state.code_length));
            line.error = state.line_error;
            line.forward_reference = state.forward_reference;
            line.listing_address = state.listing_address;
            line.listable = state.line_listable;
            line.line_number = state.line_number;
            state.location_counter = static_cast<uint16_t>(state.location_counter + state.code_length);
            line.next_address = state.location_counter;
            lines[pass].push_back(line);
            if (pass == 2 && object_output == ObjectOutput::pass_2_bytes) {
                for (size_t i = 0; i < state.code_length; ++i) object_byte(state, state.code_buffer[i]);
            }
        }
        error_total[pass] = state.error_count;
    }
    void run(std::string_view text) {
        run_pass(1, text);
        run_pass(2, text);
    }
    // Ends the object file (its last record and the end record) and returns it.
    std::string object_file() {
        object_end(state);
        return state.object_file.buffer;
    }
    const SymbolEntry* symbol(std::string_view name) { return find_symbol(state, name); }
    // The entry of a name that must be defined; a failure and a dummy when it is not.
    const SymbolEntry& entry(std::string_view name) {
        static const SymbolEntry missing{0xDEAD, 0xDEAD, "<missing>"};
        const SymbolEntry* found = find_symbol(state, name);
        if (found == nullptr) ADD_FAILURE() << name << " is not defined";
        return found != nullptr ? *found : missing;
    }
    // The value of a name that must be defined; a failure and 0DEADH when it is not.
    uint16_t value_of(std::string_view name) {
        const SymbolEntry* entry = symbol(name);
        EXPECT_NE(entry, nullptr) << name;
        return entry == nullptr ? 0xDEAD : entry->value;
    }
};
