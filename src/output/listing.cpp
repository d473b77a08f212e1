#include "output/listing.h"

#include "driver/assembly_state.h"
#include "driver/errors.h"
#include "output/formatter.h"

namespace {

constexpr size_t BYTES_SHOWN = 6;
constexpr char FORM_FEED = 12;

void write_page_header(AssemblyState& state) {
    OutputFile& out = state.listing_file;
    if (state.page_number != 0) write_char(out, FORM_FEED);
    write_message(out, "TALVERIN Z80 ASSEMBLER: ");
    size_t field = state.page_width > 34 ? state.page_width - 34u : 0;
    std::string_view title = state.title_text;
    if (title.size() > field) title = title.substr(0, field);
    write_text(out, title);
    out.buffer.append(field - title.size(), ' ');
    ++state.page_number;
    write_message(out, "PAGE: %u\n\n", {state.page_number});
}

void write_symbol(AssemblyState& state, const SymbolEntry& entry) {
    // The entry, after a line end or the separator where one is due, in one write.
    static constexpr std::string_view SHORT_FORMATS[] = {"%-8s-%04x", "   %-8s-%04x",
                                                         "\n%-8s-%04x"};
    static constexpr std::string_view LONG_FORMATS[] = {"%-24s-%04x", "   %-24s-%04x",
                                                        "\n%-24s-%04x"};
    bool long_name = entry.name.size() > 8;
    unsigned width = long_name ? 29 : 13;
    if (state.symbol_column != 0) width += 3;
    size_t prefix = state.symbol_column != 0 ? 1 : 0;  // the separator
    if (state.symbol_column + width >= state.page_width) {
        prefix = 2;  // a line end instead
        state.symbol_column = 0;
        width -= 3;
    }
    write_message(state.listing_file, (long_name ? LONG_FORMATS : SHORT_FORMATS)[prefix],
                  {entry.name, entry.value});
    state.symbol_column = static_cast<uint16_t>(state.symbol_column + width);
}

}  // namespace

void page_check(AssemblyState& state) {
    if (state.page_length != 0) {
        --state.lines_left;
        if (state.lines_left == 0) state.new_page_pending = true;
    }
    if (!state.new_page_pending) return;
    state.new_page_pending = false;
    state.lines_left = static_cast<uint16_t>(state.page_length - 2);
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
    if (state.line_error == 0 && !(state.full_listing && state.line_listable)) return;
    page_check(state);
    size_t shown = state.code_length < BYTES_SHOWN ? state.code_length : BYTES_SHOWN;
    MessageArg args[BYTES_SHOWN + 4];
    size_t count = 0;
    args[count++] = MessageArg(state.listing_address);
    for (size_t i = 0; i < shown; ++i) args[count++] = MessageArg(uint16_t{state.code_buffer[i]});
    // The raw line is written whole, zero bytes included, with its line end.
    uint16_t more = state.code_length > BYTES_SHOWN ? '+' : ' ';
    args[count++] = MessageArg(more);
    args[count++] = MessageArg(state.line_number);
    args[count++] = MessageArg(line_text(state));
    write_message(state.listing_file, STATEMENT_FORMATS[shown], MessageArgs(args, count));
    if (state.line_error != 0) {
        write_message(state.listing_file, "  ** ERROR ** - %u - %s\n",
                      {state.line_error, error_message_table[state.line_error]});
    }
}

void walk_symbols(AssemblyState& state) {
    for (const auto& [name, entry] : state.symbols.entries) write_symbol(state, entry);
}

void list_symbols(AssemblyState& state) {
    if (!state.symbols.entries.empty() && state.symbol_listing) {
        state.new_page_pending = true;
        page_check(state);
        write_message(state.listing_file, "SYMBOL TABLE:\n\n");
        walk_symbols(state);
    }
    if (state.symbol_column != 0) write_message(state.listing_file, "\n");
    close_output_file(state.listing_file);
}
