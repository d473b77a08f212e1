#include "driver/statement.h"

#include "driver/assembly_state.h"
#include "driver/errors.h"
#include "source/line_reader.h"
#include "z80/directives.h"
#include "z80/encoder.h"

namespace {

bool is_blank(unsigned ch) { return ch == ' ' || ch == '\t'; }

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
    state.label_text = read_name_view(state, state.label_storage);
    if (!state.label_text.empty() && state.label_text.back() == ':') state.label_text.remove_suffix(1);
    if (lookup_register(state.label_text) != nullptr) {
        record_error(state, ERR_LABEL_USE);
        state.label_text = {};
    }
}

void read_mnemonic_field(AssemblyState& state) {
    unsigned ch = next_char(state);
    if (ch == '\n') return;
    if (!is_name_start(ch)) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
        return;
    }
    unget_char(state, ch);
    state.token_text = read_mnemonic_view(state, state.token_storage);
    state.current_opcode = lookup_opcode(state.token_text);
    if (state.current_opcode == nullptr) record_error(state, ERR_UNKNOWN_INSTRUCTION);
}

void check_rest_of_line(AssemblyState& state) {
    for (unsigned ch = next_char(state); ch != '\n'; ch = next_char(state)) {
        if (!is_blank(ch)) record_error(state, ERR_ARGUMENT_FORMAT);
    }
}

}  // namespace

int process_statement(AssemblyState& state) {
    state.listing_address = state.location_counter;
    state.code_length = 0;
    state.forward_reference = false;
    state.label_text = {};
    if (begin_line(state) != 0) return 1;

    unsigned first = next_char(state);
    if (state.line_state == END_OF_SOURCE) return 1;
    read_label_field(state, first);

    skip_blanks(state);
    state.current_opcode = nullptr;
    read_mnemonic_field(state);
    if (state.current_opcode == nullptr) {
        define_label(state);
        skip_line(state);
        return 0;
    }
    if ((state.current_opcode->class_word & CLASS_DIRECTIVE) != 0) {
        process_directive(state);
    } else {
        encode_instruction(state);
    }
    check_rest_of_line(state);
    return 0;
}

void define_label(AssemblyState& state) {
    if (state.label_text.empty()) return;
    if (state.pass_number == 1) {
        SymbolEntry* entry = find_or_add_symbol(state, state.label_text);
        if (entry != nullptr && entry->flags == 0) {
            entry->flags = SYMBOL_PASS1 | SYMBOL_DEFINED;
            entry->value = state.location_counter;
        }
        return;
    }
    SymbolEntry* entry = find_definition(state, state.label_text);
    if (entry == nullptr) {
        record_error(state, ERR_PHASE);
        return;
    }
    entry->flags = SYMBOL_DEFINED;
    if (entry->value != state.location_counter) record_error(state, ERR_DUPLICATE_SYMBOL);
}
