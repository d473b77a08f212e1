// The message formatter: the way messages to standard error and the listing's
// error total are produced (the listing and the object file, whose lines have
// fixed columns, are written directly). A message has two conversions, "%u" (a
// 16-bit number in decimal) and "%s" (a text); every conversion uses one
// argument, and any other character after a '%' prints itself.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/output_file.h"

// One argument: a 16-bit number for "%u", or a text for "%s".
struct MessageArg {
    constexpr MessageArg() = default;
    constexpr MessageArg(uint16_t number) : number(number) {}
    constexpr MessageArg(std::string_view text) : text(text) {}
    constexpr MessageArg(const char* text) : text(text) {}
    MessageArg(const std::string& text) : text(text) {}

    std::string_view text;
    uint16_t number = 0;
};

using MessageArgs = std::span<const MessageArg>;

// Appends the formatted text to destination.
void format_message(std::string& destination, std::string_view format, MessageArgs args);
inline void format_message(std::string& destination, std::string_view format,
                           std::initializer_list<MessageArg> args) {
    format_message(destination, format, MessageArgs(args.begin(), args.size()));
}

void write_message(OutputFile& stream, std::string_view format, MessageArgs args = {});

// The two upper-case hexadecimal digits of every byte, in order.
inline constexpr std::array<char, 512> HEX_PAIRS = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (unsigned i = 0; i < 256; ++i) {
        pairs[2 * i] = digits[i >> 4];
        pairs[2 * i + 1] = digits[i & 0xF];
    }
    return pairs;
}();

// The byte as two upper-case hexadecimal digits at `to`; returns the end of the
// digits.
inline char* put_hex_byte(char* to, uint8_t value) {
    std::memcpy(to, &HEX_PAIRS[2 * value], 2);
    return to + 2;
}

inline void write_message(OutputFile& stream, std::string_view format,
                          std::initializer_list<MessageArg> args) {
    write_message(stream, format, MessageArgs(args.begin(), args.size()));
}
