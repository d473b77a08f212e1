// The assembler's vocabulary: every mnemonic and directive, every register and
// condition name, in tables sorted by name and found by a hash chosen at compile
// time; and the register codes and operand classes, one number space from which the
// encoder derives the Z80's bit fields.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/shared_types.h"

struct OpcodeEntry {
    uint16_t class_word;   // low 7 bits: instruction class; CLASS_DIRECTIVE marks a directive
    uint16_t opcode_word;  // base opcode, or the directive number
    char name[6];
};

struct RegisterEntry {
    uint16_t kind_word;      // always TOKEN_REGISTER
    uint16_t register_code;  // also the operand class of the bare name
    char name[6];
};

enum InstructionClass : uint16_t {
    CLASS_IMPLIED = 0,
    CLASS_IM = 1,
    CLASS_RST = 2,
    CLASS_OUT = 3,
    CLASS_IN = 4,
    CLASS_RET = 5,
    CLASS_CALL = 6,
    CLASS_JP = 7,
    CLASS_DJNZ = 8,
    CLASS_JR = 9,
    CLASS_SHIFT = 10,
    CLASS_BIT = 11,
    CLASS_INC_DEC = 12,
    CLASS_LOGIC = 13,
    CLASS_ADC_SBC = 14,
    CLASS_ADD = 15,
    CLASS_EX = 16,
    CLASS_PUSH_POP = 17,
    CLASS_LD = 18,
};
inline constexpr uint16_t CLASS_DIRECTIVE = 0x100;
inline constexpr uint16_t CLASS_MASK = 0x7F;

// The opcode word of a directive's row: which directive it is. Synonyms share one.
enum Directive : uint16_t {
    DIRECTIVE_BYTES = 1,            // DB, FCB
    DIRECTIVE_STORAGE = 2,          // DS, RMB
    DIRECTIVE_WORDS = 3,            // DW, FDB
    DIRECTIVE_REVERSED_WORDS = 4,   // DRW, RDB
    DIRECTIVE_STRING = 5,           // FCC, STR
    DIRECTIVE_STRING_HIGH_BIT = 6,  // FCCH, STRH
    DIRECTIVE_STRING_ZERO = 7,      // FCCZ, STRZ
    DIRECTIVE_END = 8,
    DIRECTIVE_EQU = 9,
    DIRECTIVE_ORG = 10,
    DIRECTIVE_PAGE = 11,
    DIRECTIVE_TITLE = 12,
};

// Register and condition codes, laid out so that masking gives the Z80 bit fields.
inline constexpr uint16_t REG_B = 0;
inline constexpr uint16_t REG_C = 1;
inline constexpr uint16_t REG_D = 2;
inline constexpr uint16_t REG_E = 3;
inline constexpr uint16_t REG_H = 4;
inline constexpr uint16_t REG_L = 5;
inline constexpr uint16_t REG_A = 7;
inline constexpr uint16_t COND_NZ = 8;
inline constexpr uint16_t COND_Z = 9;
inline constexpr uint16_t COND_NC = 10;
inline constexpr uint16_t COND_C = 11;
inline constexpr uint16_t COND_PO = 12;
inline constexpr uint16_t COND_PE = 13;
inline constexpr uint16_t COND_P = 14;
inline constexpr uint16_t COND_M = 15;
inline constexpr uint16_t REG_BC = 16;
inline constexpr uint16_t REG_DE = 18;
inline constexpr uint16_t REG_HL = 20;
inline constexpr uint16_t REG_AF = 22;
inline constexpr uint16_t REG_IX = 28;
inline constexpr uint16_t REG_IY = 36;
inline constexpr uint16_t REG_SP = 38;
inline constexpr uint16_t REG_I = 56;
inline constexpr uint16_t REG_R = 57;

// Operand classes beyond the bare register names.
inline constexpr uint16_t OPERAND_IND_HL = 6;
inline constexpr uint16_t OPERAND_IND_BC = 40;
inline constexpr uint16_t OPERAND_IND_DE = 42;
inline constexpr uint16_t OPERAND_INDEX_IX = 46;
inline constexpr uint16_t OPERAND_INDEX_IY = 54;
inline constexpr uint16_t OPERAND_IND_C = 58;
inline constexpr uint16_t OPERAND_IMMEDIATE = 59;
inline constexpr uint16_t OPERAND_MEMORY = 60;
inline constexpr uint16_t OPERAND_NONE = 61;
inline constexpr uint16_t OPERAND_IND_SP = 62;

inline constexpr uint16_t OPCODE_TABLE_SIZE = 86;
inline constexpr uint16_t REGISTER_TABLE_SIZE = 23;

extern const OpcodeEntry opcode_table[OPCODE_TABLE_SIZE];
extern const RegisterEntry register_table[REGISTER_TABLE_SIZE];
extern const uint16_t im_mode_table[3];

// The row of that name, or nullptr. A zero byte in the name ends it, and a byte
// of 0x80 or more matches no row.
const OpcodeEntry* lookup_opcode(std::string_view name);
const RegisterEntry* lookup_register(std::string_view name);
// lookup_opcode for a name of at most eight bytes, none of them zero, given as
// one number, its first byte lowest.
const OpcodeEntry* lookup_packed_opcode(uint64_t packed);
// lookup_register for a name of one or two bytes, none of them zero, given as
// one number, its first byte lowest.
const RegisterEntry* lookup_short_register(uint16_t packed);
