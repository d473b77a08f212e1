#include "z80/directives.h"

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "expr/evaluator.h"
#include "source/line_reader.h"
#include "source/token_scanner.h"
#include "symbols/symbol_table.h"
#include "z80/encoder.h"

namespace {

// The most bytes the current statement can store. Every character the reader
// hands it is one of the n bytes of its line (from the line's start to its line
// end or the end of the source), so:
// - DB: an item ends at a comma or at the line end, so there are at most
//   commas + 1 items. A value item stores one byte, a whole-string item one byte
//   per character between its quotes; those characters are not commas, so the
//   bytes are at most n + 1.
// - DW and DRW: two bytes for each of at most commas + 1 items: at most 2 (n + 1).
// - FCC, FCCH and FCCZ: one byte per character before the closing delimiter and
//   the terminator: at most n + 1.
size_t statement_byte_bound(const AssemblyState& state) {
    std::string_view line = state.reader.source.substr(state.reader.line_start);
    size_t length = line.find('\n');
    if (length == std::string_view::npos) length = line.size();
    uint16_t directive = state.driver.current_opcode->opcode_word;
    size_t bytes_per_item =
        directive == DIRECTIVE_WORDS || directive == DIRECTIVE_REVERSED_WORDS ? 2 : 1;
    return bytes_per_item * (length + 1);
}

// A statement that outgrows the buffer grows it once, to the most it can need, and
// fills only what it stores: its bytes cost about their own size, with no doubled
// copy on the way.
void store_byte(AssemblyState& state, unsigned byte) {
    std::vector<uint8_t>& buffer = state.code.code_buffer;
    if (state.code.code_length < buffer.size()) {
        buffer[state.code.code_length++] = static_cast<uint8_t>(byte);
        return;
    }
    if (buffer.size() == buffer.capacity()) buffer.reserve(statement_byte_bound(state));
    buffer.push_back(static_cast<uint8_t>(byte));
    ++state.code.code_length;
}

// After a string, only a comma or the line end makes it a whole-string item.
bool string_stands_alone(AssemblyState& state) {
    unsigned ch = peek_after_blanks(state);
    return ch == ',' || ch == '\n';
}

void request_new_origin(AssemblyState& state, uint16_t origin) {
    state.code.requests.new_origin = true;
    state.code.requests.origin = origin;
}

void store_item(AssemblyState& state, uint16_t directive, uint16_t value) {
    switch (directive) {
        case DIRECTIVE_BYTES: store_byte(state, low_byte_of_value(state, value)); break;
        case DIRECTIVE_WORDS:
            store_byte(state, value & 0xFF);
            store_byte(state, value >> 8);
            break;
        default:
            store_byte(state, value >> 8);
            store_byte(state, value & 0xFF);
            break;
    }
}

void define_data(AssemblyState& state, uint16_t directive) {
    define_label(state);
    do {
        const Token& token = next_token(state);
        if (token_kind(token) == TOKEN_COMMA) {
            store_item(state, directive, 0);
            continue;
        }
        if (directive == DIRECTIVE_BYTES && token_kind(token) == TOKEN_STRING &&
            string_stands_alone(state)) {
            for (char ch : state.scanner.token_text)
                store_byte(state, static_cast<unsigned char>(ch));
            next_token(state);
            continue;
        }
        unget_token(state);
        store_item(state, directive, evaluate_expression(state));
    } while (token_kind(state.scanner.current_token) == TOKEN_COMMA);
}

void reserve_storage(AssemblyState& state) {
    define_label(state);
    uint16_t size = evaluate_expression(state);
    if (state.errors.forward_reference) {
        record_error(state, ERR_PHASE);
        return;
    }
    request_new_origin(state, static_cast<uint16_t>(state.driver.location_counter + size));
}

void define_delimited_string(AssemblyState& state, uint16_t directive) {
    define_label(state);
    skip_blanks(state);
    unsigned delimiter = next_char(state);
    if (delimiter <= 0x20 || delimiter > 0x7E) {
        record_error(state, ERR_ARGUMENT_FORMAT);
        return;
    }
    size_t first = state.code.code_length;
    for (;;) {
        unsigned ch = next_char(state);
        if (ch == delimiter) break;
        if (ch == '\n') {
            record_error(state, ERR_ARGUMENT_FORMAT);
            break;
        }
        store_byte(state, ch);
    }
    if (directive == DIRECTIVE_STRING_HIGH_BIT && state.code.code_length > first) {
        state.code.code_buffer[state.code.code_length - 1] |= 0x80;
    }
    if (directive == DIRECTIVE_STRING_ZERO) store_byte(state, 0);
}

void end_source_here(AssemblyState& state) {
    define_label(state);
    state.code.requests.end_of_source = true;
    if (state.driver.pass_number != 2) return;
    if (token_kind(next_token(state)) == TOKEN_END) return;
    unget_token(state);
    uint16_t start = evaluate_expression(state);
    state.code.listing_address = start;
    state.code.requests.start_address_given = true;
    state.code.requests.start_address = start;
}

void assign_symbol(AssemblyState& state) {
    if (state.driver.label_text.empty()) {
        record_error(state, ERR_LABEL_USE);
        return;
    }
    if (state.driver.pass_number == 1) {
        // The name is defined before its expression is read: X EQU X+1 finds it.
        SymbolEntry* entry = open_definition(state, state.driver.label_text);
        if (entry == nullptr) return;
        uint16_t value = evaluate_expression(state);
        state.code.listing_address = value;
        if (!state.errors.forward_reference) settle_definition(state, *entry, value);
        return;
    }
    const SymbolEntry* entry = reach_definition(state, state.driver.label_text);
    if (entry == nullptr) return;
    uint16_t value = evaluate_expression(state);
    state.code.listing_address = value;
    if (state.errors.forward_reference) record_error(state, ERR_PHASE);
    check_definition(state, *entry, value);
}

void set_origin(AssemblyState& state) {
    uint16_t origin = evaluate_expression(state);
    if (state.errors.forward_reference) {
        record_error(state, ERR_PHASE);
    } else {
        state.code.listing_address = origin;
        request_new_origin(state, origin);
    }
    // The label takes the new origin.
    define_label(state, state.code.requests.new_origin ? origin : state.driver.location_counter);
}

void start_page(AssemblyState& state) {
    state.code.line_listable = false;
    define_label(state);
    state.code.requests.page_break = true;
}

void set_title(AssemblyState& state) {
    state.code.line_listable = false;
    define_label(state);
    const Token& token = next_token(state);
    if (token_kind(token) == TOKEN_END) {
        state.code.requests.title_given = true;
        state.code.requests.title.clear();
    } else if (token_kind(token) == TOKEN_STRING) {
        state.code.requests.title_given = true;
        state.code.requests.title.assign(state.scanner.token_text);
    } else {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    }
}

}  // namespace

void process_directive(AssemblyState& state) {
    uint16_t directive = state.driver.current_opcode->opcode_word;
    switch (directive) {
        case DIRECTIVE_BYTES:
        case DIRECTIVE_WORDS:
        case DIRECTIVE_REVERSED_WORDS: define_data(state, directive); break;
        case DIRECTIVE_STORAGE: reserve_storage(state); break;
        case DIRECTIVE_STRING:
        case DIRECTIVE_STRING_HIGH_BIT:
        case DIRECTIVE_STRING_ZERO: define_delimited_string(state, directive); break;
        case DIRECTIVE_END: end_source_here(state); break;
        case DIRECTIVE_EQU: assign_symbol(state); break;
        case DIRECTIVE_ORG: set_origin(state); break;
        case DIRECTIVE_PAGE: start_page(state); break;
        case DIRECTIVE_TITLE: set_title(state); break;
        default: break;
    }
}
