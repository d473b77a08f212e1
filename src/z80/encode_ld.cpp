// LD in every form.
#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "expr/operand_classifier.h"
#include "z80/encoder.h"

namespace {

// The index of the main opcode byte moves up by one when a prefix goes in front.
struct LdCode {
    AssemblyState& state;
    CodeCursor& cursor;
    size_t opcode_index = 0;

    // Looked up anew on each call, so it still finds the opcode after a prefix has shifted it or
    // operand bytes have been appended behind it.
    uint8_t& opcode() { return code_byte(state, opcode_index); }
    void add(unsigned amount) { opcode() = static_cast<uint8_t>(opcode() + amount); }
    // The insertion and the index must move together: a prefix put in without the increment would
    // leave opcode() on the prefix byte.
    void prefix(uint16_t operand_class) {
        insert_prefix(state, cursor, operand_class);
        ++opcode_index;
    }
};

// The source of an 8-bit load; the opcode holds 40 plus 8 times the destination.
void encode_8bit_source(LdCode& code, uint16_t source) {
    // The caller has already added the destination field and, for an indexed target, the prefix
    // and displacement, so an immediate byte lands last as the Z80 expects.
    AssemblyState& state = code.state;
    if (source == OPERAND_IMMEDIATE) {
        // LD r,n is 00rrr110: 40h + 8r less 3Ah.
        code.opcode() = static_cast<uint8_t>(code.opcode() - 0x3A);
        append_byte(state, code.cursor, low_byte_of_value(state, state.expression.operand_value));
        return;
    }
    // Index classes are let through because their low three bits serve as the 6 of (HL) below: LD
    // B,(IX+5) is 40h + 6 = 46h, and then DD 46 05.
    if (source > REG_A && !is_index_class(source)) {
        operand_error(state, source);
        return;
    }
    code.add(source & 7);
    // Only destination 6 with source 6 adds up to this, 70h + 6. Index operands count as 6 too, so
    // the test also catches (IX+d) on either side, and it returns before a source prefix or
    // displacement goes in.
    if (code.opcode() == 0x76) {
        // Memory to memory would be HALT's code.
        code.opcode() = 0x06;
        record_error(state, ERR_INVALID_REGISTER);
        return;
    }
    if (is_index_class(source)) {
        code.prefix(source);
        append_byte(state, code.cursor, state.expression.operand_value & 0xFF);
    }
}

void encode_load_accumulator(LdCode& code) {
    AssemblyState& state = code.state;
    expect_comma(state);
    uint16_t source = classify_operand(state);
    switch (source) {
        case OPERAND_IND_BC: code.opcode() = 0x0A; return;
        case OPERAND_IND_DE: code.opcode() = 0x1A; return;
        case REG_I:
            code.opcode() = 0xED;
            append_byte(state, code.cursor, 0x57);
            return;
        case REG_R:
            code.opcode() = 0xED;
            append_byte(state, code.cursor, 0x5F);
            return;
        case OPERAND_MEMORY:
            code.opcode() = 0x3A;
            append_word(state, code.cursor, state.expression.operand_value);
            return;
        // 7 * 8 = 38h puts A in the destination field. Only the general forms need it, as the
        // cases above replace the whole opcode. LD A,n becomes 78h - 3Ah = 3Eh.
        default: code.add(0x38); encode_8bit_source(code, source);
    }
}

void encode_load_pair(LdCode& code, uint16_t pair) {
    AssemblyState& state = code.state;
    if (pair == REG_IX || pair == REG_IY) code.prefix(pair);
    // This is the opcode of LD rr,nn: 01h for BC, 11h for DE, 21h for HL and 31h for SP, with IX
    // and IY sharing 21h behind their prefix. The tests on 31h and 21h below thus ask which pair
    // is being loaded.
    code.opcode() = static_cast<uint8_t>((pair & 7) * 8 + 1);
    expect_comma(state);
    uint16_t source = classify_operand(state);
    // The prefix goes in before the pair is checked. opcode() follows the shift, so LD SP,IX still
    // finds 31h and ends as DD F9.
    if (source == REG_IX || source == REG_IY) code.prefix(source);
    if (source == REG_HL || source == REG_IX || source == REG_IY) {
        if (code.opcode() == 0x31) {
            code.opcode() = 0xF9;
        } else {
            operand_error(state, source);
        }
    } else if (source == OPERAND_IMMEDIATE) {
        append_word(state, code.cursor, state.expression.operand_value);
    } else if (source == OPERAND_MEMORY) {
        // HL, IX and IY have the short form, 21h + 9 = 2Ah. The other pairs use the ED group: LD
        // BC,(nn) is ED and 01h + 4Ah = 4Bh. The address follows once the opcode and prefix are in
        // place.
        if (code.opcode() == 0x21) {
            code.add(9);
        } else {
            code.add(0x4A);
            code.prefix(OPERAND_MEMORY);
        }
        append_word(state, code.cursor, state.expression.operand_value);
    } else {
        operand_error(state, source);
    }
}

// LD (BC),A / LD (DE),A / LD I,A / LD R,A.
void encode_store_accumulator(LdCode& code, uint16_t target) {
    AssemblyState& state = code.state;
    switch (target) {
        case OPERAND_IND_BC: code.opcode() = 0x02; break;
        case OPERAND_IND_DE: code.opcode() = 0x12; break;
        case REG_I:
            code.opcode() = 0xED;
            append_byte(state, code.cursor, 0x47);
            break;
        // encode_ld sends four targets here, so what is left for this case is LD R,A.
        default:
            code.opcode() = 0xED;
            append_byte(state, code.cursor, 0x4F);
            break;
    }
    expect_comma(state);
    uint16_t source = classify_operand(state);
    // The bytes above already stand for a load from A, so the source is only checked and adds
    // nothing to the code.
    if (source != REG_A) operand_error(state, source);
}

void encode_store_memory(LdCode& code) {
    AssemblyState& state = code.state;
    // The address must be stored before the source is classified, because that replaces
    // operand_value. The opcode in front of it is filled in afterwards, once the source is known.
    append_word(state, code.cursor, state.expression.operand_value);
    expect_comma(state);
    code.opcode() = 0x02;
    uint16_t source = classify_operand(state);
    switch (source) {
        case REG_A: code.opcode() = 0x32; return;
        case REG_HL: code.opcode() = 0x22; return;
        case REG_BC:
        case REG_DE:
        case REG_SP:
            // LD (nn),DE is 43h + 2 * 8 = 53h behind its prefix.
            code.opcode() = static_cast<uint8_t>(0x43 + (source & 7) * 8);
            code.prefix(source);
            return;
        case REG_IX:
        case REG_IY:
            // IX and IY both give 02h + 4 * 8 = 22h, the opcode of LD (nn),HL, and differ only in
            // the prefix.
            code.opcode() = static_cast<uint8_t>(0x02 + (source & 7) * 8);
            code.prefix(source);
            return;
        default: operand_error(state, source);
    }
}

}  // namespace

void encode_ld(AssemblyState& state, CodeCursor& cursor) {
    LdCode code{state, cursor};
    uint16_t target = classify_operand(state);
    // The target alone picks the form. The 8-bit registers other than A, (HL) and the index
    // classes fall through to the general load below, along with targets that get an error there.
    switch (target) {
        case REG_A: encode_load_accumulator(code); return;
        case REG_BC:
        case REG_DE:
        case REG_HL:
        case REG_SP:
        case REG_IX:
        case REG_IY: encode_load_pair(code, target); return;
        case OPERAND_IND_BC:
        case OPERAND_IND_DE:
        case REG_I:
        case REG_R: encode_store_accumulator(code, target); return;
        case OPERAND_MEMORY: encode_store_memory(code); return;
        default: break;
    }
    if (is_index_class(target)) {
        // The displacement is stored now, since the source will replace operand_value and an
        // immediate must come after it. LD (IX+5),7 starts as DD 40 05, turns 40h into 70h and
        // then 36h, and ends as DD 36 05 07.
        code.prefix(target);
        append_byte(state, cursor, state.expression.operand_value & 0xFF);
        target = OPERAND_IND_HL;
    }
    if (target > REG_A) {
        operand_error(state, target);
        return;
    }
    code.add(target * 8u);
    expect_comma(state);
    encode_8bit_source(code, classify_operand(state));
}
