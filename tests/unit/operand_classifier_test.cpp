// The operand classifier: one instruction operand reduced to its addressing
// form and value, and exactly what it leaves for the instruction that reads on.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/assembly_state.h"
#include "expr/operand_classifier.h"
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
        {"A", 7, 0, 0, TOKEN_END, 0, 0},
        {"B", 0, 0, 0, TOKEN_END, 0, 0},
        {"C", 1, 0, 0, TOKEN_END, 0, 0},
        {"L", 5, 0, 0, TOKEN_END, 0, 0},
        {"HL", 20, 0, 0, TOKEN_END, 0, 0},
        {"BC", 16, 0, 0, TOKEN_END, 0, 0},
        {"DE", 18, 0, 0, TOKEN_END, 0, 0},
        {"AF", 22, 0, 0, TOKEN_END, 0, 0},
        {"SP", 38, 0, 0, TOKEN_END, 0, 0},
        {"IX", 28, 0, 0, TOKEN_END, 0, 0},
        {"IY", 36, 0, 0, TOKEN_END, 0, 0},
        {"I", 56, 0, 0, TOKEN_END, 0, 0},
        {"R", 57, 0, 0, TOKEN_END, 0, 0},
        {"NZ", 8, 0, 0, TOKEN_END, 0, 0},
        {"Z", 9, 0, 0, TOKEN_END, 0, 0},
        {"NC", 10, 0, 0, TOKEN_END, 0, 0},
        {"PO", 12, 0, 0, TOKEN_END, 0, 0},
        {"PE", 13, 0, 0, TOKEN_END, 0, 0},
        {"P", 14, 0, 0, TOKEN_END, 0, 0},
        {"M", 15, 0, 0, TOKEN_END, 0, 0},
        {"a", 7, 0, 0, TOKEN_END, 0, 0},
        {"A,B", 7, 0, 0, TOKEN_COMMA, 0, 0},
        {"NZ,LOOP", 8, 0, 0, TOKEN_COMMA, 0, 0},
        {"HL ; comment", 20, 0, 0, TOKEN_END, 0, 0},
        {"A+1", 7, 0, 0, 0xC202, '+', 0},
        {"A B", 7, 0, 0, TOKEN_REGISTER, 0, 0},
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
        {"(HL)", 6, 0, 0, TOKEN_END, 0, 0},
        {"(BC)", 40, 0, 0, TOKEN_END, 0, 0},
        {"(DE)", 42, 0, 0, TOKEN_END, 0, 0},
        {"(SP)", 62, 0, 0, TOKEN_END, 0, 0},
        {"(C)", 58, 0, 0, TOKEN_END, 0, 0},
        {"(IX)", 46, 0, 0, TOKEN_END, 0, 0},
        {"(IY)", 54, 0, 0, TOKEN_END, 0, 0},
        {"( hl )", 6, 0, 0, TOKEN_END, 0, 0},
        {"(HL),A", 6, 0, 0, TOKEN_COMMA, 0, 0},
        {"(C),A", 58, 0, 0, TOKEN_COMMA, 0, 0},
        {"(SP) ; top of stack", 62, 0, 0, TOKEN_END, 0, 0},
        {"(HL))", 6, 0, 0, 0x8802, ')', 0},
        // Any other register inside parentheses: error 4 and the bare register's class.
        {"(A)", 7, 0, 4, TOKEN_END, 0, 0},
        {"(B)", 0, 0, 4, TOKEN_END, 0, 0},
        {"(L)", 5, 0, 4, TOKEN_END, 0, 0},
        {"(AF)", 22, 0, 4, TOKEN_END, 0, 0},
        {"(I)", 56, 0, 4, TOKEN_END, 0, 0},
        {"(R)", 57, 0, 4, TOKEN_END, 0, 0},
        {"(NZ)", 8, 0, 4, TOKEN_END, 0, 0},
        {"(M)", 15, 0, 4, TOKEN_END, 0, 0},
        {"(A", 7, 0, 4, TOKEN_END, 0, 0},
        // A register in parentheses not followed by ")".
        {"(HL+1)", 6, 0, 6, TOKEN_VALUE, 1, 0},
        {"(HL", 6, 0, 6, TOKEN_END, 0, 0},
        {"(C", 58, 0, 6, TOKEN_END, 0, 0},
        {"(BC,", 40, 0, 6, TOKEN_END, 0, 0},
        {"(IX*2)", 46, 0, 6, TOKEN_VALUE, 2, 0},
        {"(IX 5)", 46, 0, 6, 0x8802, ')', 0},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, IndexedWithDisplacement) {
    const OperandCase cases[] = {
        {"(IX+5)", 46, 5, 0, TOKEN_END, 0, 0},
        {"(IY-5)", 54, 0xFFFB, 0, TOKEN_END, 0, 0},
        {"(IX+0)", 46, 0, 0, TOKEN_END, 0, 0},
        {"(IX-0)", 46, 0, 0, TOKEN_END, 0, 0},
        {"(IX+127)", 46, 0x007F, 0, TOKEN_END, 0, 0},
        {"(IX-128)", 46, 0xFF80, 0, TOKEN_END, 0, 0},
        {"(IY+7FH)", 54, 0x007F, 0, TOKEN_END, 0, 0},
        {"(IX + 5)", 46, 5, 0, TOKEN_END, 0, 0},
        {"(IX+2*3)", 46, 6, 0, TOKEN_END, 0, 0},
        {"(IX-2*3)", 46, 0xFFFA, 0, TOKEN_END, 0, 0},
        {"(IX+1+1)", 46, 2, 0, TOKEN_END, 0, 0},
        {"(IX+(2))", 46, 2, 0, TOKEN_END, 0, 0},
        {"(IX+-1)", 46, 0xFFFF, 0, TOKEN_END, 0, 0},
        {"(IX--1)", 46, 1, 0, TOKEN_END, 0, 0},
        {"(IY+TEN)", 54, 10, 0, TOKEN_END, 0, 0},
        {"(IX+5),A", 46, 5, 0, TOKEN_COMMA, 0, 0},
        {"(IY-1) ; last byte", 54, 0xFFFF, 0, TOKEN_END, 0, 0},
        {"(IX+1)+1", 46, 1, 0, 0xC202, '+', 0},
        {"(ix+1)", 46, 1, 0, TOKEN_END, 0, 0},
        // Out of reach: error 7, the class stays and the value is 0.
        {"(IX+128)", 46, 0, 7, TOKEN_END, 0, 0},
        {"(IX-129)", 46, 0, 7, TOKEN_END, 0, 0},
        {"(IY+0FF7FH)", 54, 0, 7, TOKEN_END, 0, 0},
        {"(IX+255)", 46, 0, 7, TOKEN_END, 0, 0},
        {"(IX-4/2)", 46, 0, 7, TOKEN_END, 0, 0},  // the sign binds to the 4: 0x7FFE
        // Errors in the displacement.
        {"(IX+5", 46, 0, 6, TOKEN_END, 0, 0},
        {"(IX+", 46, 0, 6, TOKEN_END, 0, 0},
        {"(IX+UNDEFINED)", 46, 0, 5, TOKEN_END, 0, 0},
        {"(IX+1<<16)", 46, 0, 6, TOKEN_END, 0, 0},
        {"(IX+5,A", 46, 0, 6, TOKEN_COMMA, 0, UNCHECKED},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, MemoryAndImmediate) {
    const OperandCase cases[] = {
        // A parenthesised expression standing alone is a memory operand: the ")"
        // is consumed, what follows has not been read.
        {"(1234H)", 60, 0x1234, 0, TOKEN_END, 0, 0},
        {"(1234H),A", 60, 0x1234, 0, TOKEN_COMMA, 0, 0},
        {"(1234H) ,A", 60, 0x1234, 0, TOKEN_COMMA, 0, 0},
        {"(1234H) ; store here", 60, 0x1234, 0, TOKEN_END, 0, 0},
        {"(1234H);x", 60, 0x1234, 0, TOKEN_END, 0, 0},
        {"(1234H)\t", 60, 0x1234, 0, TOKEN_END, 0, 0},
        {"((1))", 60, 1, 0, TOKEN_END, 0, 0},
        {"(TEN)", 60, 10, 0, TOKEN_END, 0, 0},
        {"(1+2)", 60, 3, 0, TOKEN_END, 0, 0},
        {"($)", 60, LOCATION, 0, TOKEN_END, 0, 0},
        {"(UNDEFINED)", 60, 0, 5, TOKEN_END, 0, 0},
        {"(", 60, 0, 6, TOKEN_END, 0, 0},
        {"(1", 60, 0, 6, TOKEN_END, 0, 0},
        // Parentheses that only open a longer expression: immediate, with the
        // token that ended the expression pushed back.
        {"(1234H)+1", 59, 0x1235, 0, TOKEN_END, 0, 1},
        {"(2)*(3)", 59, 6, 0, TOKEN_END, 0, 1},
        {"(1+2)*3", 59, 9, 0, TOKEN_END, 0, 1},
        {"(1+2)*3,A", 59, 9, 0, TOKEN_COMMA, 0, 1},
        {"(8) >> 2", 59, 2, 0, TOKEN_END, 0, 1},
        {"(5) 6", 59, 0, 6, TOKEN_END, 0, 1},
        {"(1,2)", 59, 0, 6, TOKEN_END, 0, 1},
        // Expressions.
        {"5", 59, 5, 0, TOKEN_END, 0, 1},
        {"5,A", 59, 5, 0, TOKEN_COMMA, 0, 1},
        {"1+2", 59, 3, 0, TOKEN_END, 0, 1},
        {"-(5)", 59, 0xFFFB, 0, TOKEN_END, 0, 1},
        {"+(5)", 59, 5, 0, TOKEN_END, 0, 1},
        {"'A'", 59, 0x41, 0, TOKEN_END, 0, 1},
        {"'AB',1", 59, 0x4142, 0, TOKEN_COMMA, 0, 1},
        {"$", 59, LOCATION, 0, TOKEN_END, 0, 1},
        {"*", 59, LOCATION, 0, TOKEN_END, 0, 1},
        {"$+3", 59, LOCATION + 3, 0, TOKEN_END, 0, 1},
        {"TEN*2", 59, 20, 0, TOKEN_END, 0, 1},
        {"AHEAD", 59, 0x2000, 0, TOKEN_END, 0, 1},
        {"=>1234H", 59, 0x12, 0, TOKEN_END, 0, 1},
        {"~0", 59, 0xFFFF, 0, TOKEN_END, 0, 1},
        // Failed expressions: the value is 0 whatever was computed.
        {"1+A", 59, 0, 6, TOKEN_END, 0, 1},
        {"5+", 59, 0, 6, TOKEN_END, 0, 1},
        {"UNDEFINED", 59, 0, 5, TOKEN_END, 0, 1},
        {"12AB", 59, 0, 6, TOKEN_END, 0, 1},
        {"'AB", 59, 0, 8, TOKEN_END, 0, 1},
        {"#", 59, 0, 6, TOKEN_END, 0, 1},
        {")", 59, 0, 6, TOKEN_END, 0, 1},
        {"7/0", 59, 0, 6, TOKEN_END, 0, 1},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, NoOperand) {
    const OperandCase cases[] = {
        // The end of the line: no error, and the end is given back.
        {"", 61, 0, 0, TOKEN_END, 0, 1},
        {"  ; comment only", 61, 0, 0, TOKEN_END, 0, 1},
        // A comma where an operand should begin: error 6, the comma consumed.
        {",", 61, 0, 6, TOKEN_END, 0, 0},
        {",A", 61, 0, 6, TOKEN_REGISTER, 7, 0},
        {",,", 61, 0, 6, TOKEN_COMMA, 0, 0},
    };
    check_operands(std::begin(cases), std::end(cases));
}

TEST(OperandClassifier, CaseSensitiveNames) {
    const OperandCase cases[] = {
        {"(HL)", 6, 0, 0, TOKEN_END, 0, 0},
        {"HL", 20, 0, 0, TOKEN_END, 0, 0},
        {"(IX+1)", 46, 1, 0, TOKEN_END, 0, 0},
        // Lower-case names are symbols under -c; none of these is defined.
        {"(hl)", 60, 0, 5, TOKEN_END, 0, 0},
        {"a", 59, 0, 5, TOKEN_END, 0, 1},
        {"(ix+1)", 60, 0, 5, TOKEN_END, 0, 0},  // a parenthesised expression: memory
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
        {"A,(IX+3)", 7, 0, 46, 3},
        {"(IY-2),B", 54, 0xFFFE, 0, 0},
        {"(1234H),HL", 60, 0x1234, 20, 0},
        {"HL,(1234H)", 20, 0, 60, 0x1234},
        {"5,6", 59, 5, 59, 6},
        {"(2)+1,(3)", 59, 3, 60, 3},
        {"NZ,$+2", 8, 0, 59, LOCATION + 2},
        {"(C),'x'", 58, 0, 59, 0x78},
        {"A , ( HL )", 7, 0, 6, 0},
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
