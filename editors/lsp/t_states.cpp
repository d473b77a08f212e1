// The Z80's T-states, opcode by opcode, as the Zilog Z80 CPU User Manual gives
// them in its instruction descriptions and its summary tables (M cycles and T
// states of each instruction).  A T-state is one clock period; a figure counts
// the whole instruction, every prefix's fetch included: DD 21 (LD IX,nn) is 14,
// not 4 + 10.
//
// Each table has an entry for every opcode of its group, 0 where the manual
// documents no instruction.  The `other` tables hold the second figure of the
// instructions with two: the time when the condition fails or the repeat ends.
// JP cc takes 10 either way, and has one.
#include "t_states.h"

#include <array>

namespace ravlin::lsp {

namespace {

using Table = std::array<std::uint8_t, 256>;

// op
constexpr Table base_first = {
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7, 4,   // 0x
    13, 10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7, 4,   // 1x
    12, 10, 16, 6,  4,  4,  7,  4,  12, 11, 16, 6,  4,  4,  7, 4,   // 2x
    12, 10, 13, 6,  11, 11, 10, 4,  12, 11, 13, 6,  4,  4,  7, 4,   // 3x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 4x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 5x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 6x
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7, 4,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Bx
    11, 10, 10, 10, 17, 11, 7,  11, 11, 10, 10, 0,  17, 17, 7, 11,  // Cx
    11, 10, 10, 11, 17, 11, 7,  11, 11, 4,  10, 11, 17, 0,  7, 11,  // Dx
    11, 10, 10, 19, 17, 11, 7,  11, 11, 4,  10, 4,  17, 0,  7, 11,  // Ex
    11, 10, 10, 4,  17, 11, 7,  11, 11, 6,  10, 4,  17, 0,  7, 11,  // Fx
};

// DJNZ and JR cc fall through in 8 and 7, RET cc in 5, CALL cc in 10.
constexpr Table base_other = {
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 0x
    8, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 1x
    7, 0, 0, 0, 0,  0, 0, 0, 7, 0, 0, 0, 0,  0, 0, 0,  // 2x
    7, 0, 0, 0, 0,  0, 0, 0, 7, 0, 0, 0, 0,  0, 0, 0,  // 3x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 4x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 5x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 6x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 7x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 8x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 9x
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // Ax
    0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // Bx
    5, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0,  // Cx
    5, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0,  // Dx
    5, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0,  // Ex
    5, 0, 0, 0, 10, 0, 0, 0, 5, 0, 0, 0, 10, 0, 0, 0,  // Fx
};

// CB op: rotates and shifts, BIT, RES and SET.  CB 30-37 is undocumented.
constexpr Table cb_first = {
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // 0x RLC RRC
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // 1x RL RR
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // 2x SLA SRA
    0, 0, 0, 0, 0, 0, 0,  0, 8, 8, 8, 8, 8, 8, 15, 8,  // 3x SRL
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,  // 4x BIT
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,  // 5x
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,  // 6x
    8, 8, 8, 8, 8, 8, 12, 8, 8, 8, 8, 8, 8, 8, 12, 8,  // 7x
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // 8x RES
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // 9x
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // Ax
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // Bx
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // Cx SET
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // Dx
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // Ex
    8, 8, 8, 8, 8, 8, 15, 8, 8, 8, 8, 8, 8, 8, 15, 8,  // Fx
};

constexpr Table no_other = {};

// ED op.  ED 63 and ED 6B are LD (nn),HL and LD HL,(nn) in the manual's
// LD (nn),dd and LD dd,(nn); IN (C) and OUT (C),0 (ED 70, ED 71) and the
// repeated NEG, RETN and IM opcodes are undocumented.
constexpr Table ed_first = {
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // 0x
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // 1x
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // 2x
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // 3x
    12, 12, 15, 20, 8, 14, 8, 9,  12, 12, 15, 20, 0, 14, 0, 9,   // 4x
    12, 12, 15, 20, 0, 0,  8, 9,  12, 12, 15, 20, 0, 0,  8, 9,   // 5x
    12, 12, 15, 20, 0, 0,  0, 18, 12, 12, 15, 20, 0, 0,  0, 18,  // 6x
    0,  0,  15, 20, 0, 0,  0, 0,  12, 12, 15, 20, 0, 0,  0, 0,   // 7x
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // 8x
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // 9x
    16, 16, 16, 16, 0, 0,  0, 0,  16, 16, 16, 16, 0, 0,  0, 0,   // Ax LDI CPI INI OUTI
    21, 21, 21, 21, 0, 0,  0, 0,  21, 21, 21, 21, 0, 0,  0, 0,   // Bx LDIR CPIR INIR OTIR
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // Cx
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // Dx
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // Ex
    0,  0,  0,  0,  0, 0,  0, 0,  0,  0,  0,  0,  0, 0,  0, 0,   // Fx
};

// The block instructions' last round (BC, or B, down to 0; CPIR also on a match).
constexpr Table ed_other = {
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 0x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 1x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 2x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 3x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 4x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 5x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 6x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 7x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 8x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // 9x
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // Ax
    16, 16, 16, 16, 0, 0, 0, 0, 16, 16, 16, 16, 0, 0, 0, 0,  // Bx
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // Cx
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // Dx
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // Ex
    0,  0,  0,  0,  0, 0, 0, 0, 0,  0,  0,  0,  0, 0, 0, 0,  // Fx
};

// DD op and FD op: the HL instructions on IX or IY, and (HL) as (IX+d) or (IY+d).
// An index prefix on any other opcode (IXH, IXL and the like) is undocumented.
constexpr Table index_first = {
    0,  0,  0,  0,  0,  0,  0,  0,  0, 15, 0,  0,  0, 0, 0,  0,  // 0x
    0,  0,  0,  0,  0,  0,  0,  0,  0, 15, 0,  0,  0, 0, 0,  0,  // 1x
    0,  14, 20, 10, 0,  0,  0,  0,  0, 15, 20, 10, 0, 0, 0,  0,  // 2x
    0,  0,  0,  0,  23, 23, 19, 0,  0, 15, 0,  0,  0, 0, 0,  0,  // 3x
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // 4x
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // 5x
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // 6x
    19, 19, 19, 19, 19, 19, 0,  19, 0, 0,  0,  0,  0, 0, 19, 0,  // 7x
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // 8x
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // 9x
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // Ax
    0,  0,  0,  0,  0,  0,  19, 0,  0, 0,  0,  0,  0, 0, 19, 0,  // Bx
    0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0, 0, 0,  0,  // Cx
    0,  0,  0,  0,  0,  0,  0,  0,  0, 0,  0,  0,  0, 0, 0,  0,  // Dx
    0,  14, 0,  23, 0,  15, 0,  0,  0, 8,  0,  0,  0, 0, 0,  0,  // Ex
    0,  0,  0,  0,  0,  0,  0,  0,  0, 10, 0,  0,  0, 0, 0,  0,  // Fx
};

// DD CB d op and FD CB d op, by op: only the (IX+d) and (IY+d) forms (op & 7 == 6)
// are documented, SLL (op 36) not among them.
constexpr Table index_cb_first = {
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // 0x RLC RRC
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // 1x RL RR
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // 2x SLA SRA
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 23, 0,  // 3x SRL
    0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 20, 0,  // 4x BIT
    0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 20, 0,  // 5x
    0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 20, 0,  // 6x
    0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 20, 0,  // 7x
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // 8x RES
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // 9x
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // Ax
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // Bx
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // Cx SET
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // Dx
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // Ex
    0, 0, 0, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0, 23, 0,  // Fx
};

constexpr std::uint8_t prefix_cb = 0xCB;
constexpr std::uint8_t prefix_ed = 0xED;
constexpr std::uint8_t prefix_ix = 0xDD;
constexpr std::uint8_t prefix_iy = 0xFD;

std::optional<TStates> look_up(const Table& first, const Table& other, std::uint8_t op) {
    if (first[op] == 0) return std::nullopt;
    return TStates{first[op], other[op]};
}

// The opcode `bytes[at]` looked up in `first`, if there are that many bytes.
std::optional<TStates> look_up_byte(const Table& first, const Table& other,
                                    std::span<const std::uint8_t> bytes, std::size_t at) {
    if (bytes.size() <= at) return std::nullopt;
    return look_up(first, other, bytes[at]);
}

// DD ... or FD ...; DD CB d op: the displacement precedes the opcode.
std::optional<TStates> indexed_t_states(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= 2 && bytes[1] == prefix_cb) {
        return look_up_byte(index_cb_first, no_other, bytes, 3);
    }
    return look_up_byte(index_first, no_other, bytes, 1);
}

}  // namespace

std::optional<TStates> t_states(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    switch (bytes[0]) {
        case prefix_cb: return look_up_byte(cb_first, no_other, bytes, 1);
        case prefix_ed: return look_up_byte(ed_first, ed_other, bytes, 1);
        case prefix_ix:
        case prefix_iy: return indexed_t_states(bytes);
        default: return look_up(base_first, base_other, bytes[0]);
    }
}

}  // namespace ravlin::lsp
