/*
 * Turns one instruction statement into machine code in the shared code buffer of AssemblyState.
 * encode_instruction lays down the opcode word from the instruction's table entry, then picks a
 * routine by instruction class. That routine reads operands with classify_operand, which returns a
 * class and leaves any value in state.expression.operand_value, so a value must be used before the
 * next operand is read. Routines patch the opcode in place and append bytes through a cursor on
 * the last byte written, from which the final length is taken. Errors are recorded, not thrown,
 * and the bytes laid down so far still count.
 */
#include "z80/encoder.h"

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "expr/operand_classifier.h"
#include "source/token_scanner.h"
#include "symbols/symbol_table.h"

// An instruction uses at most five bytes; the buffer never has fewer than
// MIN_CODE_BYTES, so the encoder never needs to grow it.
uint8_t& code_byte(AssemblyState& state, size_t index) { return state.code.code_buffer[index]; }

// This is the opcode only while nothing has been appended: append_byte moves the cursor on to the
// operand bytes. Patch the opcode first, or keep the reference from before the append.
uint8_t& opcode_byte(AssemblyState& state, const CodeCursor& cursor) {
    return code_byte(state, cursor.index);
}

void append_byte(AssemblyState& state, CodeCursor& cursor, uint16_t byte) {
    ++cursor.index;
    code_byte(state, cursor.index) = static_cast<uint8_t>(byte);
}

// Low byte first, as the Z80 stores words: 1234h becomes 34 12.
void append_word(AssemblyState& state, CodeCursor& cursor, uint16_t word) {
    append_byte(state, cursor, word & 0xFF);
    append_byte(state, cursor, word >> 8);
}

void insert_prefix(AssemblyState& state, CodeCursor& cursor, uint16_t operand_class) {
    ++cursor.index;
    // Copies from the top down; going upwards would overwrite each byte before it had been moved.
    // JP (IX) starts as the single byte C2, becomes C2 C2 here and then DD C2, with the cursor at
    // 1.
    for (size_t i = cursor.index; i > 0; --i) {
        state.code.code_buffer[i] = state.code.code_buffer[i - 1];
    }
    uint8_t prefix = 0xED;
    if (operand_class == REG_IX || operand_class == OPERAND_INDEX_IX) prefix = 0xDD;
    if (operand_class == REG_IY || operand_class == OPERAND_INDEX_IY) prefix = 0xFD;
    state.code.code_buffer[0] = prefix;
}

void expect_comma(AssemblyState& state) {
    if (token_kind(next_token(state)) != TOKEN_COMMA) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
        // The token goes back so that the next classify_operand can still read it as an operand
        // after a missing comma.
        unget_token(state);
    }
}

void operand_error(AssemblyState& state, uint16_t operand_class) {
    record_error(state,
                 operand_class >= OPERAND_IMMEDIATE ? ERR_EXPRESSION_SYNTAX : ERR_INVALID_REGISTER);
}

bool convert_to_condition(uint16_t& operand_class, uint16_t last) {
    // C is both a register and the carry condition. The classifier reports the register, so it is
    // converted here, where a condition is expected.
    if (operand_class == REG_C) operand_class = COND_C;
    return operand_class >= COND_NZ && operand_class <= last;
}

// The low three bits of the class are the Z80 condition number, which belongs in bits 3 to 5 of
// the opcode. Carry is 3, giving 18h: JP C is C2h + 18h = DAh.
uint16_t condition_field(uint16_t condition) { return static_cast<uint16_t>((condition & 7) * 8); }

bool is_index_class(uint16_t operand_class) {
    return operand_class == OPERAND_INDEX_IX || operand_class == OPERAND_INDEX_IY;
}

namespace {

// Register classes double as the Z80's register field numbers. (HL) has a number inside that range
// but is no register, so it is excluded by name.
bool is_8bit_register(uint16_t operand_class) {
    return operand_class <= REG_A && operand_class != OPERAND_IND_HL;
}

// DJNZ and JR: a displacement from the address after the two-byte instruction.
void append_displacement(AssemblyState& state, CodeCursor& cursor) {
    // location_counter must still be the address of this instruction's first byte.
    uint16_t after = static_cast<uint16_t>(state.driver.location_counter + 2);
    uint16_t distance = static_cast<uint16_t>(state.expression.operand_value - after);
    // The distance is a 16-bit difference that wraps, so backward jumps appear as large values. A
    // JR at 0106h to 0102h gives 0102h - 0108h = FFFAh, which is within -128 to 127 and leaves
    // FAh.
    if (distance <= 0x007F || distance >= 0xFF80) {
        append_byte(state, cursor, distance & 0xFF);
        return;
    }
    // FE makes the jump lead to its own first byte.
    append_byte(state, cursor, 0xFE);
    record_error(state, ERR_OUT_OF_RANGE);
}

void encode_im(AssemblyState& state, CodeCursor& cursor) {
    if (classify_operand(state) != OPERAND_IMMEDIATE) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else if (state.expression.operand_value > 2) {
        // The check must precede the lookup, as the value is the index into im_mode_table. A table
        // is needed because the opcodes for modes 0, 1 and 2 (46h, 56h, 5Eh) are not evenly
        // spaced.
        record_error(state, ERR_OUT_OF_RANGE);
    } else {
        opcode_byte(state, cursor) |=
            static_cast<uint8_t>(im_mode_table[state.expression.operand_value]);
    }
}

void encode_rst(AssemblyState& state, CodeCursor& cursor) {
    if (classify_operand(state) != OPERAND_IMMEDIATE) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else if ((state.expression.operand_value & 0xFFC7) != 0) {
        // Only bits 3 to 5 may be set, which allows 0, 8, 10h and so on up to 38h. The address is
        // then its own opcode field: RST 28h is C7h | 28h = EFh.
        record_error(state, ERR_OUT_OF_RANGE);
    } else {
        opcode_byte(state, cursor) |= static_cast<uint8_t>(state.expression.operand_value);
    }
}

// Takes no cursor because both forms are two bytes long. The length therefore relies on the
// table's opcode word filling two bytes, so that the cursor already stands at 1.
void encode_out(AssemblyState& state) {
    uint16_t port = classify_operand(state);
    if (port == OPERAND_IND_C) {
        code_byte(state, 0) = 0xED;
        code_byte(state, 1) = 0x41;
        expect_comma(state);
        uint16_t source = classify_operand(state);
        if (is_8bit_register(source)) {
            // The register goes into bits 3 to 5: OUT (C),A is 41h + 8 * 7 = 79h after the ED.
            code_byte(state, 1) = static_cast<uint8_t>(code_byte(state, 1) + 8 * source);
        } else {
            operand_error(state, source);
        }
    } else if (port == OPERAND_MEMORY) {
        if (state.expression.operand_value > 255) {
            record_error(state, ERR_OUT_OF_RANGE);
            return;
        }
        // Byte 0 keeps the opcode from the table; the port replaces byte 1. It is stored before
        // the source is classified, which may change operand_value.
        code_byte(state, 1) = static_cast<uint8_t>(state.expression.operand_value);
        expect_comma(state);
        uint16_t source = classify_operand(state);
        if (source != REG_A) operand_error(state, source);
    } else if (port == OPERAND_IMMEDIATE) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else {
        record_error(state, ERR_INVALID_REGISTER);
    }
}

// The second operand decides the form, so both are read before any byte is written. operand_value
// then belongs to the port. As in encode_out, the length rests on a two-byte opcode word.
void encode_in(AssemblyState& state) {
    uint16_t target = classify_operand(state);
    expect_comma(state);
    uint16_t port = classify_operand(state);
    if (port == OPERAND_IND_C) {
        code_byte(state, 0) = 0xED;
        code_byte(state, 1) = 0x40;
        if (is_8bit_register(target)) {
            code_byte(state, 1) = static_cast<uint8_t>(code_byte(state, 1) + 8 * target);
        } else {
            operand_error(state, target);
        }
    } else if (port == OPERAND_IMMEDIATE) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else if (port == OPERAND_MEMORY) {
        if (state.expression.operand_value > 255) {
            record_error(state, ERR_OUT_OF_RANGE);
        } else {
            code_byte(state, 1) = static_cast<uint8_t>(state.expression.operand_value);
            if (target != REG_A) operand_error(state, target);
        }
    } else {
        record_error(state, ERR_INVALID_REGISTER);
    }
}

void encode_ret(AssemblyState& state, CodeCursor& cursor) {
    uint16_t condition = classify_operand(state);
    if (condition == OPERAND_NONE) {
        // The table holds the conditional base, so plain RET replaces it outright, while RET Z
        // adds 8 to C0h and gives C8h.
        opcode_byte(state, cursor) = 0xC9;
    } else if (convert_to_condition(condition)) {
        opcode_byte(state, cursor) =
            static_cast<uint8_t>(opcode_byte(state, cursor) + condition_field(condition));
    } else {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    }
}

// JP's own forms: (HL), (IX), (IY). Returns true when the operand was one of them.
bool encode_jp_indirect(AssemblyState& state, CodeCursor& cursor, uint16_t target) {
    if (target == OPERAND_IND_HL) {
        opcode_byte(state, cursor) = 0xE9;
        return true;
    }
    if (!is_index_class(target)) return false;
    insert_prefix(state, cursor, target);
    // The classifier accepts a displacement, but JP (IX) has no byte to hold one, so anything but
    // zero is an error. The cursor moved with the opcode, so E9h lands behind the prefix.
    if (state.expression.operand_value != 0) record_error(state, ERR_ARGUMENT_FORMAT);
    opcode_byte(state, cursor) = 0xE9;
    return true;
}

void encode_call_jp(AssemblyState& state, CodeCursor& cursor, bool is_jp) {
    uint16_t first = classify_operand(state);
    if (is_jp && encode_jp_indirect(state, cursor, first)) return;
    // Taken after the indirect forms, which may shift the buffer, and before append_word moves the
    // cursor away from the opcode.
    uint8_t& opcode = opcode_byte(state, cursor);
    if (first == OPERAND_IMMEDIATE) {
        // Unconditional: CALL nn is CDh (C4h + 9), JP nn C3h (C2h + 1).
        opcode = static_cast<uint8_t>(opcode + (opcode == 0xC4 ? 9 : 1));
        append_word(state, cursor, state.expression.operand_value);
        return;
    }
    if (convert_to_condition(first)) {
        opcode = static_cast<uint8_t>(opcode + condition_field(first));
    } else {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    }
    // Reached even when the condition was bad: the second operand is still read and a word
    // appended, so the instruction keeps its three bytes and later addresses do not move.
    expect_comma(state);
    if (classify_operand(state) != OPERAND_IMMEDIATE) record_error(state, ERR_EXPRESSION_SYNTAX);
    append_word(state, cursor, state.expression.operand_value);
}

void encode_djnz(AssemblyState& state, CodeCursor& cursor) {
    if (classify_operand(state) == OPERAND_IMMEDIATE) {
        append_displacement(state, cursor);
        return;
    }
    // A filler displacement keeps the instruction at two bytes after an error; encode_jr does the
    // same.
    append_byte(state, cursor, 0xFE);
    record_error(state, ERR_EXPRESSION_SYNTAX);
}

void encode_jr(AssemblyState& state, CodeCursor& cursor) {
    uint16_t first = classify_operand(state);
    uint8_t& opcode = opcode_byte(state, cursor);
    if (first == OPERAND_IMMEDIATE) {
        // JR e is 18h, just below JR NZ,e (20h).
        opcode = static_cast<uint8_t>(opcode - 8);
        append_displacement(state, cursor);
        return;
    }
    // JR has only the conditions NZ, Z, NC and C, so the range stops at COND_C; PO, for one, is
    // refused here although JP takes it.
    if (!convert_to_condition(first, COND_C)) {
        append_byte(state, cursor, 0xFE);
        record_error(state, ERR_EXPRESSION_SYNTAX);
        return;
    }
    // The table opcode is JR NZ (20h); for carry, 20h + 18h = 38h.
    opcode = static_cast<uint8_t>(opcode + condition_field(first));
    expect_comma(state);
    if (classify_operand(state) == OPERAND_IMMEDIATE) {
        append_displacement(state, cursor);
        return;
    }
    append_byte(state, cursor, 0xFE);
    record_error(state, ERR_EXPRESSION_SYNTAX);
}

void run_class_routine(AssemblyState& state, CodeCursor& cursor, uint16_t instruction_class) {
    switch (instruction_class) {
        case CLASS_IM: encode_im(state, cursor); break;
        case CLASS_RST: encode_rst(state, cursor); break;
        case CLASS_OUT: encode_out(state); break;
        case CLASS_IN: encode_in(state); break;
        case CLASS_RET: encode_ret(state, cursor); break;
        case CLASS_CALL: encode_call_jp(state, cursor, false); break;
        case CLASS_JP: encode_call_jp(state, cursor, true); break;
        case CLASS_DJNZ: encode_djnz(state, cursor); break;
        case CLASS_JR: encode_jr(state, cursor); break;
        case CLASS_SHIFT: encode_shift(state, cursor); break;
        case CLASS_BIT: encode_bit(state, cursor); break;
        case CLASS_INC_DEC: encode_inc_dec(state, cursor); break;
        case CLASS_LOGIC: encode_logic(state, cursor); break;
        case CLASS_ADC_SBC: encode_add_adc_sbc(state, cursor, false); break;
        case CLASS_ADD: encode_add_adc_sbc(state, cursor, true); break;
        case CLASS_EX: encode_ex(state, cursor); break;
        case CLASS_PUSH_POP: encode_push_pop(state, cursor); break;
        case CLASS_LD: encode_ld(state, cursor); break;
        default: break;  // CLASS_IMPLIED: the opcode word is the instruction
    }
}

}  // namespace

uint8_t low_byte_of_value(AssemblyState& state, uint16_t value) {
    // Values 0 to FFh and FF80h to FFFFh (-128 to -1) pass unnoted; 1234h yields 34h and sets the
    // flag. The flag is only ever set here, so one such value marks the whole statement until
    // begin_statement_code clears it.
    if (value > 0xFF && value < 0xFF80) state.code.value_truncated = true;
    return static_cast<uint8_t>(value & 0xFF);
}

void begin_statement_code(AssemblyState& state, uint16_t address) {
    CodeState& code = state.code;
    // The buffer itself is not wiped: code_length alone says how many of its bytes belong to the
    // statement. Requests are cleared so that one directive's request does not carry over to the
    // next statement.
    code.code_length = 0;
    code.value_truncated = false;
    code.listing_address = address;
    code.line_listable = true;
    DirectiveRequests& requests = code.requests;
    requests.new_origin = false;
    requests.end_of_source = false;
    requests.start_address_given = false;
    requests.page_break = false;
    requests.title_given = false;
}

void encode_instruction(AssemblyState& state) {
    define_label(state);
    CodeCursor cursor;
    uint16_t opcode_word = state.driver.current_opcode->opcode_word;
    // A word of 256 or more holds two bytes, high byte first: ED46h is stored as ED 46, and the
    // cursor starts on the 46, the byte that class routines patch.
    if (opcode_word >= 256) {
        code_byte(state, 0) = static_cast<uint8_t>(opcode_word >> 8);
        cursor.index = 1;
    }
    code_byte(state, cursor.index) = static_cast<uint8_t>(opcode_word & 0xFF);
    run_class_routine(state, cursor, state.driver.current_opcode->class_word & CLASS_MASK);

    // Whatever token follows the last operand the instruction takes is one too many.
    if (token_kind(next_token(state)) != TOKEN_END) record_error(state, ERR_ARGUMENT_FORMAT);
    // The cursor is an index, hence the extra one. It must be read after the class routine, which
    // may have added a prefix or operand bytes.
    state.code.code_length = cursor.index + 1;
}
