// The token scanner: cuts an operand field into end of line, comma, operators,
// quoted strings, values and register names. There is one token, current_token,
// and one token of pushback.
#pragma once

#include <cstdint>
#include <vector>

#include "core/shared_types.h"

struct AssemblyState;
struct SymbolUse;
struct Token;

// Operator codes that are not the operator's own character.
inline constexpr uint16_t OP_GREATER_EQUAL = 1;
inline constexpr uint16_t OP_HIGH_BYTE = 2;
inline constexpr uint16_t OP_LESS_EQUAL = 3;
inline constexpr uint16_t OP_LOW_BYTE = 4;
inline constexpr uint16_t OP_NOT_EQUAL = 6;
inline constexpr uint16_t OP_SHIFT_RIGHT = 9;
inline constexpr uint16_t OP_SHIFT_LEFT = 10;
inline constexpr uint16_t OP_SWAP_BYTES = 12;

// The kind word of a character that begins no token: an operator of precedence 0
// that is neither prefix nor infix, so every consumer rejects it.
inline constexpr uint16_t KIND_STRAY_CHARACTER = operator_kind(0, 0);

// Every symbol value scanned from now on is added to uses, with where its name
// stands; nullptr stops it.
void collect_symbol_uses(AssemblyState& state, std::vector<SymbolUse>* uses);

const Token& next_token(AssemblyState& state);
void unget_token(AssemblyState& state);
// Forgets a token pushed back on the line before.
void begin_token_line(AssemblyState& state);
// Makes the next token a value already computed (the part of an operand read
// before it turned out to be an expression).
void push_back_value(AssemblyState& state, uint16_t value);
void convert_number(AssemblyState& state, unsigned radix);
// After the sign of an index displacement: when the line goes on with decimal
// digits alone and the closing parenthesis (blanks may stand between them),
// reads both, leaves the parenthesis the current token and gives the digits'
// value, as the evaluator would read them. Returns false, having read nothing,
// for anything else.
bool read_decimal_then_close(AssemblyState& state, uint16_t& value);
