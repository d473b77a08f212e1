#include "source/token_scanner.h"

#include <array>
#include <utility>

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/short_paths.h"
#include "core/tables.h"
#include "source/line_reader.h"
#include "symbols/symbol_table.h"

namespace {

struct OperatorEntry {
    uint16_t kind_word;
    uint16_t code;
};

constexpr uint16_t PREFIX = TOKEN_PREFIX;
constexpr uint16_t INFIX = TOKEN_INFIX;
constexpr uint16_t PREFIX_OR_INFIX = TOKEN_PREFIX | TOKEN_INFIX;

// Precedences: a lower number binds tighter. A prefix operator's operand takes
// the infix operators that bind tighter than its own precedence; "(" opens a
// level that only ")" (8) closes.
constexpr OperatorEntry operator_for(unsigned ch) {
    switch (ch) {
        case '(': return {operator_kind(9, PREFIX), '('};
        case ')': return {operator_kind(8, INFIX), ')'};
        case '*': return {operator_kind(1, PREFIX_OR_INFIX), '*'};  // also the location counter
        case '/': return {operator_kind(1, INFIX), '/'};
        case '\\': return {operator_kind(1, INFIX), '\\'};
        case '+': return {operator_kind(2, PREFIX_OR_INFIX), '+'};
        case '-': return {operator_kind(2, PREFIX_OR_INFIX), '-'};
        case '<': return {operator_kind(3, INFIX), '<'};
        case '>': return {operator_kind(3, INFIX), '>'};
        case '~': return {operator_kind(4, PREFIX), '~'};
        case '&': return {operator_kind(5, INFIX), '&'};
        case '^': return {operator_kind(6, INFIX), '^'};
        case '|': return {operator_kind(6, INFIX), '|'};
        default: return {KIND_STRAY_CHARACTER, static_cast<uint16_t>(ch)};
    }
}

constexpr uint16_t COMPARISON_KIND = operator_kind(3, INFIX);
// "=", "=<" and "=>": prefix operators whose operand is a single term.
constexpr uint16_t BYTE_PREFIX_KIND = operator_kind(0, PREFIX);

static_assert(operator_for('(').kind_word == 0x4902 && operator_for(')').kind_word == 0x8802);
static_assert(operator_for('*').kind_word == 0xC102 && operator_for('|').kind_word == 0x8602);
static_assert(COMPARISON_KIND == 0x8302 && BYTE_PREFIX_KIND == 0x4002);

void set_token(AssemblyState& state, uint16_t kind_word, uint16_t value) {
    state.scanner.current_token.kind_word = kind_word;
    state.scanner.current_token.value = value;
}

// The name that starts at name_start (a place in the source) within its line:
// as many name characters as token_text holds, and the bytes the reader dropped
// between them.
std::pair<size_t, size_t> name_in_line(const AssemblyState& state, size_t name_start) {
    size_t begin = name_start - state.reader.line_start;
    return {begin, name_end_in(line_bytes(state.reader), begin, state.scanner.token_text.size())};
}

[[gnu::noinline]] void note_symbol_use(AssemblyState& state, const SymbolEntry* symbol,
                                       size_t name_start) {
    auto [begin, end] = name_in_line(state, name_start);
    state.scanner.symbol_uses->push_back(
        {symbol, static_cast<uint32_t>(begin), static_cast<uint32_t>(end)});
}

[[gnu::noinline]] void undefined_symbol_error(AssemblyState& state, size_t name_start) {
    auto [begin, end] = name_in_line(state, name_start);
    expression_error_at(state, ERR_UNDEFINED_SYMBOL, begin, end);
}

// Where the name just read from the line as it stands began: it ends at the
// read position.
size_t start_of_name_read(const AssemblyState& state) {
    return state.reader.source_position - state.scanner.token_text.size();
}

void set_symbol_token(AssemblyState& state, size_t name_start) {
    const SymbolEntry* symbol = find_symbol(state, state.scanner.token_text);
    if (symbol == nullptr) {
        set_token(state, TOKEN_VALUE, 0);
        undefined_symbol_error(state, name_start);
        return;
    }
    if (state.scanner.symbol_uses != nullptr) note_symbol_use(state, symbol, name_start);
    set_token(state, TOKEN_VALUE, symbol->value);
    if (state.driver.pass_number == 2 && (symbol->flags & SYMBOL_PASS1) != 0) {
        note_forward_reference(state);
    }
}

// Makes the current token what the name just read into token_text stands for: a
// register, or a symbol's value.
void set_name_token(AssemblyState& state, size_t name_start) {
    if (const RegisterEntry* reg = lookup_register(state.scanner.token_text)) {
        set_token(state, reg->kind_word, reg->register_code);
        return;
    }
    set_symbol_token(state, name_start);
}

void scan_name(AssemblyState& state, unsigned ch) {
    unget_char(state, ch);
    // The first character was just read: handed back, it is the one before the
    // read position, or (read again from the line) the one at it.
    const ReaderState& reader = state.reader;
    size_t name_start = reader.source_position - (reader.pushed_char != 0 ? 1 : 0);
    state.scanner.token_text = read_name(state, state.scanner.token_storage);
    set_name_token(state, name_start);
}

// The last character of the run decides the radix, before any digit is checked.
unsigned radix_from_suffix(std::string_view& text) {
    unsigned radix = 10;
    switch (to_upper(static_cast<unsigned char>(text.back()))) {
        case 'B': radix = 2; break;
        case 'D':
        case 'T': radix = 10; break;
        case 'H': radix = 16; break;
        case 'O':
        case 'Q': radix = 8; break;
        default: return 10;
    }
    text.remove_suffix(1);
    return radix;
}

void scan_number(AssemblyState& state, unsigned ch) {
    unget_char(state, ch);
    state.scanner.token_text = read_name(state, state.scanner.token_storage);
    convert_number(state, radix_from_suffix(state.scanner.token_text));
}

// The rarer scanners below stay out of line: next_token runs for every token,
// and inlined they would make its frame, saved registers and all, larger.
[[gnu::noinline]] void scan_prefixed_number(AssemblyState& state, unsigned radix) {
    state.scanner.token_text = read_name(state, state.scanner.token_storage);
    convert_number(state, radix);
}

[[gnu::noinline]] void scan_hex_or_location(AssemblyState& state) {
    unsigned ch = next_char(state);
    unget_char(state, ch);
    if (is_hex_digit(ch)) {
        scan_prefixed_number(state, 16);
    } else {
        set_token(state, TOKEN_VALUE, state.driver.location_counter);
    }
}

[[gnu::noinline]] void scan_string(AssemblyState& state, unsigned quote) {
    state.scanner.inside_quotes = true;
    state.scanner.current_token.kind_word = TOKEN_STRING;
    std::string& text = state.scanner.token_storage;
    text.clear();
    if (read_quoted(state, quote, text) == '\n') expression_error(state, ERR_STRING_DELIMITER);
    state.scanner.inside_quotes = false;
    state.scanner.token_text = text;
    uint16_t value = 0;
    if (text.size() == 1) value = static_cast<unsigned char>(text[0]);
    if (text.size() >= 2) {
        value = static_cast<uint16_t>(static_cast<unsigned char>(text[0]) * 256 +
                                      static_cast<unsigned char>(text[1]));
    }
    state.scanner.current_token.value = value;
}

// "=" alone swaps bytes; "==", "=<" and "=>" are operators of their own.
[[gnu::noinline]] void scan_equals(AssemblyState& state) {
    unsigned ch = next_char(state);
    switch (ch) {
        case '=': set_token(state, COMPARISON_KIND, '='); return;
        case '<': set_token(state, BYTE_PREFIX_KIND, OP_LOW_BYTE); return;
        case '>': set_token(state, BYTE_PREFIX_KIND, OP_HIGH_BYTE); return;
        default: unget_char(state, ch); set_token(state, BYTE_PREFIX_KIND, OP_SWAP_BYTES);
    }
}

[[gnu::noinline]] void scan_angle(AssemblyState& state, unsigned first) {
    unsigned ch = next_char(state);
    if (ch == first) {
        set_token(state, COMPARISON_KIND, first == '<' ? OP_SHIFT_LEFT : OP_SHIFT_RIGHT);
    } else if (ch == '=') {
        set_token(state, COMPARISON_KIND, first == '<' ? OP_LESS_EQUAL : OP_GREATER_EQUAL);
    } else {
        unget_char(state, ch);
        set_token(state, COMPARISON_KIND, static_cast<uint16_t>(first));
    }
}

// A "!" is only ever "!=": whatever follows it is taken as the "=", with an error
// but without spoiling the expression.
[[gnu::noinline]] void scan_not_equal(AssemblyState& state) {
    if (next_char(state) != '=') record_error(state, ERR_EXPRESSION_SYNTAX);
    set_token(state, COMPARISON_KIND, OP_NOT_EQUAL);
}

void scan_character(AssemblyState& state, unsigned ch) {
    switch (ch) {
        case '\n': state.scanner.current_token.kind_word = TOKEN_END; return;
        case ',': state.scanner.current_token.kind_word = TOKEN_COMMA; return;
        case '$': scan_hex_or_location(state); return;
        case '%': scan_prefixed_number(state, 2); return;
        case '@': scan_prefixed_number(state, 8); return;
        case '"':
        case '\'': scan_string(state, ch); return;
        case '=': scan_equals(state); return;
        case '<':
        case '>': scan_angle(state, ch); return;
        case '!': scan_not_equal(state); return;
        default: {
            OperatorEntry op = operator_for(ch);
            set_token(state, op.kind_word, op.code);
        }
    }
}

}  // namespace

namespace {

// What a byte begins, for the way most tokens are read: straight from the line.
enum class TokenStart : uint8_t { other, blank, name, number, comma, operator_character };

constexpr std::array<TokenStart, 256> make_token_starts() {
    std::array<TokenStart, 256> starts{};
    for (unsigned ch = 0; ch < 256; ++ch) {
        if (is_name_start(ch)) starts[ch] = TokenStart::name;
        if (is_digit(ch)) starts[ch] = TokenStart::number;
        if (is_blank(ch)) starts[ch] = TokenStart::blank;
    }
    starts[','] = TokenStart::comma;
    for (unsigned char ch : std::string_view("()*/\\+-~&^|"))
        starts[ch] = TokenStart::operator_character;
    return starts;
}

constexpr std::array<TokenStart, 256> TOKEN_STARTS = make_token_starts();

constexpr std::array<OperatorEntry, 256> make_operators() {
    std::array<OperatorEntry, 256> operators{};
    for (unsigned ch = 0; ch < 256; ++ch) operators[ch] = operator_for(ch);
    return operators;
}

constexpr std::array<OperatorEntry, 256> OPERATORS = make_operators();

// Every token the line's own characters do not give at once: through the
// reader's general path, character by character.
[[gnu::noinline]] const Token& scan_token_general(AssemblyState& state) {
    skip_blanks(state);
    unsigned ch = next_char(state);
    if (is_name_start(ch)) {
        scan_name(state, ch);
    } else if (is_digit(ch)) {
        scan_number(state, ch);
    } else {
        scan_character(state, ch);
    }
    return state.scanner.current_token;
}

// The rarer ends of scan_token_in_line, each out of line and called last, so
// that the common tokens are read without a frame of saved registers.
[[gnu::noinline]] const Token& end_of_line_token(AssemblyState& state) {
    reach_line_end(state);
    state.scanner.current_token.kind_word = TOKEN_END;
    return state.scanner.current_token;
}

[[gnu::noinline]] const Token& symbol_token(AssemblyState& state) {
    set_symbol_token(state, start_of_name_read(state));
    return state.scanner.current_token;
}

[[gnu::noinline]] const Token& number_token(AssemblyState& state) {
    convert_number(state, radix_from_suffix(state.scanner.token_text));
    return state.scanner.current_token;
}

[[gnu::noinline]] const Token& folded_name_token(AssemblyState& state, std::string_view text,
                                                 TokenStart start) {
    state.scanner.token_text = upper_cased_copy(text, state.scanner.token_storage);
    if (start == TokenStart::number) return number_token(state);
    set_name_token(state, start_of_name_read(state));
    return state.scanner.current_token;
}

// The usual token, read straight from the line: a name, a number, a comma, a
// one-character operator, or the line's end. Everything else goes the general
// way: a character handed back, a byte the reader drops, a comment, a string,
// "$", "%", "@", and the operators of two characters.
const Token& scan_token_in_line(AssemblyState& state) {
    using namespace character_class;
    const ReaderState& reader = state.reader;
    const char* const data = reader.source.data();
    // read_limit is 0 once the line has ended or a character is handed back.
    const char* const limit = data + reader.read_limit;
    const char* p = data + reader.source_position;
    TokenStart start = TokenStart::other;
    for (;; ++p) {
        if (p >= limit) {
            if (p != limit || reader.read_limit == 0) return scan_token_general(state);
            return end_of_line_token(state);
        }
        start = TOKEN_STARTS[static_cast<unsigned char>(*p)];
        if (start != TokenStart::blank) break;
    }
    Token& token = state.scanner.current_token;
    if (start == TokenStart::comma) {
        advance_to(state, p + 1);
        token.kind_word = TOKEN_COMMA;
        return token;
    }
    if (start == TokenStart::operator_character) {
        // Even a '*': one that begins a line makes it a comment line, which
        // reading the statement's fields, before any token, has ended.
        OperatorEntry op = OPERATORS[static_cast<unsigned char>(*p)];
        advance_to(state, p + 1);
        token.kind_word = op.kind_word;
        token.value = op.code;
        return token;
    }
    if (start == TokenStart::other) return scan_token_general(state);
    uint16_t seen = 0;
    const char* end = name_run_end(p, limit, seen);
    // A byte the reader drops does not end a name: what follows it may continue it.
    if (end != limit && is_dropped(static_cast<unsigned char>(*end)))
        return scan_token_general(state);
    advance_to(state, end);
    std::string_view text(p, static_cast<size_t>(end - p));
    if ((seen & LOWER_CASE) != 0 && !state.options.case_sensitive)
        return folded_name_token(state, text, start);
    state.scanner.token_text = text;
    if (start == TokenStart::number) {
        if ((seen & ~(DIGIT | HEX_DIGIT | PLAIN)) != 0) return number_token(state);
        // Decimal digits alone: nothing can be out of the radix.
        uint16_t value = 0;
        for (char c : text) value = static_cast<uint16_t>(value * 10 + (c - '0'));
        token.kind_word = TOKEN_VALUE;
        token.value = value;
        return token;
    }
    if (text.size() > 2) return symbol_token(state);
    unsigned packed = static_cast<unsigned char>(text[0]);
    if (text.size() == 2) packed |= static_cast<unsigned>(static_cast<unsigned char>(text[1])) << 8;
    const RegisterEntry* reg = lookup_short_register(static_cast<uint16_t>(packed));
    if (reg == nullptr) return symbol_token(state);
    token.kind_word = reg->kind_word;
    token.value = reg->register_code;
    return token;
}

}  // namespace

bool read_decimal_then_close(AssemblyState& state, uint16_t& value) {
    const ReaderState& reader = state.reader;
    if (!SHORT_PATHS || reader.read_limit == 0 || state.scanner.token_pushed_back) return false;
    const char* const data = reader.source.data();
    const char* const limit = data + reader.read_limit;
    const char* p = skip_blank_bytes(data + reader.source_position, limit);
    const char* const digits = p;
    uint32_t number = 0;  // wraps at 2^32, the same modulo 2^16 as a 16-bit sum
    while (p < limit && is_digit(static_cast<unsigned char>(*p))) {
        number = number * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    // A name character after the digits (a radix letter, say) is no ')': the
    // test below refuses it.
    if (p == digits) return false;
    const char* const digits_end = p;
    p = skip_blank_bytes(p, limit);
    if (p == limit || *p != ')') return false;
    advance_to(state, p + 1);
    state.scanner.token_text = std::string_view(digits, static_cast<size_t>(digits_end - digits));
    set_token(state, OPERATORS[')'].kind_word, ')');
    value = static_cast<uint16_t>(number);
    return true;
}

const Token& next_token(AssemblyState& state) {
    if (state.scanner.token_pushed_back) {
        state.scanner.token_pushed_back = false;
        return state.scanner.current_token;
    }
    if (!SHORT_PATHS) return scan_token_general(state);
    return scan_token_in_line(state);
}

void unget_token(AssemblyState& state) { state.scanner.token_pushed_back = true; }

void collect_symbol_uses(AssemblyState& state, std::vector<SymbolUse>* uses) {
    state.scanner.symbol_uses = uses;
}

void begin_token_line(AssemblyState& state) { state.scanner.token_pushed_back = false; }

void push_back_value(AssemblyState& state, uint16_t value) {
    set_token(state, TOKEN_VALUE, value);
    unget_token(state);
}

namespace {

// The value of a hexadecimal digit of either case; 0xFF for anything else.
constexpr std::array<uint8_t, 256> make_digit_values() {
    std::array<uint8_t, 256> values{};
    for (unsigned ch = 0; ch < 256; ++ch) {
        values[ch] = 0xFF;
        if (ch >= '0' && ch <= '9') values[ch] = static_cast<uint8_t>(ch - '0');
        if (ch >= 'A' && ch <= 'F') values[ch] = static_cast<uint8_t>(ch - 'A' + 10);
        if (ch >= 'a' && ch <= 'f') values[ch] = static_cast<uint8_t>(ch - 'a' + 10);
    }
    return values;
}

constexpr std::array<uint8_t, 256> DIGIT_VALUES = make_digit_values();

}  // namespace

void convert_number(AssemblyState& state, unsigned radix) {
    uint16_t value = 0;
    set_token(state, TOKEN_VALUE, 0);
    for (char c : state.scanner.token_text) {
        unsigned digit = DIGIT_VALUES[static_cast<unsigned char>(c)];
        if (digit >= radix) {
            // Not a digit of the radix: it still enters the value, as the upper-cased
            // character less 48 for a decimal digit or 55 for anything else.
            unsigned upper = to_upper(static_cast<unsigned char>(c));
            digit = static_cast<uint16_t>(is_digit(upper) ? upper - 48 : upper - 55);
            state.scanner.current_token.value = static_cast<uint16_t>(value * radix + digit);
            expression_error(state, ERR_EXPRESSION_SYNTAX);
            return;
        }
        value = static_cast<uint16_t>(value * radix + digit);
    }
    state.scanner.current_token.value = value;
}
