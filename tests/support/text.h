// Text helpers shared by every test program: hexadecimal as the assembler writes
// it (upper-case digits), and failure messages that show where two texts part
// without printing megabytes or raw control bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

// Joins texts (g++ 12 warns falsely on a literal added to a temporary string).
template <typename... Parts>
std::string cat(const Parts&... parts) {
    std::string text;
    (text.append(std::string_view(parts)), ...);
    return text;
}

// The low `digits` hexadecimal digits of a value, upper case, with leading zeros.
inline std::string hex_number(unsigned value, int digits) {
    std::string text(static_cast<size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i) {
        text[static_cast<size_t>(i)] = HEX_DIGITS[value & 0xF];
        value >>= 4;
    }
    return text;
}

// Bytes as "[DD 7E 05]": compared as texts, a failing check shows both sides
// the way a listing shows them.
inline std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string text = "[";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text += ' ';
        text += hex_number(bytes[i], 2);
    }
    return text + "]";
}

// The value of an upper-case hexadecimal digit, or -1: lower case is not what
// the assembler writes.
inline int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text with every byte outside printable ASCII (and the backslash) escaped.
inline std::string printable(std::string_view text) {
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 32 || byte > 126 || c == '\\') {
            shown += "\\x";
            shown += hex_number(byte, 2);
        } else {
            shown += c;
        }
    }
    return shown;
}

// Empty when the texts are equal; otherwise their sizes, the byte and line at
// which they part, and 40 bytes either side of it from each.
inline std::string describe_difference(std::string_view expected, std::string_view actual) {
    if (expected == actual) return "";
    size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    size_t line = 1 + static_cast<size_t>(std::count(
                          expected.begin(), expected.begin() + static_cast<long>(at), '\n'));
    size_t from = at > 40 ? at - 40 : 0;
    auto excerpt = [&](std::string_view text) {
        return printable(text.substr(std::min(from, text.size()), 80));
    };
    return "sizes " + std::to_string(expected.size()) + " (expected) and " +
           std::to_string(actual.size()) + " (actual), first difference at byte " +
           std::to_string(at) + " (line " + std::to_string(line) + ")\n  expected: \"" +
           excerpt(expected) + "\"\n  actual:   \"" + excerpt(actual) + "\"";
}
