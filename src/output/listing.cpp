#include "output/listing.h"

#include <array>
#include <cstring>
#include <utility>

#include "core/assembly_state.h"
#include "core/errors.h"
#include "output/formatter.h"
#include "source/line_reader.h"
#include "symbols/symbol_tree.h"

// The listing is written straight into the stream's buffer: its lines have fixed
// columns, so nothing needs the formatter's conversion language.
namespace {

constexpr size_t BYTES_SHOWN = 6;
constexpr char FORM_FEED = 12;

char* put_text(char* to, std::string_view text) {
    if (!text.empty()) std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

char* put_hex_word(char* to, uint16_t value) {
    to = put_hex_byte(to, static_cast<uint8_t>(value >> 8));
    return put_hex_byte(to, static_cast<uint8_t>(value & 0xFF));
}

// The digits of value, in a buffer of five: a 16-bit number never needs more.
std::string_view decimal_text(uint16_t value, char (&digits)[5]) {
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    return std::string_view(p, static_cast<size_t>(end - p));
}

void write_decimal(OutputFile& out, uint16_t value) {
    char digits[5];
    write_text(out, decimal_text(value, digits));
}

void write_page_header(AssemblyState& state) {
    OutputFile& out = state.listing.listing_file;
    if (state.listing.page_number != 0) write_char(out, FORM_FEED);
    write_text(out, "TALVERIN Z80 ASSEMBLER: ");
    size_t field = state.options.page_width > 34 ? state.options.page_width - 34u : 0;
    std::string_view title = state.listing.title_text;
    if (title.size() > field) title = title.substr(0, field);
    write_text(out, title);
    out.buffer.append(field - title.size(), ' ');
    ++state.listing.page_number;
    write_text(out, "PAGE: ");
    write_decimal(out, state.listing.page_number);
    write_text(out, "\n\n");
}

void write_symbol(AssemblyState& state, std::string_view stored_name, const SymbolEntry& entry) {
    // The entry, after a line end or the separator where one is due: the name
    // left-justified in a field of 8 (or 24 for a longer name) and cut to it,
    // '-', and the value in four hexadecimal digits.
    bool long_name = stored_name.size() > 8;
    size_t field = long_name ? 24 : 8;
    unsigned width = long_name ? 29 : 13;
    if (state.listing.symbol_column != 0) width += 3;
    std::string_view prefix = state.listing.symbol_column != 0 ? "   " : "";
    if (state.listing.symbol_column + width >= state.options.page_width) {
        prefix = "\n";
        state.listing.symbol_column = 0;
        width -= 3;
    }
    std::string_view name = stored_name.substr(0, field);
    char text[3 + 24 + 5];  // the separator, the widest field, "-" and four digits
    char* to = put_text(text, prefix);
    to = put_text(to, name);
    std::memset(to, ' ', field - name.size());
    to += field - name.size();
    *to++ = '-';
    to = put_hex_word(to, entry.value);
    write_text(state.listing.listing_file, std::string_view(text, static_cast<size_t>(to - text)));
    state.listing.symbol_column = static_cast<uint16_t>(state.listing.symbol_column + width);
}

}  // namespace

void begin_listing_pass(AssemblyState& state) { state.listing.title_text.clear(); }

void set_listing_title(AssemblyState& state, std::string_view title) {
    state.listing.title_text.assign(title);
}

void request_page_break(AssemblyState& state) { state.listing.new_page_pending = true; }

namespace {

[[gnu::noinline]] void start_new_page(AssemblyState& state) {
    state.listing.new_page_pending = false;
    state.listing.lines_left = static_cast<uint16_t>(state.options.page_length - 2);
    write_page_header(state);
}

}  // namespace

void page_check(AssemblyState& state) {
    if (state.options.page_length != 0) {
        --state.listing.lines_left;
        if (state.listing.lines_left == 0) state.listing.new_page_pending = true;
    }
    if (state.listing.new_page_pending) start_new_page(state);
}

namespace {

constexpr size_t COLUMNS_BEFORE_TEXT = 4 + 2 + 3 * BYTES_SHOWN + 1 + 5 + 2;
// A line of the source up to this long is listed from one local buffer; a longer
// one goes to the stream in pieces, each costing only its own size.
constexpr size_t SHORT_LINE = 200;

// The pairs of decimal digits of 0 to 99.
constexpr std::array<char, 200> make_digit_pairs() {
    std::array<char, 200> pairs{};
    for (unsigned i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr std::array<char, 200> DIGIT_PAIRS = make_digit_pairs();

// The digits of value, right-aligned so that the last one is just before `end`.
void put_decimal_before(char* end, unsigned value) {
    while (value >= 100) {
        unsigned rest = value % 100;
        value /= 100;
        end -= 2;
        std::memcpy(end, &DIGIT_PAIRS[2 * rest], 2);
    }
    if (value >= 10) {
        std::memcpy(end - 2, &DIGIT_PAIRS[2 * value], 2);
    } else {
        end[-1] = static_cast<char>('0' + value);
    }
}

// The columns before a listed line's text: the address, six byte fields (a byte
// and a blank, or three blanks), the '+' mark when more bytes were made than
// shown, the line number in five columns, and two blanks.
void put_line_columns(const AssemblyState& state, char* columns) {
    constexpr size_t FIRST_BYTE_COLUMN = 6;
    constexpr size_t MARK_COLUMN = FIRST_BYTE_COLUMN + 3 * BYTES_SHOWN;
    size_t shown = state.code.code_length < BYTES_SHOWN ? state.code.code_length : BYTES_SHOWN;
    std::memset(columns, ' ', COLUMNS_BEFORE_TEXT);
    put_hex_word(columns, state.code.listing_address);
    for (size_t i = 0; i < shown; ++i) {
        put_hex_byte(columns + FIRST_BYTE_COLUMN + 3 * i, state.code.code_buffer[i]);
    }
    if (state.code.code_length > BYTES_SHOWN) columns[MARK_COLUMN] = '+';
    put_decimal_before(columns + MARK_COLUMN + 1 + 5, state.reader.line_number);
}

void write_error_line(OutputFile& out, uint8_t error) {
    write_text(out, "  ** ERROR ** - ");
    write_decimal(out, error);
    write_text(out, " - ");
    write_text(out, error_message_table[error]);
    write_char(out, '\n');
}

}  // namespace

// A listed statement: its columns, the raw line, zero bytes included, then a
// line end; and the line's error, if it has one.
void list_line(AssemblyState& state) {
    if (state.errors.line_error == 0 && !(state.options.full_listing && state.code.line_listable))
        return;
    page_check(state);
    OutputFile& out = state.listing.listing_file;
    std::string_view text = line_text(state);
    if (text.size() <= SHORT_LINE) {
        char line[COLUMNS_BEFORE_TEXT + SHORT_LINE + 1];
        put_line_columns(state, line);
        if (!text.empty()) std::memcpy(line + COLUMNS_BEFORE_TEXT, text.data(), text.size());
        line[COLUMNS_BEFORE_TEXT + text.size()] = '\n';
        out.buffer.append(line, COLUMNS_BEFORE_TEXT + text.size() + 1);
        after_write(out);
    } else {
        char columns[COLUMNS_BEFORE_TEXT];
        put_line_columns(state, columns);
        out.buffer.append(columns, sizeof columns);
        append_text(out, text);
        write_char(out, '\n');
    }
    if (state.errors.line_error != 0) write_error_line(out, state.errors.line_error);
}

void walk_symbols(AssemblyState& state) {
    visit_in_name_order(state.symbols, [&state](const SymbolRecord& record) {
        write_symbol(state, record.name(), record.entry);
    });
}

void list_symbols(AssemblyState& state) {
    if (state.symbols.entry_count != 0 && state.options.symbol_listing) {
        state.listing.new_page_pending = true;
        page_check(state);
        write_text(state.listing.listing_file, "SYMBOL TABLE:\n\n");
        walk_symbols(state);
    }
    if (state.listing.symbol_column != 0) write_char(state.listing.listing_file, '\n');
    close_output_file(state.listing.listing_file);
}

bool open_listing_file(AssemblyState& state, const std::string& path) {
    return open_output_file(state.listing.listing_file, path);
}

void list_to_standard_output(AssemblyState& state, std::FILE* out) {
    attach_output_file(state.listing.listing_file, out, "stdout", false);
}

void list_to_memory(AssemblyState& state) {
    attach_memory_output(state.listing.listing_file, "listing");
}

void close_listing(AssemblyState& state) { close_output_file(state.listing.listing_file); }

std::string release_listing_text(AssemblyState& state) {
    return std::move(state.listing.listing_file.buffer);
}

void list_error_total(AssemblyState& state, uint16_t error_count) {
    write_message(state.listing.listing_file, "\n%u error(s) occured in this assembly.\n",
                  {error_count});
}
