#include "source/line_reader.h"

#include "core/assembly_state.h"

namespace {

constexpr unsigned NEWLINE = '\n';
constexpr unsigned CARRIAGE_RETURN = '\r';
constexpr unsigned CONTROL_Z = 26;  // ends a DOS text file
constexpr int CRLF_LINE_END = 0x100;  // a carriage return directly before a newline

size_t captured(const AssemblyState& state) { return state.reader.source_position - state.reader.line_start; }

// Ends the current line: its first `length` bytes become line_text.
void end_line(AssemblyState& state, uint16_t new_state, size_t length) {
    state.reader.line_state = new_state;
    state.reader.read_limit = 0;
    state.reader.line_length = length;
    ++state.reader.line_number;
}

void end_source(AssemblyState& state) {
    size_t length = captured(state);
    if (length != 0) {
        end_line(state, END_OF_SOURCE, length);
    } else {
        state.reader.line_state = END_OF_SOURCE;
        state.reader.read_limit = 0;
    }
    state.reader.source_position = state.reader.source.size();  // a Ctrl-Z ends the file too
}

// Reads one byte of the source; -1 at the end of the file (or at a Ctrl-Z).
// A carriage return directly before a newline is dropped, as text mode does.
int read_source_byte(AssemblyState& state) {
    std::string_view data = state.reader.source;
    if (state.reader.source_position >= data.size()) return -1;
    unsigned ch = static_cast<unsigned char>(data[state.reader.source_position]);
    if (ch == CARRIAGE_RETURN && state.reader.source_position + 1 < data.size() &&
        data[state.reader.source_position + 1] == '\n') {
        return CRLF_LINE_END;
    }
    if (ch == CONTROL_Z) return -1;
    ++state.reader.source_position;
    return static_cast<int>(ch);
}

// Skips a comment up to (not including) the line end or the end of the file.
void skip_comment(AssemblyState& state) {
    std::string_view data = state.reader.source;
    size_t pos = state.reader.source_position;
    while (pos < data.size()) {
        char c = data[pos];
        if (c == '\n' || c == static_cast<char>(CONTROL_Z)) break;
        if (c == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') break;
        ++pos;
    }
    state.reader.source_position = pos;
}

}  // namespace

std::string_view line_text(const AssemblyState& state) {
    return state.reader.source.substr(state.reader.line_start, state.reader.line_length);
}

void load_source(AssemblyState& state, std::string_view text) { state.reader.source = text; }

void rewind_source(AssemblyState& state) {
    state.reader.source_position = 0;
    state.reader.line_state = READING_LINE;
    state.reader.read_limit = state.reader.source.size();
    state.reader.line_start = 0;
    state.reader.line_length = 0;
    state.reader.pushed_char = 0;
    state.reader.line_number = 0;
}

int begin_line(AssemblyState& state) {
    state.reader.pushed_char = 0;
    state.reader.line_start = state.reader.source_position;
    state.reader.line_length = 0;
    if (state.reader.line_state == END_OF_SOURCE) return 1;
    state.reader.line_state = READING_LINE;
    state.reader.read_limit = state.reader.source.size();
    return 0;
}

unsigned next_char_slow(AssemblyState& state) {
    if (state.reader.pushed_char != 0) {
        unsigned ch = state.reader.pushed_char;
        state.reader.pushed_char = 0;
        return ch;
    }
    if (state.reader.line_state != READING_LINE) return NEWLINE;
    for (;;) {
        bool first_byte = captured(state) == 0;
        int byte = read_source_byte(state);
        if (byte == ';' || (byte == '*' && first_byte)) {
            if (!state.scanner.inside_quotes) {
                skip_comment(state);
                byte = read_source_byte(state);
            }
        }
        if (byte < 0) {
            end_source(state);
            return NEWLINE;
        }
        if (byte == '\n') {
            end_line(state, LINE_ENDED, captured(state) - 1);
            return NEWLINE;
        }
        if (byte == CRLF_LINE_END) {
            end_line(state, LINE_ENDED, captured(state));
            state.reader.source_position += 2;
            return NEWLINE;
        }
        unsigned ch = static_cast<unsigned>(byte);
        if ((ch >= 32 && ch <= 126) || ch == '\t') return ch;
        // Other control characters, DEL and bytes 128-255 stay in the line but are
        // never part of a statement.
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

// Reads a run of name characters; the first other character is pushed back.
// Name characters are plain printable bytes, which next_char would hand over one
// by one without a second look, so the run is taken from the line as it stands.
NameRun read_name_run(AssemblyState& state, std::string& storage) {
    using namespace character_class;
    skip_blanks(state);
    unsigned ch = next_char(state);
    if (!is_name_char(ch)) {
        unget_char(state, ch);
        return {};
    }
    const char* const data = state.reader.source.data();
    const char* const start = data + state.reader.source_position;
    const char* const limit = data + state.reader.read_limit;  // before start once the line has ended
    const char* end = start;
    uint8_t seen = TABLE[ch];
    while (end < limit) {
        uint8_t bits = TABLE[static_cast<unsigned char>(*end)];
        if ((bits & (NAME_START | DIGIT)) == 0) break;
        seen |= bits;
        ++end;
    }
    NameRun run{{}, (seen & LOWER_CASE) != 0};
    if (came_from_source(state, ch)) {
        run.text = std::string_view(start - 1, static_cast<size_t>(end - start) + 1);
    } else {
        storage.assign(1, static_cast<char>(ch));
        storage.append(start, static_cast<size_t>(end - start));
        run.text = storage;
    }
    state.reader.source_position = static_cast<size_t>(end - data);
    ch = next_char(state);
    if (is_name_char(ch)) {
        // Bytes that next_char drops (control characters, bytes above 126) do not
        // end a name: what follows them continues it.
        if (run.text.data() != storage.data()) storage.assign(run.text);
        while (is_name_char(ch)) {
            storage.push_back(static_cast<char>(ch));
            run.lower_case |= (TABLE[ch] & LOWER_CASE) != 0;
            ch = next_char(state);
        }
        run.text = storage;
    }
    unget_char(state, ch);
    return run;
}

std::string_view upper_cased(NameRun run, std::string& storage) {
    if (!run.lower_case) return run.text;
    if (run.text.data() != storage.data()) storage.assign(run.text);
    for (char& c : storage) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return storage;
}

}  // namespace

std::string_view read_name_view(AssemblyState& state, std::string& storage) {
    NameRun run = read_name_run(state, storage);
    return state.options.case_sensitive ? run.text : upper_cased(run, storage);
}

std::string_view read_mnemonic_view(AssemblyState& state, std::string& storage) {
    return upper_cased(read_name_run(state, storage), storage);
}

void read_name(AssemblyState& state, std::string& buffer) {
    std::string storage;
    buffer.assign(read_name_view(state, storage));
}

void read_mnemonic(AssemblyState& state, std::string& buffer) {
    std::string storage;
    buffer.assign(read_mnemonic_view(state, storage));
}

void skip_line(AssemblyState& state) {
    while (next_char(state) != NEWLINE) {
    }
}

