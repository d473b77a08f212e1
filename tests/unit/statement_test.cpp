// Statement processing (label field, mnemonic field, rest of the line, the label's
// definition in both passes) and the recording of errors.
#include "driver/statement.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/assembly_state.h"
#include "core/errors.h"
#include "source/line_reader.h"
#include "symbols/symbol_table.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One source line with what pass 2 must report for it. An error of 0 means none, and empty bytes
// mean that the statement emits nothing. The two name lists are looked up in the symbol table
// after both passes have run.
struct StatementCase {
    const char* line;  // checked in pass 2, after two NOPs (so at address 0002)
    bool case_sensitive;
    Bytes bytes;
    uint8_t error;
    // Names are spelled as the table stores them: without case sensitivity "loop nop" must leave
    // LOOP, so the row lists LOOP here and "loop" among the names that must be absent.
    std::vector<std::pair<std::string, uint16_t>> defined;
    // Spellings that a wrongly cut label field would leave behind, such as "LOOP:" when the colon
    // is not taken off.
    std::vector<std::string> not_defined;
};

// A name starting in the first column is a label and runs to a blank, a comment or a character
// that cannot belong to it; a colon can. One trailing colon is then dropped, so "LOOP::" defines
// "LOOP:", while "LOOP:NOP" has no blank and is a single label. After a leading blank the same
// text is a mnemonic, which is why " LOOP: NOP" is an unknown instruction and defines nothing.
TEST(Statement, LabelAndMnemonicFields) {
    // The fields fail independently. A bad label such as "B" or "1ABC" does not stop the NOP
    // behind it from emitting 00, and an unknown mnemonic does not stop a good label from being
    // defined. Text left over after a complete instruction is an error too, but the bytes already
    // emitted stay, as in " NOP 1".
    const StatementCase cases[] = {
        {"LOOP: NOP", false, {0x00}, 0, {{"LOOP", 2}}, {"LOOP:"}},
        {"LOOP NOP", false, {0x00}, 0, {{"LOOP", 2}}, {"LOOP:"}},
        {"LOOP:\tNOP", false, {0x00}, 0, {{"LOOP", 2}}, {}},
        {"LOOP::", false, {}, 0, {{"LOOP:", 2}}, {"LOOP", "LOOP::"}},
        {"LOOP:: NOP", false, {0x00}, 0, {{"LOOP:", 2}}, {"LOOP"}},
        {"LOOP:NOP", false, {}, 0, {{"LOOP:NOP", 2}}, {"LOOP", "LOOP:"}},
        {" LOOP: NOP", false, {}, ERR_UNKNOWN_INSTRUCTION, {}, {"LOOP", "LOOP:", "NOP"}},
        {"\tLOOP NOP", false, {}, ERR_UNKNOWN_INSTRUCTION, {}, {"LOOP"}},
        {"B NOP", false, {0x00}, ERR_LABEL_USE, {}, {"B"}},
        {"b NOP", false, {0x00}, ERR_LABEL_USE, {}, {"B", "b"}},
        {"b NOP", true, {0x00}, 0, {{"b", 2}}, {"B"}},
        {"B NOP", true, {0x00}, ERR_LABEL_USE, {}, {"B"}},
        {"hl NOP", true, {0x00}, 0, {{"hl", 2}}, {}},
        {"A: NOP", false, {0x00}, ERR_LABEL_USE, {}, {"A", "A:"}},
        {"AF: NOP", false, {0x00}, ERR_LABEL_USE, {}, {"AF"}},
        {"NZ NOP", false, {0x00}, ERR_LABEL_USE, {}, {"NZ"}},
        {"IX", false, {}, ERR_LABEL_USE, {}, {"IX"}},
        {"1ABC NOP", false, {0x00}, ERR_LABEL_USE, {}, {"1ABC", "ABC"}},
        {"+ NOP", false, {0x00}, ERR_LABEL_USE, {}, {}},
        {"+X NOP", false, {0x00}, ERR_LABEL_USE, {}, {"X"}},
        {"1ABC", false, {}, ERR_LABEL_USE, {}, {"1ABC"}},
        {"HERE", false, {}, 0, {{"HERE", 2}}, {}},
        {"HERE ; no mnemonic", false, {}, 0, {{"HERE", 2}}, {}},
        {"HERE 123", false, {}, ERR_EXPRESSION_SYNTAX, {{"HERE", 2}}, {}},
        {"HERE FOO", false, {}, ERR_UNKNOWN_INSTRUCTION, {{"HERE", 2}}, {"FOO"}},
        {"HERE: LOOP: NOP", false, {}, ERR_UNKNOWN_INSTRUCTION, {{"HERE", 2}}, {"LOOP"}},
        {"LOOP+ NOP", false, {}, ERR_EXPRESSION_SYNTAX, {{"LOOP", 2}}, {}},
        {"LOOP,NOP", false, {}, ERR_EXPRESSION_SYNTAX, {{"LOOP", 2}}, {}},
        {": NOP", false, {0x00}, 0, {}, {":", ""}},  // the colon alone leaves no label
        {":: NOP", false, {0x00}, 0, {{":", 2}}, {}},
        {"?.X_1 NOP", false, {0x00}, 0, {{"?.X_1", 2}}, {}},
        {"loop nop", false, {0x00}, 0, {{"LOOP", 2}}, {"loop"}},
        {" nop", false, {0x00}, 0, {}, {}},
        {"nop", false, {}, 0, {{"NOP", 2}}, {}},  // in the first column it is a label
        {"nop", true, {}, 0, {{"nop", 2}}, {}},
        {" nop", true, {0x00}, 0, {}, {}},
        {" NoP", false, {0x00}, 0, {}, {}},
        {" ld a,1", false, {0x3E, 0x01}, 0, {}, {}},
        {" NOP", false, {0x00}, 0, {}, {}},
        {" NOP ; comment", false, {0x00}, 0, {}, {}},
        {" NOP \t ", false, {0x00}, 0, {}, {}},
        {" NOP 1", false, {0x00}, ERR_ARGUMENT_FORMAT, {}, {}},
        {" NOP X", false, {0x00}, ERR_UNDEFINED_SYMBOL, {}, {"X"}},
        {" 123", false, {}, ERR_EXPRESSION_SYNTAX, {}, {}},
        {" * NOP", false, {}, ERR_EXPRESSION_SYNTAX, {}, {}},
        {" NOPE", false, {}, ERR_UNKNOWN_INSTRUCTION, {}, {}},
        {" SLL A", false, {}, ERR_UNKNOWN_INSTRUCTION, {}, {}},
        {"", false, {}, 0, {}, {}},
        {"   ", false, {}, 0, {}, {}},
        {"; a comment line", false, {}, 0, {}, {}},
        {"* a star comment line", false, {}, 0, {}, {}},
        {" FCC /AB/ X", false, {0x41, 0x42}, ERR_ARGUMENT_FORMAT, {}, {}},
        {" FCC /AB/ \t", false, {0x41, 0x42}, 0, {}, {}},
        {"L1 FCC /AB/ X", false, {0x41, 0x42}, ERR_ARGUMENT_FORMAT, {{"L1", 2}}, {}},
        // Bytes the reader drops join the parts of a label or a mnemonic around them.
        {"LO\x01OP: NOP", false, {0x00}, 0, {{"LOOP", 2}}, {"LO", "OP"}},
        {"LOOP\x7F: NOP", false, {0x00}, 0, {{"LOOP", 2}}, {"LOOP:"}},
        {"lo\x80op NOP", false, {0x00}, 0, {{"LOOP", 2}}, {"LO"}},
        {" N\x01OP", false, {0x00}, 0, {}, {}},
        {" NOP\x01", false, {0x00}, 0, {}, {}},
        {" NOP\x01 1", false, {0x00}, ERR_ARGUMENT_FORMAT, {}, {}},
        {"LOOP \x01NOP", false, {0x00}, 0, {{"LOOP", 2}}, {}},
        {"\x01LOOP NOP", false, {0x00}, 0, {{"LOOP", 2}}, {}},  // the label is the first byte kept
        // A comment right after a field ends the line; a '*' there begins none.
        {"LOOP;NOP", false, {}, 0, {{"LOOP", 2}}, {"NOP"}},
        {" NOP;1", false, {0x00}, 0, {}, {}},
        {"LOOP*NOP", false, {}, ERR_EXPRESSION_SYNTAX, {{"LOOP", 2}}, {}},
        {"LOOP *NOP", false, {}, ERR_EXPRESSION_SYNTAX, {{"LOOP", 2}}, {}},
        {"\t\t;NOP", false, {}, 0, {}, {}},
        {"*\x01 NOP", false, {}, 0, {}, {}},
    };
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.line + "'" + (c.case_sensitive ? " with -c" : ""));
        // Each case gets its own run, because symbols left from an earlier case would upset the
        // checks for absent names and for an empty table.
        TwoPassRun run;
        run.state.options.case_sensitive = c.case_sensitive ? 255 : 0;
        // The two one-byte NOPs put the line at address 2, so a label that got the location
        // counter can be told from one left at 0.
        run.run(std::string(" NOP\n NOP\n") + c.line + "\n");
        // Results are indexed by pass and then by statement. Blank and comment lines that end in a
        // newline count as statements as well, so three are expected whatever the case holds;
        // stopping here keeps the index below in range.
        ASSERT_EQ(run.lines[2].size(), 3u);
        const LineResult& line = run.lines[2][2];
        EXPECT_EQ(line.address, 2u);
        EXPECT_EQ(line.bytes, c.bytes);
        EXPECT_EQ(line.error, c.error);
        // The NOPs ahead are free of errors, so the total of the pass comes from this line alone,
        // and it is 1 even where the line has several faults.
        EXPECT_EQ(run.error_total[2], c.error == 0 ? 0 : 1);
        for (const auto& [name, value] : c.defined) {
            const SymbolEntry* entry = run.symbol(name);
            ASSERT_NE(entry, nullptr) << name << " should be defined";
            EXPECT_EQ(entry->value, value) << name;
        }
        for (const std::string& name : c.not_defined) {
            EXPECT_EQ(run.symbol(name), nullptr) << name << " should not be defined";
        }
        // Stricter than the list of absent names: no entry of any spelling may exist. This also
        // shows that a failed reference, as in " NOP X", does not add the name it looked for.
        if (c.defined.empty()) {
            EXPECT_EQ(run.state.symbols.entry_count, 0u);
        }
    }
}

// The two labels are 300 and 299 characters of the same letter and differ in length alone. If
// names were cut to a fixed size below that, they would become one symbol and the second line
// would be a duplicate.
TEST(Statement, LabelsHaveNoLengthLimit) {
    const std::string name(300, 'Q');
    TwoPassRun run;
    run.run(" NOP\n" + name + " NOP\n" + name.substr(0, 299) + " NOP\n JP " + name + "\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    for (const LineResult& line : run.lines[2]) EXPECT_EQ(line.error, 0);
    EXPECT_EQ(run.entry(name).value, 1u);
    EXPECT_EQ(run.entry(name.substr(0, 299)).value, 2u);
    // The NOPs before the jump stand at 0, 1 and 2. The long name labels the one at 1, and the
    // operand is stored low byte first: C3 01 00.
    EXPECT_EQ(run.lines[2][3].bytes, (Bytes{0xC3, 0x01, 0x00}));
}

// The same trailing X gives two different errors, depending on whether the symbol table knows it
// when pass 2 reads the line. The NOP has already emitted its byte by then, so 00 stands in either
// case.
TEST(Statement, TrailingNameIsArgumentFormatOnlyWhenItIsDefined) {
    // The closing step scans the name: an undefined one is reported as such first.
    TwoPassRun undefined;
    undefined.run(" NOP X\n");
    EXPECT_EQ(undefined.lines[2][0].error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(undefined.lines[2][0].bytes, Bytes{0x00});

    TwoPassRun defined;
    defined.run("X EQU 1\n NOP X\n");
    EXPECT_EQ(defined.lines[2][1].error, ERR_ARGUMENT_FORMAT);
    EXPECT_EQ(defined.lines[2][1].bytes, Bytes{0x00});

    // X is defined below the line that names it, but pass 1 has already entered it. Pass 2
    // therefore finds it and reports the surplus argument, not an undefined symbol.
    TwoPassRun later;
    later.run(" NOP X\nX NOP\n");
    EXPECT_EQ(later.lines[2][0].error, ERR_ARGUMENT_FORMAT);
}

// Pass 1 accepts the repeated label silently and keeps the first address. Pass 2 compares each
// label's address with the stored one: the lines stand at 0, 1 and 2 and the stored value is 0, so
// the second and third are duplicates.
TEST(Statement, TheSameLabelAtAnotherAddressIsADuplicateInPassTwoOnly) {
    TwoPassRun run;
    run.run("DUP NOP\nDUP NOP\nDUP NOP\n");
    for (const LineResult& line : run.lines[1]) EXPECT_EQ(line.error, 0);
    EXPECT_EQ(run.lines[2][0].error, 0);
    EXPECT_EQ(run.lines[2][1].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(run.lines[2][2].error, ERR_DUPLICATE_SYMBOL);
    EXPECT_EQ(run.error_total[2], 2);
    // The first definition survives both passes. Had pass 1 stored the last address, 2, the first
    // line would have been the one to fail in pass 2.
    EXPECT_EQ(run.entry("DUP").value, 0u);
    // Each duplicate line still assembles.
    EXPECT_EQ(run.lines[2][2].bytes, Bytes{0x00});
    EXPECT_EQ(run.lines[2][2].address, 2u);
}

// What makes a duplicate is a differing address, not a repeated name. The bare TWICE emits
// nothing, so it and the next line both stand at 1; the NOP there moves the counter to 2, where
// the third one no longer matches.
TEST(Statement, TheSameLabelAtTheSameAddressIsNoError) {
    TwoPassRun run;
    run.run(" NOP\nTWICE\nTWICE NOP\nTWICE:\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    EXPECT_EQ(run.lines[2][1].error, 0);
    EXPECT_EQ(run.lines[2][2].error, 0);
    EXPECT_EQ(run.lines[2][3].error, ERR_DUPLICATE_SYMBOL) << "after the NOP the address is 2";
    EXPECT_EQ(run.entry("TWICE").value, 1u);
}

// Running the statement directly in pass 2 skips the pass that would have entered the label. Pass
// 2 checks labels against the table and does not add them, so NEW is still absent afterwards,
// although the NOP is assembled.
TEST(Statement, ALabelThatPassTwoDoesNotKnowIsAPhaseError) {
    SourceFixture fixture("NEW NOP\n");  // pass 2, empty symbol table
    fixture.run_statement();
    EXPECT_EQ(fixture.state.errors.line_error, ERR_PHASE);
    EXPECT_EQ(fixture.bytes(), Bytes{0x00});
    EXPECT_EQ(find_symbol(fixture.state, "NEW"), nullptr);

    // The label is checked on a line without a mnemonic too.
    SourceFixture bare("NEW\n");
    bare.run_statement();
    EXPECT_EQ(bare.state.errors.line_error, ERR_PHASE);
}

TEST(Statement, ALabelWhoseAddressChangedIsADuplicate) {
    SourceFixture fixture("MOVED NOP\n");
    // The stored address is 5 and the counter is set to 6 before the statement runs, which stands
    // for a label that moved between the passes.
    fixture.define("MOVED", 5, true);
    fixture.state.driver.location_counter = 6;
    fixture.run_statement();
    EXPECT_EQ(fixture.state.errors.line_error, ERR_DUPLICATE_SYMBOL);
    const SymbolEntry* entry = find_symbol(fixture.state, "MOVED");
    // The error leaves the stored value alone. The entry ends with SYMBOL_DEFINED as its sole
    // flag, without the SYMBOL_PASS1 that a definition made in pass 1 carries.
    EXPECT_EQ(entry->value, 5u);
    EXPECT_EQ(entry->flags, SYMBOL_DEFINED);
}

// The fixture's second argument selects pass 1. The NOP follows the label on the same line, yet
// the symbol and the listing address must both hold 1234H, the counter's value at the start of the
// statement.
TEST(Statement, DefineLabelInPassOneSetsBothFlagsAndTheAddress) {
    SourceFixture fixture("HERE NOP\n", 1);
    fixture.state.driver.location_counter = 0x1234;
    fixture.run_statement();
    EXPECT_EQ(fixture.state.errors.line_error, 0);
    const SymbolEntry* entry = find_symbol(fixture.state, "HERE");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, SYMBOL_PASS1 | SYMBOL_DEFINED);
    EXPECT_EQ(entry->value, 0x1234u);
    EXPECT_EQ(fixture.state.code.listing_address, 0x1234u);
    EXPECT_EQ(fixture.state.driver.label_text, "HERE");
}

// Pass 1 is the telling one: if the label were entered after the operands, HERE and SELF would be
// undefined there, while pass 2 would find them anyway. HERE is at 1 and the JR ends at 3, so the
// displacement is 1 - 3 = -2, stored as FE. SELF is at 3, giving 03 00.
TEST(Statement, TheLabelIsDefinedBeforeTheOperandsAreRead) {
    TwoPassRun run;
    run.run(" NOP\nHERE JR HERE\nSELF DW SELF\n");
    for (int pass : {1, 2}) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(run.lines[pass][1].error, 0);
        EXPECT_EQ(run.lines[pass][1].bytes, (Bytes{0x18, 0xFE}));
        EXPECT_EQ(run.lines[pass][2].bytes, (Bytes{0x03, 0x00}));
    }
}

// The lines alternate between setting a piece of per-statement state and needing it clear. The
// addresses run 0 (JP, three bytes), 3 (NOP), 4 (LD A,1, two bytes) and 6 (HERE), so the last
// label also checks that no length is carried over.
TEST(Statement, PerStatementStateIsResetForEveryLine) {
    TwoPassRun run;
    run.run(" JP AHEAD\n NOP\nAHEAD LD A,1\nHERE\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    // AHEAD already has its address from pass 1, but its line has not come up again in pass 2, so
    // the reference still counts as forward.
    EXPECT_TRUE(run.lines[2][0].forward_reference);
    EXPECT_FALSE(run.lines[2][1].forward_reference);
    EXPECT_EQ(run.lines[2][3].bytes, Bytes{}) << "no bytes carried over from LD A,1";
    ASSERT_NE(run.symbol("HERE"), nullptr);
    EXPECT_EQ(run.entry("HERE").value, 6u);
}

// An undefined operand in pass 1 must not change the length of the instruction. JP and LD HL take
// three bytes each even while FWD is unknown, which puts FWD at 6; with a shorter length the
// address would not match in pass 2. The errors of pass 1 do not enter the total of pass 2.
TEST(Statement, PassOneErrorsOfForwardReferencesAreDropped) {
    TwoPassRun run;
    run.run(" JP FWD\n LD HL,FWD\nFWD NOP\n");
    EXPECT_EQ(run.lines[1][0].error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(run.lines[1][1].error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(run.error_total[1], 2);
    EXPECT_EQ(run.lines[2][0].error, 0);
    EXPECT_EQ(run.lines[2][1].error, 0);
    EXPECT_EQ(run.error_total[2], 0);
    EXPECT_EQ(run.lines[2][1].bytes, (Bytes{0x21, 0x06, 0x00}));
}

TEST(Statement, ErrorTotalCountsLinesNotErrors) {
    // Each line has two faults: a bad label field, then a bad mnemonic field.
    TwoPassRun run;
    run.run("+ FOO\n1X 123\nB NOPE\n NOP\n");
    ASSERT_EQ(run.lines[2].size(), 4u);
    // The label field is processed before the mnemonic field, so its error comes first and is the
    // one the line keeps.
    EXPECT_EQ(run.lines[2][0].error, ERR_LABEL_USE);
    EXPECT_EQ(run.lines[2][1].error, ERR_LABEL_USE);
    EXPECT_EQ(run.lines[2][2].error, ERR_LABEL_USE);
    EXPECT_EQ(run.lines[2][3].error, 0);
    // Three bad lines with two faults each count as 3, not 6.
    EXPECT_EQ(run.error_total[2], 3);
}

TEST(Statement, TheEndOfTheSourceEndsThePass) {
    TwoPassRun last_nop;
    last_nop.run(" NOP\n NOP");  // the last line has no newline
    ASSERT_EQ(last_nop.lines[2].size(), 2u);
    EXPECT_EQ(last_nop.lines[2][1].bytes, Bytes{0x00});

    TwoPassRun last_comment;
    last_comment.run(" NOP\n; end");
    EXPECT_EQ(last_comment.lines[2].size(), 1u)
        << "a last comment line without newline is not a statement";

    TwoPassRun empty;
    empty.run("");
    EXPECT_TRUE(empty.lines[2].empty());

    // A state with no source attached has nothing to read, so the first call must already return
    // nonzero, the sign that the pass is over.
    AssemblyState state;
    state.driver.pass_number = 2;
    rewind_source(state);
    EXPECT_NE(process_statement(state), 0);
}

// A source that ends at its last byte: the last statement is read to its end
// and no further, by every field, token and string reader (the source is held
// as ravlin holds a file, in a block of exactly its size).
TEST(Statement, TheLastLineOfASourceThatEndsAtItsLastByte) {
    struct Case {
        std::string source;
        // Zero for a comment without a newline, which is not a statement; such a case has no last
        // line to compare.
        size_t statements;  // in pass 2
        Bytes bytes;        // of the last statement
        uint8_t error;
        std::vector<std::pair<std::string, uint16_t>> defined;
    };
    // Many rows pair a complete form with the same text cut short. Bytes may still come out when
    // the end is missing: FCCH sets the top bit of the last character (42 becomes C2) and FCCZ
    // adds its zero without a closing delimiter. "(IX+5" gets displacement 0, which keeps the
    // instruction at three bytes.
    const Case cases[] = {
        {" LD A,B", 1, {0x78}, 0, {}},
        {" NOP", 1, {0x00}, 0, {}},
        {" nop", 1, {0x00}, 0, {}},
        {"\tRET", 1, {0xC9}, 0, {}},
        {" EXX ", 1, {0xD9}, 0, {}},
        {"HERE", 1, {}, 0, {{"HERE", 0}}},
        {"HERE:", 1, {}, 0, {{"HERE", 0}}},
        {"HERE\t", 1, {}, 0, {{"HERE", 0}}},
        {"HERE ;x", 1, {}, 0, {{"HERE", 0}}},
        {"HERE\x01", 1, {}, 0, {{"HERE", 0}}},
        {"nop", 1, {}, 0, {{"NOP", 0}}},
        {"LOOP: NOP", 1, {0x00}, 0, {{"LOOP", 0}}},
        {"LOOP:NOP", 1, {}, 0, {{"LOOP:NOP", 0}}},
        {"   ", 1, {}, 0, {}},
        {"; a comment", 0, {}, 0, {}},
        {"*a comment", 0, {}, 0, {}},
        {" NOPE", 1, {}, ERR_UNKNOWN_INSTRUCTION, {}},
        {" 123", 1, {}, ERR_EXPRESSION_SYNTAX, {}},
        {" NOP 1", 1, {0x00}, ERR_ARGUMENT_FORMAT, {}},
        {" NOP X", 1, {0x00}, ERR_UNDEFINED_SYMBOL, {}},
        {" NOP\x01", 1, {0x00}, 0, {}},
        {" NOP\r", 1, {0x00}, 0, {}},
        {" LD A,B\r", 1, {0x78}, 0, {}},
        // Numbers, names and strings at the very end.
        {" DB 12", 1, {0x0C}, 0, {}},
        {" DB 0FFH", 1, {0xFF}, 0, {}},
        {" DB 12AB", 1, {0x04}, ERR_EXPRESSION_SYNTAX, {}},
        {" DB %", 1, {0x00}, 0, {}},
        {" DB $", 1, {0x00}, 0, {}},
        {" DB 1,", 1, {0x01, 0x00}, ERR_EXPRESSION_SYNTAX, {}},
        {" DB 5)", 1, {0x00}, ERR_EXPRESSION_SYNTAX, {}},
        {"FIVE EQU 5\n DW FIVE", 2, {0x05, 0x00}, 0, {{"FIVE", 5}}},
        {"FIVE EQU 5\n DW five", 2, {0x05, 0x00}, 0, {{"FIVE", 5}}},
        {"FIVE EQU 5", 1, {}, 0, {{"FIVE", 5}}},
        {" JP UNDEF", 1, {0xC3, 0x00, 0x00}, ERR_UNDEFINED_SYMBOL, {}},
        {" DB 'AB'", 1, {0x41, 0x42}, 0, {}},
        {" DB 'AB", 1, {0x41, 0x42}, ERR_STRING_DELIMITER, {}},
        {" DB \"A", 1, {0x41}, ERR_STRING_DELIMITER, {}},
        {" DB '", 1, {}, ERR_STRING_DELIMITER, {}},
        {" LD A,'", 1, {0x3E, 0x00}, ERR_STRING_DELIMITER, {}},
        {" LD A,(IX+5)", 1, {0xDD, 0x7E, 0x05}, 0, {}},
        {" LD A,(IX+5", 1, {0xDD, 0x7E, 0x00}, ERR_EXPRESSION_SYNTAX, {}},
        {" LD A,(IX+", 1, {0xDD, 0x7E, 0x00}, ERR_EXPRESSION_SYNTAX, {}},
        // AF' at the end: the apostrophe is read as a character, not a string.
        {" EX AF,AF'", 1, {0x08}, 0, {}},
        {" EX AF,AF", 1, {0x08}, ERR_EXPRESSION_SYNTAX, {}},
        {" PUSH AF", 1, {0xF5}, 0, {}},
        // Delimited strings at the very end, closed or not.
        {" FCC /AB/", 1, {0x41, 0x42}, 0, {}},
        {" FCC /AB", 1, {0x41, 0x42}, ERR_ARGUMENT_FORMAT, {}},
        {" FCCH /AB", 1, {0x41, 0xC2}, ERR_ARGUMENT_FORMAT, {}},
        {" FCCZ 'A", 1, {0x41, 0x00}, ERR_ARGUMENT_FORMAT, {}},
        {" FCC /", 1, {}, ERR_ARGUMENT_FORMAT, {}},
        {" FCC", 1, {}, ERR_ARGUMENT_FORMAT, {}},
        {" FCC ", 1, {}, ERR_ARGUMENT_FORMAT, {}},
        // Ending in a line feed, with nothing after it.
        {" NOP\n", 1, {0x00}, 0, {}},
        {" LD A,B\n", 1, {0x78}, 0, {}},
        {"HERE\n", 1, {}, 0, {{"HERE", 0}}},
        {" RET\r\n", 1, {0xC9}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + printable(c.source) + "'");
        TwoPassRun run;
        // This has to be set before the run, which is when the source is put in place. With no
        // spare byte behind the text, a reader that goes one too far leaves the block.
        run.exact_end = true;
        run.run(c.source);
        // Checked with ASSERT because the last element is taken below, and that is undefined on an
        // empty vector.
        ASSERT_EQ(run.lines[2].size(), c.statements);
        EXPECT_EQ(run.lines[1].size(), c.statements);
        if (c.statements != 0) {
            const LineResult& last = run.lines[2].back();
            EXPECT_EQ(hex_bytes(last.bytes), hex_bytes(c.bytes));
            EXPECT_EQ(last.error, c.error);
        }
        // Where a case has an earlier line, it is a correct EQU, so the total depends on the last
        // statement alone.
        EXPECT_EQ(run.error_total[2], c.error == 0 ? 0 : 1);
        for (const auto& [name, value] : c.defined) EXPECT_EQ(run.value_of(name), value) << name;
        if (c.defined.empty()) {
            EXPECT_EQ(run.state.symbols.entry_count, 0u);
        }
    }
}

// Zero means that a statement was processed and nonzero that the source is used up. A caller can
// therefore loop until the result is nonzero, and must not expect a line's results from that final
// call.
TEST(Statement, ProcessStatementReturnsZeroAfterAStatement) {
    SourceFixture fixture(" NOP\n");
    fixture.state.errors.line_error = 0;
    rewind_source(fixture.state);
    EXPECT_EQ(process_statement(fixture.state), 0);
    EXPECT_EQ(fixture.bytes(), Bytes{0x00});
    EXPECT_NE(process_statement(fixture.state), 0) << "nothing is left";
}

// --- Error recording -------------------------------------------------------

// The codes are the numbers the listing shows beside each message. The texts
// themselves are the assembler's own, and the golden case
// list_every_error_message shows each of them in a listing.
TEST(Errors, EveryCodeHasItsOwnMessage) {
    // Listed in numeric order, since the position in this array is compared with the code itself:
    // index 0 must hold 1 and index 9 must hold 10.
    const uint8_t codes[] = {ERR_UNKNOWN_INSTRUCTION, ERR_OUT_OF_RANGE,
                             ERR_DUPLICATE_SYMBOL,    ERR_INVALID_REGISTER,
                             ERR_UNDEFINED_SYMBOL,    ERR_EXPRESSION_SYNTAX,
                             ERR_ARGUMENT_FORMAT,     ERR_STRING_DELIMITER,
                             ERR_LABEL_USE,           ERR_PHASE};
    // Ten codes and the row for 0 make eleven rows. The check comes first because the loop uses
    // the codes as indexes into the table.
    ASSERT_EQ(std::size(error_message_table), std::size(codes) + 1)
        << "code 0, no error, and one row a code";
    for (size_t i = 0; i < std::size(codes); ++i) {
        SCOPED_TRACE(error_message_table[codes[i]]);
        EXPECT_EQ(codes[i], i + 1) << "the codes run from 1 to 10 in this order";
        EXPECT_FALSE(error_message_table[codes[i]].empty());
        // Comparing with the earlier entries alone covers each pair of messages once, 45 pairs for
        // ten codes.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(error_message_table[codes[i]], error_message_table[codes[j]]);
    }
}

// A nonzero line_error marks the line as already counted. The second and third calls find it set,
// so they change neither the code nor the count.
TEST(Errors, TheFirstErrorOfALineWinsAndCountsOnce) {
    AssemblyState state;
    record_error(state, ERR_INVALID_REGISTER);
    record_error(state, ERR_EXPRESSION_SYNTAX);
    record_error(state, ERR_ARGUMENT_FORMAT);
    EXPECT_EQ(state.errors.line_error, ERR_INVALID_REGISTER);
    EXPECT_EQ(state.errors.error_count, 1);

    // Clearing the code is what lets the next error be stored and counted. The running count is
    // separate and is not touched by the clearing.
    state.errors.line_error = 0;  // the driver starts the next line
    record_error(state, ERR_PHASE);
    EXPECT_EQ(state.errors.line_error, ERR_PHASE);
    EXPECT_EQ(state.errors.error_count, 2);

    state.errors.line_error = 0;  // a line without an error
    EXPECT_EQ(state.errors.error_count, 2);
}

// The flags describe the current expression, whereas line_error belongs to the whole line. A
// second bad expression must therefore still be marked invalid, or its value could be used as if
// it were good, even though the line keeps its first error.
TEST(Errors, ExpressionErrorSetsBothFlagsEvenWhenTheLineAlreadyHasAnError) {
    AssemblyState state;
    expression_error(state, ERR_UNDEFINED_SYMBOL);
    EXPECT_TRUE(state.errors.expression_invalid);
    EXPECT_TRUE(state.errors.forward_reference);
    EXPECT_EQ(state.errors.line_error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(state.errors.error_count, 1);

    // The flags are cleared by hand while line_error stays set, as when a new expression begins on
    // a line that already has an error.
    state.errors.expression_invalid = false;
    state.errors.forward_reference = false;
    expression_error(state, ERR_STRING_DELIMITER);
    EXPECT_TRUE(state.errors.expression_invalid);
    EXPECT_TRUE(state.errors.forward_reference);
    EXPECT_EQ(state.errors.line_error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(state.errors.error_count, 1);
}

// Starting at 65534, the first error reaches the limit and three more leave it there. Each of
// those lines must still get its own code, so a full count does not stop errors from being
// recorded.
TEST(Errors, ErrorCountSaturatesAt65535) {
    AssemblyState state;
    state.errors.error_count = 65534;
    record_error(state, ERR_PHASE);
    EXPECT_EQ(state.errors.error_count, 65535);
    for (int line = 0; line < 3; ++line) {
        state.errors.line_error = 0;
        record_error(state, ERR_OUT_OF_RANGE);
        EXPECT_EQ(state.errors.error_count, 65535) << "never wraps to 0";
        EXPECT_EQ(state.errors.line_error, ERR_OUT_OF_RANGE);
    }
}

TEST(Errors, SaturationThroughStatements) {
    TwoPassRun run;
    std::string source;
    for (int i = 0; i < 4; ++i) source += " NOPE\n";
    // Pass 1 is run in full to load the source. It meets the same four bad lines, so the count is
    // overwritten only afterwards.
    run.run_pass(1, source);
    run.state.errors.error_count = 65533;  // as if the pass had already met that many bad lines
    run.state.driver.pass_number = 2;
    // Pass 1 has read to the end of the source; without going back to the start, the first call
    // below would find nothing left.
    rewind_source(run.state);
    for (int i = 0; i < 4; ++i) {
        // No driver loop runs here, so the test clears the code itself. Otherwise the lines after
        // the first would look already counted and the total would stop at 65534.
        run.state.errors.line_error = 0;
        ASSERT_EQ(process_statement(run.state), 0);
        EXPECT_EQ(run.state.errors.line_error, ERR_UNKNOWN_INSTRUCTION);
    }
    // The four errors take the count from 65533 to 65534 and 65535, and the last two leave it
    // there.
    EXPECT_EQ(run.state.errors.error_count, 65535);
}

}  // namespace
