// The source line reader: the source as a stream of significant characters, one
// line at a time, with comments stripped and a raw copy of the line kept for the
// listing. Also the character classes that decide what a name is.
#pragma once

#include <string>

struct AssemblyState;

constexpr bool is_digit(unsigned ch) { return ch >= '0' && ch <= '9'; }
constexpr bool is_hex_digit(unsigned ch) {
    return is_digit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}
constexpr bool is_name_start(unsigned ch) {
    return ch == '.' || ch == ':' || ch == '?' || ch == '_' || (ch >= 'A' && ch <= 'Z') ||
           (ch >= 'a' && ch <= 'z');
}
constexpr bool is_name_char(unsigned ch) { return is_name_start(ch) || is_digit(ch); }
constexpr unsigned to_upper(unsigned ch) { return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch; }

// Resets the reader for a new pass over the source.
void rewind_source(AssemblyState& state);
// Returns 1 when the source has ended, else 0.
int begin_line(AssemblyState& state);
// Returns 32..126, a tab or a newline.
unsigned next_char(AssemblyState& state);
void unget_char(AssemblyState& state, unsigned ch);
void skip_blanks(AssemblyState& state);
void read_name(AssemblyState& state, std::string& buffer);
void read_mnemonic(AssemblyState& state, std::string& buffer);
void skip_line(AssemblyState& state);
unsigned fold_case(const AssemblyState& state, unsigned ch);
