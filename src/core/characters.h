// The character classes of the source: what a name, a digit and a blank are,
// where a comment begins, and which bytes the reader drops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace character_class {

// The classes of a byte: each rule of what a source line is made of is written
// here, once, and read off this table everywhere else.
inline constexpr uint16_t DIGIT = 1;
inline constexpr uint16_t HEX_DIGIT = 2;
inline constexpr uint16_t NAME_START = 4;
inline constexpr uint16_t LOWER_CASE = 8;
inline constexpr uint16_t BLANK = 16;
// Control bytes but the tab, DEL and bytes 128-255: they stay in the line (the
// listing shows them) but are never part of a statement, not even of a name or
// a string, and within a line they end nothing. (The line feed, a carriage
// return before it and Ctrl-Z end the line before any test of a class.)
inline constexpr uint16_t DROPPED = 32;
// Outside quotes a ';' starts a comment anywhere, a '*' only as the line's first
// byte; either runs to the line's end.
inline constexpr uint16_t COMMENT = 64;
inline constexpr uint16_t LINE_START_COMMENT = 128;
// Neither dropped nor a comment's start: returned by next_char as it is,
// wherever it stands.
inline constexpr uint16_t PLAIN = 256;
// What a name is made of after its first character: the characters that may
// start one, and the digits.
inline constexpr uint16_t NAME_CHARACTER = NAME_START | DIGIT;

constexpr std::array<uint16_t, 256> make_table() {
    std::array<uint16_t, 256> table{};
    for (unsigned ch = 0; ch < 256; ++ch) {
        uint16_t bits = 0;
        if (ch >= '0' && ch <= '9') bits |= DIGIT | HEX_DIGIT;
        if ((ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f')) bits |= HEX_DIGIT;
        if (ch == '.' || ch == ':' || ch == '?' || ch == '_' || (ch >= 'A' && ch <= 'Z') ||
            (ch >= 'a' && ch <= 'z')) {
            bits |= NAME_START;
        }
        if (ch >= 'a' && ch <= 'z') bits |= LOWER_CASE;
        if (ch == ' ' || ch == '\t') bits |= BLANK;
        if ((ch < 32 || ch > 126) && ch != '\t') bits |= DROPPED;
        if (ch == ';') bits |= COMMENT;
        if (ch == '*') bits |= LINE_START_COMMENT;
        if ((bits & (DROPPED | COMMENT | LINE_START_COMMENT)) == 0) bits |= PLAIN;
        table[ch] = bits;
    }
    return table;
}

inline constexpr std::array<uint16_t, 256> TABLE = make_table();

constexpr bool has(unsigned ch, uint16_t bits) { return ch < 256 && (TABLE[ch] & bits) != 0; }

}  // namespace character_class

constexpr bool is_digit(unsigned ch) { return character_class::has(ch, character_class::DIGIT); }
constexpr bool is_hex_digit(unsigned ch) {
    return character_class::has(ch, character_class::HEX_DIGIT);
}
constexpr bool is_name_start(unsigned ch) {
    return character_class::has(ch, character_class::NAME_START);
}
constexpr bool is_name_char(unsigned ch) {
    return character_class::has(ch, character_class::NAME_CHARACTER);
}
constexpr bool is_blank(unsigned ch) { return character_class::has(ch, character_class::BLANK); }
constexpr bool is_dropped(unsigned ch) {
    return character_class::has(ch, character_class::DROPPED);
}
// Whether ch, outside quotes, begins a comment: at_line_start when it is the
// line's first byte.
constexpr bool begins_comment(unsigned ch, bool at_line_start) {
    return character_class::has(ch, character_class::COMMENT) ||
           (at_line_start && character_class::has(ch, character_class::LINE_START_COMMENT));
}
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
