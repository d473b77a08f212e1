// The source line reader: the source as a stream of significant characters, one
// line at a time, with comments stripped and a raw copy of the line kept for the
// listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/assembly_state.h"
#include "core/characters.h"

// Makes text the source; it must outlive the assembly.
void load_source(AssemblyState& state, std::string_view text);
// Resets the reader for a new pass over the source.
void rewind_source(AssemblyState& state);
// The raw text of the current source line, without its line end.
std::string_view line_text(const AssemblyState& state);
// Returns 1 when the source has ended, else 0.
int begin_line(AssemblyState& state);
// The slow path of next_char: line ends, comments, dropped bytes, the end of
// the source.
unsigned next_char_slow(AssemblyState& state);

// Returns 32..126, a tab or a newline.
inline unsigned next_char(AssemblyState& state) {
    // read_limit is 0 once the line has ended or a character was pushed back, so
    // one comparison covers all three.
    if (state.reader.source_position < state.reader.read_limit) {
        unsigned ch = static_cast<unsigned char>(state.reader.source[state.reader.source_position]);
        if (character_class::has(ch, character_class::PLAIN)) {
            ++state.reader.source_position;
            return ch;
        }
    }
    return next_char_slow(state);
}
// Hands ch back: the next next_char returns it again.
void unget_char(AssemblyState& state, unsigned ch);

// Skips spaces and tabs; the first other character is left unread.
inline void skip_blanks(AssemblyState& state) {
    // A run of blanks within the line, then the general way for whatever is not
    // a plain character (a dropped byte, a comment, the line end, a pushed-back
    // character).
    const char* data = state.reader.source.data();
    size_t pos = state.reader.source_position;
    size_t limit = state.reader.read_limit;
    while (pos < limit && (data[pos] == ' ' || data[pos] == '\t')) ++pos;
    state.reader.source_position = pos;
    if (pos < limit && character_class::has(static_cast<unsigned char>(data[pos]),
                                            character_class::PLAIN)) {
        return;
    }
    unsigned ch;
    do {
        ch = next_char(state);
    } while (ch == ' ' || ch == '\t');
    unget_char(state, ch);
}
// The character that follows the blanks, left unread.
inline unsigned peek_after_blanks(AssemblyState& state) {
    skip_blanks(state);
    unsigned ch = next_char(state);
    unget_char(state, ch);
    return ch;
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
    return state.options.case_sensitive ? ch : to_upper(ch);
}
