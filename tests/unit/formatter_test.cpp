// The message formatter: "%u" and "%s", each conversion using one argument, and
// any other character after a '%' printing itself; and the table of hexadecimal
// pairs the listing and the object file write bytes with.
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

const NumberCase NUMBER_CASES[] = {
    // Unsigned decimal, as many digits as the number has.
    {"%u", 0, "0"},
    {"%u", 7, "7"},
    {"%u", 10, "10"},
    {"%u", 99, "99"},
    {"%u", 100, "100"},
    {"%u", 32768, "32768"},
    {"%u", 65535, "65535"},
    // Any other character after a '%' prints itself and uses its argument all
    // the same.
    {"%X", 0xAB, "X"},
    {"%d", 7, "d"},
    {"%%", 9, "%"},
    // No widths or size letters: in "%5u" the '5' is the conversion and "u"
    // plain text, and in "%ld" the 'l'.
    {"%5u", 42, "5u"},
    {"%ld", 5, "ld"},
};

TEST(Formatter, NumberConversions) {
    for (const NumberCase& c : NUMBER_CASES) {
        SCOPED_TRACE(std::string(c.format) + " of " + std::to_string(c.value));
        EXPECT_EQ(format(c.format, {MessageArg(c.value)}), c.expected);
    }
}

TEST(Formatter, TextConversions) {
    EXPECT_EQ(format("%s", {MessageArg("any text at all")}), "any text at all");
    EXPECT_EQ(format("%s", {MessageArg("")}), "");
    EXPECT_EQ(format("'%s'", {MessageArg(std::string("prog.ASM"))}), "'prog.ASM'");
    // A number given for a text prints nothing, and a text given for a number 0.
    EXPECT_EQ(format("<%s>", {MessageArg(uint16_t{5})}), "<>");
    EXPECT_EQ(format("<%u>", {MessageArg("5")}), "<0>");
}

TEST(Formatter, EveryConversionConsumesOneArgument) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // Arguments 1, 2, 3 in every case: what is printed shows which one each
    // number conversion received.
    const Case cases[] = {
        {"%u %u %u", "1 2 3"}, {"%%%u", "%2"},          {"%X%u%u", "X23"},
        {"%ld%u", "ld2"},      {"a%%b%%c%u", "a%b%c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(format(c.format, {MessageArg(uint16_t{1}), MessageArg(uint16_t{2}),
                                    MessageArg(uint16_t{3})}),
                  c.expected);
    }
}

TEST(Formatter, MissingArgumentsReadAsZeroAndEmpty) {
    EXPECT_EQ(format("%u error(s).", {}), "0 error(s).");
    EXPECT_EQ(format("[%s]", {}), "[]");
    EXPECT_EQ(format("%u %u", {MessageArg(uint16_t{4})}), "4 0");
}

TEST(Formatter, PlainFormatIsCopiedAndConsumesNothing) {
    EXPECT_EQ(format("S9030000FC\n", {}), "S9030000FC\n");
    EXPECT_EQ(format("no conversions", {MessageArg(uint16_t{5})}), "no conversions");
    EXPECT_EQ(format("", {}), "");
}

TEST(Formatter, MixedTextAndNumbersInOneFormat) {
    // The messages the assembler writes, and an error line, by hand from the rules.
    EXPECT_EQ(format("\n%u error(s) occured in this assembly.\n", {MessageArg(uint16_t{12})}),
              "\n12 error(s) occured in this assembly.\n");
    EXPECT_EQ(format("  ** ERROR ** - %u - %s\n",
                     {MessageArg(uint16_t{6}), MessageArg("Invalid expression syntax")}),
              "  ** ERROR ** - 6 - Invalid expression syntax\n");
    EXPECT_EQ(format("Unable to access: '%s'\n", {MessageArg("x.ASM")}),
              "Unable to access: 'x.ASM'\n");
    EXPECT_EQ(format("Invalid option: %s\n", {MessageArg("-z")}), "Invalid option: -z\n");
}

TEST(Formatter, FormatEndingInLonePercentStaysInsideTheFormat) {
    // What a trailing '%' prints is the formatter's own business; it must not
    // read past the format nor lose the text before it.
    std::string out = format("ab%", {MessageArg(uint16_t{1})});
    EXPECT_EQ(out.rfind("ab", 0), 0u);
    EXPECT_LE(out.size(), 3u);
}

TEST(Formatter, FormatMessageAppendsToTheDestination) {
    std::string out = "Pass ";
    format_message(out, "%u... ", {MessageArg(uint16_t{2})});
    EXPECT_EQ(out, "Pass 2... ");
}

TEST(WriteMessage, WritesTheFormattedTextWithoutAddingANewline) {
    EXPECT_EQ(written("Pass %u... ", {MessageArg(uint16_t{2})}), "Pass 2... ");
    EXPECT_EQ(written("%u error(s).\n", {MessageArg(uint16_t{3})}), "3 error(s).\n");
}

TEST(WriteMessage, LongTextsAreWrittenWhole) {
    // A file name a thousand characters long, an option error naming a long
    // argument, and plain text.
    std::string path(1000, 'L');
    path[0] = 'A';
    path[999] = 'Z';
    EXPECT_EQ(written("Unable to access: '%s'\n", {MessageArg(path)}),
              "Unable to access: '" + path + "'\n");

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
}

// The listing and the object records write a byte's digits from a table of
// pairs: upper-case hexadecimal, the high digit first.
TEST(HexPairs, EveryByteIsItsTwoDigits) {
    const char digits[] = "0123456789ABCDEF";
    for (unsigned value = 0; value < 256; ++value) {
        char text[3] = {'?', '?', '?'};
        char* end = put_hex_byte(text, static_cast<uint8_t>(value));
        ASSERT_EQ(end, text + 2);
        EXPECT_EQ(text[0], digits[value / 16]) << value;
        EXPECT_EQ(text[1], digits[value % 16]) << value;
        EXPECT_EQ(text[2], '?') << "nothing past the two digits is written";
    }
    char text[2];
    put_hex_byte(text, 0xA5);
    EXPECT_EQ(std::string(text, 2), "A5");
}

}  // namespace
