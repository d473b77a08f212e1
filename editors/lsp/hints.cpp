#include "hints.h"

#include "core/characters.h"
#include "core/tables.h"

namespace {

// The lines of a source as the reader cuts them: at each newline, with a
// carriage return before it dropped, up to the first Ctrl-Z.
std::vector<std::string_view> source_lines(std::string_view source) {
    source = source.substr(0, source.find('\x1A'));
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        size_t next = end == std::string_view::npos ? source.size() : end + 1;
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(start, end - start);
        if (!line.empty() && line.back() == '\r' && end != source.size()) line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

std::string upper_cased(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
    return upper;
}

bool is_mnemonic(std::string_view name) {
    return !name.empty() && name.size() <= 8 && lookup_opcode(upper_cased(name)) != nullptr;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// What follows the label field: nothing but blanks, or a comment.
bool nothing_after(std::string_view line, size_t from) {
    while (from < line.size() && is_blank(line[from])) ++from;
    return from == line.size() || line[from] == ';';
}

// The label field as it stands in the line: the run of name characters that
// starts it.
std::string_view label_field(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && is_name_char(static_cast<unsigned char>(line[end]))) ++end;
    return line.substr(0, end);
}

// "RET" typed in column 1: a label named RET, and no instruction on the line.
void hint_instruction_as_label(std::string_view line, uint32_t number,
                               const ravlin::StatementReport& statement, std::vector<Hint>& hints) {
    std::string_view label = label_field(line);
    if (label.ends_with(':')) return;  // "RET:" is plainly meant as a label
    if (!is_mnemonic(label) || statement.byte_count != 0 || !nothing_after(line, label.size()))
        return;
    std::string name = upper_cased(label);
    hints.push_back({{number, 0, static_cast<uint32_t>(label.size())},
                     "label-is-instruction",
                     name +
                         " in column 1 is a label, not an instruction, and the line "
                         "assembles to nothing; to assemble " +
                         name + ", put a blank or a tab before it"});
}

// "LOOP:NOP": one label of that name, and no instruction on the line.
void hint_instruction_in_label(std::string_view line, uint32_t number, std::vector<Hint>& hints) {
    std::string_view label = label_field(line);
    size_t colon = label.find(':');
    if (colon == std::string_view::npos || colon + 1 >= label.size()) return;
    std::string_view rest = label.substr(colon + 1);
    rest = rest.substr(0, rest.find(':'));
    if (!is_mnemonic(rest)) return;
    std::string head(label.substr(0, colon + 1));
    hints.push_back({{number, 0, static_cast<uint32_t>(label.size())},
                     "label-holds-instruction",
                     std::string(label) +
                         " is one label, with no instruction after it: put "
                         "a blank after the colon (" +
                         head + " " + std::string(rest) + ") to make " + upper_cased(rest) +
                         " the instruction"});
}

// The bytes of a quoted string that the reader drops (bytes outside ASCII,
// control characters): they are not stored, though the listing shows them.
void hint_dropped_string_bytes(std::string_view line, uint32_t number, std::vector<Hint>& hints) {
    if (!line.empty() && line[0] == '*') return;  // a comment line
    char quote = 0;
    size_t run_start = std::string_view::npos;
    auto end_run = [&](size_t at) {
        if (run_start == std::string_view::npos) return;
        hints.push_back({{number, static_cast<uint32_t>(run_start), static_cast<uint32_t>(at)},
                         "string-drops-bytes",
                         "these bytes are not stored: a string keeps only ASCII characters "
                         "(32 to 126) and tabs; write the bytes as numbers (DB 0E9H) to store "
                         "them"});
        run_start = std::string_view::npos;
    };
    for (size_t i = 0; i < line.size(); ++i) {
        auto c = static_cast<unsigned char>(line[i]);
        if (quote == 0) {
            if (c == ';') return;
            // AF' names the other register pair, it opens no string.
            bool after_af = i >= 2 && to_upper(static_cast<unsigned char>(line[i - 1])) == 'F' &&
                            to_upper(static_cast<unsigned char>(line[i - 2])) == 'A';
            if ((c == '"' || c == '\'') && !(c == '\'' && after_af)) quote = static_cast<char>(c);
            continue;
        }
        if (c == static_cast<unsigned char>(quote)) {
            end_run(i);
            quote = 0;
            continue;
        }
        bool kept = (c >= 32 && c <= 126) || c == '\t';
        if (!kept && run_start == std::string_view::npos) run_start = i;
        if (kept) end_run(i);
    }
    end_run(line.size());
}

// LD A,1234H: the engine notes a value that fits no byte, and stores its low byte.
void hint_truncated_value(std::string_view line, uint32_t number,
                          const ravlin::StatementReport& statement, std::vector<Hint>& hints) {
    if (!statement.value_truncated) return;
    hints.push_back({{number, 0, static_cast<uint32_t>(line.size())},
                     "value-does-not-fit-byte",
                     "a value on this line does not fit in a byte: only its low byte is stored "
                     "(LD A,1234H stores 34H); values from -128 to 255 fit"});
}

}  // namespace

std::vector<Hint> find_hints(std::string_view source, const ravlin::Report& report) {
    std::vector<std::string_view> lines = source_lines(source);
    std::vector<Hint> hints;
    // Statements and errors both come in line order.
    auto error = report.errors.begin();
    for (const ravlin::StatementReport& statement : report.statements) {
        if (statement.line == 0 || statement.line > lines.size()) continue;
        std::string_view line = lines[statement.line - 1];
        while (error != report.errors.end() && error->where.line < statement.line) ++error;
        bool has_error = error != report.errors.end() && error->where.line == statement.line;
        if (!has_error) {
            hint_instruction_as_label(line, statement.line, statement, hints);
            hint_instruction_in_label(line, statement.line, hints);
            hint_truncated_value(line, statement.line, statement, hints);
        }
        hint_dropped_string_bytes(line, statement.line, hints);
    }
    return hints;
}
