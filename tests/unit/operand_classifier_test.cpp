// The operand classifier: one instruction operand reduced to its addressing
// form and value, and exactly what it leaves for the instruction that reads on.
#include "expr/operand_classifier.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/assembly_state.h"
#include "source/line_reader.h"
#include "source/token_scanner.h"
#include "test_support.h"

namespace {

constexpr uint16_t LOCATION = 0x0100;

// A fixture over one operand field (after a blank, as in a statement), with
// the location counter at 0100 and a few symbols defined.
SourceFixture make_operand(std::string_view text, bool case_sensitive = false) {
    SourceFixture fixture(" " + std::string(text) + "\n");
    fixture.state.options.case_sensitive = case_sensitive ? 255 : 0;
    fixture.state.driver.location_counter = LOCATION;
    fixture.define("TEN", 10);
    fixture.define("AHEAD", 0x2000, true);
    return fixture;
}

constexpr int UNCHECKED = -1;

// Kind words of the operators that follow an operand in some cases below (the
// scanner's own tests pin their values).
constexpr uint16_t KIND_PLUS_MINUS = operator_kind(2, TOKEN_PREFIX | TOKEN_INFIX);
constexpr uint16_t KIND_CLOSE = operator_kind(8, TOKEN_INFIX);

struct OperandCase {
    const char* text;
    uint16_t operand_class;
    uint16_t value;
    uint8_t error;
    // The token the caller's next next_token returns, and whether it comes
    // from the pushback (UNCHECKED when either does not matter).
    uint16_t next_kind_word;
    uint16_t next_value;
    int pushed;
};

void check_operands(const OperandCase* begin, const OperandCase* end, bool case_sensitive = false) {
    for (const OperandCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->text) + (case_sensitive ? " with -c" : ""));
        SourceFixture fixture = make_operand(c->text, case_sensitive);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(classify_operand(state), c->operand_class);
        EXPECT_EQ(state.expression.operand_class, c->operand_class);
        EXPECT_EQ(state.expression.operand_value, c->value);
        EXPECT_EQ(state.errors.line_error, c->error);
        EXPECT_EQ(state.errors.expression_invalid, c->error != 0);
        if (c->pushed != UNCHECKED) {
            EXPECT_EQ(state.scanner.token_pushed_back, c->pushed == 1);
        }
        const Token& next = next_token(state);
        EXPECT_EQ(next.kind_word, c->next_kind_word);
        if (c->next_kind_word != TOKEN_END && c->next_kind_word != TOKEN_COMMA) {
            EXPECT_EQ(next.value, c->next_value);
        }
    }
}

TEST(OperandClassifier, BareRegistersAndConditions) {
    // The token after the register has not been read yet.
    const OperandCase cases[] = {
        {"A", REG_A, 0, 0, TOKEN_END, 0, 0},
        {"B", REG_B, 0, 0, TOKEN_END, 0, 0},
        {"C", REG_C, 0, 0, TOKEN_END, 0, 0},
        {"L", REG_L, 0, 0, TOKEN_END, 0, 0},
        {"HL", REG_HL, 0, 0, TOKEN_END, 0, 0},
        {"BC", REG_BC, 0, 0, TOKEN_END, 0, 0},
        {"DE", REG_DE, 0, 0, TOKEN_END, 0, 0},
        {"AF", REG_AF, 0, 0, TOKEN_END, 0, 0},
        {"SP", REG_SP, 0, 0, TOKEN_END, 0, 0},
        {"IX", REG_IX, 0, 0, TOKEN_END, 0, 0},
        {"IY", REG_IY, 0, 0, TOKEN_END, 0, 0},
        {"I", REG_I, 0, 0, TOKEN_END, 0, 0},
        {"R", REG_R, 0, 0, TOKEN_END, 0, 0},
        {"NZ", COND_NZ, 0, 0, TOKEN_END, 0, 0},
        {"Z", COND_Z, 0, 0, TOKEN_END, 0, 0},
        {"NC", COND_NC, 0, 0, TOKEN_END, 0, 0},
        {"PO", COND_PO, 0, 0, TOKEN_END, 0, 0},
        {"PE", COND_PE, 0, 0, TOKEN_END, 0, 0},
        {"P", COND_P, 0, 0, TOKEN_END, 0, 0},
        {"M", COND_M, 0, 0, TOKEN_END, 0, 0},
        {"a", REG_A, 0, 0, TOKEN_END, 0, 0},
        {"A,B", REG_A, 0, 0, TOKEN_COMMA, 0, 0},
        {"NZ,LOOP", COND_NZ, 0, 0, TOKEN_COMMA, 0, 0},
        {"HL ; comment", REG_HL, 0, 0, TOKEN_END, 0, 0},
        {"A+1", REG_A, 0, 0, KIND_PLUS_MINUS, '+', 0},
        {"A B", REG_A, 0, 0, TOKEN_REGISTER, REG_B, 0},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, NothingAfterABareRegisterIsRead) {
    // EX AF,AF' reads the apostrophe as a character after the second operand:
    // the classifier must not have scanned it as the start of a string.
    SourceFixture fixture = make_operand("AF' ; alternate set");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(classify_operand(state), REG_AF);
    EXPECT_FALSE(state.scanner.token_pushed_back);
    skip_blanks(state);
    EXPECT_EQ(next_char(state), static_cast<unsigned>('\''));
    EXPECT_EQ(next_char(state), static_cast<unsigned>(' '));
    EXPECT_EQ(next_char(state), static_cast<unsigned>('\n'));
    EXPECT_EQ(state.errors.line_error, 0);
}

TEST(OperandClassifier, RegistersInParentheses) {
    // The token after the register (normally the ")") has been consumed.
    const OperandCase cases[] = {
        {"(HL)", OPERAND_IND_HL, 0, 0, TOKEN_END, 0, 0},
        {"(BC)", OPERAND_IND_BC, 0, 0, TOKEN_END, 0, 0},
        {"(DE)", OPERAND_IND_DE, 0, 0, TOKEN_END, 0, 0},
        {"(SP)", OPERAND_IND_SP, 0, 0, TOKEN_END, 0, 0},
        {"(C)", OPERAND_IND_C, 0, 0, TOKEN_END, 0, 0},
        {"(IX)", OPERAND_INDEX_IX, 0, 0, TOKEN_END, 0, 0},
        {"(IY)", OPERAND_INDEX_IY, 0, 0, TOKEN_END, 0, 0},
        {"( hl )", OPERAND_IND_HL, 0, 0, TOKEN_END, 0, 0},
        {"(HL),A", OPERAND_IND_HL, 0, 0, TOKEN_COMMA, 0, 0},
        {"(C),A", OPERAND_IND_C, 0, 0, TOKEN_COMMA, 0, 0},
        {"(SP) ; top of stack", OPERAND_IND_SP, 0, 0, TOKEN_END, 0, 0},
        {"(HL))", OPERAND_IND_HL, 0, 0, KIND_CLOSE, ')', 0},
        // Any other register inside parentheses: ERR_INVALID_REGISTER and the bare register's
        // class.
        {"(A)", REG_A, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(B)", REG_B, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(L)", REG_L, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(AF)", REG_AF, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(I)", REG_I, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(R)", REG_R, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(NZ)", COND_NZ, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(M)", COND_M, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        {"(A", REG_A, 0, ERR_INVALID_REGISTER, TOKEN_END, 0, 0},
        // A register in parentheses not followed by ")".
        {"(HL+1)", OPERAND_IND_HL, 0, ERR_EXPRESSION_SYNTAX, TOKEN_VALUE, 1, 0},
        {"(HL", OPERAND_IND_HL, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(C", OPERAND_IND_C, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(BC,", OPERAND_IND_BC, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX*2)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_VALUE, 2, 0},
        {"(IX 5)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, KIND_CLOSE, ')', 0},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, IndexedWithDisplacement) {
    const OperandCase cases[] = {
        {"(IX+5)", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},
        {"(IY-5)", OPERAND_INDEX_IY, 0xFFFB, 0, TOKEN_END, 0, 0},
        {"(IX+0)", OPERAND_INDEX_IX, 0, 0, TOKEN_END, 0, 0},
        {"(IX-0)", OPERAND_INDEX_IX, 0, 0, TOKEN_END, 0, 0},
        {"(IX+127)", OPERAND_INDEX_IX, 0x007F, 0, TOKEN_END, 0, 0},
        {"(IX-128)", OPERAND_INDEX_IX, 0xFF80, 0, TOKEN_END, 0, 0},
        {"(IY+7FH)", OPERAND_INDEX_IY, 0x007F, 0, TOKEN_END, 0, 0},
        {"(IX + 5)", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},
        {"(IX+2*3)", OPERAND_INDEX_IX, 6, 0, TOKEN_END, 0, 0},
        {"(IX-2*3)", OPERAND_INDEX_IX, 0xFFFA, 0, TOKEN_END, 0, 0},
        {"(IX+1+1)", OPERAND_INDEX_IX, 2, 0, TOKEN_END, 0, 0},
        {"(IX+(2))", OPERAND_INDEX_IX, 2, 0, TOKEN_END, 0, 0},
        {"(IX+-1)", OPERAND_INDEX_IX, 0xFFFF, 0, TOKEN_END, 0, 0},
        {"(IX--1)", OPERAND_INDEX_IX, 1, 0, TOKEN_END, 0, 0},
        {"(IY+TEN)", OPERAND_INDEX_IY, 10, 0, TOKEN_END, 0, 0},
        {"(IX+5),A", OPERAND_INDEX_IX, 5, 0, TOKEN_COMMA, 0, 0},
        {"(IY-1) ; last byte", OPERAND_INDEX_IY, 0xFFFF, 0, TOKEN_END, 0, 0},
        {"(IX+1)+1", OPERAND_INDEX_IX, 1, 0, KIND_PLUS_MINUS, '+', 0},
        {"(ix+1)", OPERAND_INDEX_IX, 1, 0, TOKEN_END, 0, 0},
        // A number alone is taken straight from the line, with the same value
        // and the same end as the evaluator gives it.
        {"(IX+ 5 )", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},
        {"(IX+\t05\t)", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},
        {"(IX+65541)", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},  // 65536 + 5, modulo 2^16
        {"(IX-65531)", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},  // 0 - 65531 is 5
        {"(IX+10H)", OPERAND_INDEX_IX, 0x0010, 0, TOKEN_END, 0, 0},
        {"(IX+5\x01)", OPERAND_INDEX_IX, 5, 0, TOKEN_END, 0, 0},  // a dropped byte ends nothing
        {"(IX+5\x01"
         "6)",
         OPERAND_INDEX_IX, 56, 0, TOKEN_END, 0, 0},                     // and joins the digits
        {"(IX+5)+1", OPERAND_INDEX_IX, 5, 0, KIND_PLUS_MINUS, '+', 0},  // what follows is left
        {"(IX+5 6)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+5;)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        // Out of reach: ERR_ARGUMENT_FORMAT, the class stays and the value is 0.
        {"(IX+128)", OPERAND_INDEX_IX, 0, ERR_ARGUMENT_FORMAT, TOKEN_END, 0, 0},
        {"(IX-129)", OPERAND_INDEX_IX, 0, ERR_ARGUMENT_FORMAT, TOKEN_END, 0, 0},
        {"(IY+0FF7FH)", OPERAND_INDEX_IY, 0, ERR_ARGUMENT_FORMAT, TOKEN_END, 0, 0},
        {"(IX+255)", OPERAND_INDEX_IX, 0, ERR_ARGUMENT_FORMAT, TOKEN_END, 0, 0},
        {"(IX-4/2)", OPERAND_INDEX_IX, 0, ERR_ARGUMENT_FORMAT, TOKEN_END, 0,
         0},  // the sign binds to the 4: 0x7FFE
        // Errors in the displacement.
        {"(IX+5", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+UNDEFINED)", OPERAND_INDEX_IX, 0, ERR_UNDEFINED_SYMBOL, TOKEN_END, 0, 0},
        {"(IX+1<<16)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+5,A", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_COMMA, 0, UNCHECKED},
    };
    check_operands(std::begin(cases), std::end(cases));
}

// A sign with no displacement after it: the ")" stands where the sign's operand
// should be, which is a missing operand however the line goes on. The form stays
// indexed and the value is 0.
TEST(OperandClassifier, IndexSignWithoutADisplacementIsAnExpressionError) {
    const OperandCase cases[] = {
        {"(IX+)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX-)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IY+)", OPERAND_INDEX_IY, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IY- )", OPERAND_INDEX_IY, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+ )", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+\t)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"( IX + )", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+) ; comment", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(IX+\x01)", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        // The comma after it is the next operand's: it travels out of the
        // displacement and is read again.
        {"(IY-),A", OPERAND_INDEX_IY, 0, ERR_EXPRESSION_SYNTAX, TOKEN_COMMA, 0, UNCHECKED},
        {"(IX+ ),5", OPERAND_INDEX_IX, 0, ERR_EXPRESSION_SYNTAX, TOKEN_COMMA, 0, UNCHECKED},
        // Beside them, digits make a displacement, blanks or no blanks.
        {"(IX+0)", OPERAND_INDEX_IX, 0, 0, TOKEN_END, 0, 0},
        {"(IY- 0 )", OPERAND_INDEX_IY, 0, 0, TOKEN_END, 0, 0},
        {"(IX+ 7)", OPERAND_INDEX_IX, 7, 0, TOKEN_END, 0, 0},
        {"(IY-7 ),A", OPERAND_INDEX_IY, 0xFFF9, 0, TOKEN_COMMA, 0, 0},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, MemoryAndImmediate) {
    const OperandCase cases[] = {
        // A parenthesised expression standing alone is a memory operand: the ")"
        // is consumed, what follows has not been read.
        {"(1234H)", OPERAND_MEMORY, 0x1234, 0, TOKEN_END, 0, 0},
        {"(1234H),A", OPERAND_MEMORY, 0x1234, 0, TOKEN_COMMA, 0, 0},
        {"(1234H) ,A", OPERAND_MEMORY, 0x1234, 0, TOKEN_COMMA, 0, 0},
        {"(1234H) ; store here", OPERAND_MEMORY, 0x1234, 0, TOKEN_END, 0, 0},
        {"(1234H);x", OPERAND_MEMORY, 0x1234, 0, TOKEN_END, 0, 0},
        {"(1234H)\t", OPERAND_MEMORY, 0x1234, 0, TOKEN_END, 0, 0},
        {"((1))", OPERAND_MEMORY, 1, 0, TOKEN_END, 0, 0},
        {"(TEN)", OPERAND_MEMORY, 10, 0, TOKEN_END, 0, 0},
        {"(1+2)", OPERAND_MEMORY, 3, 0, TOKEN_END, 0, 0},
        {"($)", OPERAND_MEMORY, LOCATION, 0, TOKEN_END, 0, 0},
        {"(UNDEFINED)", OPERAND_MEMORY, 0, ERR_UNDEFINED_SYMBOL, TOKEN_END, 0, 0},
        {"(", OPERAND_MEMORY, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {"(1", OPERAND_MEMORY, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        // Parentheses that only open a longer expression: immediate, with the
        // token that ended the expression pushed back.
        {"(1234H)+1", OPERAND_IMMEDIATE, 0x1235, 0, TOKEN_END, 0, 1},
        {"(2)*(3)", OPERAND_IMMEDIATE, 6, 0, TOKEN_END, 0, 1},
        {"(1+2)*3", OPERAND_IMMEDIATE, 9, 0, TOKEN_END, 0, 1},
        {"(1+2)*3,A", OPERAND_IMMEDIATE, 9, 0, TOKEN_COMMA, 0, 1},
        {"(8) >> 2", OPERAND_IMMEDIATE, 2, 0, TOKEN_END, 0, 1},
        {"(5) 6", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        {"(1,2)", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        // Expressions.
        {"5", OPERAND_IMMEDIATE, 5, 0, TOKEN_END, 0, 1},
        {"5,A", OPERAND_IMMEDIATE, 5, 0, TOKEN_COMMA, 0, 1},
        {"1+2", OPERAND_IMMEDIATE, 3, 0, TOKEN_END, 0, 1},
        {"-(5)", OPERAND_IMMEDIATE, 0xFFFB, 0, TOKEN_END, 0, 1},
        {"+(5)", OPERAND_IMMEDIATE, 5, 0, TOKEN_END, 0, 1},
        {"'A'", OPERAND_IMMEDIATE, 0x41, 0, TOKEN_END, 0, 1},
        {"'AB',1", OPERAND_IMMEDIATE, 0x4142, 0, TOKEN_COMMA, 0, 1},
        {"$", OPERAND_IMMEDIATE, LOCATION, 0, TOKEN_END, 0, 1},
        {"*", OPERAND_IMMEDIATE, LOCATION, 0, TOKEN_END, 0, 1},
        {"$+3", OPERAND_IMMEDIATE, LOCATION + 3, 0, TOKEN_END, 0, 1},
        {"TEN*2", OPERAND_IMMEDIATE, 20, 0, TOKEN_END, 0, 1},
        {"AHEAD", OPERAND_IMMEDIATE, 0x2000, 0, TOKEN_END, 0, 1},
        {"=>1234H", OPERAND_IMMEDIATE, 0x12, 0, TOKEN_END, 0, 1},
        {"~0", OPERAND_IMMEDIATE, 0xFFFF, 0, TOKEN_END, 0, 1},
        // Failed expressions: the value is 0 whatever was computed.
        {"1+A", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        {"5+", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        {"UNDEFINED", OPERAND_IMMEDIATE, 0, ERR_UNDEFINED_SYMBOL, TOKEN_END, 0, 1},
        {"12AB", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        {"'AB", OPERAND_IMMEDIATE, 0, ERR_STRING_DELIMITER, TOKEN_END, 0, 1},
        {"#", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        {")", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
        {"7/0", OPERAND_IMMEDIATE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 1},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, NoOperand) {
    const OperandCase cases[] = {
        // The end of the line: no error, and the end is given back.
        {"", OPERAND_NONE, 0, 0, TOKEN_END, 0, 1},
        {"  ; comment only", OPERAND_NONE, 0, 0, TOKEN_END, 0, 1},
        // A comma where an operand should begin: ERR_EXPRESSION_SYNTAX, the comma consumed.
        {",", OPERAND_NONE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_END, 0, 0},
        {",A", OPERAND_NONE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_REGISTER, REG_A, 0},
        {",,", OPERAND_NONE, 0, ERR_EXPRESSION_SYNTAX, TOKEN_COMMA, 0, 0},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, CaseSensitiveNames) {
    const OperandCase cases[] = {
        {"(HL)", OPERAND_IND_HL, 0, 0, TOKEN_END, 0, 0},
        {"HL", REG_HL, 0, 0, TOKEN_END, 0, 0},
        {"(IX+1)", OPERAND_INDEX_IX, 1, 0, TOKEN_END, 0, 0},
        // Lower-case names are symbols under -c; none of these is defined.
        {"(hl)", OPERAND_MEMORY, 0, ERR_UNDEFINED_SYMBOL, TOKEN_END, 0, 0},
        {"a", OPERAND_IMMEDIATE, 0, ERR_UNDEFINED_SYMBOL, TOKEN_END, 0, 1},
        {"(ix+1)", OPERAND_MEMORY, 0, ERR_UNDEFINED_SYMBOL, TOKEN_END, 0,
         0},  // a parenthesised expression: memory
    };
    check_operands(std::begin(cases), std::end(cases), true);
}

TEST(OperandClassifier, LowerCaseRegisterNameAsADefinedSymbol) {
    SourceFixture fixture = make_operand("(hl)", true);
    fixture.define("hl", 0x4C48);
    AssemblyState& state = fixture.state;
    EXPECT_EQ(classify_operand(state), OPERAND_MEMORY);
    EXPECT_EQ(state.expression.operand_value, 0x4C48);
    EXPECT_EQ(state.errors.line_error, 0);
}

TEST(OperandClassifier, ForwardReferenceIsMarked) {
    SourceFixture fixture = make_operand("(AHEAD)");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(classify_operand(state), OPERAND_MEMORY);
    EXPECT_EQ(state.expression.operand_value, 0x2000);
    EXPECT_TRUE(state.errors.forward_reference);
    EXPECT_EQ(state.errors.line_error, 0);
}

TEST(OperandClassifier, ClearsTheInvalidFlagWhenItBegins) {
    SourceFixture fixture = make_operand("12H");
    AssemblyState& state = fixture.state;
    state.errors.expression_invalid = true;
    EXPECT_EQ(classify_operand(state), OPERAND_IMMEDIATE);
    EXPECT_EQ(state.expression.operand_value, 0x12);
    EXPECT_FALSE(state.errors.expression_invalid);
}

struct PairCase {
    const char* text;
    uint16_t first_class, first_value, second_class, second_value;
};

TEST(OperandClassifier, TwoOperandsSeparatedByAComma) {
    // As an instruction reads them: classify, read the comma, classify.
    const PairCase cases[] = {
        {"A,(IX+3)", REG_A, 0, OPERAND_INDEX_IX, 3},
        {"(IY-2),B", OPERAND_INDEX_IY, 0xFFFE, REG_B, 0},
        {"(1234H),HL", OPERAND_MEMORY, 0x1234, REG_HL, 0},
        {"HL,(1234H)", REG_HL, 0, OPERAND_MEMORY, 0x1234},
        {"5,6", OPERAND_IMMEDIATE, 5, OPERAND_IMMEDIATE, 6},
        {"(2)+1,(3)", OPERAND_IMMEDIATE, 3, OPERAND_MEMORY, 3},
        {"NZ,$+2", COND_NZ, 0, OPERAND_IMMEDIATE, LOCATION + 2},
        {"(C),'x'", OPERAND_IND_C, 0, OPERAND_IMMEDIATE, 0x78},
        {"A , ( HL )", REG_A, 0, OPERAND_IND_HL, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.text);
        SourceFixture fixture = make_operand(c.text);
        AssemblyState& state = fixture.state;
        EXPECT_EQ(classify_operand(state), c.first_class);
        EXPECT_EQ(state.expression.operand_value, c.first_value);
        EXPECT_EQ(next_token(state).kind_word, TOKEN_COMMA);
        EXPECT_EQ(classify_operand(state), c.second_class);
        EXPECT_EQ(state.expression.operand_value, c.second_value);
        EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
        EXPECT_EQ(state.errors.line_error, 0);
    }
}

TEST(OperandClassifier, DeeplyNestedOperandIsRefusedWithoutCrashing) {
    std::string text(100000, '(');
    SourceFixture fixture = make_operand(text);
    AssemblyState& state = fixture.state;
    classify_operand(state);
    EXPECT_EQ(state.expression.operand_value, 0);
    EXPECT_EQ(state.errors.line_error, ERR_EXPRESSION_SYNTAX);
    EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
}

}  // namespace
