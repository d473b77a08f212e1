// The expression evaluator: precedence climbing over unsigned 16-bit values.
#pragma once

#include <cstdint>

struct AssemblyState;

// Limits in the units of the precedence field (bits 8-11 of a kind word).
inline constexpr uint16_t LIMIT_TOP = 0xB00;    // a whole expression
inline constexpr uint16_t LIMIT_PAREN = 0x900;  // the inside of parentheses

// How deeply prefix operators, parentheses and right operands may nest before
// the expression is refused; keeps any source line from exhausting the stack.
inline constexpr unsigned MAX_EXPRESSION_DEPTH = 512;

uint16_t evaluate(AssemblyState& state, uint16_t limit);
// evaluate(state, LIMIT_TOP): a whole expression, up to the line's end or a
// comma, which it reads.
uint16_t evaluate_whole(AssemblyState& state);
// A whole expression; 0 when it was invalid.
uint16_t evaluate_expression(AssemblyState& state);
