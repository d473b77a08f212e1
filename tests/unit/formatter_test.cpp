// The message formatter: its own small conversion language, where the width is
// also a maximum, every conversion takes one argument, hexadecimal digits are
// upper case and an unknown conversion character prints itself.
#include "output/formatter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/output_file.h"

namespace {

std::string format(std::string_view fmt, std::initializer_list<MessageArg> args) {
    std::string out;
    format_message(out, fmt, args);
    return out;
}

// Writes one message through write_message into a temporary file and returns
// exactly the bytes that reached the file.
std::string written(std::string_view fmt, std::initializer_list<MessageArg> args) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return "<no temporary file>";
    std::string bytes;
    {
        OutputFile out;
        attach_output_file(out, file, "tmp", false);
        write_message(out, fmt, args);
        flush_output_file(out);
        EXPECT_FALSE(out.failed);
    }
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        bytes.push_back(static_cast<char>(c));
    std::fclose(file);
    return bytes;
}

struct NumberCase {
    const char* format;
    uint16_t value;
    const char* expected;
};

// The conversions the assembler's own listing, object and message formats use,
// and the results that follow from the width, fill, sign and justify rules.
const NumberCase NUMBER_CASES[] = {
    // Hexadecimal bytes and words: upper case, and the width cuts a longer text
    // to its first digits.
    {"%02x", 5, "05"},
    {"%02x", 0xAB, "AB"},
    {"%02x", 0x123, "12"},
    {"%02x", 0xFFFF, "FF"},
    {"%04x", 5, "0005"},
    {"%04x", 0xABC, "0ABC"},
    {"%04x", 0xBEEF, "BEEF"},
    {"%x", 0xabcd, "ABCD"},
    {"%x", 0xFA0, "FA0"},
    {"%x", 0, "0"},
    // Unsigned decimal.
    {"%5u", 42, "   42"},
    {"%5u", 65535, "65535"},
    {"%u", 0, "0"},
    {"%u", 65535, "65535"},
    {"%u", 32768, "32768"},
    {"%2u", 123, "12"},
    {"%-05u", 12, "12000"},
    {"%-5u", 12, "12   "},
    {"%05u", 42, "00042"},
    // Signed decimal: the sign bit makes a negative number, the sign comes
    // before any fill and takes one place of the width.
    {"%d", 65531, "-5"},
    {"%d", 32768, "-32768"},
    {"%d", 65535, "-1"},
    {"%d", 32767, "32767"},
    {"%d", 0, "0"},
    {"%5d", 65531, "-   5"},
    {"%05d", 65531, "-0005"},
    {"%-5d", 65531, "-5   "},
    {"%2d", 65535, "-1"},
    {"%2d", 32768, "-3"},
    {"%-05d", 65531, "-5000"},
    {"%1d", 65531, "-5"},  // the sign uses up the width of 1: no limit is left
    // Octal and binary.
    {"%o", 8, "10"},
    {"%o", 65535, "177777"},
    {"%b", 5, "101"},
    {"%b", 0, "0"},
    {"%b", 0x8001, "1000000000000001"},
    {"%4b", 0xFF, "1111"},
    // A width of 0, written or not, sets no limit.
    {"%0u", 42, "42"},
    {"%0x", 0xABC, "ABC"},
    {"%-0u", 42, "42"},
    {"%00005u", 42, "00042"},
    // Width digits are kept in 16 bits: 65537 wraps to a width of 1.
    {"%65537u", 42, "4"},
    // Flags are read only in the order '-', '0', digits: in "%0-5u" the '-' is
    // the conversion character and "5u" is plain text.
    {"%0-5u", 7, "-5u"},
    // The character conversion takes the low byte of its argument.
    {"%c", '+', "+"},
    {"%c", 0x141, "A"},
    {"%3c", 'Z', "  Z"},
    {"%-3c", 'Z', "Z  "},
    // Any other conversion character prints itself (width and fill applied)
    // and consumes its argument all the same.
    {"%X", 0xAB, "X"},
    {"%D", 7, "D"},
    {"%%", 9, "%"},
    {"%3X", 1, "  X"},
    {"%03%", 1, "00%"},
    // No size letters: in "%ld" the 'l' is the conversion, 'd' plain text.
    {"%ld", 5, "ld"},
    {"%lx", 5, "lx"},
};

TEST(Formatter, NumberAndCharacterConversions) {
    for (const NumberCase& c : NUMBER_CASES) {
        SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.value));
        EXPECT_EQ(format(c.format, {MessageArg(c.value)}), c.expected);
    }
}

TEST(Formatter, HexadecimalNeverHasLowerCaseLetters) {
    for (unsigned v = 0; v <= 0xFFFF; v += 0x0F1) {
        std::string text = format("%04x%02x%x", {MessageArg(static_cast<uint16_t>(v)),
                                                 MessageArg(static_cast<uint16_t>(v & 0xFF)),
                                                 MessageArg(static_cast<uint16_t>(v))});
        for (char ch : text) EXPECT_FALSE(ch >= 'a' && ch <= 'z') << text;
    }
}

struct TextCase {
    const char* format;
    std::string text;
    std::string expected;
};

TEST(Formatter, TextConversions) {
    const std::string nine = "ABCDEFGHI";
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    const TextCase cases[] = {
        {"%-8s", "ABC", "ABC     "},
        {"%-8s", "ABCDEFGHIJ", "ABCDEFGH"},
        {"%-24s", nine, nine + std::string(15, ' ')},
        {"%-24s", thirty, thirty.substr(0, 24)},
        {"%-8s", "", "        "},
        {"%8s", "", "        "},
        {"%8s", "ABC", "     ABC"},
        {"%3s", "ABCDEF", "ABC"},
        {"%s", "any text at all", "any text at all"},
        {"%s", "", ""},
        {"%-08s", "AB", "AB000000"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " of '" + c.text + "'");
        EXPECT_EQ(format(c.format, {MessageArg(c.text)}), c.expected);
    }
}

TEST(Formatter, CharacterZeroPrintsNothingButIsStillPadded) {
    EXPECT_EQ(format("<%c>", {MessageArg(uint16_t{0})}), "<>");
    EXPECT_EQ(format("<%c>", {MessageArg(uint16_t{0x100})}), "<>");
    EXPECT_EQ(format("<%3c>", {MessageArg(uint16_t{0})}), "<   >");
}

TEST(Formatter, EveryConversionConsumesOneArgument) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // Arguments 1, 2, 3 in every case: what is printed shows which one each
    // number conversion received.
    const Case cases[] = {
        {"%u %u %u", "1 2 3"},
        {"%%%u", "%2"},
        {"%X%u%u", "X23"},
        {"%ld%u", "ld2"},
        {"%c%u",
         "\x01"
         "2"},
        {"a%%b%%c%u", "a%b%c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(format(c.format, {MessageArg(uint16_t{1}), MessageArg(uint16_t{2}),
                                    MessageArg(uint16_t{3})}),
                  c.expected);
    }
}

TEST(Formatter, PlainFormatIsCopiedAndConsumesNothing) {
    EXPECT_EQ(format("S9030000FC\n", {}), "S9030000FC\n");
    EXPECT_EQ(format("no conversions", {MessageArg(uint16_t{5})}), "no conversions");
    EXPECT_EQ(format("", {}), "");
}

TEST(Formatter, MixedTextAndNumbersInOneFormat) {
    // A listing-style line and an error line, assembled by hand from the rules.
    EXPECT_EQ(format("%04x %02x%02x%02x", {MessageArg(uint16_t{0x100}), MessageArg(uint16_t{0xDD}),
                                           MessageArg(uint16_t{0x7E}), MessageArg(uint16_t{5})}),
              "0100 DD7E05");
    EXPECT_EQ(format("  ** ERROR ** - %u - %s\n",
                     {MessageArg(uint16_t{6}), MessageArg("Invalid expression syntax")}),
              "  ** ERROR ** - 6 - Invalid expression syntax\n");
    EXPECT_EQ(format("Unable to access: '%s'\n", {MessageArg("x.ASM")}),
              "Unable to access: 'x.ASM'\n");
}

TEST(Formatter, FormatEndingInLonePercentStaysInsideTheFormat) {
    // What a trailing '%' prints is the formatter's own business; it must not
    // read past the format nor lose the text before it.
    std::string out = format("ab%", {MessageArg(uint16_t{1})});
    EXPECT_EQ(out.rfind("ab", 0), 0u);
    EXPECT_LE(out.size(), 3u);
}

TEST(Formatter, FormatMessageAppendsToTheDestination) {
    std::string out = "S1";
    format_message(out, "%02x", {MessageArg(uint16_t{0x13})});
    EXPECT_EQ(out, "S113");
}

TEST(WriteMessage, WritesTheFormattedTextWithoutAddingANewline) {
    EXPECT_EQ(written("Pass %u... ", {MessageArg(uint16_t{2})}), "Pass 2... ");
    EXPECT_EQ(written("%u error(s).\n", {MessageArg(uint16_t{3})}), "3 error(s).\n");
}

TEST(WriteMessage, LongTextsAreWrittenWhole) {
    // Far longer than a 150-byte buffer: a listing line of a long source line,
    // and an option error naming a long argument.
    std::string line(1000, 'L');
    line[0] = 'A';
    line[999] = 'Z';
    std::string expected_listing = "0000" + std::string(13, ' ') + "    1  " + line + "\n";
    EXPECT_EQ(written("%04x%13c%5u  %s\n", {MessageArg(uint16_t{0}), MessageArg(uint16_t{' '}),
                                            MessageArg(uint16_t{1}), MessageArg(line)}),
              expected_listing);

    std::string argument = "-" + std::string(300, 'q');
    EXPECT_EQ(written("Invalid option: %s\n", {MessageArg(argument)}),
              "Invalid option: " + argument + "\n");

    std::string plain(5000, '*');
    EXPECT_EQ(written(plain, {}), plain);
    EXPECT_EQ(format("%s", {MessageArg(plain)}), plain);
}

TEST(WriteMessage, TextWithZeroBytesIsWrittenWhole) {
    // A source line holding zero bytes reaches the listing whole, its newline too.
    const std::string line("LD\0A,\0B", 7);
    const std::string expected = std::string("[") + line + "]\n";
    EXPECT_EQ(format("[%s]\n", {MessageArg(line)}), expected);
    EXPECT_EQ(written("[%s]\n", {MessageArg(line)}), expected);
    const std::string only_zeros(3, '\0');
    EXPECT_EQ(written("%s|", {MessageArg(only_zeros)}), only_zeros + "|");
    EXPECT_EQ(written("%-5s|", {MessageArg(only_zeros)}), only_zeros + "  |");
}

}  // namespace
