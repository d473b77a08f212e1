// The source line reader: the source as a stream of significant characters, one
// line at a time, with comments stripped and a raw copy of the line kept for the
// listing. Also the character classes that decide what a name is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "driver/assembly_state.h"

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

// A byte above 127 belongs to no class.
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
constexpr unsigned to_upper(unsigned ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }

// Resets the reader for a new pass over the source.
void rewind_source(AssemblyState& state);
// Returns 1 when the source has ended, else 0.
int begin_line(AssemblyState& state);
// The slow path of next_char: line ends, comments, dropped bytes, the end of
// the source.
unsigned next_char_slow(AssemblyState& state);

// Returns 32..126, a tab or a newline.
inline unsigned next_char(AssemblyState& state) {
    // read_limit is 0 once the line has ended, so one comparison covers both.
    if (state.pushed_char == 0 && state.source_position < state.read_limit) {
        unsigned ch = static_cast<unsigned char>(state.source_data[state.source_position]);
        if (character_class::has(ch, character_class::PLAIN)) {
            ++state.source_position;
            return ch;
        }
    }
    return next_char_slow(state);
}
inline void unget_char(AssemblyState& state, unsigned ch) {
    state.pushed_char = static_cast<uint16_t>(ch);
}

// Skips spaces and tabs; the first other character is pushed back.
inline void skip_blanks(AssemblyState& state) {
    unsigned ch;
    do {
        ch = next_char(state);
    } while (ch == ' ' || ch == '\t');
    unget_char(state, ch);
}
void read_name(AssemblyState& state, std::string& buffer);
void read_mnemonic(AssemblyState& state, std::string& buffer);
// The same, without a copy where none is needed: the name as it stands in the
// line when folding changes nothing, else its folded form in storage.
std::string_view read_name_view(AssemblyState& state, std::string& storage);
std::string_view read_mnemonic_view(AssemblyState& state, std::string& storage);
void skip_line(AssemblyState& state);
// Upper-cases a letter unless names are case-sensitive (-c).
inline unsigned fold_case(const AssemblyState& state, unsigned ch) {
    return state.case_sensitive ? ch : to_upper(ch);
}
