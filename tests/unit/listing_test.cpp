// Listed lines around the length at which the listing stops putting a line
// together in one local buffer and writes it in pieces: every byte of the source
// line, and the line end after it, whichever way the line is written.
#include "output/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/assembly_state.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A listed line as the listing's layout has it: the address in columns 1-4, six
// byte fields from column 6, the '+' mark in column 25, the line number in
// columns 26-30, two blanks, and the source line from column 33.
std::string listed(uint16_t address, const Bytes& bytes, unsigned line, std::string_view text) {
    std::string row = hex_number(address, 4) + " ";
    for (size_t i = 0; i < 6; ++i) row += i < bytes.size() ? " " + hex_number(bytes[i], 2) : "   ";
    row += bytes.size() > 6 ? " +" : "  ";
    std::string number = std::to_string(line);
    row += std::string(5 - number.size(), ' ') + number + "  ";
    row.append(text);
    return row + "\n";
}

// The first page's header at the default width of 80, with no title.
std::string first_page_header() {
    return "TALVERIN Z80 ASSEMBLER: " + std::string(46, ' ') + "PAGE: 1\n\n";
}

// A statement of exactly `length` bytes: `statement`, a comment, and the
// comment filled out with letters, its last byte `last`.
std::string line_of(size_t length, std::string_view statement, char last = 'Z') {
    std::string line = std::string(statement) + " ;";
    line += std::string(length - line.size() - 1, 'x');
    return line + last;
}

TEST(Listing, LinesOf199To201BytesAreListedWhole) {
    struct Line {
        std::string text;
        std::string ending;  // what follows it in the source
        Bytes bytes;
        uint8_t error;
    };
    std::vector<Line> lines;
    for (size_t length : {199, 200, 201}) {
        lines.push_back({line_of(length, " DB 1"), "\n", {0x01}, 0});
        // Bytes that statements drop are listed like any other.
        lines.push_back({line_of(length, " DB 2", '\0'), "\n", {0x02}, 0});
        lines.push_back({line_of(length, " DB 3", '\x7F'), "\r\n", {0x03}, 0});
        lines.push_back({line_of(length, " DB 4)"), "\n", {0x00}, ERR_EXPRESSION_SYNTAX});
        lines.push_back({line_of(length, " DB 1,2,3,4,5,6,7"), "\n", {1, 2, 3, 4, 5, 6, 7}, 0});
    }
    // The last line ends the source without a line end.
    lines.push_back({line_of(200, " DB 5"), "", {0x05}, 0});

    std::string source;
    std::string expected = first_page_header();
    uint16_t address = 0;
    unsigned number = 0;
    for (const Line& line : lines) {
        ASSERT_EQ(line.text.find('\n'), std::string::npos);
        source += line.text + line.ending;
        expected += listed(address, line.bytes, ++number, line.text);
        if (line.error != 0) expected += "  ** ERROR ** - 6 - Invalid expression syntax\n";
        address = static_cast<uint16_t>(address + line.bytes.size());
    }
    TwoPassRun run;
    run.state.options.full_listing = 255;
    run.run(source);
    ASSERT_EQ(run.lines[2].size(), lines.size());
    EXPECT_EQ(describe_difference(expected, run.state.listing.listing_file.buffer), "");
}

// Listed because of their error alone, without -f.
TEST(Listing, ErrorLinesOf199To201BytesAreListedWhole) {
    std::string source;
    std::string expected = first_page_header();
    unsigned number = 0;
    for (size_t length : {199, 200, 201}) {
        std::string text = line_of(length, " NOPE");
        source += text + "\n";
        expected += listed(0, {}, ++number, text);
        expected += "  ** ERROR ** - 1 - Unknown Instruction\n";
    }
    TwoPassRun run;
    run.run(source);
    EXPECT_EQ(describe_difference(expected, run.state.listing.listing_file.buffer), "");
}

}  // namespace
