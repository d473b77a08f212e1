// The hints the language server shows for mistakes that ravlin assembles
// without an error. Each case is a source that shows the trap, assembled by the
// real engine; the expected hints (line, bytes of the line, code) are worked out
// by hand from the source.
#include "hints.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace {

// A hint as "line begin-end code".
std::vector<std::string> hints_for(const std::string& source, int expected_status = 0) {
    ravlin::Options options;
    options.report = true;
    options.quiet = true;
    ravlin::Assembly assembly = ravlin::assemble(source, options);
    EXPECT_EQ(assembly.status, expected_status) << "the trap is silent: no error";
    std::vector<std::string> shown;
    for (const Hint& hint : find_hints(source, assembly.report)) {
        EXPECT_FALSE(hint.message.empty());
        std::string text = std::to_string(hint.where.line);
        text += ' ';
        text += std::to_string(hint.where.begin);
        text += '-';
        text += std::to_string(hint.where.end);
        text += ' ';
        text += hint.code;
        shown.push_back(text);
    }
    return shown;
}

using Hints = std::vector<std::string>;

TEST(Hints, AnInstructionInColumnOneIsALabel) {
    EXPECT_EQ(hints_for("RET\n"), Hints{"1 0-3 label-is-instruction"});
    EXPECT_EQ(hints_for(" NOP\nret ; back\n"), Hints{"2 0-3 label-is-instruction"});
    EXPECT_EQ(hints_for("HALT\t\r\n"), Hints{"1 0-4 label-is-instruction"});
    // Not the trap: a label meant as one, an indented instruction, a label
    // and its instruction, a name that is no mnemonic.
    EXPECT_EQ(hints_for("RET: NOP\n"), Hints{});
    EXPECT_EQ(hints_for("RET:\n"), Hints{});
    EXPECT_EQ(hints_for(" RET\n"), Hints{});
    EXPECT_EQ(hints_for("NOP NOP\n"), Hints{});
    EXPECT_EQ(hints_for("LOOP\n"), Hints{});
    // An error already says what is wrong: RET X is the unknown instruction X.
    EXPECT_EQ(hints_for("RET X\n", 1), Hints{});
}

TEST(Hints, AnInstructionAfterAColonWithNoBlankIsPartOfTheLabel) {
    EXPECT_EQ(hints_for("LOOP:NOP\n"), Hints{"1 0-8 label-holds-instruction"});
    EXPECT_EQ(hints_for("x:halt\n"), Hints{"1 0-6 label-holds-instruction"});
    // With operands the trap shows itself: L1 stands where the mnemonic goes.
    EXPECT_EQ(hints_for("L1:djnz L1\n", 1), Hints{});
    // A blank after the colon, or a name that is no mnemonic, is no trap.
    EXPECT_EQ(hints_for("LOOP: NOP\n"), Hints{});
    EXPECT_EQ(hints_for("A:B\n"), Hints{});
}

TEST(Hints, BytesOutsideAsciiVanishFromAString) {
    // "café" in UTF-8: the é is C3 A9, bytes 8 and 9 of the line; the string
    // stores 63 61 66 alone.
    const std::string cafe = " DB \"caf\xC3\xA9\"\n";
    EXPECT_EQ(hints_for(cafe), Hints{"1 8-10 string-drops-bytes"});
    ravlin::Options options;
    options.report = true;
    ravlin::Assembly assembly = ravlin::assemble(cafe, options);
    ASSERT_EQ(assembly.report.statements.size(), 1u);
    std::span<const uint8_t> cafe_bytes = assembly.report.bytes(assembly.report.statements[0]);
    EXPECT_EQ(std::vector<uint8_t>(cafe_bytes.begin(), cafe_bytes.end()),
              (std::vector<uint8_t>{0x63, 0x61, 0x66}));
    // Each run of dropped bytes is its own hint; a ';' inside quotes belongs to
    // the string, a control character too.
    EXPECT_EQ(hints_for(" DB '\xC3\xA9;\x01x'\n"),
              (Hints{"1 5-7 string-drops-bytes", "1 8-9 string-drops-bytes"}));
    // Not in a string: a comment, AF', a comment line.
    EXPECT_EQ(hints_for(" NOP ; caf\xC3\xA9\n"), Hints{});
    EXPECT_EQ(hints_for(" EX AF,AF' ; \xC3\xA9"
                        "change\n"),
              Hints{});
    EXPECT_EQ(hints_for("* \"caf\xC3\xA9\"\n"), Hints{});
}

TEST(Hints, AValueThatFitsNoByteKeepsOnlyItsLowByte) {
    EXPECT_EQ(hints_for(" LD A,1234H\n"), Hints{"1 0-11 value-does-not-fit-byte"});
    EXPECT_EQ(hints_for(" DB 1,300\n"), Hints{"1 0-9 value-does-not-fit-byte"});
    EXPECT_EQ(hints_for(" CP 256\n"), Hints{"1 0-7 value-does-not-fit-byte"});
    EXPECT_EQ(hints_for(" DB -129\n"), Hints{"1 0-8 value-does-not-fit-byte"});  // FF7FH
    // What fits a byte: 0 to 255, and -128 to -1 (FF80H to FFFFH).
    EXPECT_EQ(hints_for(" LD A,255\n DB -1,-128\n CP 0FFH\n"), Hints{});
    // The low byte is what the line stores: LD A,1234H is 3E 34.
    ravlin::Options options;
    options.report = true;
    ravlin::Assembly assembly = ravlin::assemble(" LD A,1234H\n", options);
    ASSERT_EQ(assembly.report.statements.size(), 1u);
    std::span<const uint8_t> ld_bytes = assembly.report.bytes(assembly.report.statements[0]);
    EXPECT_EQ(std::vector<uint8_t>(ld_bytes.begin(), ld_bytes.end()),
              (std::vector<uint8_t>{0x3E, 0x34}));
}

TEST(Hints, NoneForAProgramWithoutTraps) {
    EXPECT_EQ(hints_for("START: LD A,1\nLOOP:  OUT (1),A\n  JR LOOP\n  END START\n"), Hints{});
}

}  // namespace
