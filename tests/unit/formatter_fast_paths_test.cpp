// The formatter's short paths for the conversions the listing and the object
// file use most ("%02x", "%04x", "%5u", "%c" and "%s") must print exactly what
// the general rules print: checked for every 16-bit value against the general
// path (the same conversion spelled so that the short path does not take it)
// and against the rules themselves, and at every fill level of the formatter's
// own buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/formatter.h"

namespace {

std::string format(std::string_view fmt, std::initializer_list<MessageArg> args) {
    std::string out;
    format_message(out, fmt, args);
    return out;
}

// The rules: upper-case hexadecimal digits filled with '0' to the width, and a
// longer text cut to its first `width` digits.
std::string hex_rule(unsigned value, size_t width) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), DIGITS[value % 16]);
        value /= 16;
    } while (value != 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits.substr(0, width);
}

// Decimal, filled with blanks to five columns (a 16-bit value never needs more).
std::string decimal5_rule(unsigned value) {
    std::string digits = std::to_string(value);
    return std::string(5 - digits.size(), ' ') + digits;
}

// The low byte as a character; nothing for 0.
std::string character_rule(unsigned value) {
    char c = static_cast<char>(value & 0xFF);
    return c == 0 ? std::string() : std::string(1, c);
}

struct Mismatch {
    unsigned count = 0;
    std::string first;
    void check(std::string_view what, unsigned value, const std::string& actual,
               const std::string& expected) {
        if (actual == expected) return;
        if (count++ == 0) {
            first = std::string(what) + " of " + std::to_string(value) + ": \"" + actual +
                    "\", expected \"" + expected + "\"";
        }
    }
};

TEST(FormatterFastPaths, EverySixteenBitValuePrintsAsOnTheGeneralPath) {
    Mismatch hex2;
    Mismatch hex4;
    Mismatch decimal5;
    Mismatch character;
    for (unsigned v = 0; v <= 0xFFFF; ++v) {
        const uint16_t value = static_cast<uint16_t>(v);
        // "%002x" and "%004x" are the same conversions, read by the general path.
        const std::string general2 = format("%002x", {value});
        const std::string general4 = format("%004x", {value});
        hex2.check("%002x", v, general2, hex_rule(v, 2));
        hex2.check("%02x", v, format("%02x", {value}), general2);
        hex4.check("%004x", v, general4, hex_rule(v, 4));
        hex4.check("%04x", v, format("%04x", {value}), general4);
        // "%5u" has no other spelling; "%5d" goes the general way and agrees
        // below 32768.
        decimal5.check("%5u", v, format("%5u", {value}), decimal5_rule(v));
        if (v < 32768) decimal5.check("%5d", v, format("%5u", {value}), format("%5d", {value}));
        // "%0c" is "%c" with a zero fill and no width: the general path.
        const std::string general_c = format("%0c", {value});
        character.check("%0c", v, general_c, character_rule(v));
        character.check("%c", v, format("%c", {value}), general_c);
    }
    EXPECT_EQ(hex2.count, 0u) << hex2.first;
    EXPECT_EQ(hex4.count, 0u) << hex4.first;
    EXPECT_EQ(decimal5.count, 0u) << decimal5.first;
    EXPECT_EQ(character.count, 0u) << character.first;
}

TEST(FormatterFastPaths, TextsPrintAsOnTheGeneralPath) {
    std::vector<std::string> texts = {"", "A", std::string("\0B", 2), "TALVERIN"};
    for (size_t n : {7u, 8u, 9u, 255u, 256u, 257u, 300u}) {
        std::string text;
        for (size_t i = 0; i < n; ++i) text += static_cast<char>('!' + i % 90);
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(format("%s", {std::string_view(text)}), text);
        EXPECT_EQ(format("%0s", {std::string_view(text)}), text);
    }
}

// The formatter gathers its output in a buffer of its own: each short path must
// come out whole however full that buffer is when it starts.
TEST(FormatterFastPaths, ShortPathsAtEveryFillOfTheFormattersBuffer) {
    const unsigned values[] = {0,      1,    9,     10,     0x0F,   0x10,  0x41,
                               99,     100,  0xFF,  0x100,  999,    1000,  0xFFF,
                               0x1000, 9999, 10000, 0x7FFF, 0x8000, 0xFFFF};
    std::string long_text;
    for (size_t i = 0; i < 260; ++i) long_text += static_cast<char>('a' + i % 26);
    for (size_t fill = 0; fill <= 270; ++fill) {
        const std::string prefix(fill, '.');
        for (unsigned v : values) {
            SCOPED_TRACE(std::to_string(fill) + " characters before, value " + std::to_string(v));
            const uint16_t value = static_cast<uint16_t>(v);
            EXPECT_EQ(format(prefix + "%02x|", {value}), prefix + hex_rule(v, 2) + "|");
            EXPECT_EQ(format(prefix + "%04x|", {value}), prefix + hex_rule(v, 4) + "|");
            EXPECT_EQ(format(prefix + "%5u|", {value}), prefix + decimal5_rule(v) + "|");
            EXPECT_EQ(format(prefix + "%c|", {value}), prefix + character_rule(v) + "|");
            // All of them in a row, as a listing line has them, and a text after.
            EXPECT_EQ(format(prefix + "%04x %02x%c%5u  %s",
                             {value, value, value, value, std::string_view(long_text)}),
                      prefix + hex_rule(v, 4) + " " + hex_rule(v, 2) + character_rule(v) +
                          decimal5_rule(v) + "  " + long_text);
        }
        for (size_t n : {0u, 1u, 8u, 9u, 200u}) {
            const std::string_view text = std::string_view(long_text).substr(0, n);
            EXPECT_EQ(format(prefix + "%s|", {text}), prefix + std::string(text) + "|")
                << fill << " and " << n;
        }
    }
}

}  // namespace

namespace {

// The listing and the object records write a byte's digits from a table of
// pairs: the same two digits as the rule for "%02x".
TEST(FormatterFastPaths, HexPairOfEveryByteIsItsTwoDigits) {
    for (unsigned value = 0; value < 256; ++value) {
        char text[3] = {'?', '?', '?'};
        char* end = put_hex_byte(text, static_cast<uint8_t>(value));
        ASSERT_EQ(end, text + 2);
        EXPECT_EQ(std::string(text, 2), hex_rule(value, 2)) << value;
        EXPECT_EQ(text[2], '?') << "nothing past the two digits is written";
    }
}

}  // namespace
