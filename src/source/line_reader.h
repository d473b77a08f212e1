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

// The line has been read to its end, with nothing handed back: ends it as
// next_char would there, and returns the newline.
unsigned reach_line_end(AssemblyState& state);
// The scanner has read the line's own bytes straight up to `to`, which is within
// the line and not past read_limit.
inline void take_line_bytes(AssemblyState& state, const char* to) {
    state.reader.source_position = static_cast<size_t>(to - state.reader.source.data());
}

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
// The slow path of unget_char: keeps ch apart until the next next_char.
void hold_char(AssemblyState& state, unsigned ch);
// Hands ch back: the next next_char returns it again.
inline void unget_char(AssemblyState& state, unsigned ch) {
    ReaderState& reader = state.reader;
    // Usually ch is the byte just read: reading it again from the line is the
    // same as handing it back, and keeps the fast path of next_char open. (A
    // read_limit of 0: the line has ended, or a character is held already.)
    if (reader.read_limit != 0 && reader.source_position > reader.line_start &&
        static_cast<unsigned char>(reader.source[reader.source_position - 1]) == ch &&
        character_class::has(ch, character_class::PLAIN)) {
        --reader.source_position;
        return;
    }
    hold_char(state, ch);
}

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
    if (pos < limit &&
        character_class::has(static_cast<unsigned char>(data[pos]), character_class::PLAIN)) {
        return;
    }
    unsigned ch;
    do {
        ch = next_char(state);
    } while (ch == ' ' || ch == '\t');
    unget_char(state, ch);
}
// What peek_after_blanks would give, when the line's own bytes tell it at once:
// a newline at the line's end or before a comment, else the plain character;
// 0 when only the general way can tell (a character handed back, a byte the
// reader drops, the line ended). Reads nothing.
inline unsigned peek_plain_after_blanks(const AssemblyState& state) {
    const ReaderState& reader = state.reader;
    if (reader.read_limit == 0) return 0;
    const char* const data = reader.source.data();
    const char* const limit = data + reader.read_limit;
    const char* p = data + reader.source_position;
    while (p < limit && (*p == ' ' || *p == '\t')) ++p;
    if (p == limit) return '\n';
    unsigned ch = static_cast<unsigned char>(*p);
    if (ch == ';') return '\n';
    return character_class::has(ch, character_class::PLAIN) ? ch : 0;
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
// The general paths of read_name_view and read_mnemonic_view: dropped bytes,
// comments, the line end, pushed-back characters and folding.
std::string_view read_name_view_general(AssemblyState& state, std::string& storage);
std::string_view read_mnemonic_view_general(AssemblyState& state, std::string& storage);

// A name that stands in the line as it is (ended by the line's end or by a plain
// character that is no name character, and with nothing to fold when fold is
// set): taken without a call. Returns false, having read nothing, for any other.
inline bool take_plain_name(AssemblyState& state, bool fold, std::string_view& name) {
    using namespace character_class;
    skip_blanks(state);
    const char* const data = state.reader.source.data();
    const char* const start = data + state.reader.source_position;
    const char* const limit = data + state.reader.read_limit;
    if (start >= limit) return false;
    uint8_t seen = TABLE[static_cast<unsigned char>(*start)];
    if ((seen & PLAIN) == 0) return false;
    const char* end = start;
    while (end < limit) {
        uint8_t bits = TABLE[static_cast<unsigned char>(*end)];
        if ((bits & (NAME_START | DIGIT)) == 0) break;
        seen |= bits;
        ++end;
    }
    // At the line's end nothing can continue the name; before a dropped byte or a
    // comment, the general path decides.
    if (end != limit && (TABLE[static_cast<unsigned char>(*end)] & PLAIN) == 0) return false;
    if (fold && (seen & LOWER_CASE) != 0) return false;
    state.reader.source_position = static_cast<size_t>(end - data);
    name = std::string_view(start, static_cast<size_t>(end - start));
    return true;
}

// The same as read_name and read_mnemonic, without a copy where none is needed:
// the name as it stands in the line when folding changes nothing, else its
// folded form in storage.
inline std::string_view read_name_view(AssemblyState& state, std::string& storage) {
    std::string_view name;
    if (take_plain_name(state, state.options.case_sensitive == 0, name)) return name;
    return read_name_view_general(state, storage);
}
inline std::string_view read_mnemonic_view(AssemblyState& state, std::string& storage) {
    std::string_view name;
    if (take_plain_name(state, true, name)) return name;
    return read_mnemonic_view_general(state, storage);
}
// The label and mnemonic fields of a line, as read_line_fields finds them.
struct LineFields {
    std::string_view label;     // empty when the line has none; a ':' still ends it
    std::string_view mnemonic;  // empty when the line ends first, and has then ended
    // The mnemonic's bytes as one number, its first byte lowest, when it is eight
    // bytes or fewer and stands in the line as it is; else 0.
    uint64_t packed_mnemonic = 0;
};
// Reads the label and mnemonic fields of the line just begun, when everything up
// to the end of the mnemonic is plainly laid out: a label that starts the line or
// none, blanks, a mnemonic or the line's end or a comment, and no byte the reader
// drops. Names are upper-cased as read_name_view and read_mnemonic_view do, into
// the storages where that changes them. Returns false, having read nothing, for
// any other line. A line that ends the source is always left to the general way.
bool read_line_fields(AssemblyState& state, std::string& label_storage,
                      std::string& mnemonic_storage, LineFields& fields);
// The characters of a quoted string, read while the scanner is inside quotes, up
// to the closing quote or the line's end, appended to text; returns the quote or
// the newline that ended them.
unsigned read_quoted(AssemblyState& state, unsigned quote, std::string& text);
void skip_rest_of_line(AssemblyState& state);
// Reads to the line's end.
inline void skip_line(AssemblyState& state) {
    // Once the line has ended, with nothing handed back, there is nothing left.
    if (state.reader.line_state != READING_LINE && state.reader.pushed_char == 0) return;
    skip_rest_of_line(state);
}
// Upper-cases a letter unless names are case-sensitive (-c).
inline unsigned fold_case(const AssemblyState& state, unsigned ch) {
    return state.options.case_sensitive ? ch : to_upper(ch);
}
