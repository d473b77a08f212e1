// The operand classifier: reduces one instruction operand to a Z80 addressing
// form (operand_class) and a 16-bit value (operand_value).
#pragma once

#include <cstdint>

struct AssemblyState;

uint16_t classify_operand(AssemblyState& state);
