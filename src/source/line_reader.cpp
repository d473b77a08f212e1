#include "source/line_reader.h"

#include <array>
#include <bit>
#include <cstring>

#include "core/assembly_state.h"

namespace {

constexpr unsigned NEWLINE = '\n';
constexpr char CONTROL_Z = 26;  // ends a DOS text file, wherever it stands

// Ends the current line: its first `length` bytes become line_text.
void end_line(AssemblyState& state, uint16_t new_state, size_t length) {
    state.reader.line_state = new_state;
    state.reader.read_limit = 0;
    state.reader.line_length = length;
    ++state.reader.line_number;
}

// Finds where the line that starts at source_position ends, once: the next
// newline (a carriage return directly before it belongs to the line end, as in
// text mode), else the end of the source.
void find_line_end(AssemblyState& state) {
    ReaderState& reader = state.reader;
    const char* data = reader.source.data();
    size_t start = reader.source_position;
    const void* newline = start < reader.source_end
                              ? std::memchr(data + start, '\n', reader.source_end - start)
                              : nullptr;
    if (newline != nullptr) {
        size_t at = static_cast<size_t>(static_cast<const char*>(newline) - data);
        reader.line_end = at > start && data[at - 1] == '\r' ? at - 1 : at;
        reader.next_line_start = at + 1;
        reader.line_ends_source = false;
    } else {
        reader.line_end = reader.source_end > start ? reader.source_end : start;
        reader.next_line_start = reader.source.size();
        reader.line_ends_source = true;
    }
    reader.read_limit = reader.line_end;
}

// The reading has reached line_end: the line is over, and with it perhaps the source.
unsigned finish_line(AssemblyState& state) {
    ReaderState& reader = state.reader;
    size_t length = reader.line_end - reader.line_start;
    if (!reader.line_ends_source) {
        end_line(state, LINE_ENDED, length);
        reader.source_position = reader.next_line_start;
        return NEWLINE;
    }
    if (length != 0) {
        end_line(state, END_OF_SOURCE, length);
    } else {
        reader.line_state = END_OF_SOURCE;
        reader.read_limit = 0;
    }
    reader.source_position = reader.source.size();  // a Ctrl-Z ends the file too
    return NEWLINE;
}

size_t first_control_z(std::string_view text) {
    const void* found = text.empty() ? nullptr : std::memchr(text.data(), CONTROL_Z, text.size());
    return found == nullptr ? text.size()
                            : static_cast<size_t>(static_cast<const char*>(found) - text.data());
}

}  // namespace

std::string_view line_text(const AssemblyState& state) {
    return state.reader.source.substr(state.reader.line_start, state.reader.line_length);
}

void load_source(AssemblyState& state, std::string_view text) {
    state.reader.source = text;
    state.reader.source_end = first_control_z(text);
}

void rewind_source(AssemblyState& state) {
    ReaderState& reader = state.reader;
    reader.source_end = first_control_z(reader.source);
    reader.source_position = 0;
    reader.line_state = READING_LINE;
    reader.line_start = 0;
    reader.line_length = 0;
    reader.pushed_char = 0;
    reader.line_number = 0;
    find_line_end(state);
}

int begin_line(AssemblyState& state) {
    ReaderState& reader = state.reader;
    reader.pushed_char = 0;
    reader.line_start = reader.source_position;
    reader.line_length = 0;
    if (reader.line_state == END_OF_SOURCE) return 1;
    reader.line_state = READING_LINE;
    find_line_end(state);
    return 0;
}

unsigned reach_line_end(AssemblyState& state) {
    state.reader.source_position = state.reader.line_end;
    return finish_line(state);
}

unsigned next_char_slow(AssemblyState& state) {
    ReaderState& reader = state.reader;
    if (reader.pushed_char != 0) {
        unsigned ch = reader.pushed_char;
        reader.pushed_char = 0;
        if (reader.line_state == READING_LINE) reader.read_limit = reader.line_end;
        return ch;
    }
    if (reader.line_state != READING_LINE) return NEWLINE;
    const char* data = reader.source.data();
    for (size_t pos = reader.source_position; pos < reader.line_end; ++pos) {
        unsigned ch = static_cast<unsigned char>(data[pos]);
        if (begins_comment(ch, pos == reader.line_start) && !state.scanner.inside_quotes) {
            reader.source_position = reader.line_end;
            break;
        }
        if (!is_dropped(ch)) {
            reader.source_position = pos + 1;
            return ch;
        }
    }
    reader.source_position = reader.line_end;
    return finish_line(state);
}

void hold_char(AssemblyState& state, unsigned ch) {
    // Once the line has ended every next_char gives a newline, so a newline handed
    // back needs no keeping.
    if (ch == NEWLINE && state.reader.line_state != READING_LINE && state.reader.pushed_char == 0) {
        return;
    }
    state.reader.pushed_char = static_cast<uint16_t>(ch);
    state.reader.read_limit = 0;
}

unsigned read_quoted(AssemblyState& state, unsigned quote, std::string& text) {
    using namespace character_class;
    ReaderState& reader = state.reader;
    const char* const data = reader.source.data();
    for (;;) {
        // Inside quotes a comment's start is a character like any other: what
        // next_char would hand over one by one is taken as a run.
        size_t pos = reader.source_position;
        size_t run = pos;
        while (SHORT_PATHS && run < reader.read_limit) {
            auto ch = static_cast<unsigned char>(data[run]);
            if (ch == quote || is_dropped(ch)) break;
            ++run;
        }
        text.append(data + pos, run - pos);
        reader.source_position = run;
        unsigned ch = next_char(state);
        if (ch == quote || ch == NEWLINE) return ch;
        text.push_back(static_cast<char>(ch));
    }
}

namespace {

// next_char has just returned ch; is it the byte before the read position?
bool came_from_source(const AssemblyState& state, unsigned ch) {
    return state.reader.source_position > state.reader.line_start &&
           static_cast<unsigned char>(state.reader.source[state.reader.source_position - 1]) == ch;
}

// A run of name characters, and whether it holds a lower-case letter.
struct NameRun {
    std::string_view text;
    bool lower_case = false;
};

// Appends name characters to storage, from ch on, as next_char hands them over
// (it drops the bytes that do not end a name); returns the character after them.
unsigned append_name_chars(AssemblyState& state, unsigned ch, std::string& storage,
                           bool& lower_case) {
    while (is_name_char(ch)) {
        storage.push_back(static_cast<char>(ch));
        lower_case |= character_class::has(ch, character_class::LOWER_CASE);
        ch = next_char(state);
    }
    return ch;
}

// read_name_run's general path: the name character by character.
NameRun read_name_run_by_char(AssemblyState& state, std::string& storage) {
    NameRun run;
    storage.clear();
    unget_char(state, append_name_chars(state, next_char(state), storage, run.lower_case));
    run.text = storage;
    return run;
}

// Reads a run of name characters; the first other character is left unread.
// Name characters are plain printable bytes, which next_char would hand over one
// by one without a second look, so the run is taken from the line as it stands.
NameRun read_name_run(AssemblyState& state, std::string& storage) {
    using namespace character_class;
    skip_blanks(state);
    if (!SHORT_PATHS) return read_name_run_by_char(state, storage);
    const char* const data = state.reader.source.data();
    // Before start once the line has ended or a character is pushed back.
    const char* const limit = data + state.reader.read_limit;
    const char* const start = data + state.reader.source_position;
    NameRun run;
    uint16_t seen = 0;
    if (start < limit && has(static_cast<unsigned char>(*start), PLAIN)) {
        // The usual case: the name starts at the read position.
        const char* end = name_run_end(start, limit, seen);
        if (end == start) return {};
        run = {std::string_view(start, static_cast<size_t>(end - start)), (seen & LOWER_CASE) != 0};
        state.reader.source_position = static_cast<size_t>(end - data);
        // Ended by a plain character, which stays unread: nothing can continue it.
        if (end < limit && has(static_cast<unsigned char>(*end), PLAIN)) return run;
    } else {
        unsigned ch = next_char(state);
        if (!is_name_char(ch)) {
            unget_char(state, ch);
            return {};
        }
        const char* const after = data + state.reader.source_position;
        seen = TABLE[ch];
        const char* end = name_run_end(after, data + state.reader.read_limit, seen);
        run.lower_case = (seen & LOWER_CASE) != 0;
        if (came_from_source(state, ch)) {
            run.text = std::string_view(after - 1, static_cast<size_t>(end - after) + 1);
        } else {
            storage.assign(1, static_cast<char>(ch));
            storage.append(after, static_cast<size_t>(end - after));
            run.text = storage;
        }
        state.reader.source_position = static_cast<size_t>(end - data);
    }
    unsigned ch = next_char(state);
    if (is_name_char(ch)) {
        // A byte the reader drops does not end a name: what follows it continues it.
        if (run.text.data() != storage.data()) storage.assign(run.text);
        ch = append_name_chars(state, ch, storage, run.lower_case);
        run.text = storage;
    }
    unget_char(state, ch);
    return run;
}

std::string_view upper_cased(NameRun run, std::string& storage) {
    return run.lower_case ? upper_cased_copy(run.text, storage) : run.text;
}

}  // namespace

std::string_view upper_cased_copy(std::string_view text, std::string& storage) {
    if (text.data() != storage.data()) storage.assign(text);
    for (char& c : storage) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return storage;
}

std::string_view read_name(AssemblyState& state, std::string& storage) {
    NameRun run = read_name_run(state, storage);
    return state.options.case_sensitive ? run.text : upper_cased(run, storage);
}

std::string_view read_mnemonic(AssemblyState& state, std::string& storage) {
    return upper_cased(read_name_run(state, storage), storage);
}

namespace {

// The end of the name that starts at `from`, when it stands in the line as it
// is: nullptr when a byte the reader drops follows it (what comes after that
// byte would continue the name).
const char* plain_name_end(const char* from, const char* limit, bool& lower_case) {
    uint16_t seen = 0;
    from = name_run_end(from, limit, seen);
    lower_case = (seen & character_class::LOWER_CASE) != 0;
    if (from != limit && is_dropped(static_cast<unsigned char>(*from))) return nullptr;
    return from;
}

// The first n (at most eight) of the eight bytes at p as one number, the first
// byte lowest.
uint64_t packed_bytes(const char* p, size_t n) {
    uint64_t packed = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&packed, p, 8);
        return n == 8 ? packed : packed & ((uint64_t{1} << (8 * n)) - 1);
    }
    for (size_t i = 0; i < n; ++i) packed |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    return packed;
}

unsigned byte_value(char c) { return static_cast<unsigned char>(c); }

// What the first byte of a line's field begins.
enum class FieldStart : uint8_t { other, blank, name, comment, star };

constexpr std::array<FieldStart, 256> make_field_starts() {
    using namespace character_class;
    std::array<FieldStart, 256> starts{};
    for (unsigned ch = 0; ch < 256; ++ch) {
        if (has(ch, NAME_START)) starts[ch] = FieldStart::name;
        if (has(ch, BLANK)) starts[ch] = FieldStart::blank;
        if (has(ch, COMMENT)) starts[ch] = FieldStart::comment;
        if (has(ch, LINE_START_COMMENT)) starts[ch] = FieldStart::star;
    }
    return starts;
}

constexpr std::array<FieldStart, 256> FIELD_STARTS = make_field_starts();

std::string_view upper_cased(const char* start, const char* end, std::string& storage) {
    return upper_cased_copy(std::string_view(start, static_cast<size_t>(end - start)), storage);
}

}  // namespace

bool read_line_fields(AssemblyState& state, std::string& label_storage,
                      std::string& mnemonic_storage, LineFields& fields) {
    ReaderState& reader = state.reader;
    if (!SHORT_PATHS || reader.line_ends_source || reader.read_limit == 0) return false;
    const char* const data = reader.source.data();
    const char* const start = data + reader.line_start;
    const char* const limit = data + reader.line_end;
    const char* p = start;
    const char* label_end = start;
    bool label_lower = false;
    if (p < limit) {
        switch (FIELD_STARTS[static_cast<unsigned char>(*p)]) {
            case FieldStart::blank: p = skip_blank_bytes(p + 1, limit); break;
            case FieldStart::name:
                label_end = plain_name_end(p, limit, label_lower);
                if (label_end == nullptr) return false;
                p = skip_blank_bytes(label_end, limit);
                // A label must be followed by a blank, the line's end or a comment.
                if (p == label_end && p < limit && !begins_comment(byte_value(*p), false))
                    return false;
                break;
            case FieldStart::comment:
            case FieldStart::star: p = limit; break;
            case FieldStart::other: return false;
        }
    }
    fields.label = label_lower && state.options.case_sensitive == 0
                       ? upper_cased(start, label_end, label_storage)
                       : std::string_view(start, static_cast<size_t>(label_end - start));
    if (p == limit || begins_comment(byte_value(*p), false)) {
        fields.mnemonic = {};
        fields.packed_mnemonic = 0;
        reader.source_position = reader.line_end;
        finish_line(state);
        return true;
    }
    if (FIELD_STARTS[static_cast<unsigned char>(*p)] != FieldStart::name) return false;
    bool mnemonic_lower = false;
    const char* mnemonic_end = plain_name_end(p, limit, mnemonic_lower);
    if (mnemonic_end == nullptr) return false;
    size_t mnemonic_length = static_cast<size_t>(mnemonic_end - p);
    fields.packed_mnemonic = 0;
    if (mnemonic_lower) {
        fields.mnemonic = upper_cased(p, mnemonic_end, mnemonic_storage);
    } else {
        fields.mnemonic = std::string_view(p, mnemonic_length);
        // Eight bytes from the mnemonic's start are all in the source.
        if (mnemonic_length <= 8 && static_cast<size_t>(data + reader.source.size() - p) >= 8)
            fields.packed_mnemonic = packed_bytes(p, mnemonic_length);
    }
    reader.source_position = static_cast<size_t>(mnemonic_end - data);
    return true;
}

void skip_rest_of_line(AssemblyState& state) {
    while (next_char(state) != NEWLINE) {
    }
}
