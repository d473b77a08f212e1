// The directives: data lists, storage, delimited strings, EQU, ORG, END and the
// listing controls, in both passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "driver/statement.h"
#include "output/object_writer.h"
#include "source/line_reader.h"
#include "symbols/symbol_table.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every run here hands the bytes of pass 2 to the object writer as the driver
// does, so that what ORG, DS and END do to the records can be seen.

// A directive given under each of its names, with the same operands.
struct DirectiveCase {
    // Synonyms share one expected result, so a name that behaves differently from its partner
    // fails here under its own trace.
    std::vector<const char*> names;
    // An empty string means the directive stands alone: the line is then built without the blank
    // that would separate an operand.
    const char* operands;
    // Expected even when the line is in error, because a bad operand can still put bytes out and
    // so move the addresses after it.
    Bytes bytes;
    // Compared with the pass 2 result; the error of pass 1 is not looked at by the table check.
    uint8_t error;
};

// Builds one source line per name and runs it in a fresh TwoPassRun, so neither symbols nor the
// location counter carry over between cases. An ASSERT that fails here returns from this function,
// which skips the rest of the table, while a failed EXPECT lets the later cases run.
void check_directive_cases(const std::vector<DirectiveCase>& cases) {
    for (const DirectiveCase& c : cases) {
        for (const char* name : c.names) {
            std::string line = std::string(" ") + name + (c.operands[0] ? " " : "") + c.operands;
            SCOPED_TRACE("'" + line + "'");
            TwoPassRun run;
            run.run(line + "\n");
            ASSERT_EQ(run.lines[2].size(), 1u);
            EXPECT_EQ(hex_bytes(run.lines[2][0].bytes), hex_bytes(c.bytes));
            EXPECT_EQ(run.lines[2][0].error, c.error);
            // With no ORG the line starts at address 0, so the next address equals the byte count:
            // ",5" gives 00 05 and the next address is 2.
            EXPECT_EQ(run.lines[2][0].next_address, c.bytes.size())
                << "the location counter follows the bytes";
            // Pass 1 fixes the label addresses, so a directive that gave a different length in
            // pass 2 would shift the labels behind it.
            EXPECT_EQ(hex_bytes(run.lines[1][0].bytes), hex_bytes(c.bytes))
                << "pass 1 gives the same bytes";
        }
    }
}

const std::vector<const char*> kDb = {"DB", "FCB"};
const std::vector<const char*> kDw = {"DW", "FDB"};
const std::vector<const char*> kDrw = {"DRW", "RDB"};
const std::vector<const char*> kFcc = {"FCC", "STR"};
const std::vector<const char*> kFcch = {"FCCH", "STRH"};
const std::vector<const char*> kFccz = {"FCCZ", "STRZ"};

// An empty item counts as zero, but it is an error only when it is the last one: ",5" is clean,
// while "1," and "," are not, though both still emit the zero byte. Values are cut to their low
// byte, so 300, which is 012CH, gives 2CH. After an undefined symbol the list goes on, so
// "UNDEF,7" still yields the 07.
TEST(Directives, ByteLists) {
    check_directive_cases({
        {kDb, "1,2,3", {0x01, 0x02, 0x03}, 0},
        {kDb, ",5", {0x00, 0x05}, 0},
        {kDb, "1,,2", {0x01, 0x00, 0x02}, 0},
        {kDb, "1,", {0x01, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDb, "1,2,", {0x01, 0x02, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDb, ",", {0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDb, "", {0x00}, ERR_EXPRESSION_SYNTAX},
        {kDb, "300", {0x2C}, 0},
        {kDb, "-1", {0xFF}, 0},
        {kDb, "(1)", {0x01}, 0},
        {kDb, "1 2", {0x00}, ERR_EXPRESSION_SYNTAX},
        {kDb, "UNDEF", {0x00}, ERR_UNDEFINED_SYMBOL},
        {kDb, "UNDEF,7", {0x00, 0x07}, ERR_UNDEFINED_SYMBOL},
    });
}

// A string that makes up a whole item gives one byte per character, and an empty one gives none,
// so "'',1" is just 01. Once an operator follows, the string is a number instead. An unclosed
// string keeps the characters read so far along with its error, but a second string after a blank
// spoils the item and leaves a single zero.
TEST(Directives, ByteListStrings) {
    check_directive_cases({
        {kDb, "'AB'", {0x41, 0x42}, 0},
        {kDb, "\"AB\"", {0x41, 0x42}, 0},
        {kDb, "'A'", {0x41}, 0},
        {kDb, "'AB'+0", {0x42}, 0},  // an operand of an expression: the low byte of 4142H
        {kDb, "'A'+1", {0x42}, 0},
        {kDb, "'HELLO',0", {0x48, 0x45, 0x4C, 0x4C, 0x4F, 0x00}, 0},
        {kDb, "'',1", {0x01}, 0},
        {kDb, "''", {}, 0},
        {kDb, "'abc' ; comment", {0x61, 0x62, 0x63}, 0},
        {kDb, "'abc", {0x61, 0x62, 0x63}, ERR_STRING_DELIMITER},
        {kDb, "'AB' , 1", {0x41, 0x42, 0x01}, 0},
        {kDb, "1,'AB',2", {0x01, 0x41, 0x42, 0x02}, 0},
        {kDb, "'a;b'", {0x61, 0x3B, 0x62}, 0},
        {kDb, "'A\tB'", {0x41, 0x09, 0x42}, 0},
        {kDb, "\"it's\"", {0x69, 0x74, 0x27, 0x73}, 0},
        {kDb, "'AB' 'C'", {0x00}, ERR_EXPRESSION_SYNTAX},
        {kDb, "'AB',", {0x41, 0x42, 0x00}, ERR_EXPRESSION_SYNTAX},
    });
}

// DW puts the low byte first and DRW the high byte, so 1234H becomes 34 12 or 12 34. In "'A'+1,$"
// the $ gives 0 although its word lies at offset 2: it stands for the address of the line, not of
// the item. An undefined symbol counts as zero and the sum goes on, so UNDEF+1 leaves 0001 beside
// its error.
TEST(Directives, WordLists) {
    check_directive_cases({
        {kDw, "1234H", {0x34, 0x12}, 0},
        {kDw, "", {0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDw, "1,2", {0x01, 0x00, 0x02, 0x00}, 0},
        {kDw, ",5", {0x00, 0x00, 0x05, 0x00}, 0},
        {kDw, "-1", {0xFF, 0xFF}, 0},
        {kDw, "'AB'", {0x42, 0x41}, 0},  // a string is a value here, never a list of bytes
        {kDw, "\"A\"", {0x41, 0x00}, 0},
        {kDw, "'A'+1,$", {0x42, 0x00, 0x00, 0x00}, 0},
        // A scanner error on the first token of an item leaves that token's value.
        {kDw, "12AB", {0x04, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDw, "UNDEF+1", {0x01, 0x00}, ERR_UNDEFINED_SYMBOL},
        {kDw, "'AB", {0x42, 0x41}, ERR_STRING_DELIMITER},
        // An error on a later token of the item spoils the whole item.
        {kDw, "0+12AB", {0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDw, "1,UNDEF", {0x01, 0x00, 0x00, 0x00}, ERR_UNDEFINED_SYMBOL},
        {kDrw, "1234H", {0x12, 0x34}, 0},
        {kDrw, "'AB'", {0x41, 0x42}, 0},
        {kDrw, "1,2", {0x00, 0x01, 0x00, 0x02}, 0},
        {kDrw, "", {0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {kDrw, "12AB", {0x00, 0x04}, ERR_EXPRESSION_SYNTAX},
    });
}

// The first character of the operand is the delimiter, even a letter as in XABCX, but a semicolon
// cannot be one because it starts a comment. It does so inside the text too, so /A;B/ stops after
// A. FCCH sets the top bit of the last character, 43H becoming C3H, and has nothing to mark in an
// empty string. FCCZ adds its zero even when the closing delimiter is absent.
TEST(Directives, DelimitedStrings) {
    check_directive_cases({
        {kFcc, "/ABC/", {0x41, 0x42, 0x43}, 0},
        {kFcc, "XABCX", {0x41, 0x42, 0x43}, 0},
        {kFcc, "'AB'", {0x41, 0x42}, 0},
        {kFcc, "\"A'B\"", {0x41, 0x27, 0x42}, 0},
        {kFcc, "/A B/", {0x41, 0x20, 0x42}, 0},
        {kFcc, "/A\tB/", {0x41, 0x09, 0x42}, 0},
        {kFcc, "//", {}, 0},
        {kFcc, "/ABC/ ; comment", {0x41, 0x42, 0x43}, 0},
        {kFcc, "/ABC/ X", {0x41, 0x42, 0x43}, ERR_ARGUMENT_FORMAT},
        {kFcc, "", {}, ERR_ARGUMENT_FORMAT},
        {kFcc, ";text", {}, ERR_ARGUMENT_FORMAT},
        {kFcc, "/A;B/", {0x41}, ERR_ARGUMENT_FORMAT},
        {kFcc, "/AB", {0x41, 0x42}, ERR_ARGUMENT_FORMAT},
        {kFcch, "'ABC'", {0x41, 0x42, 0xC3}, 0},
        {kFcch, "/A/", {0xC1}, 0},
        {kFcch, "''", {}, 0},
        {kFcch, "'AB", {0x41, 0xC2}, ERR_ARGUMENT_FORMAT},
        {kFcch, "", {}, ERR_ARGUMENT_FORMAT},
        {kFccz, "'ABC'", {0x41, 0x42, 0x43, 0x00}, 0},
        {kFccz, "''", {0x00}, 0},
        {kFccz, "'AB", {0x41, 0x42, 0x00}, ERR_ARGUMENT_FORMAT},
        {kFccz, "", {}, ERR_ARGUMENT_FORMAT},  // no delimiter: not even the zero byte
        {kFccz, ";x", {}, ERR_ARGUMENT_FORMAT},
    });
}

TEST(Directives, LabelsOnDataLinesTakeTheAddressOfTheFirstByte) {
    TwoPassRun run;
    // The sizes are 1, 2, 2, 1, 4 and 1 bytes, which puts the labels at 1, 3, 5, 6, 10 and 11.
    // FCCZ // still takes one byte for its zero, so N1 differs from Z1.
    run.run(" NOP\nB1 DB 1,2\nW1 DW 3\nS1 FCC /X/\nR1 DS 4\nZ1 FCCZ //\nN1 NOP\n");
    for (const LineResult& line : run.lines[2]) EXPECT_EQ(line.error, 0);
    EXPECT_EQ(run.value_of("B1"), 1u);
    EXPECT_EQ(run.value_of("W1"), 3u);
    EXPECT_EQ(run.value_of("S1"), 5u);
    EXPECT_EQ(run.value_of("R1"), 6u);
    EXPECT_EQ(run.value_of("Z1"), 10u);
    EXPECT_EQ(run.value_of("N1"), 11u);
}

TEST(Directives, DsReservesWithoutBytesAndStartsANewRecord) {
    TwoPassRun run;
    run.run(" ORG 0FFH\n NOP\nBUF DS 10\nNEXT NOP\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    EXPECT_EQ(run.value_of("BUF"), 0x0100u);
    EXPECT_EQ(run.value_of("NEXT"), 0x010Au);
    EXPECT_EQ(run.lines[2][2].bytes, Bytes{});
    EXPECT_EQ(run.lines[2][2].listing_address, 0x0100u);
    EXPECT_EQ(run.lines[2][3].address, 0x010Au);
    // The gap from 0100H to 0109H appears in no record, so the second NOP needs a record with its
    // own address. The last byte is the complement of the sum: 04+00+FF+00 is 103H, whose low byte
    // 03 gives FC.
    EXPECT_EQ(run.object_file(), "S10400FF00FC\nS104010A00F0\nS9030000FC\n");
}

TEST(Directives, DsMinusTwoMovesBack) {
    TwoPassRun run;
    run.run(" ORG 10H\n DS -2\nX NOP\n");
    // A negative size is accepted and moves the counter backwards: 10H less 2 is 0EH.
    EXPECT_EQ(run.value_of("X"), 0x0Eu);
    EXPECT_EQ(run.lines[2][1].error, 0);
}

// Pass 1 does not know FWD yet and reserves nothing. Pass 2 does know it, but must not act on it,
// since moving the counter in one pass alone would give the labels behind it two different
// addresses.
TEST(Directives, DsWithAForwardReferenceIsAPhaseErrorAndDoesNotMove) {
    TwoPassRun run;
    run.run(" DS FWD\nFWD NOP\n");
    ASSERT_EQ(run.lines[2].size(), 2u);
    EXPECT_EQ(run.lines[1][0].error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(run.lines[2][0].error, ERR_PHASE);
    EXPECT_EQ(run.lines[1][1].address, 0u);
    EXPECT_EQ(run.lines[2][1].address, 0u);
    EXPECT_EQ(run.lines[2][1].error, 0);
    EXPECT_EQ(run.value_of("FWD"), 0u);
}

TEST(Directives, DsWithABadExpressionKeepsItsOwnError) {
    TwoPassRun run;
    run.run(" NOP\n DS 1+\nX NOP\n");
    // This operand is bad in both passes, so the syntax error is reported as it stands and is not
    // turned into a phase error as a forward reference is. The counter stays at 1.
    EXPECT_EQ(run.lines[2][1].error, ERR_EXPRESSION_SYNTAX);
    EXPECT_EQ(run.value_of("X"), 1u);
}

// On other lines a label takes the address before the directive acts; here it must be set after
// the operand is known, so LABEL is 2000H and not 1. The jump also closes the record in progress,
// which is why the two NOPs come out separately.
TEST(Directives, OrgSetsTheAddressAndItsLabelTakesTheNewOne) {
    TwoPassRun run;
    run.run(" NOP\nLABEL ORG 2000H\nNEXT NOP\n");
    EXPECT_EQ(run.value_of("LABEL"), 0x2000u);
    EXPECT_EQ(run.value_of("NEXT"), 0x2000u);
    EXPECT_EQ(run.lines[2][1].listing_address, 0x2000u);
    EXPECT_EQ(run.lines[2][1].error, 0);
    EXPECT_EQ(run.object_file(), "S104000000FB\nS104200000DB\nS9030000FC\n");
}

// When the operand fails, ORG has no effect on the counter, and the label and the listing both
// fall back to the address the line started at, here 1.
TEST(Directives, OrgWithABadExpressionKeepsTheOldAddress) {
    TwoPassRun run;
    run.run(" NOP\nLBL ORG 1+\nNEXT NOP\n");
    EXPECT_EQ(run.lines[2][1].error, ERR_EXPRESSION_SYNTAX);
    EXPECT_EQ(run.lines[2][1].listing_address, 1u);
    EXPECT_EQ(run.entry("LBL").value, 1u);
    EXPECT_EQ(run.entry("NEXT").value, 1u);
}

// As with DS, a target that pass 1 could not evaluate is refused in pass 2, although the symbol
// table then holds its value. The code after the line stays where pass 1 put it, so FWD itself
// raises no error.
TEST(Directives, OrgWithAForwardReferenceKeepsTheOldAddress) {
    TwoPassRun run;
    run.run(" NOP\nLBL ORG FWD\nFWD NOP\n");
    ASSERT_EQ(run.lines[2].size(), 3u);
    EXPECT_EQ(run.lines[2][1].error, ERR_PHASE);
    EXPECT_EQ(run.lines[2][1].listing_address, 1u);
    EXPECT_EQ(run.value_of("LBL"), 1u);
    EXPECT_EQ(run.value_of("FWD"), 1u);
    EXPECT_EQ(run.lines[2][2].error, 0);
}

TEST(Directives, EquGivesTheLabelItsValue) {
    TwoPassRun run;
    run.run(" NOP\nX EQU 5\nY NOP\nW: EQU Y+1\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    EXPECT_EQ(run.value_of("X"), 5u);
    EXPECT_EQ(run.value_of("Y"), 1u) << "EQU does not move the location counter";
    EXPECT_EQ(run.value_of("W"), 2u);
    EXPECT_EQ(run.lines[2][1].listing_address, 5u);
    EXPECT_EQ(run.lines[2][3].listing_address, 2u);
    EXPECT_EQ(run.lines[2][1].bytes, Bytes{});
    for (const LineResult& line : run.lines[2]) EXPECT_EQ(line.error, 0);
    // The comparison is for the whole flag value, so any further flag set on the entry would fail
    // here.
    EXPECT_EQ(run.entry("X").flags, SYMBOL_DEFINED);
}

TEST(Directives, EquOfItselfIsMarkedDefinedBeforeItsOperandIsRead) {
    // Pass 1 finds X already entered (value 0), so X = 1; pass 2 evaluates X+1
    // with X = 1 and sees the value change.
    TwoPassRun run;
    run.run("X EQU X+1\nY EQU Y\n");
    // The table keeps the value from pass 1, while the listing address below shows the 2 that pass
    // 2 worked out.
    EXPECT_EQ(run.entry("X").value, 1u);
    EXPECT_EQ(run.lines[2][0].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(run.lines[2][0].listing_address, 2u);
    EXPECT_EQ(run.entry("Y").value, 0u);
    // Y evaluates to its own entry, 0, in both passes, so there is no change to report.
    EXPECT_EQ(run.lines[2][1].error, 0);
}

// The check for a label comes before the operand, so both lines give the same error, and no symbol
// is entered for them.
TEST(Directives, EquWithoutALabel) {
    TwoPassRun run;
    run.run(" EQU 5\n EQU UNDEF\n");
    EXPECT_EQ(run.lines[2][0].error, ERR_LABEL_USE);
    EXPECT_EQ(run.lines[2][1].error, ERR_LABEL_USE) << "the operand is not read";
    EXPECT_EQ(run.state.symbols.entry_count, 0u);
}

TEST(Directives, EquOfASymbolDefinedLaterIsAPhaseError) {
    TwoPassRun run;
    run.run("X EQU Y\nY EQU 3\n");
    EXPECT_EQ(run.lines[2][0].error, ERR_PHASE);
    EXPECT_EQ(run.lines[2][1].error, 0);
    // Pass 1 could not evaluate Y when it reached X, so X holds 0 and pass 2 does not replace it
    // with 3.
    EXPECT_EQ(run.value_of("X"), 0u);
    EXPECT_EQ(run.value_of("Y"), 3u);
}

// A second definition is judged by its value, not by its form. An equal value passes, even when
// the first definition was a plain label at address 0; a different one is a duplicate, and the
// first value stays in force.
TEST(Directives, EquDefinedTwice) {
    TwoPassRun same;
    same.run("X EQU 5\nX EQU 5\n");
    EXPECT_EQ(same.lines[2][1].error, 0);

    TwoPassRun differs;
    differs.run("X EQU 5\nX EQU 6\n");
    EXPECT_EQ(differs.lines[2][1].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(differs.value_of("X"), 5u);
    // The listing shows the value this line asked for, not the 5 that the table keeps.
    EXPECT_EQ(differs.lines[2][1].listing_address, 6u);

    TwoPassRun label_first;
    label_first.run("X NOP\nX EQU 5\n");
    EXPECT_EQ(label_first.lines[2][1].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(label_first.value_of("X"), 0u);

    TwoPassRun label_same;
    label_same.run("X NOP\nX EQU 0\n");
    EXPECT_EQ(label_same.lines[2][1].error, 0);
}

TEST(Directives, EquWithABadExpression) {
    TwoPassRun run;
    run.run("X EQU 1+\nY EQU UNDEF\n");
    EXPECT_EQ(run.lines[2][0].error, ERR_EXPRESSION_SYNTAX);
    EXPECT_EQ(run.lines[2][1].error, ERR_UNDEFINED_SYMBOL);
    // A failed operand still leaves both labels readable, with the value 0.
    EXPECT_EQ(run.value_of("X"), 0u);
    EXPECT_EQ(run.value_of("Y"), 0u);
}

TEST(Directives, EquThatPassTwoDoesNotKnowIsAPhaseError) {
    TwoPassRun run;
    // The passes are run apart so that they see different sources: pass 1 enters nothing, and pass
    // 2 then meets an X it has no entry for.
    run.run_pass(1, "");
    run.run_pass(2, "X EQU 5\n");
    EXPECT_EQ(run.lines[2][0].error, ERR_PHASE);
    // Pass 2 checks EQU labels against the table but does not add them.
    EXPECT_EQ(run.symbol("X"), nullptr);
}

TEST(Directives, EndStopsThePassAndShowsTheStartAddress) {
    TwoPassRun run;
    // The two lines after END would show themselves if read: they would raise the line count above
    // 4, and DB 1 would add a byte to the object file.
    run.run(" ORG 100H\nSTART NOP\n NOP\n END START\n JUNK\n DB 1\n");
    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(run.lines[pass].size(), 4u) << "the lines after END are never read";
    }
    for (const LineResult& line : run.lines[2]) EXPECT_EQ(line.error, 0);
    EXPECT_TRUE(run.state.driver.end_of_pass);
    EXPECT_EQ(run.lines[2][3].listing_address, 0x0100u);
    EXPECT_EQ(run.lines[2][3].bytes, Bytes{});
    // The pending record is written at END; the end record carries no address.
    EXPECT_EQ(run.object_file(), "S10501000000F9\nS9030000FC\n");
}

TEST(Directives, EndWithoutOperandAndWithALabel) {
    TwoPassRun run;
    run.run(" NOP\nFIN END\n");
    // Without an operand END shows the current location, which is 1 after the single NOP, and its
    // label takes the same address.
    EXPECT_EQ(run.lines[2][1].listing_address, 1u);
    EXPECT_EQ(run.value_of("FIN"), 1u);
    EXPECT_EQ(run.lines[2][1].error, 0);
}

TEST(Directives, EndReadsItsOperandInPassTwoOnly) {
    TwoPassRun run;
    run.run(" END UNDEF\n");
    // Pass 1 leaves the operand unread, so the rest-of-line check meets it (and
    // pass 1's errors are dropped); it is never evaluated there.
    EXPECT_EQ(run.lines[1][0].error, ERR_ARGUMENT_FORMAT);
    EXPECT_EQ(run.lines[2][0].error, ERR_UNDEFINED_SYMBOL);

    // The token END reads first keeps its value despite its error.
    TwoPassRun bad_digit;
    bad_digit.run(" END 12AB\n");
    EXPECT_EQ(bad_digit.lines[2][0].error, ERR_EXPRESSION_SYNTAX);
    EXPECT_EQ(bad_digit.lines[2][0].listing_address, 4u);
}

TEST(Directives, PageClearsListableAndAsksForANewPage) {
    TwoPassRun run;
    // Cleared first, so that the page heading checked below can come only from the PAGE directive
    // and not from a request already pending.
    run.state.listing.new_page_pending = false;
    run.run_pass(2, "P1 PAGE\n");
    ASSERT_EQ(run.lines[2].size(), 1u);
    EXPECT_FALSE(run.lines[2][0].listable);
    // Searching backwards from position 0 can match only there, so this tests that the listing
    // begins with the heading.
    EXPECT_EQ(run.state.listing.listing_file.buffer.rfind("TALVERIN Z80 ASSEMBLER: ", 0), 0u)
        << "the line, listed for its error, starts a new page";
    EXPECT_EQ(run.lines[2][0].error, ERR_PHASE) << "pass 2 alone: P1 was never entered";

    TwoPassRun labelled;
    labelled.run(" NOP\nP1 PAGE\n PAGE 3\n NOP\n");
    EXPECT_EQ(labelled.value_of("P1"), 1u);
    EXPECT_EQ(labelled.lines[2][1].error, 0);
    // PAGE takes no operand. The extra 3 is reported, yet the directive has still done its work,
    // as the cleared listable flag shows.
    EXPECT_EQ(labelled.lines[2][2].error, ERR_ARGUMENT_FORMAT);
    EXPECT_FALSE(labelled.lines[2][2].listable);
    EXPECT_TRUE(labelled.lines[2][3].listable);
    EXPECT_TRUE(labelled.lines[2][0].listable);
}

TEST(Directives, Title) {
    TwoPassRun run;
    run.run_pass(2, " TITLE 'Monitor'\n");
    EXPECT_EQ(run.state.listing.title_text, "Monitor");
    EXPECT_FALSE(run.lines[2][0].listable);
    EXPECT_EQ(run.lines[2][0].error, 0);

    // Most cases set the title to A first, so that a cleared title can be told from one left
    // alone. A missing operand, or a comment in its place, clears it; an operand that is not a
    // string leaves A. Once a string is read it is stored, even if it is unclosed or followed by
    // something extra, so B replaces A in spite of the error.
    struct {
        const char* source;
        const char* title;
        uint8_t error;  // of the last line
    } const cases[] = {
        {" TITLE 'Monitor'\n", "Monitor", 0},
        {" TITLE \"Dual; ROM\"\n", "Dual; ROM", 0},
        {" TITLE 'A'\n TITLE\n", "", 0},
        {" TITLE 'A'\n TITLE ; comment\n", "", 0},
        {" TITLE 'A'\n TITLE 5\n", "A", ERR_EXPRESSION_SYNTAX},
        {" TITLE 'A'\n TITLE B\n", "A", ERR_EXPRESSION_SYNTAX},
        {" TITLE 'A'\n TITLE 'B' X\n", "B", ERR_ARGUMENT_FORMAT},
        {" TITLE 'A'\n TITLE 'B\n", "B", ERR_STRING_DELIMITER},
        {" TITLE ''\n", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TwoPassRun one;
        one.run(c.source);
        EXPECT_EQ(one.state.listing.title_text, c.title);
        // The last line is the one under test; an earlier TITLE merely prepares the state.
        EXPECT_EQ(one.lines[2].back().error, c.error);
        EXPECT_FALSE(one.lines[2].back().listable);
    }
}

TEST(Directives, OtherDirectivesLeaveTheLineListable) {
    TwoPassRun run;
    run.run(" DB 1\n DW 1\n DRW 1\n DS 1\n FCC /A/\n FCCH /A/\n FCCZ /A/\nX EQU 1\n ORG 0\n END\n");
    ASSERT_EQ(run.lines[2].size(), 10u);
    for (const LineResult& line : run.lines[2]) {
        EXPECT_TRUE(line.listable);
        EXPECT_EQ(line.error, 0);
    }
}

// Runs whole programs rather than single lines, so labels and addresses are compared as well. It
// also covers DS and RMB, which move the counter without giving bytes and so do not fit the table
// check, where the next address must equal the byte count.
TEST(Directives, SynonymsBehaveIdenticallyInAProgram) {
    TwoPassRun first;
    first.run(
        "A1 DB 1,'XY'\nA2 DS 3\nA3 DW 1234H\nA4 DRW 1234H\nA5 FCC /AB/\nA6 FCCH /AB/\nA7 FCCZ "
        "/AB/\n");
    TwoPassRun second;
    second.run(
        "A1 FCB 1,'XY'\nA2 RMB 3\nA3 FDB 1234H\nA4 RDB 1234H\nA5 STR /AB/\nA6 STRH /AB/\nA7 STRZ "
        "/AB/\n");
    const std::vector<Bytes> bytes = {{0x01, 0x58, 0x59}, {},           {0x34, 0x12},
                                      {0x12, 0x34},       {0x41, 0x42}, {0x41, 0xC2},
                                      {0x41, 0x42, 0x00}};
    // Running totals of the sizes 3, 3, 2, 2, 2 and 2; the reserved 3 bytes count although they
    // have no data.
    const uint16_t addresses[] = {0, 3, 6, 8, 10, 12, 14};
    for (TwoPassRun* run : {&first, &second}) {
        ASSERT_EQ(run->lines[2].size(), 7u);
        for (size_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(run->lines[2][i].bytes, bytes[i]);
            EXPECT_EQ(run->lines[2][i].error, 0);
            EXPECT_EQ(run->value_of("A" + std::to_string(i + 1)), addresses[i]);
        }
    }
    EXPECT_EQ(first.object_file(), second.object_file());
}

TEST(Directives, ADwOfAThousandItemsProducesTwoThousandBytes) {
    std::string line = " DW 0";
    // The largest item is 999 * 65 = 64935, which still fits in 16 bits, so no value is cut. The
    // step of 65 makes both the low and the high bytes vary, so a lost or swapped item shows up.
    for (int i = 1; i < 1000; ++i) line += "," + std::to_string(i * 65);
    TwoPassRun run;
    run.run(line + "\nAFTER NOP\n");
    ASSERT_EQ(run.lines[2].size(), 2u);
    const Bytes& bytes = run.lines[2][0].bytes;
    ASSERT_EQ(bytes.size(), 2000u);
    EXPECT_EQ(run.lines[2][0].error, 0);
    for (int i = 0; i < 1000; ++i) {
        uint16_t value = static_cast<uint16_t>(i * 65);
        ASSERT_EQ(bytes[2 * i], value & 0xFF) << i;
        ASSERT_EQ(bytes[2 * i + 1], value >> 8) << i;
    }
    EXPECT_EQ(run.value_of("AFTER"), 2000u);

    // Every byte reaches the object file, in records of 32.
    std::string object = run.object_file();
    size_t data_bytes = 0;
    size_t records = 0;
    for (size_t start = 0; start < object.size();) {
        size_t end = object.find('\n', start);
        std::string record = object.substr(start, end - start);
        // Moves past the newline that ends each record. The last record needs one too, since that
        // is what brings start to the size of the text and ends the loop.
        start = end + 1;
        // The end record starts with S9 and holds no data, so it is left out of both counts.
        if (record.rfind("S1", 0) != 0) continue;
        ++records;
        // The two hex digits after S1 count the address and checksum as well as the data. Taking
        // off 2 + 1 leaves the data: a full record has 23H, or 35, for 32 bytes.
        data_bytes += std::stoul(record.substr(2, 2), nullptr, 16) - 3;
    }
    // The DW gives 2000 bytes and the NOP after it one more.
    EXPECT_EQ(data_bytes, 2001u);
    // Rounds up: 2001 bytes fill 62 records of 32 and leave 17 for a 63rd.
    EXPECT_EQ(records, (2001u + 31) / 32);
}

// Uses 300 items and 300 characters, more than an 8-bit count can hold, so a length kept in one
// byte would come out as 44.
TEST(Directives, LongByteListsAndStrings) {
    std::string db = " DB 1";
    for (int i = 0; i < 299; ++i) db += ",2";
    std::string fcc = " FCC /" + std::string(300, 'Q') + "/";
    TwoPassRun run;
    run.run(db + "\n" + fcc + "\n");
    ASSERT_EQ(run.lines[2].size(), 2u);
    EXPECT_EQ(run.lines[2][0].bytes.size(), 300u);
    EXPECT_EQ(run.lines[2][0].bytes.front(), 1u);
    EXPECT_EQ(run.lines[2][0].bytes.back(), 2u);
    EXPECT_EQ(run.lines[2][1].bytes, Bytes(300, 'Q'));
    // The second line starts at 300, which shows that the counter moved by the full length of the
    // list.
    EXPECT_EQ(run.lines[2][1].address, 300u);
}

}  // namespace
