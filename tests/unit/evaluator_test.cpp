// The expression evaluator: precedence climbing over unsigned 16-bit values,
// where an expression ends, what is left in the current token, the errors, and
// nesting that can never exhaust the stack.
#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/assembly_state.h"
#include "source/token_scanner.h"
#include "test_support.h"

namespace {

// The location counter that make_line sets, so that "$" and "*" as operands have a known value. In
// "**2" the first star is this counter and the second multiplies: 0100H * 2 = 0200H.
constexpr uint16_t LOCATION = 0x0100;

// A fixture over one operand field (after a blank, as in a statement), with
// the location counter at 0100 and a few symbols defined.
SourceFixture make_line(std::string_view text) {
    // The newline ends the source line, so an expression without a comma runs to TOKEN_END.
    SourceFixture fixture(" " + std::string(text) + "\n");
    fixture.state.driver.location_counter = LOCATION;
    fixture.define("TEN", 10);
    // The third argument marks the symbol as a forward reference. Evaluating it sets
    // errors.forward_reference but records no error, unlike TEN, which is defined without it.
    fixture.define("AHEAD", 0x2000, true);
    return fixture;
}

struct ValueCase {
    const char* text;
    uint16_t value;
};

// Runs the cases of a pointer range that must evaluate without error and use up the whole operand.
// A fresh fixture for each case keeps the scanner position and the error state of one text from
// leaking into the next.
void check_values(const ValueCase* begin, const ValueCase* end) {
    for (const ValueCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        SourceFixture fixture = make_line(c->text);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(evaluate_expression(state), c->value);
        // The right value alone is not enough: an operand can yield a value and still record an
        // error on the line, as "5! 3" does further down.
        EXPECT_EQ(state.errors.line_error, 0);
        EXPECT_FALSE(state.errors.expression_invalid);
        // The end token must be the current one afterwards. A value computed from just the front
        // part of the text would otherwise pass unnoticed.
        EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_END);
    }
}

// Shifts bind looser than addition: "1+2<<3" is (1+2)<<3 = 24 and "1<<2+1" is 1<<3 = 8. "|" and
// "^" share a level and go left to right, so "1|2^3" is 3^3 = 0. Prefix operators bind tighter
// than binary ones: "-4/2" is FFFCH/2 = 7FFEH, an unsigned division, and "=<1234H+1" is 34H+1.
// Comparisons are unsigned too, so "-1<1" is 0 because FFFFH is not below 1.
TEST(Evaluator, WorkedExamples) {
    const ValueCase cases[] = {
        {"2+3*4", 14},
        {"10-4-3", 3},
        {"100/10/5", 2},
        {"(1+2)*3", 9},
        {"1+2<<3", 24},
        {"1<<2+1", 8},
        {"5>3==1", 1},
        {"6&3|8", 10},
        {"8|6&3", 10},
        {"1|2^3", 0},
        {"-2*3", 0xFFFA},
        {"-4/2", 0x7FFE},
        {"-1+2", 1},
        {"=>1234H", 0x12},
        {"=<1234H", 0x34},
        {"=1234H", 0x3412},
        {"$+2", 0x0102},
        {"*+2", 0x0102},
        {"**2", 0x0200},
        {"'A'+1", 0x42},
        // Consequences of the precedence table.
        {"~0+1", 0xFFFE},
        {"~1&3", 2},
        {"=<1234H+1", 0x35},
        {"=>1234H+1", 0x13},
        {"-1<1", 0},
        {"1<-1", 1},
        {"2*3+4*5", 26},
        {"2+3==5", 1},
        {"1==1&1==2", 0},
        {"3&5^6", 7},
        {"1<<2<<3", 32},
        {"7-2+1", 6},
        {"64/4*2", 32},
        {"-(2+3)", 0xFFFB},
        {"~(0+1)", 0xFFFE},
        {"$-$", 0},
        {"* - 100H", 0},
        {"(((2)))", 2},
        {"( 1 + 2 ) * ( 3 + 4 )", 21},
    };
    check_values(std::begin(cases), std::end(cases));
}

// "\" is the remainder, so 65535\10 gives 5, and a left shift drops the bits pushed past bit 15.
// "=" swaps the two bytes (0012H becomes 1200H), "=<" takes the low byte and "=>" the high byte. A
// two-character string puts its first character in the high byte. The shift counts 0 and 15 are
// the two ends of the accepted range.
TEST(Evaluator, EveryOperator) {
    const ValueCase cases[] = {
        {"7*6", 42},        {"7/2", 3},           {"0FFFFH/2", 0x7FFF},
        {"7\\2", 1},        {"0FFFFH\\10", 5},    {"3+4", 7},
        {"3-4", 0xFFFF},    {"1<2", 1},           {"2<1", 0},
        {"2<2", 0},         {"2<=2", 1},          {"3<=2", 0},
        {"2>1", 1},         {"1>2", 0},           {"2>=2", 1},
        {"1>=2", 0},        {"2==2", 1},          {"2==3", 0},
        {"2!=2", 0},        {"2!=3", 1},          {"0FFFFH>1", 1},
        {"1<<15", 0x8000},  {"1<<0", 1},          {"0FFFFH<<4", 0xFFF0},
        {"8000H>>15", 1},   {"8000H>>0", 0x8000}, {"0FFFFH>>4", 0x0FFF},
        {"0F0H&3CH", 0x30}, {"0F0H^3CH", 0xCC},   {"0F0H|0FH", 0xFF},
        {"-0", 0},          {"-1", 0xFFFF},       {"+5", 5},
        {"~0", 0xFFFF},     {"~0FFFFH", 0},       {"=0", 0},
        {"=12H", 0x1200},   {"=<0FFFFH", 0xFF},   {"=>0FFFFH", 0xFF},
        {"(5)", 5},         {"*", LOCATION},      {"$", LOCATION},
        {"'AB'", 0x4142},   {"TEN*TEN", 100},
    };
    check_values(std::begin(cases), std::end(cases));
}

// Stacked prefixes apply from the inside out: "-~5" negates FFFAH to 6, while "~-5" inverts FFFBH
// to 4. Results wrap modulo 65536 without an error: 300*300 = 90000 leaves 24464.
TEST(Evaluator, EdgeCasesThatSucceed) {
    const ValueCase cases[] = {
        {"+5", 5},         {"--5", 5},          {"-~5", 6},      {"~-5", 4},
        {"- -5", 5},       {"65535+1", 0},      {"0-1", 0xFFFF}, {"300*300", 24464},
        {"'AB'>>8", 0x41}, {"'AB'&0FFH", 0x42}, {"1+'A'", 0x42},
    };
    check_values(std::begin(cases), std::end(cases));
}

// One value alone, the usual expression, is read without the general machinery
// whenever the line's own bytes show its end: it must end just as the general
// way ends it, whatever stands after it.
TEST(Evaluator, AValueAloneEndsAsAWholeExpressionDoes) {
    // The texts vary what follows the value: nothing, a blank, a tab with a comment, a control
    // character. A number too large for 16 bits wraps without an error, so "65536" reads as 0.
    const ValueCase cases[] = {
        {"5", 5},     {"5 ", 5},     {"5\t; a comment", 5}, {"65535", 0xFFFF},
        {"65536", 0}, {"'A'", 0x41}, {"'AB' ", 0x4142},     {"TEN", 10},
        {"5\x01", 5}, {"5\x01 ", 5}, {"0FFH", 0xFF},        {"$", LOCATION},
    };
    check_values(std::begin(cases), std::end(cases));
}

struct FailureCase {
    const char* text;
    uint8_t error;
    uint16_t ended_on;  // TOKEN_END or TOKEN_COMMA in current_token afterwards
};

// Covers missing operands, unbalanced parentheses, two values in a row, prefix operators in a
// binary position, bad shift counts and zero divisors. The error code depends on the cause: an
// unknown name gives ERR_UNDEFINED_SYMBOL and an unclosed string ERR_STRING_DELIMITER, even as a
// right operand. Where a comma cuts the expression short, it remains the current token, also from
// inside a parenthesis as in "(1,2)".
TEST(Evaluator, ErrorsGiveZero) {
    const FailureCase cases[] = {
        {"", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {",5", ERR_EXPRESSION_SYNTAX, TOKEN_COMMA},
        {"5 6", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"5+", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"5*", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"-", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"(1+2", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"((1)", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1+2)", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {")", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"()", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"(1,2)", ERR_EXPRESSION_SYNTAX, TOKEN_COMMA},
        {"1<<16", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1<<-1", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1>>16", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1+A", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"A", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"HL+1", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"~&1", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"&1", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"/2", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1 ~2", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1 (2)", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1 =2", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"'A' 'B'", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"'A'''", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"#1", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1#", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"1[2]", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"`", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"7/0", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"7\\0", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"7/(1-1)", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"UNDEFINED", ERR_UNDEFINED_SYMBOL, TOKEN_END},
        {"UNDEFINED+1", ERR_UNDEFINED_SYMBOL, TOKEN_END},
        {"1+UNDEFINED", ERR_UNDEFINED_SYMBOL, TOKEN_END},
        {"12AB", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"0+12AB", ERR_EXPRESSION_SYNTAX, TOKEN_END},
        {"'AB", ERR_STRING_DELIMITER, TOKEN_END},
        {"1+'AB", ERR_STRING_DELIMITER, TOKEN_END},
        {"5+,6", ERR_EXPRESSION_SYNTAX, TOKEN_COMMA},
        {"-,6", ERR_EXPRESSION_SYNTAX, TOKEN_COMMA},
        {"(,6", ERR_EXPRESSION_SYNTAX, TOKEN_COMMA},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.text);
        SourceFixture fixture = make_line(c.text);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(evaluate_expression(state), 0);
        EXPECT_EQ(state.errors.line_error, c.error);
        // One failure must count once, even where several nested levels see it on the way out.
        EXPECT_EQ(state.errors.error_count, 1);
        EXPECT_TRUE(state.errors.expression_invalid);
        // A failed expression is also flagged as a forward reference, so this flag by itself does
        // not tell an AHEAD-like symbol from an error. expression_invalid does.
        EXPECT_TRUE(state.errors.forward_reference);
        EXPECT_EQ(token_kind(state.scanner.current_token), c.ended_on);
    }
}

TEST(Evaluator, RefusedRightOperandLeavesTheLeftOperand) {
    // The raw level value before evaluate_expression forces it to 0: a shift
    // count above 15 and a zero divisor both leave the left operand.
    const ValueCase cases[] = {
        {"7/0", 7},   {"7\\0", 7},  {"1234H/0", 0x1234},   {"9\\(2-2)", 9}, {"5+7/0", 12},
        {"1<<16", 1}, {"3<<-1", 3}, {"8000H>>16", 0x8000}, {"7/0+1", 8},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        SourceFixture fixture = make_line(c.text);
        AssemblyState& state = fixture.state;
        // evaluate returns the value as computed, so the surviving left operand is visible and
        // takes part in what follows: "5+7/0" becomes 5+7 = 12 and "7/0+1" becomes 7+1 = 8. In
        // "3<<-1" the count is FFFFH, far above 15.
        EXPECT_EQ(evaluate(state, LIMIT_TOP), c.value);
        EXPECT_EQ(state.errors.line_error, ERR_EXPRESSION_SYNTAX);
        EXPECT_TRUE(state.errors.expression_invalid);
    }
}

// Reads a list of operands by calling evaluate_expression repeatedly on one state. The current
// token tells the caller whether another operand follows (TOKEN_COMMA) or the list is finished
// (TOKEN_END).
TEST(Evaluator, AnExpressionEndsAtItsComma) {
    SourceFixture fixture = make_line("5,2*3 , 7");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate_expression(state), 5);
    EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_COMMA);
    // The comma was consumed: the next expression starts after it.
    EXPECT_EQ(evaluate_expression(state), 6);
    EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_COMMA);
    EXPECT_EQ(evaluate_expression(state), 7);
    EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_END);
    EXPECT_EQ(state.errors.line_error, 0);
}

TEST(Evaluator, LeadingCommaIsLeftInTheCurrentToken) {
    SourceFixture fixture = make_line(",5");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate_expression(state), 0);
    EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_COMMA);
    EXPECT_EQ(state.errors.line_error, ERR_EXPRESSION_SYNTAX);
    // The comma is consumed once: what follows is the 5.
    const Token& next = next_token(state);
    EXPECT_EQ(next.kind_word, TOKEN_VALUE);
    EXPECT_EQ(next.value, 5);
}

// The operand of "-" meets the comma first and has to hand it to the outer level. If it were lost
// there, the current token would not be a comma. If it were handed on twice, next_token would
// return the comma again instead of the 5.
TEST(Evaluator, CommaInsideAPrefixOperandTravelsOutOnce) {
    SourceFixture fixture = make_line("-,5");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate_expression(state), 0);
    EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_COMMA);
    const Token& next = next_token(state);
    EXPECT_EQ(next.kind_word, TOKEN_VALUE);
    EXPECT_EQ(next.value, 5);
}

TEST(Evaluator, AfterAStrayParenthesisTheRestIsStillRead) {
    // The ")" is dropped and the rest of the expression is consumed as usual.
    SourceFixture fixture = make_line("1+2)*3,4");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate_expression(state), 0);
    // Although the error arose at ")", the "*3" behind it has been read as well, so the next
    // operand starts cleanly at the 4.
    EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_COMMA);
    EXPECT_EQ(evaluate(state, LIMIT_TOP), 4);
}

// The character after "!" is taken as if it were "=", whatever it is: "5!x3" compares 5 with 3,
// and "5!<5" compares 5 with 5 and gives 0.
TEST(Evaluator, ExclamationRecordsAnErrorButKeepsTheValue) {
    const ValueCase cases[] = {
        {"5! 3", 1},  // read as 5!=3
        {"5!x3", 1},
        {"5!<5", 0},
        {"2+3!=5", 0},  // correctly written: no error
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.text);
        SourceFixture fixture = make_line(c.text);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(evaluate_expression(state), c.value);
        // The line carries an error, but the expression still counts as valid, which is why its
        // value is not forced to 0.
        EXPECT_FALSE(state.errors.expression_invalid);
        EXPECT_FALSE(state.errors.forward_reference);
        // Derives the expected error from the text itself: a case that contains "!=" must leave
        // the line without one.
        bool written_correctly = std::string_view(c.text).find("!=") != std::string_view::npos;
        EXPECT_EQ(state.errors.line_error, written_correctly ? 0 : ERR_EXPRESSION_SYNTAX);
    }
}

// Called directly with LIMIT_PAREN, as if the "(" had already been read. At this level ")" is the
// proper end, whereas the same character under evaluate_expression is an error.
TEST(Evaluator, ParenthesisLevelEndsAtItsClosingParenthesis) {
    SourceFixture fixture = make_line("1+2)*3");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate(state, LIMIT_PAREN), 3);
    EXPECT_EQ(state.errors.line_error, 0);
    // The ")" was consumed; the "*" is next.
    const Token& next = next_token(state);
    EXPECT_EQ(next.kind_word, 0xC102);
    EXPECT_EQ(next.value, '*');
}

// A comma in place of the ")" is an error, yet the value so far is returned. Pushing the comma
// back lets the enclosing level find it, which is how "(1,2)" ends on TOKEN_COMMA.
TEST(Evaluator, ParenthesisLevelPushesBackItsComma) {
    SourceFixture fixture = make_line("1,2");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate(state, LIMIT_PAREN), 1);
    EXPECT_EQ(state.errors.line_error, ERR_EXPRESSION_SYNTAX);
    EXPECT_TRUE(state.scanner.token_pushed_back);
    EXPECT_EQ(next_token(state).kind_word, TOKEN_COMMA);
}

// A flag left over from earlier must survive evaluate, because nested levels would otherwise erase
// an error already found in the same expression. evaluate_expression starts a new expression and
// resets it.
TEST(Evaluator, InvalidFlagIsClearedOnlyByTheWholeExpression) {
    {
        SourceFixture fixture = make_line("5");
        fixture.state.errors.expression_invalid = true;
        EXPECT_EQ(evaluate(fixture.state, LIMIT_TOP), 5);
        EXPECT_TRUE(fixture.state.errors.expression_invalid);
    }
    {
        SourceFixture fixture = make_line("5");
        fixture.state.errors.expression_invalid = true;
        EXPECT_EQ(evaluate_expression(fixture.state), 5);
        EXPECT_FALSE(fixture.state.errors.expression_invalid);
    }
}

TEST(Evaluator, ForwardReferenceIsMarkedWithoutError) {
    SourceFixture fixture = make_line("AHEAD+1");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate_expression(state), 0x2001);
    EXPECT_TRUE(state.errors.forward_reference);
    EXPECT_EQ(state.errors.line_error, 0);
}

// The text holds three faults: an undefined symbol, a shift count that is too large and an
// unclosed string. The code of the first stays in line_error and the count stays at 1.
TEST(Evaluator, OnlyTheFirstErrorOfTheLineIsRecorded) {
    SourceFixture fixture = make_line("UNDEFINED+1<<16+'x");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(evaluate_expression(state), 0);
    EXPECT_EQ(state.errors.line_error, ERR_UNDEFINED_SYMBOL);
    EXPECT_EQ(state.errors.error_count, 1);
}

// Joins count copies of piece; a count of 0 gives an empty string. Reserving the full size first
// avoids repeated growth for the texts with 100,000 pieces.
std::string repeated(std::string_view piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text.append(piece);
    return text;
}

// The repeat counts make a lost or extra level show in the value: 255 negations of 5 give FFFBH
// and 254 give 5 again, and 255 byte swaps turn 0001H into 0100H. The blank in "= " is needed
// because "==" would be read as the equality operator. The mixed case adds 1 at 127 steps to the
// innermost 1, giving 128.
TEST(Evaluator, NestingOf255LevelsIsAccepted) {
    struct NestingCase {
        std::string text;
        uint16_t value;
    };
    const NestingCase cases[] = {
        {repeated("(", 255) + "7" + repeated(")", 255), 7},
        {repeated("-", 255) + "5", 0xFFFB},
        {repeated("-", 254) + "5", 5},
        {repeated("~", 255) + "5", 0xFFFA},
        {repeated("= ", 255) + "1", 0x0100},
        {repeated("= ", 254) + "1", 0x0001},
        // A right operand and a parenthesis per step: 254 levels.
        {repeated("1+(", 127) + "1" + repeated(")", 127), 128},
    };
    for (const NestingCase& c : cases) {
        // Shows just the first characters and the length, since the full text would flood a
        // failure message.
        SCOPED_TRACE(c.text.substr(0, 6) + "... of " + std::to_string(c.text.size()) +
                     " characters");
        SourceFixture fixture = make_line(c.text);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(evaluate_expression(state), c.value);
        EXPECT_EQ(state.errors.line_error, 0);
        EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_END);
    }
}

// Operators of the same level must not use up nesting depth: the limit applies to parentheses,
// prefixes and right operands that are open at the same time. 100000 - 65536 = 34464.
TEST(Evaluator, LongChainsOfOneLevelAreNotNesting) {
    // 100,000 terms of one level: 100000 modulo 65536.
    SourceFixture fixture = make_line("1" + repeated("+1", 99999));
    EXPECT_EQ(evaluate_expression(fixture.state), 34464);
    EXPECT_EQ(fixture.state.errors.line_error, 0);
}

TEST(Evaluator, HugeNestingIsRefusedWithoutCrashing) {
    // Some of these texts are well formed, such as the balanced parentheses and the prefixes
    // followed by "1", so their error can come from nothing but the depth. The others also lack
    // closing parentheses or an operand.
    const std::string texts[] = {
        repeated("(", 100000),
        repeated("-", 100000),
        repeated("(", 100000) + "1" + repeated(")", 100000),
        repeated("-", 100000) + "1",
        repeated("~(", 50000) + "1",
        repeated("1+(", 50000) + "1",
        repeated("= ", 100000) + "1",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 8) + "... of " + std::to_string(text.size()) + " characters");
        SourceFixture fixture = make_line(text);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(evaluate_expression(state), 0);
        EXPECT_EQ(state.errors.line_error, ERR_EXPRESSION_SYNTAX);
        EXPECT_EQ(state.errors.error_count, 1);
        EXPECT_TRUE(state.errors.expression_invalid);
        // After the refusal the rest of the text is still consumed, so no unread parentheses are
        // left over for whoever reads the next token.
        EXPECT_EQ(token_kind(state.scanner.current_token), TOKEN_END);
        // Levels left on the refusal path must give back their depth as well. A count that stayed
        // above 0 would reduce the nesting open to later expressions on the same state.
        EXPECT_EQ(state.expression.expression_depth, 0u);
    }
}

TEST(Evaluator, DeepNestingThroughAWholeStatementIsRefused) {
    // The same through the statement machinery, as DW would see it.
    SourceFixture fixture(" DW " + repeated("(", 100000) + "\n");
    // Unlike the other tests, this one does not call the evaluator itself, so it builds the
    // fixture directly with a full statement and checks that the error reaches the line through
    // run_statement.
    fixture.run_statement();
    EXPECT_EQ(fixture.state.errors.line_error, ERR_EXPRESSION_SYNTAX);
}

}  // namespace
