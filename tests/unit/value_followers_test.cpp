// What may follow a value, on every way the assembler reads one straight from
// the line: the scanner's own runs of digits and names, evaluate_whole's single
// value before the line's end or a comma, and take_decimal_then_close's digits
// before an index displacement's ")". Each short way must end exactly where the
// general way ends, so a value followed by any infix operator, by a ")", by a
// second operand or by a byte the reader drops is checked in every statement
// that reads a value: data lists, instructions, index displacements, memory
// operands, EQU, ORG, DS and END. Every expected value is worked out below
// from the operator table; every expected byte from the instruction's encoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The expression is always a token worth 5, then the follower.
struct Follower {
    const char* text;
    uint16_t value;  // of the whole expression as the statement takes it
    uint8_t error;
};

// Every infix operator of the language after the 5, the operands chosen so that
// no result is 5 itself: a statement that stopped at the 5 shows at once.
const Follower kInfixFollowers[] = {
    {"*3", 15, 0},
    {"/2", 2, 0},
    {"\\3", 2, 0},
    {"+3", 8, 0},
    {"-3", 2, 0},
    {"<6", 1, 0},
    {"<=5", 1, 0},
    {">4", 1, 0},
    {">=5", 1, 0},
    {"==5", 1, 0},
    {"!=4", 1, 0},
    {"<<2", 20, 0},
    {">>1", 2, 0},
    {"&6", 4, 0},
    {"^6", 3, 0},
    {"|2", 7, 0},
    // Blanks and tabs around the operator.
    {" *3", 15, 0},
    {"\t+\t3", 8, 0},
    {" << 2", 20, 0},
    {" | 2", 7, 0},
    // A byte the reader drops stands between the value and the operator.
    {"\x01+3", 8, 0},
    {" \x01 *3", 15, 0},
    {"\x7F<<2", 20, 0},
    // A lone '!' is "!=" with the next character swallowed: error 6, and the
    // value kept (5 != 4).
    {"!x4", 1, ERR_EXPRESSION_SYNTAX},
};

// A value where an operator should be: error 6 and the value 0.
const Follower kBrokenFollowers[] = {
    {" 6", 0, ERR_EXPRESSION_SYNTAX},     {" ~1", 0, ERR_EXPRESSION_SYNTAX},
    {" =1", 0, ERR_EXPRESSION_SYNTAX},    {"=<6", 0, ERR_EXPRESSION_SYNTAX},
    {"=>6", 0, ERR_EXPRESSION_SYNTAX},    {"'A'", 0, ERR_EXPRESSION_SYNTAX},
    {"$", 0, ERR_EXPRESSION_SYNTAX},      {"#", 0, ERR_EXPRESSION_SYNTAX},
    {"\x01 6", 0, ERR_EXPRESSION_SYNTAX},
};

// Where the expression is the whole operand: a ")" that closes nothing is
// error 6 wherever it stands, and so is an operator with nothing after it; a
// comment or a dropped byte ends the value.
const Follower kTopLevelFollowers[] = {
    {"*", 0, ERR_EXPRESSION_SYNTAX},
    {" +", 0, ERR_EXPRESSION_SYNTAX},
    {")", 0, ERR_EXPRESSION_SYNTAX},
    {" )", 0, ERR_EXPRESSION_SYNTAX},
    {")+1", 0, ERR_EXPRESSION_SYNTAX},
    {"(1)", 0, ERR_EXPRESSION_SYNTAX},
    {" (1)", 0, ERR_EXPRESSION_SYNTAX},
    {";)", 5, 0},
    {" ; *3", 5, 0},
    {"\x01", 5, 0},
    {"\t\x02", 5, 0},
};

// Tokens worth 5 in each notation: the scanner reads a run of decimal digits
// at once and hands anything with a letter in it to the number conversion or
// the symbol table.
const char* const kFives[] = {
    "5",  "05", "5D", "5T",   "0101B", "0101b", "5Q",   "5O",
    "5H", "5h", "$5", "%101", "@5",    "FIVE",  "five",
};

struct Context {
    const char* line;  // '#' stands for the expression
    // The statement goes on after the expression (the operand's own ")", or a
    // comma and more): a comment there would end it early.
    bool goes_on;
    Bytes (*bytes)(uint16_t value);
    // Where a context shows its value other than in bytes: the address the
    // listing shows (EQU, ORG, END) or the location counter after it (DS).
    enum { BYTES, LISTED_ADDRESS, NEXT_ADDRESS } shows = BYTES;
};

uint8_t lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

const Context kContexts[] = {
    {" DB #", false, [](uint16_t v) { return Bytes{lo(v)}; }},
    {" FCB #,1", true,
     [](uint16_t v) {
         return Bytes{lo(v), 0x01};
     }},
    {" FDB 1,#", false,
     [](uint16_t v) {
         return Bytes{0x01, 0x00, lo(v), hi(v)};
     }},
    {" DW #", false,
     [](uint16_t v) {
         return Bytes{lo(v), hi(v)};
     }},
    {" DRW #", false,
     [](uint16_t v) {
         return Bytes{hi(v), lo(v)};
     }},
    {" RDB #,2", true,
     [](uint16_t v) {
         return Bytes{hi(v), lo(v), 0x00, 0x02};
     }},
    {" LD A,#", false,
     [](uint16_t v) {
         return Bytes{0x3E, lo(v)};
     }},
    {" LD HL,#", false,
     [](uint16_t v) {
         return Bytes{0x21, lo(v), hi(v)};
     }},
    {" LD (IX+1),#", false,
     [](uint16_t v) {
         return Bytes{0xDD, 0x36, 0x01, lo(v)};
     }},
    {" JP #", false,
     [](uint16_t v) {
         return Bytes{0xC3, lo(v), hi(v)};
     }},
    {" CALL NZ,#", false,
     [](uint16_t v) {
         return Bytes{0xC4, lo(v), hi(v)};
     }},
    {" CP #", false,
     [](uint16_t v) {
         return Bytes{0xFE, lo(v)};
     }},
    {" LD A,(#)", true,
     [](uint16_t v) {
         return Bytes{0x3A, lo(v), hi(v)};
     }},
    {" LD (#),HL", true,
     [](uint16_t v) {
         return Bytes{0x22, lo(v), hi(v)};
     }},
    {" LD A,(IX+#)", true,
     [](uint16_t v) {
         return Bytes{0xDD, 0x7E, lo(v)};
     }},
    {" LD (IY+#),B", true,
     [](uint16_t v) {
         return Bytes{0xFD, 0x70, lo(v)};
     }},
    {" INC (IX+#)", true,
     [](uint16_t v) {
         return Bytes{0xDD, 0x34, lo(v)};
     }},
    {"X EQU #", false, nullptr, Context::LISTED_ADDRESS},
    {" ORG #", false, nullptr, Context::LISTED_ADDRESS},
    {" END #", false, nullptr, Context::LISTED_ADDRESS},
    {" DS #", false, nullptr, Context::NEXT_ADDRESS},
};

std::string shown(const Context& context, uint16_t value) {
    switch (context.shows) {
        case Context::BYTES: return hex_bytes(context.bytes(value));
        case Context::LISTED_ADDRESS: return "listed at " + hex_number(value, 4);
        case Context::NEXT_ADDRESS: return "next at " + hex_number(value, 4);
    }
    return {};
}

std::string shown(const Context& context, const LineResult& line) {
    switch (context.shows) {
        case Context::BYTES: return hex_bytes(line.bytes);
        case Context::LISTED_ADDRESS: return "listed at " + hex_number(line.listing_address, 4);
        case Context::NEXT_ADDRESS: return "next at " + hex_number(line.next_address, 4);
    }
    return {};
}

// Thousands of lines: the first few that go wrong are reported, and how many did.
struct Mismatches {
    unsigned count = 0;
    void report(const std::string& line, const std::string& what) {
        if (count++ < 12) ADD_FAILURE() << "'" << printable(line) << "': " << what;
    }
    ~Mismatches() { EXPECT_EQ(count, 0u) << "lines that went wrong"; }
};

// The line, after "FIVE EQU 5", in both passes; pass 2's result is checked.
void check_line(Mismatches& mismatches, const Context& context, const std::string& expression,
                uint16_t value, uint8_t error) {
    std::string line = context.line;
    line.replace(line.find('#'), 1, expression);
    TwoPassRun run;
    run.run("FIVE EQU 5\n" + line + "\n");
    if (run.lines[2].size() != 2) {
        mismatches.report(line, std::to_string(run.lines[2].size()) + " statements");
        return;
    }
    const LineResult& result = run.lines[2][1];
    std::string expected = shown(context, value) + ", error " + std::to_string(error);
    std::string actual = shown(context, result) + ", error " + std::to_string(result.error);
    if (actual != expected) mismatches.report(line, actual + ", expected " + expected);
    if (run.error_total[2] != (error != 0 ? 1 : 0)) {
        mismatches.report(line, std::to_string(run.error_total[2]) + " lines with errors");
    }
}

void check_followers(const Follower* begin, const Follower* end, bool whole_operand_only) {
    Mismatches mismatches;
    for (const Context& context : kContexts) {
        if (whole_operand_only && context.goes_on) continue;
        for (const char* five : kFives) {
            for (const Follower* f = begin; f != end; ++f) {
                check_line(mismatches, context, std::string(five) + f->text, f->value, f->error);
            }
        }
    }
}

TEST(ValueFollowers, EveryInfixOperatorAfterAValue) {
    check_followers(std::begin(kInfixFollowers), std::end(kInfixFollowers), false);
}

TEST(ValueFollowers, ASecondOperandOrAMissingOneAfterAValue) {
    check_followers(std::begin(kBrokenFollowers), std::end(kBrokenFollowers), false);
}

TEST(ValueFollowers, AParenthesisALoneOperatorOrACommentAfterAWholeOperand) {
    check_followers(std::begin(kTopLevelFollowers), std::end(kTopLevelFollowers), true);
}

// A dropped byte does not end a run of digits: what follows it continues the
// number (5, a control byte, 6 is 56), on every way a number is read.
TEST(ValueFollowers, ADroppedByteBetweenDigitsJoinsThem) {
    Mismatches mismatches;
    for (const Context& context : kContexts) {
        check_line(mismatches, context,
                   "5\x01"
                   "6",
                   56, 0);
        check_line(mismatches, context,
                   "5\x80"
                   "6+1",
                   57, 0);
        check_line(mismatches, context,
                   "0\x7F"
                   "5H*2",
                   10, 0);
    }
}

// The cases the short ways were seen to get wrong, spelled out: each is the
// value 0 with error 6, never the 5 alone without an error.
TEST(ValueFollowers, AParenthesisAfterAValueIsError6) {
    struct {
        const char* line;
        Bytes bytes;
    } const cases[] = {
        {" DB 5)", {0x00}},
        {" DB 5 )", {0x00}},
        {" DB 5),7", {0x00, 0x07}},
        {" DW 5)", {0x00, 0x00}},
        {" LD A,5)", {0x3E, 0x00}},
        {" JP 5)", {0xC3, 0x00, 0x00}},
        {" LD HL,5)", {0x21, 0x00, 0x00}},
        {" DB 'A')", {0x00}},
        {" DB $)", {0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TwoPassRun run;
        run.run(std::string(c.line) + "\n");
        ASSERT_EQ(run.lines[2].size(), 1u);
        EXPECT_EQ(hex_bytes(run.lines[2][0].bytes), hex_bytes(c.bytes));
        EXPECT_EQ(run.lines[2][0].error, ERR_EXPRESSION_SYNTAX);
    }
}

}  // namespace
