// The instruction encoder's rejections: for every form an instruction does not
// take, the bytes it still leaves (so that both passes advance alike) and the
// error code. The accepted encodings are checked against peer assemblers
// elsewhere; the few accepted forms here are the edge cases around a rejection.
#include "z80/encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "core/tables.h"
#include "driver/statement.h"
#include "source/line_reader.h"
#include "symbols/symbol_table.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One source line and what the encoder must produce for it. The cases are written as brace lists,
// so the member order is part of the notation, and the address can be left out because it has a
// default.
struct EncodeCase {
    // Starts with a blank so that the first word is read as the instruction. A word in the first
    // column is a label, as "FWD NOP" and "AFTER NOP" show further down.
    const char* line;
    // The complete expected output, also for a rejected line. An extra or a missing byte fails the
    // case, because the length is what moves the addresses of the following lines.
    Bytes bytes;
    // The code left for the line, with 0 for a line that must be accepted.
    uint8_t error;
    // Matters where the result depends on the position, which here means "$" and the relative
    // jumps. Only the wrap-around cases at the end of the JR table override it.
    uint16_t address = 0x0100;
};

// One instruction line in pass 2, with no symbols defined.
void check_cases(const std::vector<EncodeCase>& cases) {
    // Each case gets its own fixture, so neither an error nor a byte can carry over from the case
    // before.
    for (const EncodeCase& c : cases) {
        // Names the failing case in the output. The address appears in decimal, so the default
        // 0100H is shown as 256.
        SCOPED_TRACE("'" + std::string(c.line) + "' at " + std::to_string(c.address));
        SourceFixture fixture(std::string(c.line) + "\n");
        // Has to be set before the statement runs, because "$" and the distance of a relative jump
        // are computed from it.
        fixture.state.driver.location_counter = c.address;
        fixture.run_statement();
        // These are EXPECT checks, so one wrong case still reports its bytes, its code and its
        // count, and the remaining cases still run.
        EXPECT_EQ(hex_bytes(fixture.bytes()), hex_bytes(c.bytes));
        EXPECT_EQ(fixture.state.errors.line_error, c.error);
        // A rejected line counts as one error even when two things are wrong with it. " BIT
        // 8,(SP)" has a bad bit number and a bad operand, yet only the first is recorded and the
        // count is 1.
        EXPECT_EQ(fixture.state.errors.error_count, c.error == 0 ? 0 : 1);
    }
}

// The opcode is complete without an operand, so whatever follows leaves the bytes untouched and
// only sets the error. A trailing comment is not an operand.
TEST(Encoder, ImpliedInstructionsTakeNoOperand) {
    // The surplus operand is still evaluated, and its own error wins: UNDEFINED gives the
    // undefined-symbol code, while the well-formed 'A' gives the argument-format code.
    check_cases({
        {" NOP 1", {0x00}, ERR_ARGUMENT_FORMAT},
        {" HALT ,", {0x76}, ERR_ARGUMENT_FORMAT},
        {" LDIR A", {0xED, 0xB0}, ERR_ARGUMENT_FORMAT},
        {" NEG (HL)", {0xED, 0x44}, ERR_ARGUMENT_FORMAT},
        {" RETI 'A'", {0xED, 0x4D}, ERR_ARGUMENT_FORMAT},
        {" EXX UNDEFINED", {0xD9}, ERR_UNDEFINED_SYMBOL},
        {" CPDR ; comment", {0xED, 0xB9}, 0},
    });
}

// A mode that cannot be used falls back to mode 0, ED 46, which keeps the instruction two bytes
// long. With " IM 1,2" the mode was already accepted, so its byte 56 stays and only the surplus
// operand is reported.
TEST(Encoder, Im) {
    // The range check looks at the whole 16-bit value. Cut to its low byte, 101H would pass as
    // mode 1 and give ED 56.
    check_cases({
        {" IM 0", {0xED, 0x46}, 0},
        {" IM 2", {0xED, 0x5E}, 0},
        {" IM 3", {0xED, 0x46}, ERR_OUT_OF_RANGE},
        {" IM -1", {0xED, 0x46}, ERR_OUT_OF_RANGE},
        {" IM 101H", {0xED, 0x46}, ERR_OUT_OF_RANGE},
        {" IM", {0xED, 0x46}, ERR_EXPRESSION_SYNTAX},
        {" IM A", {0xED, 0x46}, ERR_EXPRESSION_SYNTAX},
        {" IM (1)", {0xED, 0x46}, ERR_EXPRESSION_SYNTAX},
        {" IM (HL)", {0xED, 0x46}, ERR_EXPRESSION_SYNTAX},
        {" IM ,1", {0xED, 0x46}, ERR_EXPRESSION_SYNTAX},
        {" IM 1,2", {0xED, 0x56}, ERR_ARGUMENT_FORMAT},
    });
}

// The opcode is C7 plus the target address, so 38H gives FF and 8 gives CF. The target must be a
// multiple of 8 from 0 to 38H; a refused one counts as 0 and leaves C7.
TEST(Encoder, Rst) {
    // 108H shows that the full value is tested, since its low byte 08 alone would be a valid
    // target. The 7 and the 1 are in range but not multiples of 8, and they are refused rather
    // than rounded.
    check_cases({
        {" RST 38H", {0xFF}, 0},
        {" RST 0", {0xC7}, 0},
        {" RST 8", {0xCF}, 0},
        {" RST 7", {0xC7}, ERR_OUT_OF_RANGE},
        {" RST 1", {0xC7}, ERR_OUT_OF_RANGE},
        {" RST 40H", {0xC7}, ERR_OUT_OF_RANGE},
        {" RST 108H", {0xC7}, ERR_OUT_OF_RANGE},
        {" RST -8", {0xC7}, ERR_OUT_OF_RANGE},
        {" RST A", {0xC7}, ERR_EXPRESSION_SYNTAX},
        {" RST", {0xC7}, ERR_EXPRESSION_SYNTAX},
        {" RST (38H)", {0xC7}, ERR_EXPRESSION_SYNTAX},
        {" RST 38H,1", {0xFF}, ERR_ARGUMENT_FORMAT},
    });
}

// The first operand picks the form. After (C) the opcode is ED 41 plus the register number times
// 8, so A, number 7, gives 79, and a refused second operand leaves the field 0, hence 41. Any
// other first operand leads to D3 and a port byte, so both forms are two bytes long.
TEST(Encoder, Out) {
    // A valid port survives an error in the second operand, as in D3 10 for " OUT (10H),B", while
    // an unusable port becomes 00. A first operand of (SP), or none at all, gives the
    // invalid-register code here, which differs from what operand_error gives for those classes.
    check_cases({
        {" OUT (C),A", {0xED, 0x79}, 0},
        {" OUT (C),(HL)", {0xED, 0x41}, ERR_INVALID_REGISTER},
        {" OUT (C),5", {0xED, 0x41}, ERR_EXPRESSION_SYNTAX},
        {" OUT (C),0", {0xED, 0x41}, ERR_EXPRESSION_SYNTAX},
        {" OUT (C),BC", {0xED, 0x41}, ERR_INVALID_REGISTER},
        {" OUT (C),I", {0xED, 0x41}, ERR_INVALID_REGISTER},
        {" OUT (C),(IX+1)", {0xED, 0x41}, ERR_INVALID_REGISTER},
        {" OUT (C),(SP)", {0xED, 0x41}, ERR_EXPRESSION_SYNTAX},
        {" OUT (C),(5)", {0xED, 0x41}, ERR_EXPRESSION_SYNTAX},
        {" OUT (C)", {0xED, 0x41}, ERR_EXPRESSION_SYNTAX},
        {" OUT (C) A",
         {0xED, 0x79},
         ERR_EXPRESSION_SYNTAX},  // missing comma: recorded, then A is read all the same
        {" OUT (0FEH),A", {0xD3, 0xFE}, 0},
        {" OUT (0FFH),A", {0xD3, 0xFF}, 0},
        {" OUT (100H),A", {0xD3, 0x00}, ERR_OUT_OF_RANGE},
        {" OUT (-1),A", {0xD3, 0x00}, ERR_OUT_OF_RANGE},
        {" OUT (10H),B", {0xD3, 0x10}, ERR_INVALID_REGISTER},
        {" OUT (10H),(HL)", {0xD3, 0x10}, ERR_INVALID_REGISTER},
        {" OUT (10H),5", {0xD3, 0x10}, ERR_EXPRESSION_SYNTAX},
        {" OUT (10H)", {0xD3, 0x10}, ERR_EXPRESSION_SYNTAX},
        {" OUT (10H),A,B", {0xD3, 0x10}, ERR_ARGUMENT_FORMAT},
        {" OUT 0FEH,A", {0xD3, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" OUT A,(C)", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT (HL),A", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT (BC),A", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT (DE),A", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT (SP),A", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT (IX+1),A", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT NZ,A", {0xD3, 0x00}, ERR_INVALID_REGISTER},
        {" OUT", {0xD3, 0x00}, ERR_INVALID_REGISTER},
    });
}

// The second operand picks the form. With (C) the opcode is ED 40 plus the register number times
// 8, so E, number 3, gives 58, and a refused destination leaves 40. With anything else the
// instruction becomes DB and a port byte, where only A can be the destination.
TEST(Encoder, In) {
    // In the DB form the port is judged before the destination: " IN B,(100H)" has both wrong and
    // reports the range. When only the destination is wrong, the port byte is kept, as in DB FE
    // for " IN B,(0FEH)".
    check_cases({
        {" IN E,(C)", {0xED, 0x58}, 0},
        {" IN (HL),(C)", {0xED, 0x40}, ERR_INVALID_REGISTER},
        {" IN HL,(C)", {0xED, 0x40}, ERR_INVALID_REGISTER},
        {" IN (C),(C)", {0xED, 0x40}, ERR_INVALID_REGISTER},
        {" IN 5,(C)", {0xED, 0x40}, ERR_EXPRESSION_SYNTAX},
        {" IN (SP),(C)", {0xED, 0x40}, ERR_EXPRESSION_SYNTAX},
        {" IN ,(C)", {0xED, 0x40}, ERR_EXPRESSION_SYNTAX},
        {" IN A,(0FEH)", {0xDB, 0xFE}, 0},
        {" IN B,(0FEH)", {0xDB, 0xFE}, ERR_INVALID_REGISTER},
        {" IN (HL),(0FEH)", {0xDB, 0xFE}, ERR_INVALID_REGISTER},
        {" IN 5,(0FEH)", {0xDB, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" IN A,(100H)", {0xDB, 0x00}, ERR_OUT_OF_RANGE},
        {" IN B,(100H)", {0xDB, 0x00}, ERR_OUT_OF_RANGE},
        {" IN A,0FEH", {0xDB, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" IN A,B", {0xDB, 0x00}, ERR_INVALID_REGISTER},
        {" IN A,(HL)", {0xDB, 0x00}, ERR_INVALID_REGISTER},
        {" IN A,(BC)", {0xDB, 0x00}, ERR_INVALID_REGISTER},
        {" IN A,(SP)", {0xDB, 0x00}, ERR_INVALID_REGISTER},
        {" IN A", {0xDB, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" IN A,(0FEH),1", {0xDB, 0xFE}, ERR_ARGUMENT_FORMAT},
    });
}

// Without an operand the opcode is C9; with a condition it is C0 plus the condition field, so NC
// gives D0 and Z gives C8. An operand that is no condition leaves the field 0 and thus C0.
TEST(Encoder, Ret) {
    // A lone comma is not an operand, so " RET ," keeps the unconditional C9 and only the error
    // tells it from a plain RET. Registers such as A or HL are reported as a syntax error here,
    // not as an invalid register.
    check_cases({
        {" RET", {0xC9}, 0},
        {" RET C", {0xD8}, 0},  // C is the carry condition here
        {" RET NC", {0xD0}, 0},
        {" RET HL", {0xC0}, ERR_EXPRESSION_SYNTAX},
        {" RET A", {0xC0}, ERR_EXPRESSION_SYNTAX},
        {" RET 5", {0xC0}, ERR_EXPRESSION_SYNTAX},
        {" RET (HL)", {0xC0}, ERR_EXPRESSION_SYNTAX},
        {" RET (C)", {0xC0}, ERR_EXPRESSION_SYNTAX},
        {" RET ,", {0xC9}, ERR_EXPRESSION_SYNTAX},
        {" RET Z,1", {0xC8}, ERR_ARGUMENT_FORMAT},
    });
}

// The conditional opcodes are C4 and C2 plus the condition field, so CALL PE gives C4 + 28H = EC.
// A first operand that is neither an address nor a condition is treated as a refused condition
// with field 0, and the address after the comma is still read: " CALL A,1234H" leaves C4 34 12.
// Without a usable address the two address bytes are 00, which holds the length at three.
TEST(Encoder, CallAndJp) {
    // The indirect JP forms have no address bytes and so are shorter. They have no displacement
    // byte either, so (IX+d) is accepted only when d comes to 0. The value counts and not the
    // spelling: +2-2 passes, +1 is refused, and both leave DD E9.
    check_cases({
        {" CALL Z 1234H", {0xCC, 0x34, 0x12}, ERR_EXPRESSION_SYNTAX},
        // The value read ahead by the missing-comma check is kept (binary 1, then the 2).
        {" CALL Z 12AB", {0xCC, 0x04, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL Z,12AB", {0xCC, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL Z,(1234H)", {0xCC, 0x34, 0x12}, ERR_EXPRESSION_SYNTAX},
        {" CALL Z", {0xCC, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL A,1234H", {0xC4, 0x34, 0x12}, ERR_EXPRESSION_SYNTAX},
        {" CALL (1234H)", {0xC4, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL (HL)", {0xC4, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL (IX)", {0xC4, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL HL", {0xC4, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL", {0xC4, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CALL 1234H,5", {0xCD, 0x34, 0x12}, ERR_ARGUMENT_FORMAT},
        {" CALL PE,1234H", {0xEC, 0x34, 0x12}, 0},
        {" JP (HL)", {0xE9}, 0},
        {" JP HL", {0xC2, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" JP (IX+0)", {0xDD, 0xE9}, 0},
        {" JP (IX)", {0xDD, 0xE9}, 0},
        {" JP (IY)", {0xFD, 0xE9}, 0},
        {" JP (IX+2-2)", {0xDD, 0xE9}, 0},
        {" JP (IX+1)", {0xDD, 0xE9}, ERR_ARGUMENT_FORMAT},
        {" JP (IY-1)", {0xFD, 0xE9}, ERR_ARGUMENT_FORMAT},
        {" JP (IX+128)", {0xDD, 0xE9}, ERR_ARGUMENT_FORMAT},
        {" JP (HL),1", {0xE9}, ERR_ARGUMENT_FORMAT},
        {" JP (BC)", {0xC2, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" JP (C)", {0xC2, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" JP (SP)", {0xC2, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" JP Z", {0xCA, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" JP NC,(HL)", {0xD2, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" JP C,5", {0xDA, 0x05, 0x00}, 0},
    });
}

// The displacement counts from the address after the two-byte instruction. At 0100H, $+129 is
// 0181H, and 0181H - 0102H = 127, or 7F; $-126 is 0082H, which gives -128, or 80. One step further
// either way is out of range.
TEST(Encoder, Djnz) {
    // A refused target leaves the displacement FE, which is -2 and so points back at the
    // instruction itself. DJNZ takes no condition, so " DJNZ NZ,$" fails on its first operand.
    check_cases({
        {" DJNZ $", {0x10, 0xFE}, 0},
        {" DJNZ $+129", {0x10, 0x7F}, 0},
        {" DJNZ $+130", {0x10, 0xFE}, ERR_OUT_OF_RANGE},
        {" DJNZ $-126", {0x10, 0x80}, 0},
        {" DJNZ $-127", {0x10, 0xFE}, ERR_OUT_OF_RANGE},
        {" DJNZ B", {0x10, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" DJNZ", {0x10, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" DJNZ (5)", {0x10, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" DJNZ NZ,$", {0x10, 0xFE}, ERR_EXPRESSION_SYNTAX},
    });
}

// JR knows only the conditions NZ, Z, NC and C, encoded as 20 plus the condition field, so C gives
// 38. PO, PE, P and M are refused and leave the field 0, hence 20 FE. An operand such as HL takes
// the same path, while a plain target uses 18.
TEST(Encoder, Jr) {
    // The distance is computed modulo 10000H and then read as signed. From 0008H to 0FFF0H it is
    // FFF0 - 000A = FFE6, or -26, so the byte is E6. From 0000H, 0FF82H is exactly -128 away and
    // accepted, and 0FF81H is -129 and refused. A lone " JR C" is the carry condition with its
    // target missing, not a target named C.
    check_cases({
        {" JR $", {0x18, 0xFE}, 0},
        {" JR $+2", {0x18, 0x00}, 0},
        {" JR C,$+129", {0x38, 0x7F}, 0},
        {" JR NZ,$-126", {0x20, 0x80}, 0},
        {" JR $+130", {0x18, 0xFE}, ERR_OUT_OF_RANGE},
        // The reach from 0100H: 0102H - 128 up to 0102H + 127.
        {" JR 0181H", {0x18, 0x7F}, 0},
        {" JR 0182H", {0x18, 0xFE}, ERR_OUT_OF_RANGE},
        {" JR 0082H", {0x18, 0x80}, 0},
        {" JR 0081H", {0x18, 0xFE}, ERR_OUT_OF_RANGE},
        {" JR NZ,0182H", {0x20, 0xFE}, ERR_OUT_OF_RANGE},
        {" JR C,0081H", {0x38, 0xFE}, ERR_OUT_OF_RANGE},
        {" JR PE,$", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR PO,$", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR P,$", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR M,$", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR C,$", {0x38, 0xFE}, 0},
        {" JR NC,$", {0x30, 0xFE}, 0},
        {" JR Z,$", {0x28, 0xFE}, 0},
        {" JR HL", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR (HL)", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR", {0x20, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR Z,B", {0x28, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR NC,(5)", {0x30, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR C", {0x38, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JR $,1", {0x18, 0xFE}, ERR_ARGUMENT_FORMAT},
        // Across address 0 with 16-bit wrap-around.
        {" JR 0FFF0H", {0x18, 0xE6}, 0, 0x0008},
        {" JR 0010H", {0x18, 0x1E}, 0, 0xFFF0},
        {" JR 0", {0x18, 0x00}, 0, 0xFFFE},
        {" JR 7FH", {0x18, 0x7D}, 0, 0x0000},
        {" JR 0FF82H", {0x18, 0x80}, 0, 0x0000},
        {" JR 0FF81H", {0x18, 0xFE}, ERR_OUT_OF_RANGE, 0x0000},
    });
}

// The second byte is the operation's base plus the register number, so " RLC A,B" leaves 07 for A.
// A refused operand counts as number 0, which leaves the bare base: 00 for RLC, 08 for RRC, 38 for
// SRL.
TEST(Encoder, ShiftsAndRotations) {
    // The indexed form puts the displacement before the last byte: DD CB 00 06. A displacement of
    // 128 does not fit, becomes 0 and is reported, but all four bytes stay. A refused (SP) is an
    // invalid register here, whereas " LD A,(SP)" reports a syntax error.
    check_cases({
        {" RLC (SP)", {0xCB, 0x00}, ERR_INVALID_REGISTER},
        {" RLC 5", {0xCB, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" RLC", {0xCB, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" RLC (1234H)", {0xCB, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" RLC BC", {0xCB, 0x00}, ERR_INVALID_REGISTER},
        {" RRC IX", {0xCB, 0x08}, ERR_INVALID_REGISTER},
        {" RL I", {0xCB, 0x10}, ERR_INVALID_REGISTER},
        {" RR NZ", {0xCB, 0x18}, ERR_INVALID_REGISTER},
        {" RR (DE)", {0xCB, 0x18}, ERR_INVALID_REGISTER},
        {" SLA (BC)", {0xCB, 0x20}, ERR_INVALID_REGISTER},
        {" SLA R", {0xCB, 0x20}, ERR_INVALID_REGISTER},
        {" SRA (C)", {0xCB, 0x28}, ERR_INVALID_REGISTER},
        {" SRL AF", {0xCB, 0x38}, ERR_INVALID_REGISTER},
        {" RLC A,B", {0xCB, 0x07}, ERR_ARGUMENT_FORMAT},
        {" RLC (IX+128)", {0xDD, 0xCB, 0x00, 0x06}, ERR_ARGUMENT_FORMAT},
    });
}

// The second byte is the base 40, 80 or C0 plus the bit number times 8 plus the register number.
// Each part falls back to 0 on its own: " BIT 8,A" keeps register 7 and leaves 47, and " RES 7"
// keeps the bit and leaves 80 + 38H = B8.
TEST(Encoder, BitResSet) {
    // The bit number is judged first, so " BIT 8,(SP)" reports the range and not the register. A
    // bad bit number does not shorten the indexed form: " SET 8,(IX+1)" still has its prefix, its
    // displacement 01 and C6 for bit 0.
    check_cases({
        {" BIT 8,A", {0xCB, 0x47}, ERR_OUT_OF_RANGE},
        {" BIT -1,A", {0xCB, 0x47}, ERR_OUT_OF_RANGE},
        {" BIT A,B", {0xCB, 0x40}, ERR_EXPRESSION_SYNTAX},
        {" BIT (1),A", {0xCB, 0x47}, ERR_EXPRESSION_SYNTAX},
        {" SET 8,(IX+1)", {0xDD, 0xCB, 0x01, 0xC6}, ERR_OUT_OF_RANGE},
        {" BIT 8,(SP)", {0xCB, 0x40}, ERR_OUT_OF_RANGE},
        {" RES 7", {0xCB, 0xB8}, ERR_EXPRESSION_SYNTAX},
        {" BIT", {0xCB, 0x40}, ERR_EXPRESSION_SYNTAX},
        {" BIT 0,(SP)", {0xCB, 0x40}, ERR_INVALID_REGISTER},
        {" BIT 0,5", {0xCB, 0x40}, ERR_EXPRESSION_SYNTAX},
        {" BIT 0,HL", {0xCB, 0x40}, ERR_INVALID_REGISTER},
        {" BIT 1,(1234H)", {0xCB, 0x48}, ERR_EXPRESSION_SYNTAX},
        {" SET 0,(C)", {0xCB, 0xC0}, ERR_INVALID_REGISTER},
        {" RES 1,IX", {0xCB, 0x88}, ERR_INVALID_REGISTER},
        {" BIT 7 A",
         {0xCB, 0x40},
         ERR_EXPRESSION_SYNTAX},  // two operands in a row: the bit number is invalid, 0
        {" BIT 0,(IX+1),1", {0xDD, 0xCB, 0x01, 0x46}, ERR_ARGUMENT_FORMAT},
    });
}

// A refused operand falls back to the one-byte 8-bit form with register field 0: 04 for INC and 05
// for DEC, also when a pair such as AF was written. Accepted operands keep their own opcode when
// more text follows, so " DEC A,B" leaves 05 + 7*8 = 3D.
TEST(Encoder, IncDec) {
    // M is the minus condition and not another name for (HL), so " INC M" is refused like NZ. The
    // excessive displacement in " INC (IX+128)" is replaced by 00 and the three-byte indexed form
    // stays.
    check_cases({
        {" INC AF", {0x04}, ERR_INVALID_REGISTER},
        {" INC (SP)", {0x04}, ERR_INVALID_REGISTER},
        {" INC 5", {0x04}, ERR_EXPRESSION_SYNTAX},
        {" INC", {0x04}, ERR_EXPRESSION_SYNTAX},
        {" INC (1234H)", {0x04}, ERR_EXPRESSION_SYNTAX},
        {" DEC I", {0x05}, ERR_INVALID_REGISTER},
        {" DEC R", {0x05}, ERR_INVALID_REGISTER},
        {" INC NZ", {0x04}, ERR_INVALID_REGISTER},
        {" INC M", {0x04}, ERR_INVALID_REGISTER},
        {" INC (BC)", {0x04}, ERR_INVALID_REGISTER},
        {" DEC (DE)", {0x05}, ERR_INVALID_REGISTER},
        {" INC (C)", {0x04}, ERR_INVALID_REGISTER},
        {" INC BC,1", {0x03}, ERR_ARGUMENT_FORMAT},
        {" DEC A,B", {0x3D}, ERR_ARGUMENT_FORMAT},
        {" DEC IY,1", {0xFD, 0x2B}, ERR_ARGUMENT_FORMAT},
        {" INC (IX+128)", {0xDD, 0x34, 0x00}, ERR_ARGUMENT_FORMAT},
    });
}

// The register form is the base plus the register number, so SUB A is 90 + 7 = 97. The immediate
// form has the opcode base + 46H and a data byte, so CP 5 is FE 05. A refused operand leaves the
// one-byte base, even for a memory operand such as (1234H).
TEST(Encoder, AccumulatorGroup) {
    // Immediate bytes are cut without a range check, unlike ports, bit numbers and RST targets:
    // 1234H is stored as 34 and -1 as FF.
    check_cases({
        {" SUB A,B",
         {0x97},
         ERR_ARGUMENT_FORMAT},  // only A is the operand; the comma is one token too many
        {" AND (1234H)", {0xA0}, ERR_EXPRESSION_SYNTAX},
        {" OR", {0xB0}, ERR_EXPRESSION_SYNTAX},
        {" XOR (SP)", {0xA8}, ERR_INVALID_REGISTER},
        {" CP HL", {0xB8}, ERR_INVALID_REGISTER},
        {" SUB I", {0x90}, ERR_INVALID_REGISTER},
        {" AND (BC)", {0xA0}, ERR_INVALID_REGISTER},
        {" AND (C)", {0xA0}, ERR_INVALID_REGISTER},
        {" CP NZ", {0xB8}, ERR_INVALID_REGISTER},
        {" OR IX", {0xB0}, ERR_INVALID_REGISTER},
        {" XOR AF", {0xA8}, ERR_INVALID_REGISTER},
        {" CP 5,6", {0xFE, 0x05}, ERR_ARGUMENT_FORMAT},
        {" AND 1234H", {0xE6, 0x34}, 0},  // cut to the low byte without an error
        {" AND -1", {0xE6, 0xFF}, 0},
        {" SUB B", {0x90}, 0},
    });
}

// The first operand selects the group. HL gives the 16-bit form, as do IX and IY for ADD only;
// everything else falls into the 8-bit group. That is why " ADC IX,BC" leaves the bare 88 without
// a prefix, and why " ADD B" is refused: the accumulator must be written out.
TEST(Encoder, AddAdcSbc) {
    // In the 16-bit form a refused second operand counts as pair 0, leaving 09, ED 4A or ED 42.
    // Under a prefix the HL slot stands for the index register itself, so " ADD IX,IX" is DD 29,
    // while HL or the other index register cannot be expressed. (SP) is a syntax error after HL
    // but an invalid register after A.
    check_cases({
        {" ADD HL,IX", {0x09}, ERR_INVALID_REGISTER},
        {" ADD IX,HL", {0xDD, 0x09}, ERR_INVALID_REGISTER},
        {" ADD IX,IY", {0xDD, 0x09}, ERR_INVALID_REGISTER},
        {" ADD IY,IX", {0xFD, 0x09}, ERR_INVALID_REGISTER},
        {" ADD HL,(HL)", {0x09}, ERR_INVALID_REGISTER},
        {" ADD HL,AF", {0x09}, ERR_INVALID_REGISTER},
        {" ADD HL,5", {0x09}, ERR_EXPRESSION_SYNTAX},
        {" ADD HL,(SP)", {0x09}, ERR_EXPRESSION_SYNTAX},
        {" ADD HL", {0x09}, ERR_EXPRESSION_SYNTAX},
        {" ADC HL,IX", {0xED, 0x4A}, ERR_INVALID_REGISTER},
        {" ADC HL,5", {0xED, 0x4A}, ERR_EXPRESSION_SYNTAX},
        {" SBC HL,IY", {0xED, 0x42}, ERR_INVALID_REGISTER},
        {" SBC HL,AF", {0xED, 0x42}, ERR_INVALID_REGISTER},
        {" ADD B", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" ADC IX,BC", {0x88}, ERR_EXPRESSION_SYNTAX},
        {" SBC IY,BC", {0x98}, ERR_EXPRESSION_SYNTAX},
        {" ADD (HL),A", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" ADD SP,HL", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" ADD 5", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" ADD", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" ADD A", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" SBC A", {0x98}, ERR_EXPRESSION_SYNTAX},
        {" ADD A,(1234H)", {0x80}, ERR_EXPRESSION_SYNTAX},
        {" ADD A,(SP)", {0x80}, ERR_INVALID_REGISTER},
        {" ADD A,I", {0x80}, ERR_INVALID_REGISTER},
        {" ADC A,HL", {0x88}, ERR_INVALID_REGISTER},
        {" ADC A,(BC)", {0x88}, ERR_INVALID_REGISTER},
        {" ADD A,B,C", {0x80}, ERR_ARGUMENT_FORMAT},
        {" ADD IX,IX", {0xDD, 0x29}, 0},
        {" ADC A,0FFH", {0xCE, 0xFF}, 0},
    });
}

// A refused exchange leaves the single byte E3, except where AF,AF was recognised: there 08 stays
// even if the apostrophe is missing or is a double quote. The apostrophe may stand apart from the
// name, and a comment cannot take its place.
TEST(Encoder, Ex) {
    // After DE, AF or (SP) the second operand is judged by its class. With another first operand
    // the pairing itself is refused with the argument-format code, whatever follows the comma. A
    // missing comma is noticed before that, so " EX HL DE" reports a syntax error instead.
    check_cases({
        {" EX AF,AF'", {0x08}, 0},
        {" EX AF,AF '", {0x08}, 0},
        {" EX AF,AF' ; swap", {0x08}, 0},
        {" EX AF,AF", {0x08}, ERR_EXPRESSION_SYNTAX},
        {" EX AF,AF ; comment", {0x08}, ERR_EXPRESSION_SYNTAX},
        {" EX AF,AF\"", {0x08}, ERR_EXPRESSION_SYNTAX},
        {" EX AF,AF',1", {0x08}, ERR_ARGUMENT_FORMAT},
        {" EX HL,DE", {0xE3}, ERR_ARGUMENT_FORMAT},
        {" EX HL,(SP)", {0xE3}, ERR_ARGUMENT_FORMAT},
        {" EX BC,HL", {0xE3}, ERR_ARGUMENT_FORMAT},
        {" EX (HL),DE", {0xE3}, ERR_ARGUMENT_FORMAT},
        {" EX HL DE", {0xE3}, ERR_EXPRESSION_SYNTAX},
        {" EX DE,BC", {0xE3}, ERR_INVALID_REGISTER},
        {" EX DE,(HL)", {0xE3}, ERR_INVALID_REGISTER},
        {" EX DE,5", {0xE3}, ERR_EXPRESSION_SYNTAX},
        {" EX DE", {0xE3}, ERR_EXPRESSION_SYNTAX},
        {" EX AF,BC", {0xE3}, ERR_INVALID_REGISTER},
        {" EX AF,5", {0xE3}, ERR_EXPRESSION_SYNTAX},
        {" EX (SP),DE", {0xE3}, ERR_INVALID_REGISTER},
        {" EX (SP),AF", {0xE3}, ERR_INVALID_REGISTER},
        {" EX (SP),(HL)", {0xE3}, ERR_INVALID_REGISTER},
        {" EX (SP),5", {0xE3}, ERR_EXPRESSION_SYNTAX},
        {" EX", {0xE3}, ERR_EXPRESSION_SYNTAX},
        {" EX DE,HL,1", {0xEB}, ERR_ARGUMENT_FORMAT},
    });
}

// The opcode is C5 or C1 plus the pair number times 10H. Pair 3 means AF here, which gives F5 for
// PUSH AF and leaves no encoding for SP. A refused operand counts as pair 0.
TEST(Encoder, PushPop) {
    // The prefix belongs to the register IX, not to the memory operand: " PUSH (IX)" and " PUSH
    // (IX+1)" leave C5 alone, while the accepted IX in " POP IX,1" keeps DD E1.
    check_cases({
        {" PUSH SP", {0xC5}, ERR_INVALID_REGISTER},
        {" POP SP", {0xC1}, ERR_INVALID_REGISTER},
        {" PUSH (HL)", {0xC5}, ERR_INVALID_REGISTER},
        {" PUSH A", {0xC5}, ERR_INVALID_REGISTER},
        {" PUSH I", {0xC5}, ERR_INVALID_REGISTER},
        {" PUSH NZ", {0xC5}, ERR_INVALID_REGISTER},
        {" PUSH (IX+1)", {0xC5}, ERR_INVALID_REGISTER},
        {" PUSH (IX)", {0xC5}, ERR_INVALID_REGISTER},
        {" POP (C)", {0xC1}, ERR_INVALID_REGISTER},
        {" POP (BC)", {0xC1}, ERR_INVALID_REGISTER},
        {" PUSH 5", {0xC5}, ERR_EXPRESSION_SYNTAX},
        {" PUSH (SP)", {0xC5}, ERR_EXPRESSION_SYNTAX},
        {" PUSH", {0xC5}, ERR_EXPRESSION_SYNTAX},
        {" POP (1234H)", {0xC1}, ERR_EXPRESSION_SYNTAX},
        {" PUSH BC,DE", {0xC5}, ERR_ARGUMENT_FORMAT},
        {" POP IX,1", {0xDD, 0xE1}, ERR_ARGUMENT_FORMAT},
        {" PUSH AF", {0xF5}, 0},
    });
}

// The general pattern 40 + 8*destination + source would give 40 + 30H + 6 = 76 for two (HL)
// operands, so this pair has to be caught before the opcode is formed. What remains is 06,
// together with the prefix and displacement of the first operand. An index in the second operand
// adds nothing, so " LD (HL),(IX+1)" is one byte.
TEST(Encoder, LdMemoryToMemoryIsRefused) {
    check_cases({
        {" LD (HL),(HL)", {0x06}, ERR_INVALID_REGISTER},  // never 76, which is HALT
        {" LD (IX+1),(HL)", {0xDD, 0x06, 0x01}, ERR_INVALID_REGISTER},
        {" LD (HL),(IX+1)", {0x06}, ERR_INVALID_REGISTER},
        {" LD (IX+1),(IY+2)", {0xDD, 0x06, 0x01}, ERR_INVALID_REGISTER},
        {" LD (IY-1),(IX+5)", {0xFD, 0x06, 0xFF}, ERR_INVALID_REGISTER},
    });
}

// The opcode is 40 + 8*destination + source, and a refused source counts as 0: A leaves 78, E
// leaves 58 and (HL) leaves 70. The destination's prefix and displacement stay, so " LD (IX-2),I"
// leaves DD 70 FE.
TEST(Encoder, LdEightBitRejections) {
    // No data or address byte follows a refused source: " LD B,(1234H)" leaves 40 alone, since
    // only A among the 8-bit registers loads from a direct address. An immediate that was accepted
    // keeps its byte, as in 06 05 for " LD B,5,6".
    check_cases({
        {" LD A,(SP)", {0x78}, ERR_EXPRESSION_SYNTAX},
        {" LD B,(SP)", {0x40}, ERR_EXPRESSION_SYNTAX},
        {" LD (HL),(SP)", {0x70}, ERR_EXPRESSION_SYNTAX},
        {" LD (IX+1),(SP)", {0xDD, 0x70, 0x01}, ERR_EXPRESSION_SYNTAX},
        {" LD B,(1234H)", {0x40}, ERR_EXPRESSION_SYNTAX},
        {" LD (IY+3),(1234H)", {0xFD, 0x70, 0x03}, ERR_EXPRESSION_SYNTAX},
        {" LD B", {0x40}, ERR_EXPRESSION_SYNTAX},
        {" LD A", {0x78}, ERR_EXPRESSION_SYNTAX},
        {" LD (HL)", {0x70}, ERR_EXPRESSION_SYNTAX},
        {" LD B,(BC)", {0x40}, ERR_INVALID_REGISTER},
        {" LD C,(DE)", {0x48}, ERR_INVALID_REGISTER},
        {" LD (HL),(BC)", {0x70}, ERR_INVALID_REGISTER},
        {" LD B,(C)", {0x40}, ERR_INVALID_REGISTER},
        {" LD A,(C)", {0x78}, ERR_INVALID_REGISTER},
        {" LD B,I", {0x40}, ERR_INVALID_REGISTER},
        {" LD B,R", {0x40}, ERR_INVALID_REGISTER},
        {" LD B,HL", {0x40}, ERR_INVALID_REGISTER},
        {" LD A,HL", {0x78}, ERR_INVALID_REGISTER},
        {" LD E,AF", {0x58}, ERR_INVALID_REGISTER},
        {" LD B,NZ", {0x40}, ERR_INVALID_REGISTER},
        {" LD A,NZ", {0x78}, ERR_INVALID_REGISTER},
        {" LD (HL),BC", {0x70}, ERR_INVALID_REGISTER},
        {" LD (IX+1),BC", {0xDD, 0x70, 0x01}, ERR_INVALID_REGISTER},
        {" LD (IX-2),I", {0xDD, 0x70, 0xFE}, ERR_INVALID_REGISTER},
        {" LD B,5,6", {0x06, 0x05}, ERR_ARGUMENT_FORMAT},
        {" LD A,1234H", {0x3E, 0x34}, 0},  // cut to the low byte without an error
        {" LD A,(IX+128)", {0xDD, 0x7E, 0x00}, ERR_ARGUMENT_FORMAT},
    });
}

// A refused source leaves 01 plus the pair number times 10H without the two data bytes, so " LD
// BC,HL" is one byte long where " LD BC,nn" would be three. Both passes must agree on this shorter
// length, or the following labels would move.
TEST(Encoder, LdPairRejections) {
    // An index register as the source still contributes its prefix before it is refused, as in FD
    // 11 for " LD DE,IY". An indexed memory source does not: " LD HL,(IX+1)" leaves 21 alone.
    check_cases({
        {" LD BC,HL", {0x01}, ERR_INVALID_REGISTER},
        {" LD HL,SP", {0x21}, ERR_INVALID_REGISTER},
        {" LD IX,IY",
         {0xFD, 0xDD, 0x21},
         ERR_INVALID_REGISTER},  // both prefixes go in before the refusal
        {" LD IY,IX", {0xDD, 0xFD, 0x21}, ERR_INVALID_REGISTER},
        {" LD HL,IX", {0xDD, 0x21}, ERR_INVALID_REGISTER},
        {" LD DE,IY", {0xFD, 0x11}, ERR_INVALID_REGISTER},
        {" LD IX,HL", {0xDD, 0x21}, ERR_INVALID_REGISTER},
        {" LD IY,BC", {0xFD, 0x21}, ERR_INVALID_REGISTER},
        {" LD BC,(HL)", {0x01}, ERR_INVALID_REGISTER},
        {" LD HL,(IX+1)", {0x21}, ERR_INVALID_REGISTER},
        {" LD HL,(C)", {0x21}, ERR_INVALID_REGISTER},
        {" LD SP,BC", {0x31}, ERR_INVALID_REGISTER},
        {" LD SP,AF", {0x31}, ERR_INVALID_REGISTER},
        {" LD DE,A", {0x11}, ERR_INVALID_REGISTER},
        {" LD BC,NZ", {0x01}, ERR_INVALID_REGISTER},
        {" LD SP,(SP)", {0x31}, ERR_EXPRESSION_SYNTAX},
        {" LD IX,(SP)", {0xDD, 0x21}, ERR_EXPRESSION_SYNTAX},
        {" LD BC", {0x01}, ERR_EXPRESSION_SYNTAX},
        {" LD HL,1234H,1", {0x21, 0x34, 0x12}, ERR_ARGUMENT_FORMAT},
        {" LD SP,IY", {0xFD, 0xF9}, 0},
    });
}

TEST(Encoder, LdSpecialRegisterAndMemoryRejections) {
    // With a direct address the destination has already been read, so the refused forms keep it,
    // low byte first, behind 02. They are three bytes long, although 02 on its own is the one-byte
    // store through BC.
    check_cases({
        {" LD (BC),B", {0x02}, ERR_INVALID_REGISTER},
        {" LD (DE),5", {0x12}, ERR_EXPRESSION_SYNTAX},
        {" LD (DE),(1)", {0x12}, ERR_EXPRESSION_SYNTAX},
        {" LD (BC)", {0x02}, ERR_EXPRESSION_SYNTAX},
        {" LD I,B", {0xED, 0x47}, ERR_INVALID_REGISTER},
        {" LD I,5", {0xED, 0x47}, ERR_EXPRESSION_SYNTAX},
        {" LD R,(HL)", {0xED, 0x4F}, ERR_INVALID_REGISTER},
        {" LD R,I", {0xED, 0x4F}, ERR_INVALID_REGISTER},
        {" LD (1234H),B", {0x02, 0x34, 0x12}, ERR_INVALID_REGISTER},
        {" LD (1234H),AF", {0x02, 0x34, 0x12}, ERR_INVALID_REGISTER},
        {" LD (1234H),(HL)", {0x02, 0x34, 0x12}, ERR_INVALID_REGISTER},
        {" LD (1234H),I", {0x02, 0x34, 0x12}, ERR_INVALID_REGISTER},
        {" LD (1234H),5", {0x02, 0x34, 0x12}, ERR_EXPRESSION_SYNTAX},
        {" LD (1234H),(1)", {0x02, 0x34, 0x12}, ERR_EXPRESSION_SYNTAX},
        {" LD (1234H)", {0x02, 0x34, 0x12}, ERR_EXPRESSION_SYNTAX},
    });
}

// A first operand that cannot be a destination leaves the single byte 40. The second operand adds
// nothing to it, so " LD Z,1" has no data byte. Names of conditions, (C) and AF are invalid
// registers, while a number, (SP) or nothing is a syntax error.
TEST(Encoder, LdFirstOperandRejections) {
    check_cases({
        {" LD NZ,A", {0x40}, ERR_INVALID_REGISTER},
        {" LD Z,1", {0x40}, ERR_INVALID_REGISTER},
        {" LD M,A", {0x40}, ERR_INVALID_REGISTER},
        {" LD PE,A", {0x40}, ERR_INVALID_REGISTER},
        {" LD AF,BC", {0x40}, ERR_INVALID_REGISTER},
        {" LD (C),A", {0x40}, ERR_INVALID_REGISTER},
        {" LD 5,A", {0x40}, ERR_EXPRESSION_SYNTAX},
        {" LD (SP),HL", {0x40}, ERR_EXPRESSION_SYNTAX},
        {" LD", {0x40}, ERR_EXPRESSION_SYNTAX},
        {" LD ,A", {0x40}, ERR_EXPRESSION_SYNTAX},
    });
}

// The first error recorded for a line stays, so an error found while reading an operand is not
// replaced by one the encoder would raise afterwards.
TEST(Encoder, ErrorsOfAnOperandComeBeforeTheEncodersOwn) {
    // " JR UNDEF" shows the order: the value 0 lies 258 bytes before 0102H and is out of reach,
    // yet the undefined symbol is what gets reported. An undefined name still counts as an
    // immediate or an address, so LD A keeps two bytes and JP three.
    check_cases({
        {" LD A,UNDEF", {0x3E, 0x00}, ERR_UNDEFINED_SYMBOL},
        {" JP UNDEF", {0xC3, 0x00, 0x00}, ERR_UNDEFINED_SYMBOL},
        {" LD HL,'AB",
         {0x21, 0x00, 0x00},
         ERR_STRING_DELIMITER},  // an operand's own error makes its value 0
        {" JR UNDEF", {0x18, 0xFE}, ERR_UNDEFINED_SYMBOL},
        {" LD B,(HL+1)", {0x46}, ERR_EXPRESSION_SYNTAX},
        {" PUSH (A)", {0xC5}, ERR_INVALID_REGISTER},
    });
}

// "(IX+)" and "(IY- )": the sign has no operand, error 6. The instruction keeps
// its indexed form and so its length, with the displacement 0: the bytes of the
// same line written with (IX+0) or (IY+0).
TEST(Encoder, AnIndexSignWithoutADisplacementKeepsTheIndexedForm) {
    // The rest of the line is encoded as usual, so " LD (IX+),5" still ends in its data byte 05. "
    // JP (IX+)" reports only the missing operand, because the assumed displacement 0 is the one
    // that JP accepts.
    check_cases({
        {" LD A,(IX+)", {0xDD, 0x7E, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" LD A,(IY- )", {0xFD, 0x7E, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" LD (IY-),A", {0xFD, 0x77, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" LD (IX+ ),A", {0xDD, 0x77, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" LD (IX+),5", {0xDD, 0x36, 0x00, 0x05}, ERR_EXPRESSION_SYNTAX},
        {" INC (IX+ )", {0xDD, 0x34, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" INC (IX+)", {0xDD, 0x34, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" DEC (IY-)", {0xFD, 0x35, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" ADD A,(IX-)", {0xDD, 0x86, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" CP (IY+)", {0xFD, 0xBE, 0x00}, ERR_EXPRESSION_SYNTAX},
        {" BIT 0,(IX+)", {0xDD, 0xCB, 0x00, 0x46}, ERR_EXPRESSION_SYNTAX},
        {" SET 7,(IY+ )", {0xFD, 0xCB, 0x00, 0xFE}, ERR_EXPRESSION_SYNTAX},
        {" JP (IX+)", {0xDD, 0xE9}, ERR_EXPRESSION_SYNTAX},
        // The same lines with a displacement of digits assemble without error.
        {" LD A,(IX+0)", {0xDD, 0x7E, 0x00}, 0},
        {" LD (IY- 0 ),A", {0xFD, 0x77, 0x00}, 0},
        {" INC (IX+ 1 )", {0xDD, 0x34, 0x01}, 0},
    });
}

// --- The framework ------------------------------------------------------------

TEST(EncoderFramework, InsertPrefixPutsTheByteInFrontOfEverything) {
    // Pairs an operand class with the prefix it must select. IX and IY count both as registers and
    // as indexed memory; the other classes listed get ED.
    struct {
        uint16_t operand_class;
        uint8_t prefix;
    } const cases[] = {
        {REG_IX, 0xDD},         {OPERAND_INDEX_IX, 0xDD}, {REG_IY, 0xFD}, {OPERAND_INDEX_IY, 0xFD},
        {OPERAND_MEMORY, 0xED}, {REG_HL, 0xED},           {REG_BC, 0xED}, {OPERAND_IND_HL, 0xED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand_class);
        AssemblyState state;
        // Three known bytes, so that a shift of the wrong length shows up.
        state.code.code_buffer[0] = 0xCB;
        state.code.code_buffer[1] = 0x06;
        state.code.code_buffer[2] = 0x77;  // beyond the cursor: not part of the instruction
        CodeCursor cursor;
        // The index designates the last byte in use and is not a count: 1 means that bytes 0 and 1
        // belong to the instruction.
        cursor.index = 1;
        insert_prefix(state, cursor, c.operand_class);
        EXPECT_EQ(cursor.index, 2u) << "the cursor still designates the 06";
        EXPECT_EQ(state.code.code_buffer[0], c.prefix);
        EXPECT_EQ(state.code.code_buffer[1], 0xCB);
        // The 06 has moved up and overwritten the 77, so exactly the bytes up to the cursor were
        // shifted.
        EXPECT_EQ(state.code.code_buffer[2], 0x06);
    }
    // Twice: the second prefix goes in front of the first.
    AssemblyState state;
    // Only byte 0 is in use, which matches the cursor's initial index 0. This is the path that "
    // LD IX,IY" takes.
    state.code.code_buffer[0] = 0x21;
    CodeCursor cursor;
    insert_prefix(state, cursor, REG_IX);
    insert_prefix(state, cursor, REG_IY);
    // One step for each prefix, so the cursor still designates the 21.
    EXPECT_EQ(cursor.index, 2u);
    // The end is index 2 plus one, since the byte under the cursor is included.
    EXPECT_EQ(hex_bytes(Bytes(state.code.code_buffer.begin(), state.code.code_buffer.begin() + 3)),
              hex_bytes({0xFD, 0xDD, 0x21}));
}

// A comma is consumed silently. Any other token is an error but is handed back, which is how " OUT
// (C) A" can report the missing comma and still encode A as ED 79.
TEST(EncoderFramework, ExpectCommaGivesBackAnythingElse) {
    SourceFixture with_comma(" , A\n");
    // Starts from a known 0, so that the code read afterwards can only come from expect_comma.
    with_comma.state.errors.line_error = 0;
    expect_comma(with_comma.state);
    EXPECT_EQ(with_comma.state.errors.line_error, 0);

    SourceFixture without(" A\n");
    without.state.errors.line_error = 0;
    expect_comma(without.state);
    EXPECT_EQ(without.state.errors.line_error, ERR_EXPRESSION_SYNTAX);
    EXPECT_TRUE(without.state.scanner.token_pushed_back)
        << "the same token is read again as the operand";
    // The token itself must remain in place as well as the flag, because the next read returns it
    // as the operand.
    EXPECT_EQ(without.state.scanner.current_token.value, REG_A);
}

// The class of a refused operand decides the code: registers, conditions and most
// register-indirect forms are invalid registers, whereas numbers, direct memory, nothing and (SP)
// are syntax errors. Instructions that report (SP) differently, such as PUSH's opposite case " RLC
// (SP)", do not follow this table.
TEST(EncoderFramework, OperandErrorRule) {
    struct {
        uint16_t operand_class;
        uint8_t error;
    } const cases[] = {
        {REG_B, ERR_INVALID_REGISTER},
        {REG_A, ERR_INVALID_REGISTER},
        {OPERAND_IND_HL, ERR_INVALID_REGISTER},
        {COND_M, ERR_INVALID_REGISTER},
        {REG_AF, ERR_INVALID_REGISTER},
        {REG_IX, ERR_INVALID_REGISTER},
        {OPERAND_INDEX_IY, ERR_INVALID_REGISTER},
        {REG_R, ERR_INVALID_REGISTER},
        {OPERAND_IND_C, ERR_INVALID_REGISTER},
        {OPERAND_IMMEDIATE, ERR_EXPRESSION_SYNTAX},
        {OPERAND_MEMORY, ERR_EXPRESSION_SYNTAX},
        {OPERAND_NONE, ERR_EXPRESSION_SYNTAX},
        {OPERAND_IND_SP, ERR_EXPRESSION_SYNTAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand_class);
        // A new state for each class, since an error left from the class before could hide the
        // result of this call.
        AssemblyState state;
        operand_error(state, c.operand_class);
        EXPECT_EQ(state.errors.line_error, c.error);
    }
}

// The field is the condition's number times 8, ready to be added to an opcode: PE, number 5, is
// 28H, and C4 + 28H = EC is CALL PE. Registers other than C are not conditions.
TEST(EncoderFramework, ConditionsAndTheirFields) {
    struct {
        uint16_t operand_class;
        bool valid;
        bool valid_for_jr;
        uint16_t field;
    } const cases[] = {
        {COND_NZ, true, true, 0x00},  {COND_Z, true, true, 0x08},
        {COND_NC, true, true, 0x10},  {REG_C, true, true, 0x18},
        {COND_PO, true, false, 0x20}, {COND_PE, true, false, 0x28},
        {COND_P, true, false, 0x30},  {COND_M, true, false, 0x38},
        {REG_A, false, false, 0},     {REG_B, false, false, 0},
        {REG_BC, false, false, 0},    {OPERAND_IMMEDIATE, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operand_class);
        // The function works on its argument in place, so each call gets its own copy; a second
        // call on the converted value would no longer test the register name C.
        uint16_t condition = c.operand_class;
        EXPECT_EQ(convert_to_condition(condition), c.valid);
        uint16_t jr_condition = c.operand_class;
        // The second argument is the last condition allowed. COND_C admits NZ, Z, NC and C and
        // shuts out PO, PE, P and M, which is the set JR can encode.
        EXPECT_EQ(convert_to_condition(jr_condition, COND_C), c.valid_for_jr);
        // The field is defined only for a condition, so it is not looked at for a refused class.
        if (c.valid) {
            EXPECT_EQ(condition_field(condition), c.field);
        }
    }
    uint16_t carry = REG_C;
    convert_to_condition(carry);
    EXPECT_EQ(carry, COND_C) << "the register name C becomes the carry condition in place";
}

// --- Both passes --------------------------------------------------------------

TEST(Encoder, AForwardReferenceHasTheSameLengthInBothPasses) {
    TwoPassRun run;
    // The lines before FWD take 2+2+2+3+3+3+3+4+2+2+1 = 27 bytes, or 1BH. In the indexed line FWD
    // cancels out, so its displacement is 0 in both passes.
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
    // The results are indexed by pass number, so 1 and 2 are the two passes.
    const std::vector<LineResult>& first = run.lines[1];
    const std::vector<LineResult>& second = run.lines[2];
    // ASSERT rather than EXPECT, because the loops below index both lists and need the full twelve
    // entries.
    ASSERT_EQ(first.size(), 12u);
    ASSERT_EQ(second.size(), 12u);
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(first[i].bytes.size(), second[i].bytes.size());
        EXPECT_EQ(first[i].address, second[i].address);
        // Only pass 2 must be free of errors; the undefined symbol of pass 1 is expected and
        // checked separately.
        EXPECT_EQ(second[i].error, 0);
    }
    // In pass 1 the target is still unknown: undefined, and the value 0.
    EXPECT_EQ(first[0].error, ERR_UNDEFINED_SYMBOL);
    // FE is the displacement left after an error. Here it also equals the true distance from this
    // line at address 0 to the assumed target 0.
    EXPECT_EQ(hex_bytes(first[0].bytes), hex_bytes({0x18, 0xFE}));
    EXPECT_EQ(hex_bytes(first[3].bytes), hex_bytes({0xC3, 0x00, 0x00}));

    // FWD lies at 001BH.
    const std::vector<Bytes> expected = {
        {0x18, 0x19},
        {0x10, 0x17},
        {0x20, 0x15},
        {0xC3, 0x1B, 0x00},
        {0xCC, 0x1B, 0x00},
        {0x21, 0x1B, 0x00},
        {0x3A, 0x1B, 0x00},
        {0xDD, 0x36, 0x00, 0x05},
        {0xDB, 0x1B},
        {0x1B, 0x00},
        {0x1B},
        {0x00},
    };
    // The jump bytes are distances from the end of each instruction: 1B - 02 = 19, 1B - 04 = 17
    // and 1B - 06 = 15. The other references hold 1BH itself, as two bytes with the low one first
    // or as a single byte.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_EQ(hex_bytes(second[i].bytes), hex_bytes(expected[i]));
    }
    const SymbolEntry* fwd = run.symbol("FWD");
    // Stops the test here if the symbol is missing, since the next line dereferences the pointer.
    ASSERT_NE(fwd, nullptr);
    EXPECT_EQ(fwd->value, 0x1Bu);
}

// Takes four rejected forms whose bytes are fixed in the tables above and checks that exactly
// those lengths reach the location counter and the symbol table.
TEST(Encoder, ARejectedInstructionStillAdvancesTheLocationCounter) {
    TwoPassRun run;
    run.run(" LD IX,IY\n JR PE,$\n CALL Z 1234H\n OUT (100H),A\nAFTER NOP\n");
    const std::vector<LineResult>& lines = run.lines[2];
    ASSERT_EQ(lines.size(), 5u);
    // The lengths of FD DD 21, 20 FE, CC 34 12 and D3 00, in the order of the lines.
    EXPECT_EQ(lines[4].address, 3u + 2u + 3u + 2u);
    const SymbolEntry* after = run.symbol("AFTER");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->value, 10u);
    // The label's line is accepted, so the errors of the four lines before it do not carry over.
    EXPECT_EQ(lines[4].error, 0);
}

}  // namespace
