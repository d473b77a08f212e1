// The source line reader: the source as a stream of significant characters, one
// line at a time, with comments stripped and a raw copy of the line kept for the
// listing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/assembly_state.h"
#include "core/characters.h"
#include "core/short_paths.h"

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
// Moves the read position on to `to`: the scanner has read the line's own bytes
// straight up to there, which is within the line and not past read_limit.
inline void advance_to(AssemblyState& state, const char* to) {
    state.reader.source_position = static_cast<size_t>(to - state.reader.source.data());
}

// Returns 32..126, a tab or a newline.
inline unsigned next_char(AssemblyState& state) {
    // read_limit is 0 once the line has ended or a character was pushed back, so
    // one comparison covers all three.
    if (SHORT_PATHS && state.reader.source_position < state.reader.read_limit) {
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
    if (SHORT_PATHS && reader.read_limit != 0 && reader.source_position > reader.line_start &&
        static_cast<unsigned char>(reader.source[reader.source_position - 1]) == ch &&
        character_class::has(ch, character_class::PLAIN)) {
        --reader.source_position;
        return;
    }
    hold_char(state, ch);
}

// Runs over the line's own bytes, for the ways that read it straight.

// The first byte from `from` on that is no blank, or limit.
inline const char* skip_blank_bytes(const char* from, const char* limit) {
    while (from < limit && is_blank(static_cast<unsigned char>(*from))) ++from;
    return from;
}

// The end of the run of name characters from `from`, up to limit, adding the
// classes met to `seen`.
inline const char* name_run_end(const char* from, const char* limit, uint16_t& seen) {
    using namespace character_class;
    for (; from < limit; ++from) {
        uint16_t bits = TABLE[static_cast<unsigned char>(*from)];
        if ((bits & NAME_CHARACTER) == 0) break;
        seen |= bits;
    }
    return from;
}

// text upper-cased into storage (text may be storage itself).
std::string_view upper_cased_copy(std::string_view text, std::string& storage);

// Skips spaces and tabs; the first other character is left unread.
inline void skip_blanks(AssemblyState& state) {
    // A run of blanks within the line, then the general way for whatever is not
    // a plain character (a dropped byte, a comment, the line end, a pushed-back
    // character).
    if (SHORT_PATHS) {
        const char* const data = state.reader.source.data();
        const char* const limit = data + state.reader.read_limit;
        const char* p = skip_blank_bytes(data + state.reader.source_position, limit);
        state.reader.source_position = static_cast<size_t>(p - data);
        if (p < limit &&
            character_class::has(static_cast<unsigned char>(*p), character_class::PLAIN))
            return;
    }
    unsigned ch;
    do {
        ch = next_char(state);
    } while (is_blank(ch));
    unget_char(state, ch);
}
// What peek_after_blanks would give, when the line's own bytes tell it at once:
// a newline at the line's end or before a comment, else the plain character;
// 0 when only the general way can tell (a character handed back, a byte the
// reader drops, the line ended). Reads nothing.
inline unsigned peek_plain_after_blanks(const AssemblyState& state) {
    const ReaderState& reader = state.reader;
    if (!SHORT_PATHS || reader.read_limit == 0) return 0;
    const char* const data = reader.source.data();
    const char* const limit = data + reader.read_limit;
    const char* p = skip_blank_bytes(data + reader.source_position, limit);
    if (p == limit) return '\n';
    unsigned ch = static_cast<unsigned char>(*p);
    if (begins_comment(ch, false)) return '\n';
    return character_class::has(ch, character_class::PLAIN) ? ch : 0;
}

// The character that follows the blanks, left unread.
inline unsigned peek_after_blanks(AssemblyState& state) {
    skip_blanks(state);
    unsigned ch = next_char(state);
    unget_char(state, ch);
    return ch;
}
// After any blanks, a name: the run of name characters, with the first other
// character left unread; empty when none starts there. A name is folded to
// upper case unless names are case-sensitive (-c), a mnemonic always. Each gives
// the name as it stands in the line when folding changes nothing, else its
// folded form in storage, and handles every case the line's own fast paths
// leave: dropped bytes, comments, the line end, pushed-back characters and
// folding.
std::string_view read_name(AssemblyState& state, std::string& storage);
std::string_view read_mnemonic(AssemblyState& state, std::string& storage);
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
// drops. Names are upper-cased as read_name and read_mnemonic do, into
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
    if (SHORT_PATHS && state.reader.line_state != READING_LINE && state.reader.pushed_char == 0)
        return;
    skip_rest_of_line(state);
}
// Upper-cases a letter unless names are case-sensitive (-c).
inline unsigned fold_case(const AssemblyState& state, unsigned ch) {
    return state.options.case_sensitive ? ch : to_upper(ch);
}
