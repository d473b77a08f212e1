// The source line reader: significant characters one at a time, comments
// stripped, dropped bytes kept only in the raw line, line ends that repeat, and
// the two routines that read names.
#include "source/line_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "test_support.h"

namespace {

// A reader over a source held in memory, positioned at the start of a pass
// (begin_line not yet called).
struct Reader {
    // Members are initialised in the order they are declared, and state is bound to *owned, so
    // owned has to come first.
    std::unique_ptr<AssemblyState> owned = std::make_unique<AssemblyState>();
    AssemblyState& state = *owned;
    // The reader's own copy of the source. Callers often pass a temporary such as
    // std::string(c.source) + "\n", and a view of this member stays valid as long as the Reader
    // does.
    std::string text;

    // Set only by the ExactEnd constructor and null otherwise. It is a member because the loaded
    // view comes from it and is read until the test is done.
    std::unique_ptr<ExactSource> exact;

    // Loads the member text, not the parameter, whose characters may belong to a temporary that is
    // gone once the constructor's statement ends.
    explicit Reader(std::string_view source, bool case_sensitive = false) : text(source) {
        start(text, case_sensitive);
    }
    // Over a source that ends exactly at its last byte.
    Reader(ExactEnd, std::string_view source, bool case_sensitive = false)
        : text(source), exact(std::make_unique<ExactSource>(source)) {
        start(exact->view(), case_sensitive);
    }

    // Shared by both constructors. It leaves the state as a pass finds it: source loaded, case
    // option set, no line counted, read position at the first byte. The caller still has to call
    // begin_line before the first next_char.
    void start(std::string_view loaded, bool case_sensitive) {
        load_source(state, loaded);
        state.options.case_sensitive = case_sensitive ? 255 : 0;
        state.reader.line_number = 0;
        rewind_source(state);
    }

    // The characters next_char returns before the line's newline.
    std::string rest_of_line() {
        std::string chars;
        // The loop needs no newline in the source, since next_char also gives '\n' where the
        // source ends: "NOP" yields 'N', 'O', 'P' and then '\n'. That newline is consumed, so the
        // line is over when this returns and line_text and line_number hold their final values.
        for (unsigned ch = next_char(state); ch != '\n'; ch = next_char(state)) {
            chars.push_back(static_cast<char>(ch));
        }
        return chars;
    }
};

// One line as the tests compare it. The expected tables fill it by position, as in {"B", "B", 2},
// so the fields must keep their order.
struct LineSeen {
    std::string chars;     // what next_char returned, newline excluded
    std::string raw;       // line_text once the line has ended
    uint16_t line_number;  // line_number once the line has ended
};

// Reads the whole source the way the driver does, one begin_line per line,
// until begin_line reports the end of the source.
std::vector<LineSeen> read_all_lines(Reader& reader) {
    std::vector<LineSeen> lines;
    // A begin_line of 0 means there is a line to read. The limit of 1000 makes a reader that never
    // reports the end fail on the number of lines instead of running forever.
    while (begin_line(reader.state) == 0 && lines.size() < 1000) {
        // Has to run before the raw text and the number are taken: a comment skipped by next_char
        // is in line_text, and the line is counted, only once the line has been read to its end.
        std::string chars = reader.rest_of_line();
        lines.push_back(
            {chars, std::string(line_text(reader.state)), reader.state.reader.line_number});
    }
    return lines;
}

// For callers that need no access to the reader. The entries hold strings of their own, so they
// outlive the local Reader.
std::vector<LineSeen> read_all_lines(std::string_view text) {
    Reader reader(text);
    return read_all_lines(reader);
}

// Builds a string from byte values, so that zero and the values 128 to 255 can be listed plainly.
// bytes({'L', 'D', 0, 'A'}) has four characters, while a std::string made from the literal "LD\0A"
// would stop after two.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The difference between chars and raw is what the reader took out: for "LOOP: LD A,B ; copy" the
// statement sees "LOOP: LD A,B " with its last blank, and the raw line keeps the comment.
struct FirstLineCase {
    const char* name;
    std::string source;
    std::string chars;  // returned before the newline
    std::string raw;    // line_text of the line
};

// One line each: what the statement sees, and the raw line kept for the listing.
const std::vector<FirstLineCase>& first_line_cases() {
    // Most sources go on after the first line, to show that reading stops at its end. A '*' begins
    // a comment only as the first byte of the raw line: in "\f*X" the form feed is dropped but
    // still takes column 1, so "*X" is returned. A CR leaves the raw line only when the LF follows
    // it directly: "A\r\r\n" keeps "A\r", and "NOP\r" at the end of the file keeps its CR. Ctrl-Z,
    // byte 26, ends the source and is not kept.
    static const std::vector<FirstLineCase> cases = {
        {"comment after a statement", "LOOP: LD A,B ; copy\nNEXT\n", "LOOP: LD A,B ",
         "LOOP: LD A,B ; copy"},
        {"semicolon in column 1", ";all comment\nX\n", "", ";all comment"},
        {"asterisk in column 1", "* star comment ; more\nX\n", "", "* star comment ; more"},
        {"asterisk after a blank", " * 2\n", " * 2", " * 2"},
        {"asterisk after a dropped form feed", "\f*X\n", "*X", "\f*X"},
        {"asterisk after a dropped zero byte", bytes({0, '*', 'X', '\n'}), "*X",
         bytes({0, '*', 'X'})},
        {"asterisk inside the line", "A*B\n", "A*B", "A*B"},
        {"tabs are returned", "\tLD\tA,B\n", "\tLD\tA,B", "\tLD\tA,B"},
        {"control bytes, 127 and 128-255 dropped",
         bytes({'A', 1, 'B', 127, 'C', 128, 'D', 255, 'E', 0x1B, '\n'}), "ABCDE",
         bytes({'A', 1, 'B', 127, 'C', 128, 'D', 255, 'E', 0x1B})},
        {"zero byte dropped but kept in the line", bytes({'L', 'D', 0, 'A', '\n'}), "LDA",
         bytes({'L', 'D', 0, 'A'})},
        {"dropped bytes inside a comment", bytes({'N', ';', 200, 1, '\n'}), "N",
         bytes({'N', ';', 200, 1})},
        {"last line without newline", "NOP", "NOP", "NOP"},
        {"comment to the end of the file", "NOP ;last", "NOP ", "NOP ;last"},
        {"whole-line comment to the end of the file", "*last", "", "*last"},
        {"CR LF: the CR is removed", "NOP\r\nX\r\n", "NOP", "NOP"},
        {"CR LF after a comment", "AB ; c\r\nX\n", "AB ", "AB ; c"},
        {"CR LF after a whole-line comment", "*\r\nX\n", "", "*"},
        {"lone CR is a dropped byte", "A\rB\n", "AB", "A\rB"},
        {"CR CR LF keeps the first CR", "A\r\r\nB\n", "A", "A\r"},
        {"CR at the end of the file", "NOP\r", "NOP", "NOP\r"},
        {"Ctrl-Z ends the source", bytes({'N', 'O', 'P', 26, 'X', '\n'}), "NOP", "NOP"},
        {"Ctrl-Z inside a comment", bytes({'N', ';', 'c', 26, 'X', '\n'}), "N", "N;c"},
        {"blank line", "\nX\n", "", ""},
        {"blanks only", "  \t \nX\n", "  \t ", "  \t "},
    };
    return cases;
}

TEST(LineReader, FirstLineCharactersAndRawText) {
    for (const FirstLineCase& c : first_line_cases()) {
        SCOPED_TRACE(c.name);
        Reader reader(c.source);
        ASSERT_EQ(begin_line(reader.state), 0);
        EXPECT_EQ(reader.rest_of_line(), c.chars);
        // Compared after rest_of_line, since the raw line must also hold the comment and the
        // dropped bytes that next_char passed over.
        EXPECT_EQ(line_text(reader.state), c.raw);
        // The count is 1 even for the cases without a newline, such as "NOP": a last line that
        // holds at least one byte counts like a finished one.
        EXPECT_EQ(reader.state.reader.line_number, 1);
    }
}

// lines lists what each successful begin_line led to, including the empty entry that follows a
// final newline.
struct WholeSourceCase {
    const char* name;
    std::string source;
    std::vector<LineSeen> lines;
};

TEST(LineReader, WholeSources) {
    const WholeSourceCase cases[] = {
        {"empty source", "", {{"", "", 0}}},
        {"one line with newline", "NOP\n", {{"NOP", "NOP", 1}, {"", "", 1}}},
        {"one line without newline", "NOP", {{"NOP", "NOP", 1}}},
        {"comment to end of file", "A\n;end", {{"A", "A", 1}, {"", ";end", 2}}},
        {"asterisk starts every line",
         "*one\nX*\n*two\n",
         {{"", "*one", 1}, {"X*", "X*", 2}, {"", "*two", 3}, {"", "", 3}}},
        {"CR LF lines",
         "A\r\n*c\r\n B\r\n",
         {{"A", "A", 1}, {"", "*c", 2}, {" B", " B", 3}, {"", "", 3}}},
        {"CR LF without final line end", "A\r\nB", {{"A", "A", 1}, {"B", "B", 2}}},
        {"mixed line ends",
         "A\nB\r\nC\rD\n",
         {{"A", "A", 1}, {"B", "B", 2}, {"CD", "C\rD", 3}, {"", "", 3}}},
        {"Ctrl-Z at the start", bytes({26, 'A', '\n'}), {{"", "", 0}}},
        {"Ctrl-Z on its own line", bytes({'A', '\n', 26, 'B', '\n'}), {{"A", "A", 1}, {"", "", 1}}},
        {"Ctrl-Z after a CR", bytes({'A', '\r', 26}), {{"A", "A\r", 1}}},
        {"blank lines count", "\n\n\n", {{"", "", 1}, {"", "", 2}, {"", "", 3}, {"", "", 3}}},
    };
    for (const WholeSourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LineSeen> seen = read_all_lines(c.source);
        // Has to be an ASSERT: with a different number of lines the loop below would index past
        // the end of c.lines.
        ASSERT_EQ(seen.size(), c.lines.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            // The trace names the position in the list, which is one more than line_number for the
            // empty entry after a final newline.
            SCOPED_TRACE("line " + std::to_string(i + 1));
            EXPECT_EQ(seen[i].chars, c.lines[i].chars);
            EXPECT_EQ(seen[i].raw, c.lines[i].raw);
            EXPECT_EQ(seen[i].line_number, c.lines[i].line_number);
        }
    }
}

TEST(LineReader, EmptySourceEndsAtTheFirstCharacter) {
    Reader reader("");
    // The first begin_line succeeds even with no bytes to read. It is next_char that meets the end
    // and sets END_OF_SOURCE, and only then does begin_line return 1, however often it is called.
    EXPECT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(next_char(reader.state), '\n');
    EXPECT_EQ(reader.state.reader.line_state, END_OF_SOURCE);
    EXPECT_EQ(reader.state.reader.line_number, 0);
    EXPECT_EQ(begin_line(reader.state), 1);
    EXPECT_EQ(begin_line(reader.state), 1);
    EXPECT_EQ(next_char(reader.state), '\n');
}

TEST(LineReader, LastLineWithoutNewlineEndsLikeAnyOther) {
    Reader reader("A\nNOP");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "A");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "NOP");
    // The state tells how the line ended: END_OF_SOURCE here, LINE_ENDED after a real newline. The
    // line counts either way, so the number is 2.
    EXPECT_EQ(reader.state.reader.line_state, END_OF_SOURCE);
    EXPECT_EQ(reader.state.reader.line_number, 2);
    EXPECT_EQ(line_text(reader.state), "NOP");
    EXPECT_EQ(begin_line(reader.state), 1);
}

TEST(LineReader, NewlineRepeatsAfterTheLineEndWithoutReading) {
    Reader reader("AB\nCD\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "AB");
    EXPECT_EQ(reader.state.reader.line_state, LINE_ENDED);
    // Code that asks for characters beyond the end of a statement must not run into the next line,
    // so the calls repeat the newline and change neither the line number nor the raw text.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(next_char(reader.state), '\n');
    EXPECT_EQ(reader.state.reader.line_number, 1);
    EXPECT_EQ(line_text(reader.state), "AB");
    // A pushed-back character still comes first, then the newline again.
    unget_char(reader.state, 'Q');
    EXPECT_EQ(next_char(reader.state), 'Q');
    EXPECT_EQ(next_char(reader.state), '\n');
    // Nothing of the next line was consumed.
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "CD");
    EXPECT_EQ(reader.state.reader.line_number, 2);
}

TEST(LineReader, EndOfSourceRepeatsNewlines) {
    Reader reader("X");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "X");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(next_char(reader.state), '\n');
    // The missing newline is made up anew on each call, but the line is counted once.
    EXPECT_EQ(reader.state.reader.line_number, 1);
}

TEST(LineReader, QuotesKeepTheSemicolon) {
    Reader reader("'a;b' ; real comment\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(next_char(reader.state), '\'');
    // next_char does not track quotes itself. The caller sets this flag after the opening quote
    // and clears it after the closing one; in between a ';' is an ordinary character. Left set, it
    // would let "; real comment" through as text.
    reader.state.scanner.inside_quotes = true;
    std::string inside;
    // Four characters take in a, the semicolon, b and the closing quote, so the flag is cleared
    // just after the string ends.
    for (int i = 0; i < 4; ++i) inside.push_back(static_cast<char>(next_char(reader.state)));
    EXPECT_EQ(inside, "a;b'");
    reader.state.scanner.inside_quotes = false;
    EXPECT_EQ(reader.rest_of_line(), " ");
    EXPECT_EQ(line_text(reader.state), "'a;b' ; real comment");
}

// Inside quotes: what next_char would give one by one, up to the quote or the
// line end, with dropped bytes left out and ';' and '*' kept.
TEST(LineReader, ReadQuotedStopsAtTheQuoteOrTheLineEnd) {
    // The closing quote is consumed, so rest starts behind it. A string that is not closed returns
    // '\n' instead and rest is empty, because the newline repeats. For "A'B\"x" read up to '"',
    // the single quote is part of the text, '"' is returned and "x" remains.
    struct {
        const char* name;
        std::string source;  // the line after the opening quote
        char quote;
        std::string text;
        unsigned ended_by;
        std::string rest;  // what next_char gives after it, up to the newline
    } const cases[] = {
        {"closed", "AB'C\n", '\'', "AB", '\'', "C"},
        {"the other quote is a character", "A'B\"x\n", '"', "A'B", '"', "x"},
        {"semicolon and asterisk", "*;x;*'\n", '\'', "*;x;*", '\'', ""},
        {"dropped bytes left out", bytes({'A', 0, 'B', 200, '\'', 'z', '\n'}), '\'', "AB", '\'',
         "z"},
        {"dropped byte before the quote", bytes({'A', 1, '\'', '\n'}), '\'', "A", '\'', ""},
        {"not closed", "AB ; c\n", '\'', "AB ; c", '\n', ""},
        {"not closed before CR LF", "AB\r\n", '\'', "AB", '\n', ""},
        {"lone CR dropped", "A\rB'\n", '\'', "AB", '\'', ""},
        {"Ctrl-Z ends it", bytes({'A', 26, 'B', '\'', '\n'}), '\'', "A", '\n', ""},
        {"empty", "'\n", '\'', "", '\'', ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reader reader(c.source);
        ASSERT_EQ(begin_line(reader.state), 0);
        reader.state.scanner.inside_quotes = true;
        // Starts with a character of its own to show that read_quoted appends to the string and
        // does not clear it: "AB" read here leaves "xAB".
        std::string text = "x";
        EXPECT_EQ(read_quoted(reader.state, static_cast<unsigned char>(c.quote), text), c.ended_by);
        // The rest of the line is read under the rules that hold outside quotes, so the flag has
        // to be cleared first.
        reader.state.scanner.inside_quotes = false;
        EXPECT_EQ(text, "x" + c.text);
        EXPECT_EQ(reader.rest_of_line(), c.rest);
    }
    // A character handed back comes first.
    Reader reader("BC'\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    reader.state.scanner.inside_quotes = true;
    // There is no 'A' in the source, so read_quoted can only get it from the character handed
    // back, not by stepping back in the line.
    unget_char(reader.state, 'A');
    std::string text;
    EXPECT_EQ(read_quoted(reader.state, '\'', text), '\'');
    EXPECT_EQ(text, "ABC");
}

TEST(LineReader, UngetCharHoldsOneCharacter) {
    Reader reader("XY\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(next_char(reader.state), 'X');
    unget_char(reader.state, 'A');
    // The second character handed back replaces the first: 'A' is lost, 'B' comes out once, and
    // reading goes on with 'Y'. Callers can therefore look ahead by one character only.
    unget_char(reader.state, 'B');
    EXPECT_EQ(next_char(reader.state), 'B');
    EXPECT_EQ(next_char(reader.state), 'Y');
    EXPECT_EQ(next_char(reader.state), '\n');
}

TEST(LineReader, BeginLineDropsThePushedCharacter) {
    Reader reader("A\nB\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "A");
    // Handed back after the line has ended. If begin_line kept it, the second line would start
    // with 'Z' instead of 'B'.
    unget_char(reader.state, 'Z');
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(next_char(reader.state), 'B');
}

TEST(LineReader, SkipBlanksPushesBackTheNextCharacter) {
    Reader reader(" \t  X\n   \n");
    ASSERT_EQ(begin_line(reader.state), 0);
    skip_blanks(reader.state);
    EXPECT_EQ(next_char(reader.state), 'X');
    EXPECT_EQ(next_char(reader.state), '\n');
    ASSERT_EQ(begin_line(reader.state), 0);
    // On a line of blanks alone there is nothing to stop at but the line end, so the newline is
    // what stays unread, and the line is already counted.
    skip_blanks(reader.state);
    EXPECT_EQ(next_char(reader.state), '\n');
    EXPECT_EQ(reader.state.reader.line_number, 2);
}

// The character left unread is the one read again, whichever way it was left:
// in the line, or handed back after it.
TEST(LineReader, UngetCharOfTheCharacterJustReadReadsItAgain) {
    // The literal is cut in two because a hexadecimal escape takes in as many hexadecimal digits
    // as follow it: written in one piece, 'C' would become part of "\x01".
    Reader reader(
        "AB\x01"
        "C;D\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(next_char(reader.state), 'A');
    unget_char(reader.state, 'A');
    EXPECT_EQ(next_char(reader.state), 'A');
    EXPECT_EQ(next_char(reader.state), 'B');
    EXPECT_EQ(next_char(reader.state), 'C');
    // The byte just before the read position is this same 'C', although the dropped byte 1 stands
    // between it and 'B'.
    unget_char(reader.state, 'C');
    EXPECT_EQ(next_char(reader.state), 'C');
    // A character that is not the one before the read position is held apart.
    unget_char(reader.state, 'B');
    EXPECT_EQ(next_char(reader.state), 'B');
    EXPECT_EQ(next_char(reader.state), '\n');
    // Handing characters back leaves the raw line alone: neither 'B' nor 'C' appears twice, and
    // the comment is there as well.
    EXPECT_EQ(line_text(reader.state),
              "AB\x01"
              "C;D");
}

TEST(LineReader, SkipBlanksGoesOnOverDroppedBytesAndStopsAtAComment) {
    Reader reader(" \x01\t\x7F X\n \x02 ; c\n\t\x03");
    ASSERT_EQ(begin_line(reader.state), 0);
    skip_blanks(reader.state);
    EXPECT_EQ(next_char(reader.state), 'X');
    EXPECT_EQ(next_char(reader.state), '\n');
    ASSERT_EQ(begin_line(reader.state), 0);
    // Blank, dropped byte, blank, then ';': the comment counts as the end of the line, so the
    // answer is the newline. The raw line is complete at once, with the comment in it, though
    // next_char was not called.
    EXPECT_EQ(peek_after_blanks(reader.state), '\n');
    EXPECT_EQ(line_text(reader.state), " \x02 ; c");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(peek_after_blanks(reader.state), '\n');
    // The third line has no newline, so peek_after_blanks itself meets the end of the source and
    // the line is counted as number 3.
    EXPECT_EQ(reader.state.reader.line_state, END_OF_SOURCE);
    EXPECT_EQ(line_text(reader.state), "\t\x03");
    EXPECT_EQ(reader.state.reader.line_number, 3);
}

TEST(LineReader, SkipLineReadsThroughTheNewline) {
    Reader reader("LD A,B ; x\nNEXT\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(next_char(reader.state), 'L');
    // Starts in the middle of the line, after 'L'. The raw line must still come out whole and be
    // counted, since the listing needs it even when the statement is not read to its end.
    skip_line(reader.state);
    EXPECT_EQ(reader.state.reader.line_number, 1);
    EXPECT_EQ(line_text(reader.state), "LD A,B ; x");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "NEXT");
}

TEST(LineReader, RewindReadsTheSameLinesAgain) {
    Reader reader("A\n*B\nC");
    std::vector<std::string> first, second;
    while (begin_line(reader.state) == 0) first.push_back(reader.rest_of_line());
    // begin_line has just returned 1, so rewinding must undo the end of the source as well as the
    // read position. The line number is set to 0 separately, as in Reader::start, so that the
    // second pass counts from the beginning.
    rewind_source(reader.state);
    reader.state.reader.line_number = 0;
    while (begin_line(reader.state) == 0) second.push_back(reader.rest_of_line());
    // The comment line gives an empty string but still takes its place among the lines.
    EXPECT_EQ(first, (std::vector<std::string>{"A", "", "C"}));
    EXPECT_EQ(second, first);
    EXPECT_EQ(reader.state.reader.line_number, 3);
}

TEST(LineReader, VeryLongLinesAreReadAndKeptWhole) {
    std::string body(100000, 'A');
    // The two odd letters mark positions inside the line and at its very end, so a piece that is
    // lost, repeated or cut off changes the comparison.
    body[500] = 'B';
    body[99999] = 'Z';
    Reader reader(body + " ; comment\nNEXT\n");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), body + " ");
    EXPECT_EQ(line_text(reader.state), body + " ; comment");
    ASSERT_EQ(begin_line(reader.state), 0);
    EXPECT_EQ(reader.rest_of_line(), "NEXT");
    // Two lines in all: the long one must not be counted once for each stretch in which it is
    // read.
    EXPECT_EQ(reader.state.reader.line_number, 2);
}

// source is a plain C string, so these cases hold no zero byte. It is written without a newline:
// one test adds it, the other leaves the source to end there.
struct NameCase {
    const char* source;
    bool case_sensitive;
    bool mnemonic;  // read_mnemonic rather than read_name
    std::string name;
    unsigned next;  // the character left unread
};

TEST(LineReader, ReadNameViewAndReadMnemonicView) {
    // Leading blanks are skipped, then name characters are taken until one that is not, which
    // stays unread: "abc:d?e+1" gives "ABC:D?E" and leaves '+'. A digit may come first, so "0ffh"
    // is read whole, and a line that goes on with ',' or '$' gives an empty name. Names keep their
    // case with case_sensitive set, while mnemonics are put in upper case regardless.
    const NameCase cases[] = {
        {"abc:d?e+1", false, false, "ABC:D?E", '+'},
        {"abc:d?e+1", true, false, "abc:d?e", '+'},
        {"  \tLoop rest", false, false, "LOOP", ' '},
        {"  \tLoop rest", true, false, "Loop", ' '},
        {"_x.1_", false, false, "_X.1_", '\n'},
        {"0ffh,1", false, false, "0FFH", ','},
        {"0ffh,1", true, false, "0ffh", ','},
        {",x", false, false, "", ','},
        {"   ,x", false, false, "", ','},
        {"", false, false, "", '\n'},
        {"$12", false, false, "", '$'},
        {"AbC ;c", false, false, "ABC", ' '},
        {"ld a,b", false, true, "LD", ' '},
        {"ld a,b", true, true, "LD", ' '},
        {"Djnz\t$", true, true, "DJNZ", '\t'},
        {"  fcc/x/", true, true, "FCC", '/'},
        {"name{", true, false, "name", '{'},
        // Dropped bytes are invisible: the name goes on after them.
        {"AB\x80\x01"
         "cd:e f",
         false, false, "ABCD:E", ' '},
        {"l\x7F\x0C"
         "d",
         false, true, "LD", '\n'},
        {"x\xFFy", true, false, "xy", '\n'},
        // Blanks with dropped bytes among them are skipped as one stretch.
        {" \x01\t\x80 abc,", false, false, "ABC", ','},
        {" \x01 ;abc", false, false, "", '\n'},
        {"ab\x01;c", false, false, "AB", '\n'},
        {"ab\x01 c", false, false, "AB", ' '},
        {"ab\x01", false, false, "AB", '\n'},
        {"ab;c", false, false, "AB", '\n'},
        {"ab*c", false, false, "AB", '*'},
        // A name that ends the line, before CR LF or a Ctrl-Z.
        {"ab\r", false, false, "AB", '\n'},
        {"ab\x1a"
         "cd",
         false, false, "AB", '\n'},
        {"ab\r\r", false, false, "AB", '\n'},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.case_sensitive ? " with -c" : "") +
                     (c.mnemonic ? " as mnemonic" : ""));
        // The added newline matters for the cases that end in CR: "ab\r" becomes a line ending in
        // CR LF, and in "ab\r\r" the first CR is a dropped byte and the second belongs to the line
        // end.
        Reader reader(std::string(c.source) + "\n", c.case_sensitive);
        ASSERT_EQ(begin_line(reader.state), 0);
        // Old contents must not show up in the result, not even when the name is empty. The string
        // is declared beside the view, so a view into it would still be valid when compared.
        std::string storage = "stale";
        std::string_view name =
            c.mnemonic ? read_mnemonic(reader.state, storage) : read_name(reader.state, storage);
        EXPECT_EQ(name, c.name);
        // Shows where reading stopped. After "ab;c" it is the newline, not ';', because the
        // comment is passed over; after "AbC ;c" it is the blank before the comment.
        EXPECT_EQ(next_char(reader.state), c.next);
    }
}

TEST(LineReader, LongNamesAreNotCut) {
    std::string name(10000, 'n');
    // The last letter differs from the others, so a name cut at some length could not match. Case
    // is not kept here, so both routines must give the upper-case text.
    name[9999] = 'z';
    std::string upper(10000, 'N');
    upper[9999] = 'Z';
    for (bool mnemonic : {false, true}) {
        SCOPED_TRACE(mnemonic ? "read_mnemonic" : "read_name");
        Reader reader(name + "+1\n");
        ASSERT_EQ(begin_line(reader.state), 0);
        std::string storage;
        std::string_view read =
            mnemonic ? read_mnemonic(reader.state, storage) : read_name(reader.state, storage);
        EXPECT_EQ(read, upper);
        EXPECT_EQ(next_char(reader.state), '+');
    }
}

TEST(LineReader, FoldCase) {
    // The sources are empty because fold_case looks only at the case option in the state.
    Reader plain("");
    Reader sensitive("", true);
    // Besides letters, the pairs hold the neighbours of the folded range, '`' before 'a' and '{'
    // after 'z', and 0xE1, a byte outside ASCII: none of them may change.
    const std::pair<unsigned, unsigned> folds[] = {
        {'a', 'A'}, {'z', 'Z'}, {'m', 'M'}, {'A', 'A'}, {'`', '`'},
        {'{', '{'}, {'@', '@'}, {'1', '1'}, {'.', '.'}, {0xE1, 0xE1},
    };
    for (auto [in, out] : folds) {
        SCOPED_TRACE(in);
        EXPECT_EQ(fold_case(plain.state, in), out);
        EXPECT_EQ(fold_case(sensitive.state, in), in);
    }
}

TEST(LineReader, CharacterClasses) {
    const std::string name_start = ".:?_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const std::string digits = "0123456789";
    const std::string hex = "0123456789ABCDEFabcdef";
    for (unsigned ch = 0; ch < 256; ++ch) {
        SCOPED_TRACE(ch);
        // For byte 0 the search finds nothing, since std::string::find does not look at the
        // terminating zero; strchr would report a match.
        bool start = ch < 128 && name_start.find(static_cast<char>(ch)) != std::string::npos;
        bool digit = ch < 128 && digits.find(static_cast<char>(ch)) != std::string::npos;
        bool hexdigit = ch < 128 && hex.find(static_cast<char>(ch)) != std::string::npos;
        EXPECT_EQ(is_name_start(ch), start);
        EXPECT_EQ(is_digit(ch), digit);
        EXPECT_EQ(is_hex_digit(ch), hexdigit);
        // A digit can be inside a name without starting one by this class, which is why the two
        // tests differ only in the ten digits.
        EXPECT_EQ(is_name_char(ch), start || digit);
    }
}

// The rules of a line's bytes that every way of reading it shares: blanks, the
// bytes the reader drops, and where comments begin.
TEST(LineReader, BlanksDroppedBytesAndCommentStarts) {
    struct ByteCase {
        unsigned ch;
        bool blank;
        bool dropped;
        bool comment_anywhere;
        bool comment_at_line_start;
    };
    // is_dropped is also true for '\n', '\r' and 0x1A, although these can end a line or the
    // source. Code that reads a line therefore has to look for the ends before it asks is_dropped,
    // or it would run on past them. '*' is the one byte whose answer depends on the second
    // argument of begins_comment.
    const ByteCase cases[] = {
        {' ', true, false, false, false},   {'\t', true, false, false, false},
        {0x00, false, true, false, false},  {0x01, false, true, false, false},
        {'\n', false, true, false, false},  {'\r', false, true, false, false},
        {0x0B, false, true, false, false},  {0x1A, false, true, false, false},
        {0x1F, false, true, false, false},  {0x7F, false, true, false, false},
        {0x80, false, true, false, false},  {0xA0, false, true, false, false},
        {0xFF, false, true, false, false},  {'!', false, false, false, false},
        {'~', false, false, false, false},  {'A', false, false, false, false},
        {';', false, false, true, true},    {'*', false, false, false, true},
        {'\'', false, false, false, false}, {'"', false, false, false, false},
    };
    for (const ByteCase& c : cases) {
        SCOPED_TRACE(c.ch);
        EXPECT_EQ(is_blank(c.ch), c.blank);
        EXPECT_EQ(is_dropped(c.ch), c.dropped);
        EXPECT_EQ(begins_comment(c.ch, false), c.comment_anywhere);
        EXPECT_EQ(begins_comment(c.ch, true), c.comment_at_line_start);
    }
    // Every printable byte and the tab is part of a statement; nothing else is.
    for (unsigned ch = 0; ch < 256; ++ch) {
        SCOPED_TRACE(ch);
        // Leaves 96 bytes in use, 0x20 to 0x7E and the tab, and 160 that are dropped.
        EXPECT_EQ(is_dropped(ch), !((ch >= 0x20 && ch <= 0x7E) || ch == '\t'));
    }
}

// Sources with nothing after their last byte, not even the zero byte a
// std::string keeps there: every way of reading the last line stops at the end
// of the source.
TEST(LineReader, SourcesThatEndAtTheirLastByte) {
    // The expected lines follow the same rules as for sources held in a std::string. " DB 'AB"
    // comes back whole because next_char leaves quotes to its caller, and the ending "A\n\n" gives
    // the numbers 1, 2 and 2.
    const WholeSourceCase cases[] = {
        {"an instruction, 7 bytes", " LD A,B", {{" LD A,B", " LD A,B", 1}}},
        {"a label alone", "HERE", {{"HERE", "HERE", 1}}},
        {"a label and a blank", "HERE ", {{"HERE ", "HERE ", 1}}},
        {"a comment alone", "; end", {{"", "; end", 1}}},
        {"a star comment alone", "*end", {{"", "*end", 1}}},
        {"a string cut short", " DB 'AB", {{" DB 'AB", " DB 'AB", 1}}},
        {"blanks alone", " \t ", {{" \t ", " \t ", 1}}},
        {"a dropped byte last", "AB\x01", {{"AB", "AB\x01", 1}}},
        {"a carriage return last", " NOP\r", {{" NOP", " NOP\r", 1}}},
        {"a Ctrl-Z last", "X\x1a", {{"X", "X", 1}}},
        {"one byte", "X", {{"X", "X", 1}}},
        {"a line feed last", " NOP\n", {{" NOP", " NOP", 1}, {"", "", 1}}},
        {"CR LF last", " NOP\r\n", {{" NOP", " NOP", 1}, {"", "", 1}}},
        {"an empty line last", "A\n\n", {{"A", "A", 1}, {"", "", 2}, {"", "", 2}}},
        {"two lines", "A\nBC", {{"A", "A", 1}, {"BC", "BC", 2}}},
        {"nothing", "", {{"", "", 0}}},
    };
    for (const WholeSourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The ExactEnd tag picks the constructor that loads the view of an ExactSource instead of
        // the std::string copy.
        Reader reader(ExactEnd{}, c.source);
        std::vector<LineSeen> seen = read_all_lines(reader);
        ASSERT_EQ(seen.size(), c.lines.size());
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE("line " + std::to_string(i + 1));
            EXPECT_EQ(seen[i].chars, c.lines[i].chars);
            EXPECT_EQ(seen[i].raw, c.lines[i].raw);
            EXPECT_EQ(seen[i].line_number, c.lines[i].line_number);
        }
    }
}

TEST(LineReader, NamesAndBlanksThatEndTheSource) {
    // The name runs up to the last byte in most cases, and next is '\n' throughout, because no
    // other character remains to stop at. A CR at the very end has no LF after it and is dropped,
    // so "ab\r" still gives "AB".
    const NameCase cases[] = {
        {"abc", false, false, "ABC", '\n'},
        {"abc", true, false, "abc", '\n'},
        {"  Loop", false, false, "LOOP", '\n'},
        {"_x.1_", false, false, "_X.1_", '\n'},
        {"X", false, false, "X", '\n'},
        {"ab\x01", false, false, "AB", '\n'},
        {"ab\x01"
         "c",
         false, false, "ABC", '\n'},
        {"ab\r", false, false, "AB", '\n'},
        {"0ffh", false, false, "0FFH", '\n'},
        {"   ", false, false, "", '\n'},
        {"", false, false, "", '\n'},
        {"ld", false, true, "LD", '\n'},
        {" \tNOP", true, true, "NOP", '\n'},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.case_sensitive ? " with -c" : "") +
                     (c.mnemonic ? " as mnemonic" : ""));
        Reader reader(ExactEnd{}, c.source, c.case_sensitive);
        ASSERT_EQ(begin_line(reader.state), 0);
        std::string storage = "stale";
        std::string_view name =
            c.mnemonic ? read_mnemonic(reader.state, storage) : read_name(reader.state, storage);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(next_char(reader.state), c.next);
        // Shows that the newline just returned came from the end of the source, not from a byte in
        // it.
        EXPECT_EQ(reader.state.reader.line_state, END_OF_SOURCE);
    }
    for (const char* blanks : {"", " ", " \t ", "\t\x01"}) {
        SCOPED_TRACE(printable(blanks));
        Reader reader(ExactEnd{}, blanks);
        ASSERT_EQ(begin_line(reader.state), 0);
        // The peek already reaches the end of the source. Skipping blanks and reading on after
        // that must give the same newline again without going further.
        EXPECT_EQ(peek_after_blanks(reader.state), '\n');
        skip_blanks(reader.state);
        EXPECT_EQ(next_char(reader.state), '\n');
    }
}

TEST(LineReader, AQuotedStringThatEndsTheSource) {
    // A string may be closed by the very last byte, as in "AB'", or not at all. The unclosed ones
    // return '\n', and a dropped byte at the end, 0x01 or a CR without LF, is left out of the
    // text.
    struct {
        std::string source;  // the line after the opening quote
        std::string text;
        unsigned ended_by;
    } const cases[] = {
        {"AB", "AB", '\n'},   {"A;B*", "A;B*", '\n'}, {"AB'", "AB", '\''},
        {"A\x01", "A", '\n'}, {"", "", '\n'},         {"A\r", "A", '\n'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(printable(c.source));
        Reader reader(ExactEnd{}, c.source);
        ASSERT_EQ(begin_line(reader.state), 0);
        reader.state.scanner.inside_quotes = true;
        std::string text;
        EXPECT_EQ(read_quoted(reader.state, '\'', text), c.ended_by);
        reader.state.scanner.inside_quotes = false;
        EXPECT_EQ(text, c.text);
        // Closed or not, nothing is left after the string, so the next character is the newline in
        // each case.
        EXPECT_EQ(next_char(reader.state), '\n');
    }
}

}  // namespace
