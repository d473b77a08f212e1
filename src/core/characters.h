// The character classes that decide what a name, a digit and a plain character
// of a statement are. A byte above 127 belongs to no class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace character_class {

inline constexpr uint8_t DIGIT = 1;
inline constexpr uint8_t HEX_DIGIT = 2;
inline constexpr uint8_t NAME_START = 4;
// A tab, or printable and not ';' or '*': returned by next_char as it is.
inline constexpr uint8_t PLAIN = 8;
inline constexpr uint8_t LOWER_CASE = 16;

constexpr std::array<uint8_t, 256> make_table() {
    std::array<uint8_t, 256> table{};
    for (unsigned ch = 0; ch < 256; ++ch) {
        uint8_t bits = 0;
        if (ch >= '0' && ch <= '9') bits |= DIGIT | HEX_DIGIT;
        if ((ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f')) bits |= HEX_DIGIT;
        if (ch == '.' || ch == ':' || ch == '?' || ch == '_' || (ch >= 'A' && ch <= 'Z') ||
            (ch >= 'a' && ch <= 'z')) {
            bits |= NAME_START;
        }
        if ((ch >= 32 && ch <= 126 && ch != ';' && ch != '*') || ch == '\t') bits |= PLAIN;
        if (ch >= 'a' && ch <= 'z') bits |= LOWER_CASE;
        table[ch] = bits;
    }
    return table;
}

inline constexpr std::array<uint8_t, 256> TABLE = make_table();

constexpr bool has(unsigned ch, uint8_t bits) { return ch < 256 && (TABLE[ch] & bits) != 0; }

}  // namespace character_class

constexpr bool is_digit(unsigned ch) { return character_class::has(ch, character_class::DIGIT); }
constexpr bool is_hex_digit(unsigned ch) {
    return character_class::has(ch, character_class::HEX_DIGIT);
}
constexpr bool is_name_start(unsigned ch) {
    return character_class::has(ch, character_class::NAME_START);
}
constexpr bool is_name_char(unsigned ch) {
    return character_class::has(ch, character_class::NAME_START | character_class::DIGIT);
}
// A byte the reader hands on (a tab or 32..126), and so no byte it drops.
constexpr bool is_statement_char(unsigned ch) { return (ch >= 32 && ch <= 126) || ch == '\t'; }
constexpr unsigned to_upper(unsigned ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }

// Where a name of name_chars characters that starts at `from` in text ends:
// the reader drops bytes between its characters, so those are counted in.
constexpr size_t name_end_in(std::string_view text, size_t from, size_t name_chars) {
    size_t at = from;
    for (size_t seen = 0; seen < name_chars && at < text.size(); ++at) {
        if (is_name_char(static_cast<unsigned char>(text[at]))) ++seen;
    }
    return at;
}
// Where the last name of name_chars characters before `end` in text starts,
// the bytes after it up to `end` (a character read past it) passed over.
constexpr size_t name_start_before(std::string_view text, size_t end, size_t name_chars) {
    size_t at = end < text.size() ? end : text.size();
    while (at > 0 && !is_name_char(static_cast<unsigned char>(text[at - 1]))) --at;
    for (size_t seen = 0; seen < name_chars && at > 0; --at) {
        if (is_name_char(static_cast<unsigned char>(text[at - 1]))) ++seen;
        if (seen == name_chars) return at - 1;
    }
    return at;
}
