// The token scanner: numbers in every notation, the location counter, strings,
// one- and two-character operators, registers against symbols, and the one
// token of pushback.
#include "source/token_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "source/line_reader.h"
#include "test_support.h"

namespace {

// A value that no other row of these tables gives its tokens, so a '$' read as the location
// counter can't be mistaken for the 0 of a lone '%' or for the values defined for G and FF.
constexpr uint16_t LOCATION = 0x0100;

// Filled by position, so the order of the fields matters: {c.case_sensitive} leaves the pass at 2,
// and {false, c.pass} sets both. With the fields swapped, the first form would still compile and
// would quietly set the pass to 0 or 1.
struct Options {
    bool case_sensitive = false;
    int pass = 2;
};

// A fixture over one operand field, with the location counter at 0100. The
// field is put after a blank, as in a statement, so that a leading '*' is an
// operator and not a comment line.
SourceFixture make_line(std::string_view line, Options options = {}) {
    // The fixture copies the source into its own string, so the temporary built here may go. Its
    // constructor has already loaded the source and begun the line when the two settings below are
    // made; they reach the scanner because they are in place before the first next_token.
    SourceFixture fixture(" " + std::string(line) + "\n", options.pass);
    fixture.state.options.case_sensitive = options.case_sensitive ? 255 : 0;
    fixture.state.driver.location_counter = LOCATION;
    return fixture;
}

// Every token of a line up to and including its end.
std::vector<Token> all_tokens(AssemblyState& state) {
    // Holds copies, so the tokens collected stay as they were read, whatever later calls do to the
    // scanner's current token.
    std::vector<Token> tokens;
    // The bound keeps a scanner that fails to reach the end of the line from hanging the test; the
    // callers then see a wrong token count instead.
    for (int i = 0; i < 100; ++i) {
        tokens.push_back(next_token(state));
        // The end token is stored before the loop stops, so the count is one more than the tokens
        // written on the line: a string followed by a comment gives 2.
        if (token_kind(tokens.back()) == TOKEN_END) break;
    }
    return tokens;
}

// The value is compared in failing rows too, so it records what the conversion had reached when it
// stopped and not merely that it failed.
struct NumberCase {
    const char* text;
    uint16_t value;
    uint8_t error;       // 0 or ERR_EXPRESSION_SYNTAX
    // An empty string and nullptr differ here: "" demands that token_text is empty, as after a
    // lone '%', while nullptr skips the check. The text leaves out the prefix or the radix suffix
    // but keeps digits after a bad one: 12AB stops converting at the 2, yet its text is 12A.
    const char* digits;  // token_text afterwards, or nullptr when not checked
    bool case_sensitive;
};

// Conversion runs from left to right in 16 bits, value = value * radix + digit, where a letter
// counts as its character code less 55. 0FFGH goes 0, 15, 255, and then G, which is 71-55 = 16,
// gives 255*16+16 = 4096 with the error. Overflow just drops the high bits: 70000 - 65536 = 4464.
TEST(TokenScanner, NumbersInEveryNotation) {
    const NumberCase cases[] = {
        // 255 in every notation.
        {"0FFH", 255, 0, "0FF", false},
        {"0ffh", 255, 0, "0FF", false},
        {"0ffh", 255, 0, "0ff", true},
        {"0FfH", 255, 0, nullptr, true},
        {"377Q", 255, 0, "377", false},
        {"377O", 255, 0, "377", false},
        {"377q", 255, 0, nullptr, true},
        {"377o", 255, 0, nullptr, false},
        {"11111111B", 255, 0, "11111111", false},
        {"11111111b", 255, 0, nullptr, true},
        {"255", 255, 0, "255", false},
        {"255D", 255, 0, "255", false},
        {"255T", 255, 0, "255", false},
        {"255d", 255, 0, nullptr, true},
        {"$FF", 255, 0, "FF", false},
        {"$ff", 255, 0, "FF", false},
        {"$ff", 255, 0, "ff", true},
        {"%11111111", 255, 0, "11111111", false},
        {"@377", 255, 0, "377", false},
        // The last character decides the radix.
        {"0BH", 11, 0, "0B", false},
        {"0B", 0, 0, "0", false},
        {"0D", 0, 0, "0", false},
        {"10B", 2, 0, nullptr, false},
        {"17O", 15, 0, nullptr, false},
        {"0", 0, 0, "0", false},
        {"9", 9, 0, nullptr, false},
        {"0ABCDH", 0xABCD, 0, nullptr, false},
        {"0FFFFH", 0xFFFF, 0, nullptr, false},
        {"65535", 65535, 0, nullptr, false},
        {"1111111111111111B", 0xFFFF, 0, nullptr, false},
        {"177777Q", 0xFFFF, 0, nullptr, false},
        // Wrap-around without notice.
        {"65536", 0, 0, nullptr, false},
        {"70000", 4464, 0, nullptr, false},
        {"10000H", 0, 0, nullptr, false},
        {"12345H", 0x2345, 0, nullptr, false},
        {"$12345", 0x2345, 0, nullptr, false},
        // Prefixed numbers: a blank may follow the prefix; nothing after it is 0.
        {"% 101", 5, 0, "101", false},
        {"@ 17", 15, 0, "17", false},
        {"%", 0, 0, "", false},
        {"@", 0, 0, "", false},
        // Failures: the bad digit has entered the value when the error is raised.
        {"12AB", 4, ERR_EXPRESSION_SYNTAX, "12A", false},    // radix 2: 1, then 1*2+2
        {"1E", 24, ERR_EXPRESSION_SYNTAX, "1E", false},      // radix 10: 1, then 1*10+14
        {"19O", 17, ERR_EXPRESSION_SYNTAX, "19", false},     // radix 8: 1, then 1*8+9
        {"$FOO", 264, ERR_EXPRESSION_SYNTAX, "FOO", false},  // radix 16: 15, then 15*16+24
        {"$10H", 273, ERR_EXPRESSION_SYNTAX, "10H",
         false},  // a prefixed number takes no suffix: 16*16+17
        {"%2", 2, ERR_EXPRESSION_SYNTAX, "2", false},
        {"@8", 8, ERR_EXPRESSION_SYNTAX, "8", false},
        {"%101B", 21, ERR_EXPRESSION_SYNTAX, "101B", false},  // 5, then 5*2+11
        {"0AB", 10, ERR_EXPRESSION_SYNTAX, "0A", false},      // radix 2: 0, then 0*2+10
        {"1_0", 50, ERR_EXPRESSION_SYNTAX, nullptr, false},   // '_' is 95-55 = 40: 1*10+40
        {"1.5", 1, ERR_EXPRESSION_SYNTAX, nullptr,
         false},  // '.' is 46-55, wrapped to 65527: 10+65527 = 65537
        {"0FFGH", 0xFF * 16 + 16, ERR_EXPRESSION_SYNTAX, nullptr, false},
    };
    // A new fixture for each row starts with fresh error flags and no pushed-back token, so one
    // failing number can't colour the rows after it.
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.case_sensitive ? " with -c" : ""));
        SourceFixture fixture = make_line(c.text, {c.case_sensitive});
        AssemblyState& state = fixture.state;
        // The checks on this token come before the next_token call that ends the row, since the
        // scanner has a single current token and a reference to it may show the later one.
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, TOKEN_VALUE);
        EXPECT_EQ(token.value, c.value);
        EXPECT_EQ(state.errors.line_error, c.error);
        // A bad number sets both flags along with the line error. That is stronger than what a
        // malformed '!' does, which records the line error and leaves these two clear.
        EXPECT_EQ(state.errors.expression_invalid, c.error != 0);
        EXPECT_EQ(state.errors.forward_reference, c.error != 0);
        if (c.digits != nullptr) {
            EXPECT_EQ(state.scanner.token_text, c.digits);
        }
        // The whole run was taken: the next token is the end of the line.
        EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
    }
}

// Both numbers fail, the first on the digit 2 in radix 2 and the second on E in radix 10, with no
// new line begun between them. The count goes up with the first error of a line, so it stands for
// lines in error and not for single faults.
TEST(TokenScanner, NumberErrorIsCountedOncePerLine) {
    SourceFixture fixture = make_line("12AB 1E");
    next_token(fixture.state);
    next_token(fixture.state);
    EXPECT_EQ(fixture.state.errors.line_error, ERR_EXPRESSION_SYNTAX);
    EXPECT_EQ(fixture.state.errors.error_count, 1);
}

// The second token shows how much the '$' took from the line; the first alone would look the same
// if the scanner had swallowed a character too many.
struct LocationCase {
    const char* line;
    uint16_t next_kind_word;  // the token after the location counter
    uint16_t next_value;
};

// The character directly after '$' decides. A hex digit makes it a prefix, as in $FF, and anything
// else leaves it as the location counter. So a blank separates the two, and "$ FF" is the counter
// followed by the name FF, whereas "% 101" is still one number.
TEST(TokenScanner, DollarAloneIsTheLocationCounter) {
    const LocationCase cases[] = {
        {"$", TOKEN_END, 0},         {"$ ", TOKEN_END, 0},
        {"$ FF", TOKEN_VALUE, 0x77},  // FF is a name here, defined below
        {"$+1", 0xC202, '+'},        {"$ +1", 0xC202, '+'},
        {"$-1", 0xC202, '-'},        {"$)", 0x8802, ')'},
        {"$*2", 0xC102, '*'},        {"$,1", TOKEN_COMMA, 0},
        {"$G", TOKEN_VALUE, 0x55},  // the location counter followed by the name G
        {"$;comment", TOKEN_END, 0}, {"$$", TOKEN_VALUE, LOCATION},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.line);
        SourceFixture fixture = make_line(c.line);
        // Without these two definitions the rows with G and FF would give 0 and an undefined
        // symbol error. The names are entered as already defined in this pass, so they mark no
        // forward reference either.
        fixture.define("G", 0x55);
        fixture.define("FF", 0x77);
        AssemblyState& state = fixture.state;
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, TOKEN_VALUE);
        EXPECT_EQ(token.value, LOCATION);
        const Token& next = next_token(state);
        EXPECT_EQ(next.kind_word, c.next_kind_word);
        // The end and the comma leave the token's value as it was, which here is still the
        // location counter 0x0100 and not the 0 in the table, so comparing it would fail.
        if (c.next_kind_word != TOKEN_END && c.next_kind_word != TOKEN_COMMA) {
            EXPECT_EQ(next.value, c.next_value);
        }
        EXPECT_EQ(state.errors.line_error, 0);
    }
}

// The counter is changed after the line has begun and the token still shows the new value, so '$'
// is read when it is scanned. 0xFFFF is the top of the 16-bit range and must come through
// unchanged.
TEST(TokenScanner, DollarFollowsTheLocationCounterItIsGiven) {
    SourceFixture fixture = make_line("$");
    fixture.state.driver.location_counter = 0xFFFF;
    EXPECT_EQ(next_token(fixture.state).value, 0xFFFF);
}

// A missing digit is no error after '%', unlike a wrong one: "%2" fails, "%)" is 0. Callers get an
// ordinary value and can't tell it from a written zero.
TEST(TokenScanner, PercentAloneIsZeroWithoutError) {
    const char* lines[] = {"%", "%+1", "% ,1", "%)", "%;x"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        SourceFixture fixture = make_line(line);
        const Token& token = next_token(fixture.state);
        EXPECT_EQ(token.kind_word, TOKEN_VALUE);
        EXPECT_EQ(token.value, 0);
        EXPECT_EQ(fixture.state.errors.line_error, 0);
        EXPECT_FALSE(fixture.state.errors.expression_invalid);
        // Shows that the '%' stopped before what follows it: the '+', the comma, the bracket or
        // the end of the line is still there to be read as a token of its own.
        EXPECT_NE(token_kind(next_token(fixture.state)), TOKEN_VALUE);
    }
}

// The value packs the first two characters with the first in the high byte: 'AB' is 0x41*256 +
// 0x42 = 0x4142. A single character sits in the low byte, so 'A' is 0x41. From the third character
// on they appear only in the text.
struct StringCase {
    const char* line;
    uint16_t value;
    std::string text;
    uint8_t error;  // 0 or ERR_STRING_DELIMITER
};

// Inside quotes a ';', a '*' and the other kind of quote are plain text, and letters keep their
// case even without -c. The string ends at the same quote that opened it, so a string in double
// quotes may hold an apostrophe.
TEST(TokenScanner, QuotedStrings) {
    const StringCase cases[] = {
        {"''", 0, "", 0},
        {"\"\"", 0, "", 0},
        {"'A'", 0x41, "A", 0},
        {"\"A\"", 0x41, "A", 0},
        {"'a'", 0x61, "a", 0},
        {"'AB'", 0x4142, "AB", 0},
        {"'ABC'", 0x4142, "ABC", 0},
        {"'ABCDEFGH'", 0x4142, "ABCDEFGH", 0},
        {"' '", 0x20, " ", 0},
        {"'\tx'", 0x0978, "\tx", 0},
        {"\"A'B\"", 0x4127, "A'B", 0},
        {"'\"'", 0x22, "\"", 0},
        {"'A;B'", 0x413B, "A;B", 0},
        {"';'", 0x3B, ";", 0},
        {"'*'", 0x2A, "*", 0},
        // Unterminated: ERR_STRING_DELIMITER, the characters read so far, and the end of line next.
        {"'AB", 0x4142, "AB", ERR_STRING_DELIMITER},
        {"\"AB", 0x4142, "AB", ERR_STRING_DELIMITER},
        {"'", 0, "", ERR_STRING_DELIMITER},
        {"'A", 0x41, "A", ERR_STRING_DELIMITER},
        {"'AB ; x", 0x4142, "AB ; x", ERR_STRING_DELIMITER},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.line);
        SourceFixture fixture = make_line(c.line);
        AssemblyState& state = fixture.state;
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, TOKEN_STRING);
        EXPECT_EQ(token.value, c.value);
        EXPECT_EQ(state.scanner.token_text, c.text);
        EXPECT_EQ(state.errors.line_error, c.error);
        EXPECT_EQ(state.errors.expression_invalid, c.error != 0);
        // This must be cleared even when the closing quote is missing, or the quoted state would
        // outlive the string it belongs to.
        EXPECT_FALSE(state.scanner.inside_quotes);
        EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
    }
}

// The first ';' belongs to the string and the second starts the comment. The apostrophe in the
// comment must not open another string, which would show up as a third token or a delimiter error.
TEST(TokenScanner, CommentAfterAStringEndsTheLine) {
    SourceFixture fixture = make_line("'A;B' ; comment 'x");
    std::vector<Token> tokens = all_tokens(fixture.state);
    // Stops the test here on a wrong count, since an empty vector would make the index below
    // invalid.
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].kind_word, TOKEN_STRING);
    EXPECT_EQ(fixture.state.errors.line_error, 0);
    // Scanning leaves the stored line whole: the comment is still in it, and so is the leading
    // blank that make_line put there.
    EXPECT_EQ(std::string(line_text(fixture.state)), " 'A;B' ; comment 'x");
}

// Doubling a quote is no escape. 'A''B' is two strings, with values 0x41 and 0x42, and not the one
// string A'B; that text needs the other quote around it. A caller that expects a separator between
// operands will meet a second string here.
TEST(TokenScanner, TwoApostrophesEndTheStringAndOpenANewOne) {
    SourceFixture fixture = make_line("'A''B'");
    AssemblyState& state = fixture.state;
    const Token& first = next_token(state);
    EXPECT_EQ(first.kind_word, TOKEN_STRING);
    EXPECT_EQ(first.value, 0x41);
    const Token& second = next_token(state);
    EXPECT_EQ(second.kind_word, TOKEN_STRING);
    EXPECT_EQ(second.value, 0x42);
    EXPECT_EQ(state.scanner.token_text, "B");
    EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
    EXPECT_EQ(state.errors.line_error, 0);
}

// For most single characters the value is the character's own code, but a lone '=' has 12, and
// "==" takes the code of '=', 0x3D. Code that tests for equality by value must keep the two apart.
struct OperatorCase {
    const char* line;
    uint16_t kind_word;
    uint16_t value;
    // The token that follows (kind word and value), showing what the operator
    // took from the line.
    uint16_t next_kind_word;
    uint16_t next_value;
};

// The scanner takes the longest operator it knows, from the left, and leaves the rest: "<<<" is
// "<<" and then '<', and "===" is "==" and then '='. "<>" and "><" are not pairs and come out as
// two tokens. When the second character does not fit, it stays in the line, so "=1" still yields
// the 1.
TEST(TokenScanner, OperatorsAndTheirCodes) {
    const OperatorCase cases[] = {
        {"(", 0x4902, 0x28, TOKEN_END, 0},
        {")", 0x8802, 0x29, TOKEN_END, 0},
        {"*", 0xC102, 0x2A, TOKEN_END, 0},
        {"/", 0x8102, 0x2F, TOKEN_END, 0},
        {"\\", 0x8102, 0x5C, TOKEN_END, 0},
        {"+", 0xC202, 0x2B, TOKEN_END, 0},
        {"-", 0xC202, 0x2D, TOKEN_END, 0},
        {"<", 0x8302, 0x3C, TOKEN_END, 0},
        {"<=", 0x8302, 3, TOKEN_END, 0},
        {"<<", 0x8302, 10, TOKEN_END, 0},
        {">", 0x8302, 0x3E, TOKEN_END, 0},
        {">=", 0x8302, 1, TOKEN_END, 0},
        {">>", 0x8302, 9, TOKEN_END, 0},
        {"==", 0x8302, 0x3D, TOKEN_END, 0},
        {"!=", 0x8302, 6, TOKEN_END, 0},
        {"~", 0x4402, 0x7E, TOKEN_END, 0},
        {"&", 0x8502, 0x26, TOKEN_END, 0},
        {"^", 0x8602, 0x5E, TOKEN_END, 0},
        {"|", 0x8602, 0x7C, TOKEN_END, 0},
        {"=", 0x4002, 12, TOKEN_END, 0},
        {"=<", 0x4002, 4, TOKEN_END, 0},
        {"=>", 0x4002, 2, TOKEN_END, 0},
        // Two-character operators only when the characters stand together.
        {"= <", 0x4002, 12, 0x8302, 0x3C},
        {"= >", 0x4002, 12, 0x8302, 0x3E},
        {"= =", 0x4002, 12, 0x4002, 12},
        {"< =", 0x8302, 0x3C, 0x4002, 12},
        {"< <", 0x8302, 0x3C, 0x8302, 0x3C},
        {"> =", 0x8302, 0x3E, 0x4002, 12},
        {"> >", 0x8302, 0x3E, 0x8302, 0x3E},
        {"<>", 0x8302, 0x3C, 0x8302, 0x3E},
        {"><", 0x8302, 0x3E, 0x8302, 0x3C},
        {"=1", 0x4002, 12, TOKEN_VALUE, 1},
        {"<1", 0x8302, 0x3C, TOKEN_VALUE, 1},
        {">1", 0x8302, 0x3E, TOKEN_VALUE, 1},
        {"<<<", 0x8302, 10, 0x8302, 0x3C},
        {">>=", 0x8302, 9, 0x4002, 12},
        {"===", 0x8302, 0x3D, 0x4002, 12},
        {"=<<", 0x4002, 4, 0x8302, 0x3C},
        {"=>>", 0x4002, 2, 0x8302, 0x3E},
        {"<==", 0x8302, 3, 0x4002, 12},
        {"(1", 0x4902, 0x28, TOKEN_VALUE, 1},
        {"-(", 0xC202, 0x2D, 0x4902, 0x28},
        {"**", 0xC102, 0x2A, 0xC102, 0x2A},
        {"~~", 0x4402, 0x7E, 0x4402, 0x7E},
    };
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.line);
        SourceFixture fixture = make_line(c.line);
        AssemblyState& state = fixture.state;
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, c.kind_word);
        EXPECT_EQ(token.value, c.value);
        const Token& next = next_token(state);
        EXPECT_EQ(next.kind_word, c.next_kind_word);
        if (c.next_kind_word != TOKEN_END) {
            EXPECT_EQ(next.value, c.next_value);
        }
        EXPECT_EQ(state.errors.line_error, 0);
        EXPECT_FALSE(state.errors.expression_invalid);
    }
}

// The 7 comes first so that there is an old value to be left behind. Whoever reads a token must
// look at its kind before its value, because after a comma or at the end the value belongs to an
// earlier token.
TEST(TokenScanner, EndAndCommaKindWords) {
    SourceFixture fixture = make_line(" 7 , ,");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(next_token(state).value, 7);
    // The end and the comma carry only their kind; the value stays as it was.
    const Token& comma = next_token(state);
    EXPECT_EQ(comma.kind_word, TOKEN_COMMA);
    EXPECT_EQ(comma.value, 7);
    EXPECT_EQ(next_token(state).kind_word, TOKEN_COMMA);
    const Token& end = next_token(state);
    EXPECT_EQ(end.kind_word, TOKEN_END);
    EXPECT_EQ(end.value, 7);
    // The end of the line repeats.
    EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
    EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
}

// The rows differ in the character after the '!', and the token that follows tells whether that
// character was lost.
struct BangCase {
    const char* line;
    uint8_t error;
    uint16_t next_kind_word;  // the token after the "!=" (the character after "!" is consumed)
    uint16_t next_value;
};

// The character after '!' is taken without being looked at again, whether it is '=' or not. In
// "!12" the 1 is lost and the next value is 2; in "! =" the blank is lost and the '=' comes out as
// its own operator. At the end of the line nothing is lost, and the end token still follows.
TEST(TokenScanner, ExclamationIsAlwaysNotEqual) {
    const BangCase cases[] = {
        {"!=1", 0, TOKEN_VALUE, 1},
        {"!1", ERR_EXPRESSION_SYNTAX, TOKEN_END, 0},
        {"!12", ERR_EXPRESSION_SYNTAX, TOKEN_VALUE, 2},
        {"! =", ERR_EXPRESSION_SYNTAX, 0x4002, 12},
        {"!<3", ERR_EXPRESSION_SYNTAX, TOKEN_VALUE, 3},
        {"!", ERR_EXPRESSION_SYNTAX, TOKEN_END, 0},
    };
    for (const BangCase& c : cases) {
        SCOPED_TRACE(c.line);
        SourceFixture fixture = make_line(c.line);
        AssemblyState& state = fixture.state;
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, 0x8302);
        EXPECT_EQ(token.value, 6);
        EXPECT_EQ(state.errors.line_error, c.error);
        // A correct "!=" must not touch the count, and a malformed one adds a single error.
        EXPECT_EQ(state.errors.error_count, c.error != 0 ? 1 : 0);
        // Recorded for the line only: the expression goes on as if "!=" stood there.
        EXPECT_FALSE(state.errors.expression_invalid);
        EXPECT_FALSE(state.errors.forward_reference);
        const Token& next = next_token(state);
        EXPECT_EQ(next.kind_word, c.next_kind_word);
        if (c.next_kind_word != TOKEN_END) {
            EXPECT_EQ(next.value, c.next_value);
        }
    }
}

// A character that the scanner has no use for still becomes an operator token, with its code as
// the value. Nothing is reported at this point, so the code that reads the token has to turn it
// down.
TEST(TokenScanner, StrayCharactersBecomeRejectedOperators) {
    const char strays[] = {'#', '[', ']', '{', '}', '`'};
    for (char stray : strays) {
        SCOPED_TRACE(std::string(1, stray));
        // After a string, so that a stray character that left the previous token
        // in place would show up as that string again.
        SourceFixture fixture = make_line(std::string("'AB' ") + stray + "5");
        AssemblyState& state = fixture.state;
        ASSERT_EQ(next_token(state).kind_word, TOKEN_STRING);
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, 0x0002);
        EXPECT_EQ(token.value, static_cast<uint16_t>(stray));
        // With neither flag set, an expression can use the token neither before an operand nor
        // between two, which is what makes it rejected. The check states that rule apart from the
        // exact word 0x0002.
        EXPECT_EQ(token.kind_word & (TOKEN_PREFIX | TOKEN_INFIX), 0);
        // The scanner itself records nothing; the character is consumed.
        EXPECT_EQ(state.errors.line_error, 0);
        EXPECT_FALSE(state.errors.expression_invalid);
        const Token& next = next_token(state);
        EXPECT_EQ(next.kind_word, TOKEN_VALUE);
        EXPECT_EQ(next.value, 5);
    }
}

// The value means different things by kind: a register or condition code for TOKEN_REGISTER, the
// symbol's value for TOKEN_VALUE, and 0 when the name is undefined.
struct NameCase {
    const char* line;
    bool case_sensitive;
    uint16_t kind_word;
    uint16_t value;
    uint8_t error;
};

// Symbols named "a" and "hl" exist in these rows, yet without -c the line's "a" is the register,
// so a register name hides a symbol. With -c the lower case spelling no longer matches a register
// and the symbol's 0x4C48 comes back. The match is on the whole name: HLX is not HL with something
// after it.
TEST(TokenScanner, RegistersBeforeSymbols) {
    const NameCase cases[] = {
        {"A", false, TOKEN_REGISTER, REG_A, 0},
        {"AF", false, TOKEN_REGISTER, REG_AF, 0},
        {"B", false, TOKEN_REGISTER, REG_B, 0},
        {"BC", false, TOKEN_REGISTER, REG_BC, 0},
        {"C", false, TOKEN_REGISTER, REG_C, 0},
        {"D", false, TOKEN_REGISTER, REG_D, 0},
        {"DE", false, TOKEN_REGISTER, REG_DE, 0},
        {"E", false, TOKEN_REGISTER, REG_E, 0},
        {"H", false, TOKEN_REGISTER, REG_H, 0},
        {"HL", false, TOKEN_REGISTER, REG_HL, 0},
        {"I", false, TOKEN_REGISTER, REG_I, 0},
        {"IX", false, TOKEN_REGISTER, REG_IX, 0},
        {"IY", false, TOKEN_REGISTER, REG_IY, 0},
        {"L", false, TOKEN_REGISTER, REG_L, 0},
        {"M", false, TOKEN_REGISTER, COND_M, 0},
        {"NC", false, TOKEN_REGISTER, COND_NC, 0},
        {"NZ", false, TOKEN_REGISTER, COND_NZ, 0},
        {"P", false, TOKEN_REGISTER, COND_P, 0},
        {"PE", false, TOKEN_REGISTER, COND_PE, 0},
        {"PO", false, TOKEN_REGISTER, COND_PO, 0},
        {"R", false, TOKEN_REGISTER, REG_R, 0},
        {"SP", false, TOKEN_REGISTER, REG_SP, 0},
        {"Z", false, TOKEN_REGISTER, COND_Z, 0},
        // Lower case folds to the register names without -c ...
        {"hl", false, TOKEN_REGISTER, REG_HL, 0},
        {"a", false, TOKEN_REGISTER, REG_A, 0},
        {"Ix", false, TOKEN_REGISTER, REG_IX, 0},
        // ... and with -c only upper case is a register: the rest are symbols.
        {"HL", true, TOKEN_REGISTER, REG_HL, 0},
        {"hl", true, TOKEN_VALUE, 0x4C48, 0},
        {"a", true, TOKEN_VALUE, 0x0061, 0},
        {"Ix", true, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        // Names that only look like registers are symbols.
        {"HLX", false, TOKEN_VALUE, 0x1111, 0},
        {"AF_", false, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"LD", false, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"CC", false, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"A.", false, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"undefined", false, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"Count", false, TOKEN_VALUE, 0x0A0B, 0},
        {"Count", true, TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"COUNT", true, TOKEN_VALUE, 0x0A0B, 0},
        {".x?:_9", false, TOKEN_VALUE, 0x0099, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.case_sensitive ? " with -c" : ""));
        SourceFixture fixture = make_line(c.line, {c.case_sensitive});
        AssemblyState& state = fixture.state;
        // Symbols as pass 1 left them, stored as the option -c has them.
        uint8_t option = state.options.case_sensitive;
        // Case is switched on while the symbols are entered so that "hl" and "a" are stored in
        // lower case. With folding in force they would go in under the upper case names, and the
        // rows that look for them with -c would not find them.
        state.options.case_sensitive = 255;
        fixture.define("hl", 0x4C48);
        fixture.define("a", 0x0061);
        fixture.define("HLX", 0x1111);
        fixture.define("COUNT", 0x0A0B);
        fixture.define(".X?:_9", 0x0099);
        // Put back before scanning, because the same option decides whether the name on the line
        // is folded.
        state.options.case_sensitive = option;

        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, c.kind_word);
        EXPECT_EQ(token.value, c.value);
        EXPECT_EQ(state.errors.line_error, c.error);
        // An undefined name sets both flags, as a bad number does, although the line error
        // differs.
        EXPECT_EQ(state.errors.expression_invalid, c.error != 0);
        EXPECT_EQ(state.errors.forward_reference, c.error != 0);
        EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
    }
}

// The byte after a name or a number decides where the token ends: a name
// character, or a byte the reader drops, continues it (with the rest of the
// run after it); a line feed or a Ctrl-Z ends the line; any other byte ends the
// token and is the next character read (a ';' begins a comment). Every byte
// value, after each kind of token the scanner reads straight from the line.
TEST(TokenScanner, EveryByteAfterANameOrANumber) {
    struct Start {
        const char* text;  // the token, then the byte, then the tail
        // Shows whether the run went on past the byte. If the byte continues the token, the tail
        // joins it; otherwise it stays unread.
        const char* tail;
        uint16_t kind_word;  // of the token alone
        uint16_t value;
        // For the names the joined run is a symbol nobody defined; for the numbers it holds an X,
        // which counts as 88-55 = 33 and so is no decimal digit. Either way an error proves that
        // the tail was read.
        uint8_t joined_error;  // of the token, the byte and the tail read as one run
    };
    const Start starts[] = {
        {"A", "Q", TOKEN_REGISTER, REG_A, ERR_UNDEFINED_SYMBOL},
        {"AF", "Q", TOKEN_REGISTER, REG_AF, ERR_UNDEFINED_SYMBOL},
        {"ix", "Q", TOKEN_REGISTER, REG_IX, ERR_UNDEFINED_SYMBOL},
        {"FIVE", "Q", TOKEN_VALUE, 5, ERR_UNDEFINED_SYMBOL},
        {"five", "Q", TOKEN_VALUE, 5, ERR_UNDEFINED_SYMBOL},
        // A tail of X makes any run of a number decimal, and X no digit of it.
        {"5", "X", TOKEN_VALUE, 5, ERR_EXPRESSION_SYNTAX},
        {"0FH", "X", TOKEN_VALUE, 15, ERR_EXPRESSION_SYNTAX},
        {"0fh", "X", TOKEN_VALUE, 15, ERR_EXPRESSION_SYNTAX},
    };
    // The expected text has to be folded because these fixtures run without -c. Plain ranges are
    // used, so the result does not depend on the locale.
    auto upper = [](std::string text) {
        for (char& c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return text;
    };
    for (const Start& start : starts) {
        // The counter is wider than a byte, since one held in a char could not reach 256 and the
        // loop would not end.
        for (unsigned byte = 0; byte < 256; ++byte) {
            SCOPED_TRACE(std::string(start.text) + " then byte " + std::to_string(byte));
            char ch = static_cast<char>(byte);
            SourceFixture fixture =
                make_line(std::string(start.text) + std::string(1, ch) + start.tail);
            fixture.define("FIVE", 5);
            AssemblyState& state = fixture.state;
            const Token& token = next_token(state);
            bool name_char = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                             (byte >= '0' && byte <= '9') || byte == '.' || byte == ':' ||
                             byte == '?' || byte == '_';
            // Control characters other than tab, line feed and Ctrl-Z, as well as 127 and the
            // upper half of the byte range. A carriage return is among them, so "5", byte 13 and
            // "X" read as the one run 5X.
            bool dropped =
                !(byte >= 32 && byte <= 126) && byte != '\t' && byte != '\n' && byte != 26;
            if (name_char || dropped) {
                // A dropped byte leaves no trace in the token's text, so the expected run is built
                // without it; a name character stays in. "A" with byte 7 and "Q" is AQ, and with
                // "F" it is AFQ, which must not be taken for the register AF.
                std::string run =
                    std::string(start.text) + (name_char ? std::string(1, ch) : "") + start.tail;
                EXPECT_EQ(token.kind_word, TOKEN_VALUE);
                EXPECT_EQ(state.errors.line_error, start.joined_error);
                EXPECT_EQ(state.scanner.token_text, upper(run));
                EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
                continue;
            }
            EXPECT_EQ(token.kind_word, start.kind_word);
            EXPECT_EQ(token.value, start.value);
            EXPECT_EQ(state.errors.line_error, 0);
            if (byte == '\n' || byte == 26) {
                EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
                // The line stops before the line feed or Ctrl-Z, and the tail behind it is not
                // part of the line.
                EXPECT_EQ(line_text(state), " " + std::string(start.text));
            } else {
                // The byte that ended the token was looked at but not used up, and next_char hands
                // over blanks and quotes as they are. A ';' shows as a line feed because the
                // comment is passed over up to the end of the line.
                EXPECT_EQ(next_char(state), byte == ';' ? '\n' : byte);
            }
        }
    }
}

// A token that ends the source, with nothing after its last byte (not even the
// zero byte a std::string keeps): read whole, and the end of the line after it.
TEST(TokenScanner, TokensThatEndTheSource) {
    struct Case {
        const char* line;
        uint16_t kind_word;
        uint16_t value;
        uint8_t error;
    };
    // In the row that gives 56 the literal is split so that the 6 is not taken as part of the hex
    // escape before it. The byte 1 is dropped, and the digits on both sides of it join to one
    // number.
    const Case cases[] = {
        {"5", TOKEN_VALUE, 5, 0},
        {"65535", TOKEN_VALUE, 65535, 0},
        {"0FFH", TOKEN_VALUE, 255, 0},
        {"0ffh", TOKEN_VALUE, 255, 0},
        {"377Q", TOKEN_VALUE, 255, 0},
        {"11111111B", TOKEN_VALUE, 255, 0},
        {"12AB", TOKEN_VALUE, 4, ERR_EXPRESSION_SYNTAX},
        {"5 ", TOKEN_VALUE, 5, 0},
        {"5\t", TOKEN_VALUE, 5, 0},
        {"5;x", TOKEN_VALUE, 5, 0},
        {"5\x01", TOKEN_VALUE, 5, 0},
        {"5\x01"
         "6",
         TOKEN_VALUE, 56, 0},
        {"5\r", TOKEN_VALUE, 5, 0},
        {"FIVE", TOKEN_VALUE, 5, 0},
        {"five", TOKEN_VALUE, 5, 0},
        {"FI\x7FVE", TOKEN_VALUE, 5, 0},
        {"UNDEFINED", TOKEN_VALUE, 0, ERR_UNDEFINED_SYMBOL},
        {"A", TOKEN_REGISTER, REG_A, 0},
        {"a", TOKEN_REGISTER, REG_A, 0},
        {"AF", TOKEN_REGISTER, REG_AF, 0},
        {"IY", TOKEN_REGISTER, REG_IY, 0},
        {"'AB'", TOKEN_STRING, 0x4142, 0},
        {"'AB", TOKEN_STRING, 0x4142, ERR_STRING_DELIMITER},
        {"\"A", TOKEN_STRING, 0x41, ERR_STRING_DELIMITER},
        {"'", TOKEN_STRING, 0, ERR_STRING_DELIMITER},
        {"$", TOKEN_VALUE, LOCATION, 0},
        {"$5", TOKEN_VALUE, 5, 0},
        {"$ff", TOKEN_VALUE, 255, 0},
        {"%", TOKEN_VALUE, 0, 0},
        {"%101", TOKEN_VALUE, 5, 0},
        {"% ", TOKEN_VALUE, 0, 0},
        {"@", TOKEN_VALUE, 0, 0},
        {"@17", TOKEN_VALUE, 15, 0},
        {"<", 0x8302, 0x3C, 0},
        {"<<", 0x8302, 10, 0},
        {"<=", 0x8302, 3, 0},
        {">", 0x8302, 0x3E, 0},
        {">>", 0x8302, 9, 0},
        {"=", 0x4002, 12, 0},
        {"==", 0x8302, 0x3D, 0},
        {"=>", 0x4002, 2, 0},
        {"!", 0x8302, 6, ERR_EXPRESSION_SYNTAX},
        {"!=", 0x8302, 6, 0},
        {"(", 0x4902, 0x28, 0},
        {")", 0x8802, 0x29, 0},
        {"*", 0xC102, 0x2A, 0},
        {"-", 0xC202, 0x2D, 0},
        {"~", 0x4402, 0x7E, 0},
        {"|", 0x8602, 0x7C, 0},
        {"#", 0x0002, '#', 0},
        {",", TOKEN_COMMA, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(printable(c.line));
        SourceFixture fixture(ExactEnd{}, " " + std::string(c.line));
        // Does by hand what make_line does for the other tests, for the row with the lone '$'.
        fixture.state.driver.location_counter = LOCATION;
        fixture.define("FIVE", 5);
        AssemblyState& state = fixture.state;
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, c.kind_word);
        // The comma leaves the value alone, so the 0 in its row is a placeholder and is not
        // compared.
        if (c.kind_word != TOKEN_COMMA) {
            EXPECT_EQ(token.value, c.value);
        }
        EXPECT_EQ(state.errors.line_error, c.error);
        EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
        // Asking again after the source has run out gives the end once more and reads nothing, and
        // the reader stays in its final state.
        EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
        EXPECT_EQ(state.reader.line_state, END_OF_SOURCE);
    }
    // As EX AF,AF' reads it: the register, then the apostrophe as a character.
    SourceFixture fixture(ExactEnd{}, " AF'");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(next_token(state).kind_word, TOKEN_REGISTER);
    EXPECT_EQ(next_char(state), static_cast<unsigned>('\''));
    EXPECT_EQ(next_char(state), static_cast<unsigned>('\n'));
    EXPECT_EQ(state.errors.line_error, 0);
}

// defined and still_ahead together choose what the symbol table holds before the scan; still_ahead
// has no effect when defined is false.
struct ReferenceCase {
    const char* name;
    int pass;
    bool defined;
    bool still_ahead;  // the definition lies further down: SYMBOL_PASS1 still set
    uint16_t value;
    bool forward_reference;
    uint8_t error;
};

// A symbol marked as still ahead counts as a forward reference in pass 2 but not in pass 1, and
// its value is delivered either way without an error. An undefined name sets the flag in both
// passes, together with the error and a value of 0.
TEST(TokenScanner, SymbolsAndForwardReferences) {
    const ReferenceCase cases[] = {
        {"pass 2, defined further down", 2, true, true, 0x1234, true, 0},
        {"pass 2, already defined in this pass", 2, true, false, 0x1234, false, 0},
        {"pass 1, flagged as not yet met", 1, true, true, 0x1234, false, 0},
        {"pass 1, defined", 1, true, false, 0x1234, false, 0},
        {"pass 2, undefined", 2, false, false, 0, true, ERR_UNDEFINED_SYMBOL},
        {"pass 1, undefined", 1, false, false, 0, true, ERR_UNDEFINED_SYMBOL},
    };
    for (const ReferenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        SourceFixture fixture = make_line("TARGET", {false, c.pass});
        // In the undefined rows the table stays empty, since even an entry without a value would
        // be a different case from a name that was not met at all.
        if (c.defined) fixture.define("TARGET", 0x1234, c.still_ahead);
        AssemblyState& state = fixture.state;
        const Token& token = next_token(state);
        EXPECT_EQ(token.kind_word, TOKEN_VALUE);
        EXPECT_EQ(token.value, c.value);
        EXPECT_EQ(state.errors.forward_reference, c.forward_reference);
        EXPECT_EQ(state.errors.line_error, c.error);
        EXPECT_EQ(state.errors.expression_invalid, c.error != 0);
        EXPECT_EQ(state.scanner.token_text, "TARGET");
    }
}

// Looking a name up must leave the table alone. If a mere use added an entry, a misspelt name
// would turn up among the symbols although nothing defined it.
TEST(TokenScanner, ScanningDoesNotAddSymbols) {
    SourceFixture fixture = make_line("NOWHERE");
    next_token(fixture.state);
    EXPECT_EQ(find_symbol(fixture.state, "NOWHERE"), nullptr);
}

// Shows the classes of token side by side: the blank before the comment yields no token, and the
// register inside the brackets is not mistaken for a symbol. 'x' is 0x78, and 0FH is 15.
TEST(TokenScanner, AWholeOperandFieldInOrder) {
    SourceFixture fixture = make_line("(IX+0FH),'x' ; done");
    std::vector<Token> tokens = all_tokens(fixture.state);
    const std::vector<std::pair<uint16_t, uint16_t>> expected = {
        {0x4902, 0x28}, {TOKEN_REGISTER, REG_IX}, {0xC202, 0x2B},       {TOKEN_VALUE, 15},
        {0x8802, 0x29}, {TOKEN_COMMA, 0},         {TOKEN_STRING, 0x78}, {TOKEN_END, 0},
    };
    // The loop below indexes both lists by one counter, so a differing length has to stop the test
    // first.
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tokens[i].kind_word, expected[i].first);
        if (expected[i].first != TOKEN_END && expected[i].first != TOKEN_COMMA) {
            EXPECT_EQ(tokens[i].value, expected[i].second);
        }
    }
    EXPECT_EQ(fixture.state.errors.line_error, 0);
}

// Pushing back sets a flag and does not move the reading position. That is why the 2, taken below
// as a character, is gone for good: the order is 1, the character 2, 1 again from the pushback,
// and then 3.
TEST(TokenScanner, UngetTokenReturnsTheSameTokenWithoutReading) {
    SourceFixture fixture = make_line("1 2 3");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(next_token(state).value, 1);
    unget_token(state);
    EXPECT_TRUE(state.scanner.token_pushed_back);
    // The source moves on meanwhile; the pushed-back token is still returned.
    skip_blanks(state);
    EXPECT_EQ(next_char(state), '2');
    const Token& again = next_token(state);
    EXPECT_EQ(again.kind_word, TOKEN_VALUE);
    EXPECT_EQ(again.value, 1);
    // The flag is used up by one call, so a token can be returned again only after another
    // unget_token.
    EXPECT_FALSE(state.scanner.token_pushed_back);
    EXPECT_EQ(next_token(state).value, 3);
    EXPECT_EQ(next_token(state).kind_word, TOKEN_END);
}

// There is no saved copy: what comes back is the current token as it stands at that moment. The
// '(' is overwritten with the value 0x4242, and that is what the next call returns, so a caller
// may change the token before pushing it back.
TEST(TokenScanner, UngetTokenReturnsWhateverTheCurrentTokenHolds) {
    SourceFixture fixture = make_line("(7)+1");
    AssemblyState& state = fixture.state;
    next_token(state);
    state.scanner.current_token.kind_word = TOKEN_VALUE;
    state.scanner.current_token.value = 0x4242;
    unget_token(state);
    const Token& token = next_token(state);
    EXPECT_EQ(token.kind_word, TOKEN_VALUE);
    EXPECT_EQ(token.value, 0x4242);
    // The '(' was read from the line once and is not read again, so scanning goes on at the 7.
    EXPECT_EQ(next_token(state).value, 7);
}

// Needs a source of two lines, so the fixture is built directly. The 11 is left pushed back when
// its line is abandoned; without begin_token_line the first token of the second line would be that
// 11 and not 22.
TEST(TokenScanner, BeginTokenLineClearsThePushedBackToken) {
    SourceFixture fixture("11\n22\n");
    AssemblyState& state = fixture.state;
    EXPECT_EQ(next_token(state).value, 11);
    unget_token(state);
    skip_line(state);
    // A failure here would leave no second line to scan, and the checks below would say nothing
    // about the pushback.
    ASSERT_EQ(begin_line(state), 0);
    begin_token_line(state);
    EXPECT_FALSE(state.scanner.token_pushed_back);
    const Token& token = next_token(state);
    EXPECT_EQ(token.kind_word, TOKEN_VALUE);
    EXPECT_EQ(token.value, 22);
}

// The lengths are far beyond usual source text, so a fixed buffer or a short length field on the
// way would show. The name is compared whole after folding, since a cut one could still look right
// at its start.
TEST(TokenScanner, LongNamesNumbersAndStringsAreNotCut) {
    std::string name = "L" + std::string(5000, 'x');
    std::string upper = "L" + std::string(5000, 'X');
    {
        SourceFixture fixture = make_line(name);
        fixture.define(upper, 0x0777);
        EXPECT_EQ(next_token(fixture.state).value, 0x0777);
        EXPECT_EQ(fixture.state.scanner.token_text, upper);
        EXPECT_EQ(fixture.state.errors.line_error, 0);
    }
    {
        // 4000 leading zeros and then 0FFH still make 255.
        SourceFixture fixture = make_line(std::string(4000, '0') + "0FFH");
        EXPECT_EQ(next_token(fixture.state).value, 255);
        // The 4000 zeros and the three digits 0FF; the H is the suffix and does not count.
        EXPECT_EQ(fixture.state.scanner.token_text.size(), 4003u);
        EXPECT_EQ(fixture.state.errors.line_error, 0);
    }
    {
        std::string text = "QZ" + std::string(3000, '-');
        SourceFixture fixture = make_line("'" + text + "'");
        const Token& token = next_token(fixture.state);
        EXPECT_EQ(token.kind_word, TOKEN_STRING);
        // Made from Q and Z, 0x51 and 0x5A, while the 3000 dashes after them change the text and
        // not the value.
        EXPECT_EQ(token.value, 0x515A);
        EXPECT_EQ(fixture.state.scanner.token_text, text);
    }
}

}  // namespace
