// Hostile inputs run through the real ravlin binary: huge lines, deep nesting,
// huge statements, long names, bytes that are not text, binaries, empty and
// newline-only files, CR LF line ends, outputs that cannot be written, and
// sources that are directories or would be overwritten by an output. Every run
// must end with a status from 0 to 255 and its result is checked exactly where
// it is known; a run that leaves an output unfinished must say so on standard
// error. The last group checks that two runs on the same input agree byte for
// byte. The big inputs are generated here, not stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/shared_types.h"
#include "support/files.h"
#include "support/object_records.h"
#include "support/text.h"
#include "support/work_directory.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Expected output, built from the listing and object-file layouts.

// "%5u": the number right-aligned in five columns.
std::string decimal5(unsigned value) {
    std::string digits = std::to_string(value);
    std::string text(digits.size() < 5 ? 5 - digits.size() : 0, ' ');
    text += digits;
    return text;
}

// A page header at the default width 80 with no title: the heading, a 46-column
// title field, the page number and an empty line; a form feed before every page
// but the first.
std::string page_header(unsigned page) {
    std::string text;
    if (page > 1) text += '\f';
    text += "TALVERIN Z80 ASSEMBLER: ";
    text.append(46, ' ');
    text += "PAGE: ";
    text += std::to_string(page);
    text += "\n\n";
    return text;
}

// One listed statement: address, up to six bytes, the '+' mark when there are
// more, the 16-bit line number and the raw source text with a line end.
std::string listing_row(unsigned address, const Bytes& bytes, unsigned line,
                        std::string_view text) {
    std::string row = hex_number(address & 0xFFFF, 4);
    row += ' ';
    for (size_t i = 0; i < 6; ++i) {
        if (i < bytes.size()) {
            row += ' ';
            row += hex_number(bytes[i], 2);
        } else {
            row += "   ";
        }
    }
    row += ' ';
    row += bytes.size() > 6 ? '+' : ' ';
    row += decimal5(line & 0xFFFF);
    row += "  ";
    row.append(text);
    row += '\n';
    return row;
}

std::string error_row(uint8_t code) {
    std::string row = "  ** ERROR ** - ";
    row += std::to_string(code);
    row += " - ";
    row += error_message_table[code];
    row += '\n';
    return row;
}

std::string error_total(unsigned count) {
    std::string text = "\n";
    text += std::to_string(count);
    text += " error(s) occured in this assembly.\n";
    return text;
}

std::string pass_messages(unsigned errors) {
    std::string text = "Pass 1... Pass 2... ";
    text += std::to_string(errors);
    text += " error(s).\n";
    return text;
}

// Object records for bytes laid down from an address: 32 bytes per record, the
// address advancing modulo 65536, then the end record.
std::string object_file(unsigned address, const Bytes& bytes, bool intel) {
    std::string text;
    for (size_t start = 0; start < bytes.size(); start += 32) {
        size_t n = std::min<size_t>(32, bytes.size() - start);
        unsigned sum = static_cast<unsigned>(n) + ((address >> 8) & 0xFF) + (address & 0xFF);
        if (intel) {
            text += ':';
            text += hex_number(static_cast<unsigned>(n), 2);
            text += hex_number(address, 4);
            text += "00";
        } else {
            sum += 3;
            text += "S1";
            text += hex_number(static_cast<unsigned>(n) + 3, 2);
            text += hex_number(address, 4);
        }
        for (size_t i = start; i < start + n; ++i) {
            text += hex_number(bytes[i], 2);
            sum += bytes[i];
        }
        text += hex_number(intel ? (0x100 - (sum & 0xFF)) & 0xFF : ~sum & 0xFF, 2);
        text += '\n';
        address = (address + static_cast<unsigned>(n)) & 0xFFFF;
    }
    text += intel ? ":00000001FF\n" : "S9030000FC\n";
    return text;
}

// ---------------------------------------------------------------------------
// Comparing big texts without printing megabytes.

::testing::AssertionResult same_text(const std::string& actual, const std::string& expected) {
    std::string difference = describe_difference(expected, actual);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference;
}

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

size_t count_of(std::string_view text, std::string_view part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// The fixture: a fresh directory per test, the binary run inside it.

class HostileInput : public WorkDirectoryTest {
protected:
    // Runs ravlin in the work directory. stdout_target replaces the capture of
    // standard output (for example "/dev/full").
    RunResult run(const std::string& args, const std::string& stdout_target = "") {
        Launch launch;
        launch.stdout_path = stdout_target;
        return run_binary(args, launch);
    }
};

// ---------------------------------------------------------------------------
// A line of a megabyte.

std::string megabyte_of_text() {
    std::string text;
    text.reserve(1 << 20);
    for (size_t i = 0; text.size() < (1u << 20); ++i) text += static_cast<char>(' ' + i % 95);
    return text;
}

TEST_F(HostileInput, MegabyteLinesAreReadWholeAndListedWhole) {
    const std::string big = megabyte_of_text();  // printable, ';' and quotes included
    std::string comment_line = ";";
    comment_line += big;
    std::string blanks_line = " NOP";
    for (size_t i = 0; i < (1u << 20); ++i) blanks_line += i % 7 == 0 ? '\t' : ' ';
    std::string star_comment = "*";
    star_comment += big;

    struct Case {
        const char* what;
        std::string source;
        std::string listing_body;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        Case c{"a comment line of 1 MB, then NOP", cat(comment_line, "\n NOP\n"), "", {0x00}};
        c.listing_body =
            cat(listing_row(0, {}, 1, comment_line), listing_row(0, {0x00}, 2, " NOP"));
        cases.push_back(std::move(c));
    }
    {
        Case c{"NOP followed by 1 MB of blanks and tabs", cat(blanks_line, "\n"), "", {0x00}};
        c.listing_body = listing_row(0, {0x00}, 1, blanks_line);
        cases.push_back(std::move(c));
    }
    {
        // The last line is a comment without a line end: it is neither processed
        // nor listed.
        Case c{"a 1 MB '*' comment as the last line, without a line end",
               cat(" NOP\n", star_comment),
               "",
               {0x00}};
        c.listing_body = listing_row(0, {0x00}, 1, " NOP");
        cases.push_back(std::move(c));
    }
    {
        // A quoted string of 1 MB (';' included) is one whole-string item.
        std::string text;
        for (char ch : big) {
            if (ch != '\'') text += ch;
        }
        std::string line = cat(" DB '", text, "'");
        Bytes bytes(text.begin(), text.end());
        Case c{"DB with a string of 1 MB", cat(line, "\n"), "", bytes};
        c.listing_body = listing_row(0, bytes, 1, line);
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("big.asm", c.source);
        RunResult r = run("big.asm -f");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, pass_messages(0));
        EXPECT_TRUE(same_text(read_file("big.LST"), cat(page_header(1), c.listing_body)));
        EXPECT_TRUE(same_text(read_file("big.HEX"), object_file(0, c.bytes, false)));
    }
}

TEST_F(HostileInput, DbListOfAMegabytePutsEveryByteInTheObjectFile) {
    // Items alternate between decimal and hexadecimal notation; the location
    // counter wraps several times around the 64K space.
    std::string line = " DB ";
    Bytes bytes;
    for (unsigned i = 0; line.size() < (1u << 20); ++i) {
        unsigned value = (i * 37 + 11) & 0xFF;
        if (i != 0) line += ',';
        if (i % 2 == 0) {
            line += std::to_string(value);
        } else {
            line += '0';
            line += hex_number(value, 2);
            line += 'H';
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    const size_t item_count = bytes.size();
    write_file("db.asm", cat(line, "\n NOP\n"));

    RunResult r = run("db.asm -f");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, pass_messages(0));

    std::string listing = read_file("db.LST");
    std::string expected_listing = page_header(1);
    expected_listing += listing_row(0, bytes, 1, line);
    expected_listing += listing_row(static_cast<unsigned>(item_count & 0xFFFF), {0x00}, 2, " NOP");
    EXPECT_TRUE(same_text(listing, expected_listing));

    std::string object = read_file("db.HEX");
    ObjectFile parsed = read_object_file(object, false);
    ASSERT_TRUE(parsed.valid) << parsed.problem;
    Bytes all = parsed.all_bytes();
    ASSERT_EQ(all.size(), item_count + 1) << "every item and the NOP";
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin()));
    EXPECT_EQ(all.back(), 0x00);
    ASSERT_GE(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].address, 0u);
    EXPECT_EQ(parsed.records[1].address, 0x20u);
    bytes.push_back(0x00);
    EXPECT_TRUE(same_text(object, object_file(0, bytes, false)));
}

// ---------------------------------------------------------------------------
// Nesting far beyond any stack: refused with error 6, never a crash.

TEST_F(HostileInput, HundredThousandParenthesesOrMinusSignsGiveError6) {
    struct Case {
        std::string text;
        bool bytes_known;
        Bytes bytes;
        uint8_t error;
    };
    const std::string parens(100000, '(');
    const std::string closes(100000, ')');
    const std::string minuses(100000, '-');
    const std::vector<Case> cases = {
        // Nesting that any expression may use is still accepted.
        {cat(" DB ", std::string(255, '('), "7", std::string(255, ')')), true, {0x07}, 0},
        {cat(" DB ", std::string(255, '-'), "5"), true, {0xFB}, 0},
        {cat(" DB ", std::string(254, '-'), "5"), true, {0x05}, 0},
        // Refused with error 6: the value is 0, so a DB or DW item stores 0 and
        // JP jumps to 0. Where the operand class or the rest of the line decides
        // the bytes, only the error and the listed text are checked.
        {cat(" DB ", parens), true, {0x00}, ERR_EXPRESSION_SYNTAX},
        {cat(" DB ", minuses), true, {0x00}, ERR_EXPRESSION_SYNTAX},
        {cat(" DB ", minuses, "1"), true, {0x00}, ERR_EXPRESSION_SYNTAX},
        {cat(" DW ", parens, "1", closes), true, {0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {cat(" DB ", parens, ",7"), false, {}, ERR_EXPRESSION_SYNTAX},
        {cat(" JP ", minuses), true, {0xC3, 0x00, 0x00}, ERR_EXPRESSION_SYNTAX},
        {cat(" JP ", parens, "1", closes), false, {}, ERR_EXPRESSION_SYNTAX},
        {cat(" LD A,", parens), false, {}, ERR_EXPRESSION_SYNTAX},
        {cat(" LD A,", minuses, "5"), false, {}, ERR_EXPRESSION_SYNTAX},
        {cat(" LD (IX+", parens), false, {}, ERR_EXPRESSION_SYNTAX},
        {" NOP", true, {0x00}, 0},
    };
    std::string source;
    for (const Case& c : cases) {
        source += c.text;
        source += '\n';
    }
    write_file("deep.asm", source);
    RunResult r = run("deep.asm -f");

    unsigned errors = 0;
    for (const Case& c : cases) errors += c.error != 0 ? 1 : 0;
    EXPECT_EQ(r.status, static_cast<int>(errors));
    EXPECT_EQ(r.err, pass_messages(errors));

    // Walk the listing line by line.
    std::string listing = read_file("deep.LST");
    std::istringstream in(listing);
    std::string row;
    std::getline(in, row);
    std::string header = page_header(1);
    EXPECT_EQ(row + "\n", header.substr(0, header.size() - 1));
    std::getline(in, row);
    EXPECT_EQ(row, "");
    unsigned line = 0;
    for (const Case& c : cases) {
        ++line;
        SCOPED_TRACE(cat("line ", std::to_string(line), ": ", c.text.substr(0, 20)));
        ASSERT_TRUE(std::getline(in, row));
        row += '\n';
        std::string expected = listing_row(0, c.bytes, line, c.text);
        if (c.bytes_known) {
            EXPECT_TRUE(same_text(row.substr(5), expected.substr(5)))
                << "bytes, line number and text";
        } else {
            ASSERT_GT(row.size(), 24u);
            EXPECT_TRUE(same_text(row.substr(24), expected.substr(24))) << "line number and text";
        }
        if (c.error != 0) {
            ASSERT_TRUE(std::getline(in, row));
            EXPECT_EQ(row + "\n", error_row(c.error));
        }
    }
    std::string rest(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(rest, error_total(errors));
}

// ---------------------------------------------------------------------------
// A statement of 20,000 bytes.

TEST_F(HostileInput, DwOfTenThousandItemsWritesAll20000Bytes) {
    struct Case {
        const char* directive;
        bool high_first;
        bool intel;
    };
    const Case cases[] = {{"DW", false, false}, {"DW", false, true}, {"DRW", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(cat(c.directive, c.intel ? " -i" : ""));
        std::string line = " ";
        line += c.directive;
        line += ' ';
        Bytes bytes;
        for (unsigned i = 0; i < 10000; ++i) {
            unsigned value = (i * 40503 + 1234) & 0xFFFF;
            if (i != 0) line += ',';
            if (i % 2 == 0) {
                line += std::to_string(value);
            } else {
                line += '0';
                line += hex_number(value, 4);
                line += 'H';
            }
            uint8_t low = static_cast<uint8_t>(value & 0xFF);
            uint8_t high = static_cast<uint8_t>(value >> 8);
            bytes.push_back(c.high_first ? high : low);
            bytes.push_back(c.high_first ? low : high);
        }
        write_file("dw.asm", cat(line, "\n NOP\n"));
        RunResult r = run(c.intel ? "dw.asm -f -i" : "dw.asm -f");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, pass_messages(0));

        std::string object = read_file("dw.HEX");
        ObjectFile parsed = read_object_file(object, c.intel);
        ASSERT_TRUE(parsed.valid) << parsed.problem;
        Bytes all = parsed.all_bytes();
        ASSERT_EQ(all.size(), 20001u) << "20,000 bytes of the words and the NOP";
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), all.begin()));
        unsigned next = 0;
        for (const ObjectRecord& record : parsed.records) {
            EXPECT_EQ(record.address, next);
            next += static_cast<unsigned>(record.data.size());
        }
        Bytes with_nop = bytes;
        with_nop.push_back(0x00);
        EXPECT_TRUE(same_text(object, object_file(0, with_nop, c.intel)));

        // Six bytes and the '+' mark; the next statement at 4E20 (20,000).
        std::string expected_listing = cat(page_header(1), listing_row(0, bytes, 1, line),
                                           listing_row(0x4E20, {0x00}, 2, " NOP"));
        EXPECT_TRUE(same_text(read_file("dw.LST"), expected_listing));
    }
}

// ---------------------------------------------------------------------------
// Names of 10,000 characters.

TEST_F(HostileInput, LabelOfTenThousandCharactersIsKeptWholeAndListedCut) {
    std::string base = "LONG_";
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    while (base.size() < 9999) base += alphabet[base.size() % alphabet.size()];
    const std::string first = cat(base, "1");   // 10,000 characters each; they differ
    const std::string second = cat(base, "2");  // only in the last one
    std::string first_lower = first;
    std::transform(first_lower.begin(), first_lower.end(), first_lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    const std::string line1 = cat(first_lower, ": NOP");  // folded to upper case, colon removed
    const std::string line2 = cat(second, " NOP");
    const std::string line3 = cat(" JP ", second);
    const std::string line4 = cat(" LD HL,", first);
    write_file("names.asm", cat(line1, "\n", line2, "\n", line3, "\n", line4, "\n"));

    RunResult r = run("names.asm -f -s");
    EXPECT_EQ(r.status, 0) << "a name cut short would make line 2 a duplicate of line 1";
    EXPECT_EQ(r.err, pass_messages(0));

    std::string expected = page_header(1);
    expected += listing_row(0, {0x00}, 1, line1);
    expected += listing_row(1, {0x00}, 2, line2);
    expected += listing_row(2, {0xC3, 0x01, 0x00}, 3, line3);
    expected += listing_row(5, {0x21, 0x00, 0x00}, 4, line4);
    expected += page_header(2);
    expected += "SYMBOL TABLE:\n\n";
    expected += cat(first.substr(0, 24), "-0000", "   ", second.substr(0, 24), "-0001\n");
    EXPECT_TRUE(same_text(read_file("names.LST"), expected));
    EXPECT_EQ(read_file("names.HEX"),
              object_file(0, {0x00, 0x00, 0xC3, 0x01, 0x00, 0x21, 0x00, 0x00}, false));
}

// ---------------------------------------------------------------------------
// Bytes that are not text.

TEST_F(HostileInput, NulAndHighBytesAreDroppedFromStatementsAndKeptInTheListing) {
    using namespace std::string_literals;
    std::vector<std::string> lines;
    lines.push_back("\x80\xffSTART:\0 LD\x01 A,\x7f\xc8 5\0"s);  // 0000: 3E 05
    lines.push_back(
        "\0\0 DB 1\x80,\xfe"
        "2,'A\0BC\xff\x80"
        "D'"s);  // 0002: 01 02 41 42 43 44
    lines.push_back("\xc3\xa9\tJP START\0\0 ; caf\xe9 \0\x80\xff note"s);  // 0008: C3 00 00
    lines.push_back("\0"s);                                                // 000B: nothing
    lines.push_back("\xff\xfe\xfd NOP\x7f"s);                              // 000B: 00
    lines.push_back("*\0\x80 a comment line"s);                            // 000C: nothing
    lines.push_back("\x80* NOP"s);  // '*' is not the first byte: a bad label, error 9; 000C: 00
    {
        // " DB 7,8" with all of 80-FF spread between its characters: 000D: 07 08
        std::string text;
        const std::string statement = " DB 7,8";
        unsigned high = 0x80;
        for (size_t i = 0; i < statement.size(); ++i) {
            text += statement[i];
            unsigned stop = i + 1 == statement.size()
                                ? 0x100
                                : high + 0x80 / static_cast<unsigned>(statement.size());
            for (; high < stop; ++high) text += static_cast<char>(high);
        }
        lines.push_back(text);
    }
    lines.push_back(" \0L\0D\0 \0B\0,\0C\0"s);  // 000F: 41
    {
        // Every byte but the line end, the carriage return and Ctrl-Z (which
        // ends a text file) in a comment: 0010, nothing.
        std::string text = ";";
        for (unsigned b = 1; b < 256; ++b) {
            if (b != '\n' && b != '\r' && b != 26) text += static_cast<char>(b);
        }
        text += '\0';
        lines.push_back(text);
    }
    std::string source;
    for (const std::string& line : lines) source += cat(line, "\n");
    write_file("bytes.asm", source);

    RunResult r = run("bytes.asm -f -s");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, pass_messages(1));

    std::string expected = page_header(1);
    expected += listing_row(0x0000, {0x3E, 0x05}, 1, lines[0]);
    expected +=
        listing_row(0x0002, {0x01, 0x02, 0x41, 0x42, 0x43, 0x44}, 2, lines[1]);  // six: no '+'
    expected += listing_row(0x0008, {0xC3, 0x00, 0x00}, 3, lines[2]);
    expected += listing_row(0x000B, {}, 4, lines[3]);
    expected += listing_row(0x000B, {0x00}, 5, lines[4]);
    expected += listing_row(0x000C, {}, 6, lines[5]);
    expected += listing_row(0x000C, {0x00}, 7, lines[6]);
    expected += error_row(ERR_LABEL_USE);
    expected += listing_row(0x000D, {0x07, 0x08}, 8, lines[7]);
    expected += listing_row(0x000F, {0x41}, 9, lines[8]);
    expected += listing_row(0x0010, {}, 10, lines[9]);
    expected += error_total(1);
    expected += page_header(2);
    expected += "SYMBOL TABLE:\n\nSTART   -0000\n";
    EXPECT_TRUE(same_text(read_file("bytes.LST"), expected));
    EXPECT_EQ(read_file("bytes.HEX"), object_file(0,
                                                  {0x3E, 0x05, 0x01, 0x02, 0x41, 0x42, 0x43, 0x44,
                                                   0xC3, 0x00, 0x00, 0x00, 0x00, 0x07, 0x08, 0x41},
                                                  false));
}

// Whatever a binary file holds, the run ends normally, the status is the error
// total on standard error, and both outputs are complete.
TEST_F(HostileInput, BinaryFilesAsSourceEndNormally) {
    std::string program = ::read_file("/bin/true");
    if (program.empty()) GTEST_SKIP() << "no /bin/true to use as a binary source";
    std::string without_ctrl_z;  // read to its end, not only up to the first Ctrl-Z
    for (char c : program) {
        if (c != 26) without_ctrl_z += c;
    }
    std::string noise;
    uint32_t seed = 12345;
    while (noise.size() < (1u << 18)) {
        seed = seed * 1103515245u + 12345u;
        char c = static_cast<char>(seed >> 24);
        if (c != 26) noise += c;
    }
    struct Case {
        const char* what;
        const std::string& content;
        const char* options;
        bool intel;
    };
    const Case cases[] = {
        {"/bin/true", program, "-f -s", false},
        {"/bin/true", program, "", false},
        {"/bin/true without its Ctrl-Z bytes", without_ctrl_z, "-f -s", false},
        {"/bin/true without its Ctrl-Z bytes", without_ctrl_z, "-c -i -s", true},
        {"256 KB of pseudo-random bytes", noise, "-f -s", false},
        {"256 KB of pseudo-random bytes", noise, "-f -i p=0 w=200", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(cat(c.what, " ", c.options));
        write_file("bin.asm", c.content);
        RunResult r = run(cat("bin.asm ", c.options));
        ASSERT_GE(r.status, 0);
        EXPECT_LE(r.status, 254) << "no fatal condition";
        ASSERT_TRUE(r.err.rfind("Pass 1... Pass 2... ", 0) == 0 && ends_with(r.err, " error(s).\n"))
            << r.err;
        unsigned errors = static_cast<unsigned>(std::stoul(r.err.substr(20)));
        EXPECT_EQ(r.err, pass_messages(errors));
        EXPECT_EQ(r.status, static_cast<int>(std::min(errors, 254u)));
        std::string listing = read_file("bin.LST");
        if (errors != 0) {
            EXPECT_NE(listing.find(error_total(errors)), std::string::npos);
            EXPECT_EQ(count_of(listing, "  ** ERROR ** - "), errors);
        }
        if (!listing.empty()) {
            EXPECT_EQ(listing.back(), '\n');
        }
        ObjectFile parsed = read_object_file(read_file("bin.HEX"), c.intel);
        EXPECT_TRUE(parsed.valid) << parsed.problem;
        EXPECT_EQ(read_file("bin.asm"), c.content) << "the source is left alone";
    }
}

// ---------------------------------------------------------------------------
// Files with no statements.

TEST_F(HostileInput, EmptySourceGivesEmptyListingAndTheEndRecordOnly) {
    struct Case {
        const char* options;
        const char* object;
    };
    const Case cases[] = {
        {"", "S9030000FC\n"}, {"-f -s", "S9030000FC\n"}, {"-i -f -s", ":00000001FF\n"}};
    write_file("empty.asm", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        RunResult r = run(cat("empty.asm ", c.options));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, pass_messages(0));
        EXPECT_EQ(read_file("empty.LST"), "");
        EXPECT_EQ(read_file("empty.HEX"), c.object);
    }
}

TEST_F(HostileInput, TwoHundredThousandEmptyLinesAreAllListedWithWrappingLineNumbers) {
    constexpr unsigned LINES = 200000;
    write_file("lines.asm", std::string(LINES, '\n'));
    RunResult r = run("lines.asm -f");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, pass_messages(0));
    EXPECT_EQ(read_file("lines.HEX"), "S9030000FC\n");

    // 57 statements a page at the default page length; the 16-bit line number
    // shows 65536 as 0.
    std::string expected;
    unsigned page = 0;
    for (unsigned line = 1; line <= LINES; ++line) {
        if ((line - 1) % 57 == 0) expected += page_header(++page);
        expected += listing_row(0, {}, line, "");
    }
    std::string listing = read_file("lines.LST");
    EXPECT_EQ(page, 3509u);
    EXPECT_EQ(static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')),
              LINES + 2 * 3509u)
        << "200,000 rows and two lines for each page header";
    EXPECT_NE(listing.find(listing_row(0, {}, 65536, "")), std::string::npos);
    EXPECT_TRUE(same_text(listing, expected));
}

// ---------------------------------------------------------------------------
// DOS line ends.

TEST_F(HostileInput, CrLfSourceAssemblesAsItsLfTwin) {
    // Each line's text and its line end in the DOS source; the twin has "\n"
    // where the DOS source has "\r\n".
    struct Line {
        std::string text;
        const char* end;
        Bytes bytes;
    };
    const std::vector<Line> lines = {
        {"START:\tLD A,5", "\r\n", {0x3E, 0x05}},
        {"\tJP START ; comment", "\r\n", {0xC3, 0x00, 0x00}},
        {"\tDB 'x',\"y\"", "\r\n", {0x78, 0x79}},
        {"", "\r\n", {}},
        {"\tLD B,\r7", "\r\n", {0x06, 0x07}},  // a carriage return elsewhere is dropped
        {" NOP\r", "\r\n", {0x00}},            // "\r\r\n": only the one before the line end goes
        {"\tNOP\r", "", {0x00}},               // last line, no line end: the CR stays
    };
    struct Variant {
        const char* name;
        bool dos;
    };
    for (const Variant& variant : {Variant{"dos", true}, Variant{"unix", false}}) {
        SCOPED_TRACE(variant.name);
        std::string source;
        std::string expected = page_header(1);
        Bytes bytes;
        unsigned address = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            bool has_end = line.end[0] != '\0';
            source += line.text;
            if (has_end) source += variant.dos ? "\r\n" : "\n";
            // The listing shows the line as read: a carriage return directly
            // before the line end is removed, any other one stays.
            std::string shown = line.text;
            if (!variant.dos && has_end && !shown.empty() && shown.back() == '\r') shown.pop_back();
            expected += listing_row(address, line.bytes, static_cast<unsigned>(i + 1), shown);
            address += static_cast<unsigned>(line.bytes.size());
            bytes.insert(bytes.end(), line.bytes.begin(), line.bytes.end());
        }
        expected += cat(page_header(2), "SYMBOL TABLE:\n\nSTART   -0000\n");
        std::string name = variant.name;
        write_file(cat(name, ".asm"), source);
        RunResult r = run(cat(name, ".asm -f -s"));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, pass_messages(0));
        EXPECT_TRUE(same_text(read_file(cat(name, ".LST")), expected));
        EXPECT_EQ(read_file(cat(name, ".HEX")), object_file(0, bytes, false));
    }
}

// ---------------------------------------------------------------------------
// Outputs that cannot be opened or written.

TEST_F(HostileInput, OutputInAMissingDirectoryIsFatalBeforeAnythingIsWritten) {
    struct Case {
        const char* args;
        const char* shown_path;
        std::set<std::string> files_after;  // besides the source
    };
    const Case cases[] = {
        {"prog.asm l=nodir/x", "nodir/x.LST", {}},
        {"prog.asm l=nodir/x.LST -f", "nodir/x.LST", {}},
        // The listing is opened first, so it is left behind, empty.
        {"prog.asm c=nodir/x", "nodir/x.HEX", {"prog.LST"}},
        {"prog.asm -t -f c=nodir/out.s19", "nodir/out.s19", {}},
        {"prog.asm c=hexdir", "hexdir.HEX", {"prog.LST"}},  // an existing directory
    };
    const std::string source = " NOP\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(dir);
        fs::create_directories(dir / "hexdir.HEX");
        write_file("prog.asm", source);
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, cat("Unable to access: '", c.shown_path, "'\n"));
        EXPECT_EQ(r.out, "");
        std::set<std::string> want = c.files_after;
        want.insert("prog.asm");
        want.insert("hexdir.HEX");
        EXPECT_EQ(files(), want);
        for (const std::string& name : c.files_after) EXPECT_EQ(read_file(name), "") << name;
        EXPECT_EQ(read_file("prog.asm"), source);
    }
}

// A failed write is fatal however late it is found: when the buffer is flushed
// during pass 2 or when the file is closed at the end.
TEST_F(HostileInput, WritingToAFullDeviceIsFatalAndSaysWhich) {
    if (!POSIX_HOST || !fs::exists("/dev/full")) {
        GTEST_SKIP() << "skipped: this host has no /dev/full to make a write fail";
    }
    fs::create_symlink("/dev/full", dir / "out.HEX");
    fs::create_symlink("/dev/full", dir / "out.LST");
    write_file("small.asm", " NOP\n");
    std::string big;  // a listing and an object file of some hundred kilobytes
    for (int i = 0; i < 40000; ++i) big += " LD HL,1234H ; load\n";
    write_file("big.asm", big);

    struct Case {
        const char* args;
        bool to_full_stdout;
        const char* shown_path;  // the output whose write fails
    };
    const Case cases[] = {
        {"small.asm c=out.HEX", false, "out.HEX"},
        {"big.asm c=out.HEX", false, "out.HEX"},
        {"small.asm -i c=out.HEX", false, "out.HEX"},
        {"small.asm -f l=out.LST", false, "out.LST"},
        {"small.asm -f -s l=out.LST", false, "out.LST"},
        {"big.asm -f l=out.LST", false, "out.LST"},
        {"small.asm -t -f", true, "stdout"},
        {"big.asm -t -f -s", true, "stdout"},
        {"big.asm -t -f -i", true, "stdout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        RunResult r = run(c.args, c.to_full_stdout ? "/dev/full" : "");
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(r.err.rfind("Pass 1... Pass 2... ", 0) == 0) << r.err;
        EXPECT_TRUE(ends_with(r.err, cat("Unable to access: '", c.shown_path, "'\n"))) << r.err;
        EXPECT_EQ(count_of(r.err, "Unable to access"), 1u) << r.err;
        EXPECT_EQ(read_file("small.asm"), " NOP\n");
    }

    // Without -f and without errors nothing goes to the listing: no failure.
    RunResult quiet = run("small.asm -t", "/dev/full");
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, pass_messages(0));
    EXPECT_EQ(read_file("small.HEX"), "S104000000FB\nS9030000FC\n");
    // Nor with -s when there is no symbol: the listing stays empty.
    RunResult no_symbols = run("small.asm -s l=out.LST");
    EXPECT_EQ(no_symbols.status, 0);
    EXPECT_EQ(no_symbols.err, pass_messages(0));
}

// ---------------------------------------------------------------------------
// Sources that are not files, or that an output would overwrite.

TEST_F(HostileInput, DirectoryAsSourceIsFatalAndCreatesNothing) {
    struct Case {
        const char* args;
        const char* directory;
        const char* shown_path;
    };
    const Case cases[] = {
        {"dir.asm", "dir.asm", "dir.asm"},
        {"dir -f -s", "dir.ASM", "dir.ASM"},
        {"dir.asm -t -f", "dir.asm", "dir.asm"},
        {". c=x l=y", ".", "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(dir);
        fs::create_directories(dir / c.directory);
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, cat("Unable to access: '", c.shown_path, "'\n"));
        EXPECT_EQ(r.out, "");
        std::set<std::string> want;
        if (std::string_view(c.directory) != ".") want.insert(c.directory);
        EXPECT_EQ(files(), want);
    }
}

// A source that an output's name reaches (the same name, another spelling, a
// link) is refused before anything is written to it.
class SourceNamedAsAnOutput : public HostileInput {
protected:
    struct Case {
        const char* args;
        const char* source_name;
        const char* shown_path;
        std::set<std::string> created;
    };

    // link_to_source: link.HEX is made a symbolic link to the source first.
    void check_left_untouched(const std::vector<Case>& cases, bool link_to_source) {
        const std::string source = "START: LD A,1\n JP START\n";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args);
            fs::remove_all(dir);
            fs::create_directories(dir);
            write_file(c.source_name, source);
            if (link_to_source) fs::create_symlink(c.source_name, dir / "link.HEX");
            RunResult r = run(c.args);
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.err, cat("Unable to access: '", c.shown_path, "'\n"));
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_file(c.source_name), source) << "the source is not overwritten";
            std::set<std::string> want = c.created;
            want.insert(c.source_name);
            if (link_to_source) want.insert("link.HEX");
            EXPECT_EQ(files(), want);
            for (const std::string& name : c.created) EXPECT_EQ(read_file(name), "") << name;
        }
    }
};

TEST_F(SourceNamedAsAnOutput, IsLeftUntouched) {
    check_left_untouched({{"prog.asm c=prog.asm", "prog.asm", "prog.asm", {"prog.LST"}},
                          {"prog.asm c=./prog.asm", "prog.asm", "./prog.asm", {"prog.LST"}},
                          {"prog.asm l=prog.asm -f", "prog.asm", "prog.asm", {}},
                          {"prog.HEX -f", "prog.HEX", "prog.HEX", {"prog.LST"}},
                          {"prog.LST", "prog.LST", "prog.LST", {}}},
                         false);
}

TEST_F(SourceNamedAsAnOutput, ThroughASymbolicLinkIsLeftUntouched) {
    if (!POSIX_HOST) {
        GTEST_SKIP() << "skipped: making a symbolic link on Windows needs a privilege that a "
                        "test cannot count on";
    }
    check_left_untouched({{"prog.asm c=link.HEX", "prog.asm", "link.HEX", {"prog.LST"}},
                          {"prog.asm -t -f c=link", "prog.asm", "link.HEX", {}}},
                         true);
}

// A device is no file whose texts could mix: both outputs may go to it.
TEST_F(HostileInput, BothOutputsToTheNullDeviceAreAccepted) {
    if (!POSIX_HOST) {
        GTEST_SKIP() << "skipped: the test reaches /dev/null through symbolic links, which "
                        "need a privilege on Windows";
    }
    write_file("prog.asm", " NOP\n");
    // /dev/null itself would get an extension added: links with one reach it.
    fs::create_symlink("/dev/null", dir / "null.LST");
    fs::create_symlink("/dev/null", dir / "null.HEX");
    RunResult r = run("prog.asm -f -s l=null c=null");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, pass_messages(0));
    EXPECT_EQ(files(), (std::set<std::string>{"null.HEX", "null.LST", "prog.asm"}));
}

// Arguments far longer than any buffer: named whole in the message, nothing
// created.
TEST_F(HostileInput, OversizedArgumentsAreReportedWhole) {
    // Windows passes a command line of at most 32,767 characters.
    const std::string long_option = cat("-", std::string(POSIX_HOST ? 100000 : 30000, 'f'), "x");
    const std::string long_name(5000, 'n');  // longer than the host allows for a file name
    struct Case {
        std::string args;
        std::string message;
        std::set<std::string> created;
    };
    const std::vector<Case> cases = {
        {cat("prog.asm ", long_option), cat("Invalid option: ", long_option, "\n"), {}},
        {long_name, cat("Unable to access: '", long_name, ".ASM'\n"), {}},
        {cat("prog.asm l=", long_name), cat("Unable to access: '", long_name, ".LST'\n"), {}},
        {cat("prog.asm c=", long_name),
         cat("Unable to access: '", long_name, ".HEX'\n"),
         {"prog.LST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.substr(0, 40));
        fs::remove_all(dir);
        fs::create_directories(dir);
        write_file("prog.asm", " NOP\n");
        RunResult r = run(c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(same_text(r.err, c.message));
        std::set<std::string> want = c.created;
        want.insert("prog.asm");
        EXPECT_EQ(files(), want);
    }
}

// ---------------------------------------------------------------------------
// Determinism: the same input gives the same bytes.

TEST_F(HostileInput, TwoRunsOnEachExampleGiveIdenticalOutputs) {
    fs::path examples = fs::path(TEST_DATA_DIR).parent_path() / "examples";
    std::vector<fs::path> programs;
    for (const auto& entry : fs::directory_iterator(examples)) {
        if (entry.path().extension() == ".asm") programs.push_back(entry.path());
    }
    std::sort(programs.begin(), programs.end());
    ASSERT_GE(programs.size(), 3u);
    for (const fs::path& program : programs) {
        for (const char* format : {"", " -i"}) {
            SCOPED_TRACE(cat(program.filename().string(), format));
            fs::copy_file(program, dir / "prog.asm", fs::copy_options::overwrite_existing);
            RunResult first = run(cat("prog.asm -f -s l=one.LST c=one.HEX", format));
            RunResult second = run(cat("prog.asm -f -s l=two.LST c=two.HEX", format));
            EXPECT_EQ(first.status, second.status);
            EXPECT_EQ(first.err, second.err);
            std::string listing = read_file("one.LST");
            std::string object = read_file("one.HEX");
            EXPECT_FALSE(listing.empty());
            EXPECT_TRUE(read_object_file(object, format[0] != '\0').valid);
            EXPECT_TRUE(same_text(read_file("two.LST"), listing));
            EXPECT_TRUE(same_text(read_file("two.HEX"), object));
        }
    }
}

}  // namespace
