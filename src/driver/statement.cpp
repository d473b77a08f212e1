#include "driver/statement.h"

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "source/line_reader.h"
#include "source/token_scanner.h"
#include "symbols/symbol_table.h"
#include "z80/directives.h"
#include "z80/encoder.h"

namespace {

// Stores the label as read in label_text: a ':' that ends it is not part of the
// name, and a register name is no label.
void store_label(AssemblyState& state, std::string_view label) {
    if (label.empty()) return;
    if (label.back() == ':') label.remove_suffix(1);
    if (lookup_register(label) != nullptr) {
        record_label_error(state, ERR_LABEL_USE, label.size());
        label = {};
    }
    state.driver.label_text = label;
}

// The mnemonic just read ends where the reader stands (or one character
// before, which it read past).
[[gnu::noinline]] void unknown_mnemonic_error(AssemblyState& state, size_t name_chars) {
    const ReaderState& reader = state.reader;
    std::string_view line = line_bytes(reader);
    size_t read = reader.source_position - reader.line_start;
    size_t begin = name_start_before(line, read, name_chars);
    record_error_at(state, ERR_UNKNOWN_INSTRUCTION, begin, name_end_in(line, begin, name_chars));
}

// Finds the mnemonic's row, current_opcode, by its packed bytes when given; an
// unknown one is an error.
void look_up_mnemonic(AssemblyState& state, std::string_view mnemonic, uint64_t packed = 0) {
    DriverState& driver = state.driver;
    driver.mnemonic_text = mnemonic;
    driver.current_opcode = packed != 0 ? lookup_packed_opcode(packed) : lookup_opcode(mnemonic);
    if (driver.current_opcode == nullptr) unknown_mnemonic_error(state, mnemonic.size());
}

void read_label_field(AssemblyState& state, unsigned first) {
    if (is_blank(first) || first == '\n') return;
    if (!is_name_start(first)) {
        record_error(state, ERR_LABEL_USE);
        unsigned ch = first;
        while (!is_blank(ch) && ch != '\n') ch = next_char(state);
        // The blank or line end that ended the field is not pushed back: the
        // mnemonic field starts after it.
        if (ch == '\n') unget_char(state, ch);
        return;
    }
    unget_char(state, first);
    store_label(state, read_name(state, state.driver.label_storage));
}

void read_mnemonic_field(AssemblyState& state) {
    unsigned ch = next_char(state);
    if (ch == '\n') return;
    if (!is_name_start(ch)) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
        return;
    }
    unget_char(state, ch);
    look_up_mnemonic(state, read_mnemonic(state, state.driver.mnemonic_storage));
}

// The fields of a line that read_line_fields leaves to the general way, character
// by character: out of line, as most lines never come here.
[[gnu::noinline]] int read_fields_by_char(AssemblyState& state) {
    unsigned first = next_char(state);
    if (state.reader.line_state == END_OF_SOURCE) return 1;
    read_label_field(state, first);
    skip_blanks(state);
    read_mnemonic_field(state);
    return 0;
}

// The label and mnemonic fields. Returns non-zero when the source ended first.
int read_fields(AssemblyState& state) {
    state.driver.current_opcode = nullptr;
    DriverState& driver = state.driver;
    LineFields fields;
    if (read_line_fields(state, driver.label_storage, driver.mnemonic_storage, fields)) {
        store_label(state, fields.label);
        if (!fields.mnemonic.empty())
            look_up_mnemonic(state, fields.mnemonic, fields.packed_mnemonic);
        return 0;
    }
    return read_fields_by_char(state);
}

void check_rest_of_line(AssemblyState& state) {
    // Usually the operands have been read to the line's end, and nothing is left.
    if (SHORT_PATHS && state.reader.line_state != READING_LINE && state.reader.pushed_char == 0)
        return;
    for (unsigned ch = next_char(state); ch != '\n'; ch = next_char(state)) {
        if (!is_blank(ch)) record_error(state, ERR_ARGUMENT_FORMAT);
    }
}

}  // namespace

int process_statement(AssemblyState& state) {
    begin_statement_code(state, state.driver.location_counter);
    start_statement_errors(state);
    state.driver.label_text = {};
    begin_token_line(state);
    if (begin_line(state) != 0) return 1;
    if (read_fields(state) != 0) return 1;
    if (state.driver.current_opcode == nullptr) {
        define_label(state);
        skip_line(state);
        return 0;
    }
    if ((state.driver.current_opcode->class_word & CLASS_DIRECTIVE) != 0) {
        process_directive(state);
    } else {
        encode_instruction(state);
    }
    check_rest_of_line(state);
    return 0;
}
