// Helpers shared by the unit tests: an AssemblyState over a source text held in
// memory, with no files behind it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/output_file.h"
#include "core/tables.h"
#include "driver/engine.h"
#include "driver/statement.h"
#include "output/object_writer.h"
#include "source/line_reader.h"
#include "support/text.h"
#include "symbols/symbol_table.h"
#include "symbols/symbol_tree.h"

// The table's entries in name order, as the symbol listing walks them.
inline std::vector<const SymbolRecord*> entries_in_name_order(const AssemblyState& state) {
    std::vector<const SymbolRecord*> entries;
    visit_in_name_order(state.symbols,
                        [&](const SymbolRecord& record) { entries.push_back(&record); });
    return entries;
}

// A copy of a source in a heap block of exactly its size, as ravlin reads a
// file. A std::string keeps a zero byte after its last one, and its short texts
// lie inside the string itself, so a read past the end of a source held in one
// goes unseen; one past this block's last byte is a heap overflow that the
// sanitizer build reports.
class ExactSource {
public:
    explicit ExactSource(std::string_view text)
        : bytes_(new char[text.size()]), size_(text.size()) {
        if (size_ != 0) std::memcpy(bytes_.get(), text.data(), size_);
    }
    std::string_view view() const { return std::string_view(bytes_.get(), size_); }

private:
    std::unique_ptr<char[]> bytes_;
    size_t size_;
};

// Asks a fixture to load its source as an ExactSource.
struct ExactEnd {};

struct SourceFixture {
    std::unique_ptr<AssemblyState> owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    std::string text;
    std::unique_ptr<ExactSource> exact;

    // Puts text in place as the source and starts a pass over it (pass 2 by
    // default, so that forward references are marked), then begins its first line.
    explicit SourceFixture(std::string_view source, int pass = 2) : text(source) {
        start(text, pass);
    }
    // The same over a source that ends exactly at its last byte.
    SourceFixture(ExactEnd, std::string_view source, int pass = 2)
        : text(source), exact(std::make_unique<ExactSource>(source)) {
        start(exact->view(), pass);
    }

    // Defines a symbol as pass 1 would have left it.
    void define(std::string_view name, uint16_t value, bool still_ahead = false) {
        SymbolEntry* entry = find_or_add_symbol(state, name);
        entry->flags = still_ahead ? (SYMBOL_PASS1 | SYMBOL_DEFINED) : SYMBOL_DEFINED;
        entry->value = value;
    }

    // Runs one whole statement (the current line) the way the driver does.
    void run_statement() {
        start_line_errors(state);
        rewind_source(state);
        process_statement(state);
    }

    std::vector<uint8_t> bytes() const {
        return std::vector<uint8_t>(
            state.code.code_buffer.begin(),
            state.code.code_buffer.begin() + static_cast<long>(state.code.code_length));
    }

private:
    void start(std::string_view loaded, int pass) {
        attach_memory_output(state.listing.listing_file, "listing");
        attach_memory_output(state.object.object_file, "object");
        load_source(state, loaded);
        state.driver.pass_number = static_cast<int16_t>(pass);
        rewind_source(state);
        begin_line(state);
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

// Runs the engine's passes over a source held in memory, statement by
// statement, and keeps what each statement left behind. The listing and the
// object file stay in memory.
struct TwoPassRun {
    std::unique_ptr<AssemblyState> owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    // Every pass's source, kept for the whole run as the engine asks: the
    // symbol table may keep names where they stand in it.
    std::list<std::string> texts;
    // Set: each pass's source is an ExactSource instead, kept here.
    bool exact_end = false;
    std::list<ExactSource> exact_texts;
    std::vector<LineResult> lines[3];  // indexed by pass number
    uint16_t error_total[3] = {};      // error_count at the end of each pass

    TwoPassRun() {
        attach_memory_output(state.driver.error_file, "stderr");
        attach_memory_output(state.listing.listing_file, "listing");
        attach_memory_output(state.object.object_file, "object");
    }

    void run_pass(int pass, std::string_view source) {
        if (exact_end) {
            load_source(state, exact_texts.emplace_back(source).view());
        } else {
            load_source(state, texts.emplace_back(source));
        }
        begin_pass(state, static_cast<int16_t>(pass));
        for (;;) {
            LineResult line;
            line.address = state.driver.location_counter;
            if (assemble_next_statement(state) != StatementOutcome::assembled) break;
            const CodeState& code = state.code;
            line.bytes.assign(code.code_buffer.begin(),
                              code.code_buffer.begin() + static_cast<long>(code.code_length));
            line.error = state.errors.line_error;
            line.forward_reference = state.errors.forward_reference;
            line.listing_address = code.listing_address;
            line.listable = code.line_listable;
            line.line_number = state.reader.line_number;
            line.next_address = state.driver.location_counter;
            lines[pass].push_back(line);
        }
        error_total[pass] = state.errors.error_count;
    }
    void run(std::string_view source) {
        run_pass(1, source);
        run_pass(2, source);
    }
    // Ends the object file (its last record and the end record) and returns it.
    std::string object_file() {
        object_end(state);
        return state.object.object_file.buffer;
    }
    // The entry stored under exactly this name (a lookup would fold it first).
    const SymbolEntry* symbol(std::string_view name) {
        const SymbolEntry* found = nullptr;
        visit_in_name_order(state.symbols, [&](const SymbolRecord& record) {
            if (record.name() == name) found = &record.entry;
        });
        return found;
    }
    // The entry of a name that must be defined; a failure and a dummy when it is not.
    const SymbolEntry& entry(std::string_view name) {
        static const SymbolEntry missing{0xDEAD, 0xDEAD};
        const SymbolEntry* found = symbol(name);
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
