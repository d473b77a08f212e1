#include "output/listing.h"

#include "core/assembly_state.h"
#include "core/errors.h"
#include "source/line_reader.h"
#include "output/formatter.h"

namespace {

constexpr size_t BYTES_SHOWN = 6;
constexpr char FORM_FEED = 12;

void write_page_header(AssemblyState& state) {
    OutputFile& out = state.listing.listing_file;
    if (state.listing.page_number != 0) write_char(out, FORM_FEED);
    write_message(out, "TALVERIN Z80 ASSEMBLER: ");
    size_t field = state.options.page_width > 34 ? state.options.page_width - 34u : 0;
    std::string_view title = state.listing.title_text;
    if (title.size() > field) title = title.substr(0, field);
    write_text(out, title);
    out.buffer.append(field - title.size(), ' ');
    ++state.listing.page_number;
    write_message(out, "PAGE: %u\n\n", {state.listing.page_number});
}

void write_symbol(AssemblyState& state, const SymbolEntry& entry) {
    // The entry, after a line end or the separator where one is due, in one write.
    static constexpr std::string_view SHORT_FORMATS[] = {"%-8s-%04x", "   %-8s-%04x",
                                                         "\n%-8s-%04x"};
    static constexpr std::string_view LONG_FORMATS[] = {"%-24s-%04x", "   %-24s-%04x",
                                                        "\n%-24s-%04x"};
    bool long_name = entry.name.size() > 8;
    unsigned width = long_name ? 29 : 13;
    if (state.listing.symbol_column != 0) width += 3;
    size_t prefix = state.listing.symbol_column != 0 ? 1 : 0;  // the separator
    if (state.listing.symbol_column + width >= state.options.page_width) {
        prefix = 2;  // a line end instead
        state.listing.symbol_column = 0;
        width -= 3;
    }
    write_message(state.listing.listing_file, (long_name ? LONG_FORMATS : SHORT_FORMATS)[prefix],
                  {entry.name, entry.value});
    state.listing.symbol_column = static_cast<uint16_t>(state.listing.symbol_column + width);
}

}  // namespace

void begin_listing_pass(AssemblyState& state) { state.listing.title_text.clear(); }

void set_listing_title(AssemblyState& state, std::string_view title) {
    state.listing.title_text.assign(title);
}

void request_page_break(AssemblyState& state) { state.listing.new_page_pending = true; }

void page_check(AssemblyState& state) {
    if (state.options.page_length != 0) {
        --state.listing.lines_left;
        if (state.listing.lines_left == 0) state.listing.new_page_pending = true;
    }
    if (!state.listing.new_page_pending) return;
    state.listing.new_page_pending = false;
    state.listing.lines_left = static_cast<uint16_t>(state.options.page_length - 2);
    write_page_header(state);
}

namespace {

// The format of a listed statement with 0 to 6 bytes shown: the address, six byte
// fields (a byte, or three blanks), the '+' mark, the line number and the line.
constexpr std::string_view STATEMENT_FORMATS[BYTES_SHOWN + 1] = {
    "%04x                    %c%5u  %s\n",
    "%04x  %02x                %c%5u  %s\n",
    "%04x  %02x %02x             %c%5u  %s\n",
    "%04x  %02x %02x %02x          %c%5u  %s\n",
    "%04x  %02x %02x %02x %02x       %c%5u  %s\n",
    "%04x  %02x %02x %02x %02x %02x    %c%5u  %s\n",
    "%04x  %02x %02x %02x %02x %02x %02x %c%5u  %s\n",
};

}  // namespace

void list_line(AssemblyState& state) {
    if (state.errors.line_error == 0 && !(state.options.full_listing && state.code.line_listable)) return;
    page_check(state);
    size_t shown = state.code.code_length < BYTES_SHOWN ? state.code.code_length : BYTES_SHOWN;
    MessageArg args[BYTES_SHOWN + 4];
    size_t count = 0;
    args[count++] = MessageArg(state.code.listing_address);
    for (size_t i = 0; i < shown; ++i) args[count++] = MessageArg(uint16_t{state.code.code_buffer[i]});
    // The raw line is written whole, zero bytes included, with its line end.
    uint16_t more = state.code.code_length > BYTES_SHOWN ? '+' : ' ';
    args[count++] = MessageArg(more);
    args[count++] = MessageArg(state.reader.line_number);
    args[count++] = MessageArg(line_text(state));
    write_message(state.listing.listing_file, STATEMENT_FORMATS[shown], MessageArgs(args, count));
    if (state.errors.line_error != 0) {
        write_message(state.listing.listing_file, "  ** ERROR ** - %u - %s\n",
                      {state.errors.line_error, error_message_table[state.errors.line_error]});
    }
}

void walk_symbols(AssemblyState& state) {
    for (const auto& [name, entry] : state.symbols.entries) write_symbol(state, entry);
}

void list_symbols(AssemblyState& state) {
    if (!state.symbols.entries.empty() && state.options.symbol_listing) {
        state.listing.new_page_pending = true;
        page_check(state);
        write_message(state.listing.listing_file, "SYMBOL TABLE:\n\n");
        walk_symbols(state);
    }
    if (state.listing.symbol_column != 0) write_message(state.listing.listing_file, "\n");
    close_output_file(state.listing.listing_file);
}
