// The instruction encoder: one instruction statement into Z80 machine code.
#pragma once

#include <cstddef>
#include <cstdint>

struct AssemblyState;

// Clears the statement's bytes and requests; the listing shows address unless a
// directive says otherwise.
void begin_statement_code(AssemblyState& state, uint16_t address);
void encode_instruction(AssemblyState& state);

// The framework the class routines share. `cursor` is the index of the last byte
// written for the statement.
struct CodeCursor {
    size_t index = 0;
};

uint8_t& code_byte(AssemblyState& state, size_t index);
uint8_t& opcode_byte(AssemblyState& state, const CodeCursor& cursor);
void append_byte(AssemblyState& state, CodeCursor& cursor, uint16_t byte);
// The byte a value gives an 8-bit field (LD A,n; DB n): its low byte. A value
// that fits no byte (256 and up, short of the negative bytes FF80H..FFFFH) is
// noted, for an editor's hint: the assembler itself says nothing.
uint8_t low_byte_of_value(AssemblyState& state, uint16_t value);
void append_word(AssemblyState& state, CodeCursor& cursor, uint16_t word);
// Puts DD (IX forms), FD (IY forms) or ED (anything else) in front of everything
// already in the buffer; the cursor keeps pointing at the same byte.
void insert_prefix(AssemblyState& state, CodeCursor& cursor, uint16_t operand_class);
void expect_comma(AssemblyState& state);
// Error 6 for the value, memory, none and (SP) classes, error 4 for a register form.
void operand_error(AssemblyState& state, uint16_t operand_class);
// Turns REG_C into COND_C; true when the class is then a condition up to `last`.
bool convert_to_condition(uint16_t& operand_class, uint16_t last = 15);
uint16_t condition_field(uint16_t condition);
bool is_index_class(uint16_t operand_class);

// Routines of the classes that have more than a few lines each.
void encode_shift(AssemblyState& state, CodeCursor& cursor);
void encode_bit(AssemblyState& state, CodeCursor& cursor);
void encode_inc_dec(AssemblyState& state, CodeCursor& cursor);
void encode_logic(AssemblyState& state, CodeCursor& cursor);
void encode_add_adc_sbc(AssemblyState& state, CodeCursor& cursor, bool is_add);
void encode_ex(AssemblyState& state, CodeCursor& cursor);
void encode_push_pop(AssemblyState& state, CodeCursor& cursor);
void encode_ld(AssemblyState& state, CodeCursor& cursor);
