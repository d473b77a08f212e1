// The instruction encoder's rejections: for every form an instruction does not
// take, the bytes it still leaves (so that both passes advance alike) and the
// error code. The accepted encodings are checked against peer assemblers
// elsewhere; the few accepted forms here are the edge cases around a rejection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "driver/statement.h"
#include "source/line_reader.h"
#include "symbols/symbol_table.h"
#include "test_support.h"
#include "z80/encoder.h"
#include "core/tables.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct EncodeCase {
    const char* line;
    Bytes bytes;
    uint8_t error;
    uint16_t address = 0x0100;
};

// One instruction line in pass 2, with no symbols defined.
void check_cases(const std::vector<EncodeCase>& cases) {
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE("'" + std::string(c.line) + "' at " + std::to_string(c.address));
        SourceFixture fixture(std::string(c.line) + "\n");
        fixture.state.driver.location_counter = c.address;
        fixture.run_statement();
        EXPECT_EQ(hex_bytes(fixture.bytes()), hex_bytes(c.bytes));
        EXPECT_EQ(fixture.state.errors.line_error, c.error);
        EXPECT_EQ(fixture.state.errors.error_count, c.error == 0 ? 0 : 1);
    }
}

TEST(Encoder, ImpliedInstructionsTakeNoOperand) {
    check_cases({
        {" NOP 1", {0x00}, 7},
        {" HALT ,", {0x76}, 7},
        {" LDIR A", {0xED, 0xB0}, 7},
        {" NEG (HL)", {0xED, 0x44}, 7},
        {" RETI 'A'", {0xED, 0x4D}, 7},
        {" EXX UNDEFINED", {0xD9}, 5},
        {" CPDR ; comment", {0xED, 0xB9}, 0},
    });
}

TEST(Encoder, Im) {
    check_cases({
        {" IM 0", {0xED, 0x46}, 0},
        {" IM 2", {0xED, 0x5E}, 0},
        {" IM 3", {0xED, 0x46}, 2},
        {" IM -1", {0xED, 0x46}, 2},
        {" IM 101H", {0xED, 0x46}, 2},
        {" IM", {0xED, 0x46}, 6},
        {" IM A", {0xED, 0x46}, 6},
        {" IM (1)", {0xED, 0x46}, 6},
        {" IM (HL)", {0xED, 0x46}, 6},
        {" IM ,1", {0xED, 0x46}, 6},
        {" IM 1,2", {0xED, 0x56}, 7},
    });
}

TEST(Encoder, Rst) {
    check_cases({
        {" RST 38H", {0xFF}, 0},
        {" RST 0", {0xC7}, 0},
        {" RST 8", {0xCF}, 0},
        {" RST 7", {0xC7}, 2},
        {" RST 1", {0xC7}, 2},
        {" RST 40H", {0xC7}, 2},
        {" RST 108H", {0xC7}, 2},
        {" RST -8", {0xC7}, 2},
        {" RST A", {0xC7}, 6},
        {" RST", {0xC7}, 6},
        {" RST (38H)", {0xC7}, 6},
        {" RST 38H,1", {0xFF}, 7},
    });
}

TEST(Encoder, Out) {
    check_cases({
        {" OUT (C),A", {0xED, 0x79}, 0},
        {" OUT (C),(HL)", {0xED, 0x41}, 4},
        {" OUT (C),5", {0xED, 0x41}, 6},
        {" OUT (C),0", {0xED, 0x41}, 6},
        {" OUT (C),BC", {0xED, 0x41}, 4},
        {" OUT (C),I", {0xED, 0x41}, 4},
        {" OUT (C),(IX+1)", {0xED, 0x41}, 4},
        {" OUT (C),(SP)", {0xED, 0x41}, 6},
        {" OUT (C),(5)", {0xED, 0x41}, 6},
        {" OUT (C)", {0xED, 0x41}, 6},
        {" OUT (C) A", {0xED, 0x79}, 6},  // missing comma: recorded, then A is read all the same
        {" OUT (0FEH),A", {0xD3, 0xFE}, 0},
        {" OUT (0FFH),A", {0xD3, 0xFF}, 0},
        {" OUT (100H),A", {0xD3, 0x00}, 2},
        {" OUT (-1),A", {0xD3, 0x00}, 2},
        {" OUT (10H),B", {0xD3, 0x10}, 4},
        {" OUT (10H),(HL)", {0xD3, 0x10}, 4},
        {" OUT (10H),5", {0xD3, 0x10}, 6},
        {" OUT (10H)", {0xD3, 0x10}, 6},
        {" OUT (10H),A,B", {0xD3, 0x10}, 7},
        {" OUT 0FEH,A", {0xD3, 0x00}, 6},
        {" OUT A,(C)", {0xD3, 0x00}, 4},
        {" OUT (HL),A", {0xD3, 0x00}, 4},
        {" OUT (BC),A", {0xD3, 0x00}, 4},
        {" OUT (DE),A", {0xD3, 0x00}, 4},
        {" OUT (SP),A", {0xD3, 0x00}, 4},
        {" OUT (IX+1),A", {0xD3, 0x00}, 4},
        {" OUT NZ,A", {0xD3, 0x00}, 4},
        {" OUT", {0xD3, 0x00}, 4},
    });
}

TEST(Encoder, In) {
    check_cases({
        {" IN E,(C)", {0xED, 0x58}, 0},
        {" IN (HL),(C)", {0xED, 0x40}, 4},
        {" IN HL,(C)", {0xED, 0x40}, 4},
        {" IN (C),(C)", {0xED, 0x40}, 4},
        {" IN 5,(C)", {0xED, 0x40}, 6},
        {" IN (SP),(C)", {0xED, 0x40}, 6},
        {" IN ,(C)", {0xED, 0x40}, 6},
        {" IN A,(0FEH)", {0xDB, 0xFE}, 0},
        {" IN B,(0FEH)", {0xDB, 0xFE}, 4},
        {" IN (HL),(0FEH)", {0xDB, 0xFE}, 4},
        {" IN 5,(0FEH)", {0xDB, 0xFE}, 6},
        {" IN A,(100H)", {0xDB, 0x00}, 2},
        {" IN B,(100H)", {0xDB, 0x00}, 2},
        {" IN A,0FEH", {0xDB, 0x00}, 6},
        {" IN A,B", {0xDB, 0x00}, 4},
        {" IN A,(HL)", {0xDB, 0x00}, 4},
        {" IN A,(BC)", {0xDB, 0x00}, 4},
        {" IN A,(SP)", {0xDB, 0x00}, 4},
        {" IN A", {0xDB, 0x00}, 6},
        {" IN A,(0FEH),1", {0xDB, 0xFE}, 7},
    });
}

TEST(Encoder, Ret) {
    check_cases({
        {" RET", {0xC9}, 0},
        {" RET C", {0xD8}, 0},  // C is the carry condition here
        {" RET NC", {0xD0}, 0},
        {" RET HL", {0xC0}, 6},
        {" RET A", {0xC0}, 6},
        {" RET 5", {0xC0}, 6},
        {" RET (HL)", {0xC0}, 6},
        {" RET (C)", {0xC0}, 6},
        {" RET ,", {0xC9}, 6},
        {" RET Z,1", {0xC8}, 7},
    });
}

TEST(Encoder, CallAndJp) {
    check_cases({
        {" CALL Z 1234H", {0xCC, 0x34, 0x12}, 6},
        // The value read ahead by the missing-comma check is kept (binary 1, then the 2).
        {" CALL Z 12AB", {0xCC, 0x04, 0x00}, 6},
        {" CALL Z,12AB", {0xCC, 0x00, 0x00}, 6},
        {" CALL Z,(1234H)", {0xCC, 0x34, 0x12}, 6},
        {" CALL Z", {0xCC, 0x00, 0x00}, 6},
        {" CALL A,1234H", {0xC4, 0x34, 0x12}, 6},
        {" CALL (1234H)", {0xC4, 0x00, 0x00}, 6},
        {" CALL (HL)", {0xC4, 0x00, 0x00}, 6},
        {" CALL (IX)", {0xC4, 0x00, 0x00}, 6},
        {" CALL HL", {0xC4, 0x00, 0x00}, 6},
        {" CALL", {0xC4, 0x00, 0x00}, 6},
        {" CALL 1234H,5", {0xCD, 0x34, 0x12}, 7},
        {" CALL PE,1234H", {0xEC, 0x34, 0x12}, 0},
        {" JP (HL)", {0xE9}, 0},
        {" JP HL", {0xC2, 0x00, 0x00}, 6},
        {" JP (IX+0)", {0xDD, 0xE9}, 0},
        {" JP (IX)", {0xDD, 0xE9}, 0},
        {" JP (IY)", {0xFD, 0xE9}, 0},
        {" JP (IX+2-2)", {0xDD, 0xE9}, 0},
        {" JP (IX+1)", {0xDD, 0xE9}, 7},
        {" JP (IY-1)", {0xFD, 0xE9}, 7},
        {" JP (IX+128)", {0xDD, 0xE9}, 7},
        {" JP (HL),1", {0xE9}, 7},
        {" JP (BC)", {0xC2, 0x00, 0x00}, 6},
        {" JP (C)", {0xC2, 0x00, 0x00}, 6},
        {" JP (SP)", {0xC2, 0x00, 0x00}, 6},
        {" JP Z", {0xCA, 0x00, 0x00}, 6},
        {" JP NC,(HL)", {0xD2, 0x00, 0x00}, 6},
        {" JP C,5", {0xDA, 0x05, 0x00}, 0},
    });
}

TEST(Encoder, Djnz) {
    check_cases({
        {" DJNZ $", {0x10, 0xFE}, 0},
        {" DJNZ $+129", {0x10, 0x7F}, 0},
        {" DJNZ $+130", {0x10, 0xFE}, 2},
        {" DJNZ $-126", {0x10, 0x80}, 0},
        {" DJNZ $-127", {0x10, 0xFE}, 2},
        {" DJNZ B", {0x10, 0xFE}, 6},
        {" DJNZ", {0x10, 0xFE}, 6},
        {" DJNZ (5)", {0x10, 0xFE}, 6},
        {" DJNZ NZ,$", {0x10, 0xFE}, 6},
    });
}

TEST(Encoder, Jr) {
    check_cases({
        {" JR $", {0x18, 0xFE}, 0},
        {" JR $+2", {0x18, 0x00}, 0},
        {" JR C,$+129", {0x38, 0x7F}, 0},
        {" JR NZ,$-126", {0x20, 0x80}, 0},
        {" JR $+130", {0x18, 0xFE}, 2},
        // The reach from 0100H: 0102H - 128 up to 0102H + 127.
        {" JR 0181H", {0x18, 0x7F}, 0},
        {" JR 0182H", {0x18, 0xFE}, 2},
        {" JR 0082H", {0x18, 0x80}, 0},
        {" JR 0081H", {0x18, 0xFE}, 2},
        {" JR NZ,0182H", {0x20, 0xFE}, 2},
        {" JR C,0081H", {0x38, 0xFE}, 2},
        {" JR PE,$", {0x20, 0xFE}, 6},
        {" JR PO,$", {0x20, 0xFE}, 6},
        {" JR P,$", {0x20, 0xFE}, 6},
        {" JR M,$", {0x20, 0xFE}, 6},
        {" JR C,$", {0x38, 0xFE}, 0},
        {" JR NC,$", {0x30, 0xFE}, 0},
        {" JR Z,$", {0x28, 0xFE}, 0},
        {" JR HL", {0x20, 0xFE}, 6},
        {" JR (HL)", {0x20, 0xFE}, 6},
        {" JR", {0x20, 0xFE}, 6},
        {" JR Z,B", {0x28, 0xFE}, 6},
        {" JR NC,(5)", {0x30, 0xFE}, 6},
        {" JR C", {0x38, 0xFE}, 6},
        {" JR $,1", {0x18, 0xFE}, 7},
        // Across address 0 with 16-bit wrap-around.
        {" JR 0FFF0H", {0x18, 0xE6}, 0, 0x0008},
        {" JR 0010H", {0x18, 0x1E}, 0, 0xFFF0},
        {" JR 0", {0x18, 0x00}, 0, 0xFFFE},
        {" JR 7FH", {0x18, 0x7D}, 0, 0x0000},
        {" JR 0FF82H", {0x18, 0x80}, 0, 0x0000},
        {" JR 0FF81H", {0x18, 0xFE}, 2, 0x0000},
    });
}

TEST(Encoder, ShiftsAndRotations) {
    check_cases({
        {" RLC (SP)", {0xCB, 0x00}, 4},
        {" RLC 5", {0xCB, 0x00}, 6},
        {" RLC", {0xCB, 0x00}, 6},
        {" RLC (1234H)", {0xCB, 0x00}, 6},
        {" RLC BC", {0xCB, 0x00}, 4},
        {" RRC IX", {0xCB, 0x08}, 4},
        {" RL I", {0xCB, 0x10}, 4},
        {" RR NZ", {0xCB, 0x18}, 4},
        {" RR (DE)", {0xCB, 0x18}, 4},
        {" SLA (BC)", {0xCB, 0x20}, 4},
        {" SLA R", {0xCB, 0x20}, 4},
        {" SRA (C)", {0xCB, 0x28}, 4},
        {" SRL AF", {0xCB, 0x38}, 4},
        {" RLC A,B", {0xCB, 0x07}, 7},
        {" RLC (IX+128)", {0xDD, 0xCB, 0x00, 0x06}, 7},
    });
}

TEST(Encoder, BitResSet) {
    check_cases({
        {" BIT 8,A", {0xCB, 0x47}, 2},
        {" BIT -1,A", {0xCB, 0x47}, 2},
        {" BIT A,B", {0xCB, 0x40}, 6},
        {" BIT (1),A", {0xCB, 0x47}, 6},
        {" SET 8,(IX+1)", {0xDD, 0xCB, 0x01, 0xC6}, 2},
        {" BIT 8,(SP)", {0xCB, 0x40}, 2},
        {" RES 7", {0xCB, 0xB8}, 6},
        {" BIT", {0xCB, 0x40}, 6},
        {" BIT 0,(SP)", {0xCB, 0x40}, 4},
        {" BIT 0,5", {0xCB, 0x40}, 6},
        {" BIT 0,HL", {0xCB, 0x40}, 4},
        {" BIT 1,(1234H)", {0xCB, 0x48}, 6},
        {" SET 0,(C)", {0xCB, 0xC0}, 4},
        {" RES 1,IX", {0xCB, 0x88}, 4},
        {" BIT 7 A", {0xCB, 0x40}, 6},  // two operands in a row: the bit number is invalid, 0
        {" BIT 0,(IX+1),1", {0xDD, 0xCB, 0x01, 0x46}, 7},
    });
}

TEST(Encoder, IncDec) {
    check_cases({
        {" INC AF", {0x04}, 4},
        {" INC (SP)", {0x04}, 4},
        {" INC 5", {0x04}, 6},
        {" INC", {0x04}, 6},
        {" INC (1234H)", {0x04}, 6},
        {" DEC I", {0x05}, 4},
        {" DEC R", {0x05}, 4},
        {" INC NZ", {0x04}, 4},
        {" INC M", {0x04}, 4},
        {" INC (BC)", {0x04}, 4},
        {" DEC (DE)", {0x05}, 4},
        {" INC (C)", {0x04}, 4},
        {" INC BC,1", {0x03}, 7},
        {" DEC A,B", {0x3D}, 7},
        {" DEC IY,1", {0xFD, 0x2B}, 7},
        {" INC (IX+128)", {0xDD, 0x34, 0x00}, 7},
    });
}

TEST(Encoder, AccumulatorGroup) {
    check_cases({
        {" SUB A,B", {0x97}, 7},  // only A is the operand; the comma is one token too many
        {" AND (1234H)", {0xA0}, 6},
        {" OR", {0xB0}, 6},
        {" XOR (SP)", {0xA8}, 4},
        {" CP HL", {0xB8}, 4},
        {" SUB I", {0x90}, 4},
        {" AND (BC)", {0xA0}, 4},
        {" AND (C)", {0xA0}, 4},
        {" CP NZ", {0xB8}, 4},
        {" OR IX", {0xB0}, 4},
        {" XOR AF", {0xA8}, 4},
        {" CP 5,6", {0xFE, 0x05}, 7},
        {" AND 1234H", {0xE6, 0x34}, 0},  // cut to the low byte without an error
        {" AND -1", {0xE6, 0xFF}, 0},
        {" SUB B", {0x90}, 0},
    });
}

TEST(Encoder, AddAdcSbc) {
    check_cases({
        {" ADD HL,IX", {0x09}, 4},
        {" ADD IX,HL", {0xDD, 0x09}, 4},
        {" ADD IX,IY", {0xDD, 0x09}, 4},
        {" ADD IY,IX", {0xFD, 0x09}, 4},
        {" ADD HL,(HL)", {0x09}, 4},
        {" ADD HL,AF", {0x09}, 4},
        {" ADD HL,5", {0x09}, 6},
        {" ADD HL,(SP)", {0x09}, 6},
        {" ADD HL", {0x09}, 6},
        {" ADC HL,IX", {0xED, 0x4A}, 4},
        {" ADC HL,5", {0xED, 0x4A}, 6},
        {" SBC HL,IY", {0xED, 0x42}, 4},
        {" SBC HL,AF", {0xED, 0x42}, 4},
        {" ADD B", {0x80}, 6},
        {" ADC IX,BC", {0x88}, 6},
        {" SBC IY,BC", {0x98}, 6},
        {" ADD (HL),A", {0x80}, 6},
        {" ADD SP,HL", {0x80}, 6},
        {" ADD 5", {0x80}, 6},
        {" ADD", {0x80}, 6},
        {" ADD A", {0x80}, 6},
        {" SBC A", {0x98}, 6},
        {" ADD A,(1234H)", {0x80}, 6},
        {" ADD A,(SP)", {0x80}, 4},
        {" ADD A,I", {0x80}, 4},
        {" ADC A,HL", {0x88}, 4},
        {" ADC A,(BC)", {0x88}, 4},
        {" ADD A,B,C", {0x80}, 7},
        {" ADD IX,IX", {0xDD, 0x29}, 0},
        {" ADC A,0FFH", {0xCE, 0xFF}, 0},
    });
}

TEST(Encoder, Ex) {
    check_cases({
        {" EX AF,AF'", {0x08}, 0},
        {" EX AF,AF '", {0x08}, 0},
        {" EX AF,AF' ; swap", {0x08}, 0},
        {" EX AF,AF", {0x08}, 6},
        {" EX AF,AF ; comment", {0x08}, 6},
        {" EX AF,AF\"", {0x08}, 6},
        {" EX AF,AF',1", {0x08}, 7},
        {" EX HL,DE", {0xE3}, 7},
        {" EX HL,(SP)", {0xE3}, 7},
        {" EX BC,HL", {0xE3}, 7},
        {" EX (HL),DE", {0xE3}, 7},
        {" EX HL DE", {0xE3}, 6},
        {" EX DE,BC", {0xE3}, 4},
        {" EX DE,(HL)", {0xE3}, 4},
        {" EX DE,5", {0xE3}, 6},
        {" EX DE", {0xE3}, 6},
        {" EX AF,BC", {0xE3}, 4},
        {" EX AF,5", {0xE3}, 6},
        {" EX (SP),DE", {0xE3}, 4},
        {" EX (SP),AF", {0xE3}, 4},
        {" EX (SP),(HL)", {0xE3}, 4},
        {" EX (SP),5", {0xE3}, 6},
        {" EX", {0xE3}, 6},
        {" EX DE,HL,1", {0xEB}, 7},
    });
}

TEST(Encoder, PushPop) {
    check_cases({
        {" PUSH SP", {0xC5}, 4},
        {" POP SP", {0xC1}, 4},
        {" PUSH (HL)", {0xC5}, 4},
        {" PUSH A", {0xC5}, 4},
        {" PUSH I", {0xC5}, 4},
        {" PUSH NZ", {0xC5}, 4},
        {" PUSH (IX+1)", {0xC5}, 4},
        {" PUSH (IX)", {0xC5}, 4},
        {" POP (C)", {0xC1}, 4},
        {" POP (BC)", {0xC1}, 4},
        {" PUSH 5", {0xC5}, 6},
        {" PUSH (SP)", {0xC5}, 6},
        {" PUSH", {0xC5}, 6},
        {" POP (1234H)", {0xC1}, 6},
        {" PUSH BC,DE", {0xC5}, 7},
        {" POP IX,1", {0xDD, 0xE1}, 7},
        {" PUSH AF", {0xF5}, 0},
    });
}

TEST(Encoder, LdMemoryToMemoryIsRefused) {
    check_cases({
        {" LD (HL),(HL)", {0x06}, 4},  // never 76, which is HALT
        {" LD (IX+1),(HL)", {0xDD, 0x06, 0x01}, 4},
        {" LD (HL),(IX+1)", {0x06}, 4},
        {" LD (IX+1),(IY+2)", {0xDD, 0x06, 0x01}, 4},
        {" LD (IY-1),(IX+5)", {0xFD, 0x06, 0xFF}, 4},
    });
}

TEST(Encoder, LdEightBitRejections) {
    check_cases({
        {" LD A,(SP)", {0x78}, 6},
        {" LD B,(SP)", {0x40}, 6},
        {" LD (HL),(SP)", {0x70}, 6},
        {" LD (IX+1),(SP)", {0xDD, 0x70, 0x01}, 6},
        {" LD B,(1234H)", {0x40}, 6},
        {" LD (IY+3),(1234H)", {0xFD, 0x70, 0x03}, 6},
        {" LD B", {0x40}, 6},
        {" LD A", {0x78}, 6},
        {" LD (HL)", {0x70}, 6},
        {" LD B,(BC)", {0x40}, 4},
        {" LD C,(DE)", {0x48}, 4},
        {" LD (HL),(BC)", {0x70}, 4},
        {" LD B,(C)", {0x40}, 4},
        {" LD A,(C)", {0x78}, 4},
        {" LD B,I", {0x40}, 4},
        {" LD B,R", {0x40}, 4},
        {" LD B,HL", {0x40}, 4},
        {" LD A,HL", {0x78}, 4},
        {" LD E,AF", {0x58}, 4},
        {" LD B,NZ", {0x40}, 4},
        {" LD A,NZ", {0x78}, 4},
        {" LD (HL),BC", {0x70}, 4},
        {" LD (IX+1),BC", {0xDD, 0x70, 0x01}, 4},
        {" LD (IX-2),I", {0xDD, 0x70, 0xFE}, 4},
        {" LD B,5,6", {0x06, 0x05}, 7},
        {" LD A,1234H", {0x3E, 0x34}, 0},  // cut to the low byte without an error
        {" LD A,(IX+128)", {0xDD, 0x7E, 0x00}, 7},
    });
}

TEST(Encoder, LdPairRejections) {
    check_cases({
        {" LD BC,HL", {0x01}, 4},
        {" LD HL,SP", {0x21}, 4},
        {" LD IX,IY", {0xFD, 0xDD, 0x21}, 4},  // both prefixes go in before the refusal
        {" LD IY,IX", {0xDD, 0xFD, 0x21}, 4},
        {" LD HL,IX", {0xDD, 0x21}, 4},
        {" LD DE,IY", {0xFD, 0x11}, 4},
        {" LD IX,HL", {0xDD, 0x21}, 4},
        {" LD IY,BC", {0xFD, 0x21}, 4},
        {" LD BC,(HL)", {0x01}, 4},
        {" LD HL,(IX+1)", {0x21}, 4},
        {" LD HL,(C)", {0x21}, 4},
        {" LD SP,BC", {0x31}, 4},
        {" LD SP,AF", {0x31}, 4},
        {" LD DE,A", {0x11}, 4},
        {" LD BC,NZ", {0x01}, 4},
        {" LD SP,(SP)", {0x31}, 6},
        {" LD IX,(SP)", {0xDD, 0x21}, 6},
        {" LD BC", {0x01}, 6},
        {" LD HL,1234H,1", {0x21, 0x34, 0x12}, 7},
        {" LD SP,IY", {0xFD, 0xF9}, 0},
    });
}

TEST(Encoder, LdSpecialRegisterAndMemoryRejections) {
    check_cases({
        {" LD (BC),B", {0x02}, 4},
        {" LD (DE),5", {0x12}, 6},
        {" LD (DE),(1)", {0x12}, 6},
        {" LD (BC)", {0x02}, 6},
        {" LD I,B", {0xED, 0x47}, 4},
        {" LD I,5", {0xED, 0x47}, 6},
        {" LD R,(HL)", {0xED, 0x4F}, 4},
        {" LD R,I", {0xED, 0x4F}, 4},
        {" LD (1234H),B", {0x02, 0x34, 0x12}, 4},
        {" LD (1234H),AF", {0x02, 0x34, 0x12}, 4},
        {" LD (1234H),(HL)", {0x02, 0x34, 0x12}, 4},
        {" LD (1234H),I", {0x02, 0x34, 0x12}, 4},
        {" LD (1234H),5", {0x02, 0x34, 0x12}, 6},
        {" LD (1234H),(1)", {0x02, 0x34, 0x12}, 6},
        {" LD (1234H)", {0x02, 0x34, 0x12}, 6},
    });
}

TEST(Encoder, LdFirstOperandRejections) {
    check_cases({
        {" LD NZ,A", {0x40}, 4},
        {" LD Z,1", {0x40}, 4},
        {" LD M,A", {0x40}, 4},
        {" LD PE,A", {0x40}, 4},
        {" LD AF,BC", {0x40}, 4},
        {" LD (C),A", {0x40}, 4},
        {" LD 5,A", {0x40}, 6},
        {" LD (SP),HL", {0x40}, 6},
        {" LD", {0x40}, 6},
        {" LD ,A", {0x40}, 6},
    });
}

TEST(Encoder, ErrorsOfAnOperandComeBeforeTheEncodersOwn) {
    check_cases({
        {" LD A,UNDEF", {0x3E, 0x00}, 5},
        {" JP UNDEF", {0xC3, 0x00, 0x00}, 5},
        {" LD HL,'AB", {0x21, 0x00, 0x00}, 8},  // an operand's own error makes its value 0
        {" JR UNDEF", {0x18, 0xFE}, 5},
        {" LD B,(HL+1)", {0x46}, 6},
        {" PUSH (A)", {0xC5}, 4},
    });
}

// --- The framework ------------------------------------------------------------

TEST(EncoderFramework, InsertPrefixPutsTheByteInFrontOfEverything) {
    struct {
        uint16_t operand_class;
        uint8_t prefix;
    } const cases[] = {
        {REG_IX, 0xDD},        {OPERAND_INDEX_IX, 0xDD}, {REG_IY, 0xFD},  {OPERAND_INDEX_IY, 0xFD},
        {OPERAND_MEMORY, 0xED}, {REG_HL, 0xED},          {REG_BC, 0xED},  {OPERAND_IND_HL, 0xED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand_class);
        AssemblyState state;
        state.code.code_buffer[0] = 0xCB;
        state.code.code_buffer[1] = 0x06;
        state.code.code_buffer[2] = 0x77;  // beyond the cursor: not part of the instruction
        CodeCursor cursor;
        cursor.index = 1;
        insert_prefix(state, cursor, c.operand_class);
        EXPECT_EQ(cursor.index, 2u) << "the cursor still designates the 06";
        EXPECT_EQ(state.code.code_buffer[0], c.prefix);
        EXPECT_EQ(state.code.code_buffer[1], 0xCB);
        EXPECT_EQ(state.code.code_buffer[2], 0x06);
    }
    // Twice: the second prefix goes in front of the first.
    AssemblyState state;
    state.code.code_buffer[0] = 0x21;
    CodeCursor cursor;
    insert_prefix(state, cursor, REG_IX);
    insert_prefix(state, cursor, REG_IY);
    EXPECT_EQ(cursor.index, 2u);
    EXPECT_EQ(hex_bytes(Bytes(state.code.code_buffer.begin(), state.code.code_buffer.begin() + 3)), hex_bytes({0xFD, 0xDD, 0x21}));
}

TEST(EncoderFramework, ExpectCommaGivesBackAnythingElse) {
    SourceFixture with_comma(" , A\n");
    with_comma.state.errors.line_error = 0;
    expect_comma(with_comma.state);
    EXPECT_EQ(with_comma.state.errors.line_error, 0);

    SourceFixture without(" A\n");
    without.state.errors.line_error = 0;
    expect_comma(without.state);
    EXPECT_EQ(without.state.errors.line_error, ERR_EXPRESSION_SYNTAX);
    EXPECT_TRUE(without.state.scanner.token_pushed_back) << "the same token is read again as the operand";
    EXPECT_EQ(without.state.scanner.current_token.value, REG_A);
}

TEST(EncoderFramework, OperandErrorRule) {
    struct {
        uint16_t operand_class;
        uint8_t error;
    } const cases[] = {
        {REG_B, 4},          {REG_A, 4},          {OPERAND_IND_HL, 4}, {COND_M, 4},
        {REG_AF, 4},         {REG_IX, 4},         {OPERAND_INDEX_IY, 4}, {REG_R, 4},
        {OPERAND_IND_C, 4},  {OPERAND_IMMEDIATE, 6}, {OPERAND_MEMORY, 6}, {OPERAND_NONE, 6},
        {OPERAND_IND_SP, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand_class);
        AssemblyState state;
        operand_error(state, c.operand_class);
        EXPECT_EQ(state.errors.line_error, c.error);
    }
}

TEST(EncoderFramework, ConditionsAndTheirFields) {
    struct {
        uint16_t operand_class;
        bool valid;
        bool valid_for_jr;
        uint16_t field;
    } const cases[] = {
        {COND_NZ, true, true, 0x00}, {COND_Z, true, true, 0x08},   {COND_NC, true, true, 0x10},
        {REG_C, true, true, 0x18},   {COND_PO, true, false, 0x20}, {COND_PE, true, false, 0x28},
        {COND_P, true, false, 0x30}, {COND_M, true, false, 0x38},  {REG_A, false, false, 0},
        {REG_B, false, false, 0},    {REG_BC, false, false, 0},    {OPERAND_IMMEDIATE, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand_class);
        uint16_t condition = c.operand_class;
        EXPECT_EQ(take_condition(condition), c.valid);
        uint16_t jr_condition = c.operand_class;
        EXPECT_EQ(take_condition(jr_condition, COND_C), c.valid_for_jr);
        if (c.valid) {
            EXPECT_EQ(condition_field(condition), c.field);
        }
    }
    uint16_t carry = REG_C;
    take_condition(carry);
    EXPECT_EQ(carry, COND_C) << "the register name C becomes the carry condition in place";
}

// --- Both passes --------------------------------------------------------------

TEST(Encoder, AForwardReferenceHasTheSameLengthInBothPasses) {
    TwoPassRun run;
    const std::string source =
        " JR FWD\n"
        " DJNZ FWD\n"
        " JR NZ,FWD\n"
        " JP FWD\n"
        " CALL Z,FWD\n"
        " LD HL,FWD\n"
        " LD A,(FWD)\n"
        " LD (IX+FWD-FWD),5\n"
        " IN A,(FWD)\n"
        " DW FWD\n"
        " DB FWD\n"
        "FWD NOP\n";
    run.run(source);
    const std::vector<LineResult>& first = run.lines[1];
    const std::vector<LineResult>& second = run.lines[2];
    ASSERT_EQ(first.size(), 12u);
    ASSERT_EQ(second.size(), 12u);
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(first[i].bytes.size(), second[i].bytes.size());
        EXPECT_EQ(first[i].address, second[i].address);
        EXPECT_EQ(second[i].error, 0);
    }
    // In pass 1 the target is still unknown: error 5 and the value 0.
    EXPECT_EQ(first[0].error, 5);
    EXPECT_EQ(hex_bytes(first[0].bytes), hex_bytes({0x18, 0xFE}));
    EXPECT_EQ(hex_bytes(first[3].bytes), hex_bytes({0xC3, 0x00, 0x00}));

    // FWD lies at 001BH.
    const std::vector<Bytes> expected = {
        {0x18, 0x19}, {0x10, 0x17}, {0x20, 0x15}, {0xC3, 0x1B, 0x00}, {0xCC, 0x1B, 0x00},
        {0x21, 0x1B, 0x00}, {0x3A, 0x1B, 0x00}, {0xDD, 0x36, 0x00, 0x05}, {0xDB, 0x1B},
        {0x1B, 0x00}, {0x1B}, {0x00},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(hex_bytes(second[i].bytes), hex_bytes(expected[i]));
    }
    const SymbolEntry* fwd = run.symbol("FWD");
    ASSERT_NE(fwd, nullptr);
    EXPECT_EQ(fwd->value, 0x1Bu);
}

TEST(Encoder, ARejectedInstructionStillAdvancesTheLocationCounter) {
    TwoPassRun run;
    run.run(" LD IX,IY\n JR PE,$\n CALL Z 1234H\n OUT (100H),A\nAFTER NOP\n");
    const std::vector<LineResult>& lines = run.lines[2];
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].address, 3u + 2u + 3u + 2u);
    const SymbolEntry* after = run.symbol("AFTER");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->value, 10u);
    EXPECT_EQ(lines[4].error, 0);
}

}  // namespace
