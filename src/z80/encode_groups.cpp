// Shifts and rotations, BIT/RES/SET, INC/DEC, the accumulator group, ADD/ADC/SBC,
// EX and PUSH/POP.
#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "expr/operand_classifier.h"
#include "source/line_reader.h"
#include "z80/encoder.h"

namespace {

// These classes name no register: a constant, a memory address or a missing operand. The callers
// report them as a syntax error and keep ERR_INVALID_REGISTER for the other operands they cannot
// encode.
bool is_value_class(uint16_t operand_class) {
    return operand_class == OPERAND_IMMEDIATE || operand_class == OPERAND_MEMORY ||
           operand_class == OPERAND_NONE;
}

// The low three bits of a pair's code are twice its rr field, so times 8 puts rr in bits 4 and 5.
// DE gives 2 * 8 = 10h, and ADD HL,DE becomes 09h + 10h = 19h.
uint16_t pair_field(uint16_t reg) { return static_cast<uint16_t>((reg & 7) * 8); }

void add_to(uint8_t& byte, unsigned amount) { byte = static_cast<uint8_t>(byte + amount); }

// The operand of a CB-group instruction. DD CB d op: the displacement precedes
// the opcode byte.
void encode_cb_operand(AssemblyState& state, CodeCursor& cursor) {
    uint16_t operand = classify_operand(state);
    if (is_index_class(operand)) {
        insert_prefix(state, cursor, operand);
        // The op is saved, its place takes the displacement, and it goes back on at the end, where
        // the add below must find it. For BIT 3,(IX+5), DD CB 58 becomes DD CB 05 58, and adding 6
        // for (HL) gives DD CB 05 5E.
        uint8_t op = opcode_byte(state, cursor);
        opcode_byte(state, cursor) = static_cast<uint8_t>(state.expression.operand_value & 0xFF);
        append_byte(state, cursor, op);
        operand = OPERAND_IND_HL;
    }
    if (is_value_class(operand)) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
        return;
    }
    // Codes up to REG_A double as the three-bit register field, with (HL) as 6, so they add
    // straight into the low bits of the opcode.
    if (operand <= REG_A) {
        add_to(opcode_byte(state, cursor), operand);
    } else {
        record_error(state, ERR_INVALID_REGISTER);
    }
}

// The source of SUB/AND/XOR/OR/CP and of ADD/ADC/SBC A,x.
void encode_accumulator_operand(AssemblyState& state, CodeCursor& cursor) {
    uint16_t operand = classify_operand(state);
    if (is_index_class(operand)) {
        insert_prefix(state, cursor, operand);
        // 6 is the field of (HL), which the prefix turns into (IX+d) or (IY+d). It is added before
        // the displacement is appended, because opcode_byte moves on to an appended byte, as
        // encode_cb_operand relies on.
        add_to(opcode_byte(state, cursor), 6);
        append_byte(state, cursor, state.expression.operand_value & 0xFF);
    } else if (operand == OPERAND_IMMEDIATE) {
        // op A,n is 11ooo110: the register form 10ooo000 plus 46h.
        add_to(opcode_byte(state, cursor), 0x46);
        append_byte(state, cursor, low_byte_of_value(state, state.expression.operand_value));
    } else if (operand == OPERAND_MEMORY || operand == OPERAND_NONE) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else if (operand <= REG_A) {
        add_to(opcode_byte(state, cursor), operand);
    } else {
        record_error(state, ERR_INVALID_REGISTER);
    }
}

}  // namespace

void encode_shift(AssemblyState& state, CodeCursor& cursor) { encode_cb_operand(state, cursor); }

// The bit number goes in bits 3 to 5, so it must be a constant from 0 to 7. A bad one is reported
// and leaves the opcode as it was, and the operand after the comma is still read.
void encode_bit(AssemblyState& state, CodeCursor& cursor) {
    if (classify_operand(state) != OPERAND_IMMEDIATE) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else if (state.expression.operand_value > 7) {
        record_error(state, ERR_OUT_OF_RANGE);
    } else {
        // Bit 3 adds 18h. The value has to be used here, before encode_cb_operand classifies the
        // next operand and replaces it.
        add_to(opcode_byte(state, cursor), state.expression.operand_value * 8u);
    }
    expect_comma(state);
    encode_cb_operand(state, cursor);
}

// The opcode is reached by index, not through the cursor, since the displacement is appended
// before the register field is added: INC (IX+5) goes from 04 to DD 04, DD 04 05 and DD 34 05.
void encode_inc_dec(AssemblyState& state, CodeCursor& cursor) {
    size_t opcode_index = 0;
    uint16_t operand = classify_operand(state);
    if (operand == REG_IX || operand == REG_IY) {
        insert_prefix(state, cursor, operand);
        opcode_index = 1;
    }
    if (operand == REG_BC || operand == REG_DE || operand == REG_HL || operand == REG_SP ||
        operand == REG_IX || operand == REG_IY) {
        // For INC DE, 2 ^ 4 is 6, times 8 is 30h, and ^ 23h gives 13h; for DEC DE, 2 ^ 5 is 7,
        // which gives 38h and then 1Bh. IX and IY need the low bits of HL, since the byte behind
        // their prefix is HL's.
        uint8_t& opcode = code_byte(state, opcode_index);
        // INC rr is 00rr0011, DEC rr 00rr1011. (operand & 7) is 2*rr and the 8-bit
        // opcode 0000010d (d set for DEC): their XOR times 8 is 00 r'r d000 with the
        // top bit of rr flipped, which ^ 0x23 flips back while adding 011.
        opcode = static_cast<uint8_t>((((operand & 7) ^ opcode) * 8) ^ 0x23);
        return;
    }
    if (is_index_class(operand)) {
        insert_prefix(state, cursor, operand);
        opcode_index = 1;
        append_byte(state, cursor, state.expression.operand_value & 0xFF);
        operand = OPERAND_IND_HL;
    }
    if (is_value_class(operand)) {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    } else if (operand <= REG_A) {
        // The 8-bit register field sits in bits 3 to 5 here: INC A is 04h + 7 * 8 = 3Ch.
        add_to(code_byte(state, opcode_index), operand * 8u);
    } else {
        record_error(state, ERR_INVALID_REGISTER);
    }
}

void encode_logic(AssemblyState& state, CodeCursor& cursor) {
    encode_accumulator_operand(state, cursor);
}

void encode_add_adc_sbc(AssemblyState& state, CodeCursor& cursor, bool is_add) {
    // The one pair besides BC, DE and SP that may come second: HL, or the index register that came
    // first. ADD IX,IX is accepted and ADD IX,HL is not.
    uint16_t partner = REG_HL;
    uint16_t first = classify_operand(state);
    if (is_add && (first == REG_IX || first == REG_IY)) {
        insert_prefix(state, cursor, first);
        partner = first;
        first = REG_HL;
    }
    if (first == REG_HL) {
        uint8_t& opcode = opcode_byte(state, cursor);
        if (is_add) {
            opcode = 0x09;
        } else {
            // This must be read before ED overwrites it: 98h is the 8-bit SBC, otherwise the
            // instruction is ADC. The pair field is then added to the appended byte, so SBC HL,DE
            // is ED and 42h + 10h = 52h.
            bool is_sbc = opcode == 0x98;
            opcode = 0xED;
            append_byte(state, cursor, is_sbc ? 0x42 : 0x4A);
        }
        expect_comma(state);
        uint16_t second = classify_operand(state);
        if (second == REG_BC || second == REG_DE || second == REG_SP || second == partner) {
            add_to(opcode_byte(state, cursor), pair_field(second));
        } else {
            operand_error(state, second);
        }
    } else if (first == REG_A) {
        expect_comma(state);
        encode_accumulator_operand(state, cursor);
    } else {
        record_error(state, ERR_EXPRESSION_SYNTAX);
    }
}

void encode_ex(AssemblyState& state, CodeCursor& cursor) {
    uint16_t first = classify_operand(state);
    expect_comma(state);
    if (first == REG_DE) {
        uint16_t second = classify_operand(state);
        if (second == REG_HL) {
            opcode_byte(state, cursor) = 0xEB;
        } else {
            operand_error(state, second);
        }
    } else if (first == REG_AF) {
        uint16_t second = classify_operand(state);
        if (second != REG_AF) {
            operand_error(state, second);
            return;
        }
        opcode_byte(state, cursor) = 0x08;
        // The apostrophe of AF' is read as a character: the scanner would take it
        // for the start of a string.
        skip_blanks(state);
        unsigned ch = next_char(state);
        if (ch != '\'') {
            // The character goes back so that a line end read in place of the apostrophe is still
            // there for the next reader.
            unget_char(state, ch);
            record_error(state, ERR_EXPRESSION_SYNTAX);
        }
    } else if (first == OPERAND_IND_SP) {
        uint16_t second = classify_operand(state);
        // The opcode already in place serves (SP),HL, so HL changes nothing and an index register
        // only adds its prefix.
        if (second == REG_IX || second == REG_IY) {
            insert_prefix(state, cursor, second);
        } else if (second != REG_HL) {
            operand_error(state, second);
        }
    }
}

void encode_push_pop(AssemblyState& state, CodeCursor& cursor) {
    uint16_t operand = classify_operand(state);
    if (operand == REG_IX || operand == REG_IY) {
        insert_prefix(state, cursor, operand);
        // Behind the prefix stands the byte for HL: PUSH IX is DD, then C5h + 20h = E5h.
        operand = REG_HL;
    }
    if (operand >= REG_BC && operand <= REG_AF) {
        add_to(opcode_byte(state, cursor), pair_field(operand));
    } else {
        operand_error(state, operand);
    }
}
