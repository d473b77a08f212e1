#include "source/line_reader.h"

#include "driver/assembly_state.h"

namespace {

constexpr unsigned NEWLINE = '\n';
constexpr unsigned CARRIAGE_RETURN = '\r';
constexpr unsigned CONTROL_Z = 26;  // ends a DOS text file
constexpr int CRLF_LINE_END = 0x100;  // a carriage return directly before a newline

// Ends the current line: the slice of the source read so far, less its line end,
// becomes line_text.
void end_line(AssemblyState& state, size_t length) {
    state.line_length = length;
    ++state.line_number;
}

void end_source(AssemblyState& state) {
    state.line_state = END_OF_SOURCE;
    state.source_position = state.source_data.size();
    if (state.capture_position != 0) end_line(state, state.capture_position);
}

// Reads one byte of the source; -1 at the end of the file (or at a Ctrl-Z).
// A carriage return directly before a newline is dropped, as text mode does.
int read_source_byte(AssemblyState& state) {
    const std::string& data = state.source_data;
    if (state.source_position >= data.size()) return -1;
    unsigned ch = static_cast<unsigned char>(data[state.source_position]);
    if (ch == CARRIAGE_RETURN && state.source_position + 1 < data.size() &&
        data[state.source_position + 1] == '\n') {
        state.source_position += 2;
        return CRLF_LINE_END;
    }
    if (ch == CONTROL_Z) return -1;
    ++state.source_position;
    ++state.capture_position;
    return static_cast<int>(ch);
}

// Skips a comment up to (not including) the line end or the end of the file.
void skip_comment(AssemblyState& state) {
    const std::string& data = state.source_data;
    size_t pos = state.source_position;
    while (pos < data.size()) {
        char c = data[pos];
        if (c == '\n' || c == static_cast<char>(CONTROL_Z)) break;
        if (c == '\r' && pos + 1 < data.size() && data[pos + 1] == '\n') break;
        ++pos;
    }
    state.capture_position += pos - state.source_position;
    state.source_position = pos;
}

}  // namespace

std::string_view line_text(const AssemblyState& state) {
    return std::string_view(state.source_data).substr(state.line_start, state.line_length);
}

void rewind_source(AssemblyState& state) {
    state.source_position = 0;
    state.line_state = READING_LINE;
    state.line_start = 0;
    state.line_length = 0;
    state.capture_position = 0;
    state.pushed_char = 0;
    state.inside_quotes = false;
}

int begin_line(AssemblyState& state) {
    state.token_pushed_back = false;
    state.pushed_char = 0;
    state.capture_position = 0;
    state.line_start = state.source_position;
    state.line_length = 0;
    if (state.line_state == END_OF_SOURCE) return 1;
    state.line_state = READING_LINE;
    return 0;
}

unsigned next_char(AssemblyState& state) {
    if (state.pushed_char != 0) {
        unsigned ch = state.pushed_char;
        state.pushed_char = 0;
        return ch;
    }
    if (state.line_state != READING_LINE) return NEWLINE;
    for (;;) {
        int byte = read_source_byte(state);
        if (byte == ';' || (byte == '*' && state.capture_position == 1)) {
            if (!state.inside_quotes) {
                skip_comment(state);
                byte = read_source_byte(state);
            }
        }
        if (byte < 0) {
            end_source(state);
            return NEWLINE;
        }
        unsigned ch = static_cast<unsigned>(byte);
        if (ch >= 32 && ch <= 126) return ch;
        if (ch == NEWLINE || byte == CRLF_LINE_END) {
            state.line_state = LINE_ENDED;
            end_line(state, state.capture_position - (ch == NEWLINE ? 1 : 0));
            return NEWLINE;
        }
        if (ch == '\t') return ch;
        // Other control characters, DEL and bytes 128-255 stay in the line but are
        // never part of a statement.
    }
}

void unget_char(AssemblyState& state, unsigned ch) { state.pushed_char = static_cast<uint16_t>(ch); }

void skip_blanks(AssemblyState& state) {
    unsigned ch;
    do {
        ch = next_char(state);
    } while (ch == ' ' || ch == '\t');
    unget_char(state, ch);
}

void read_name(AssemblyState& state, std::string& buffer) {
    skip_blanks(state);
    buffer.clear();
    unsigned ch = next_char(state);
    while (is_name_char(ch)) {
        buffer.push_back(static_cast<char>(fold_case(state, ch)));
        ch = next_char(state);
    }
    unget_char(state, ch);
}

void read_mnemonic(AssemblyState& state, std::string& buffer) {
    skip_blanks(state);
    buffer.clear();
    unsigned ch = next_char(state);
    while (is_name_char(ch)) {
        buffer.push_back(static_cast<char>(to_upper(ch)));
        ch = next_char(state);
    }
    unget_char(state, ch);
}

void skip_line(AssemblyState& state) {
    while (next_char(state) != NEWLINE) {
    }
}

unsigned fold_case(const AssemblyState& state, unsigned ch) {
    return state.case_sensitive ? ch : to_upper(ch);
}
