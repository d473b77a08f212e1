#include "output/formatter.h"

#include <cstring>

#include "core/characters.h"

namespace {

constexpr char DIGIT_CHARS[] = "0123456789ABCDEF";
constexpr MessageArg NO_ARGUMENT{uint16_t{0}};

// The argument of the next conversion; every conversion takes one, and a missing
// one reads as 0.
const MessageArg& take_argument(MessageArgs args, size_t& next_arg) {
    const MessageArg& arg = next_arg < args.size() ? args[next_arg] : NO_ARGUMENT;
    ++next_arg;
    return arg;
}

struct Conversion {
    uint16_t width = 0;
    bool left_justify = false;
    char fill = ' ';
    bool negative = false;
};

// Digits of value in radix, most significant first, into a small buffer; returns
// the text. The radixes that are powers of two take shifts, not divisions.
std::string_view number_text(uint16_t value, unsigned radix, char (&digits)[17]) {
    char* end = digits + sizeof digits;
    char* p = end;
    unsigned shift = radix == 16 ? 4 : radix == 8 ? 3 : radix == 2 ? 1 : 0;
    if (shift != 0) {
        unsigned mask = radix - 1;
        do {
            *--p = DIGIT_CHARS[value & mask];
            value = static_cast<uint16_t>(value >> shift);
        } while (value != 0);
    } else {
        do {
            *--p = DIGIT_CHARS[value % 10];
            value = static_cast<uint16_t>(value / 10);
        } while (value != 0);
    }
    return std::string_view(p, static_cast<size_t>(end - p));
}

// Collects output in a small local buffer and moves it to the destination in
// pieces: most calls format a few characters, and this keeps each one a store.
//
// g++ 12 at -O2 warns that the unrolled copy in put() reads past a one-character
// text; it cannot tell that only the first `n` cases run. The copy never reads
// beyond text.size().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
class Sink {
public:
    explicit Sink(std::string& destination) : destination_(destination) {}
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;
    // No flush here: appending may run out of memory, and a destructor that throws
    // while an earlier failure unwinds ends the process. format_message flushes.
    ~Sink() = default;

    [[gnu::always_inline]] void put(char ch) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = ch;
    }
    [[gnu::always_inline]] void put(std::string_view text) {
        if (text.size() > sizeof buffer_ - used_) {
            flush();
            if (text.size() > sizeof buffer_) {
                // Room for what follows too (the line end after a listed line): a
                // long text then costs its own size once, not a doubling.
                destination_.reserve(destination_.size() + text.size() + sizeof buffer_);
                destination_.append(text);
                return;
            }
        }
        // Most pieces are a few characters: copied one by one, unrolled, rather
        // than with a call to memcpy.
        size_t n = text.size();
        if (n <= 8) {
            char* to = buffer_ + used_;
            const char* from = text.data();
            switch (n) {
                case 8: to[7] = from[7]; [[fallthrough]];
                case 7: to[6] = from[6]; [[fallthrough]];
                case 6: to[5] = from[5]; [[fallthrough]];
                case 5: to[4] = from[4]; [[fallthrough]];
                case 4: to[3] = from[3]; [[fallthrough]];
                case 3: to[2] = from[2]; [[fallthrough]];
                case 2: to[1] = from[1]; [[fallthrough]];
                case 1: to[0] = from[0]; [[fallthrough]];
                default: break;
            }
            used_ += n;
            return;
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    void repeat(char ch, size_t count) {
        if (count <= 8) {
            // Eight fill characters are stored at once; only `count` of them count.
            if (sizeof buffer_ - used_ < 8) flush();
            std::memset(buffer_ + used_, ch, 8);
            used_ += count;
            return;
        }
        while (count-- != 0) put(ch);
    }

    void flush() {
        destination_.append(buffer_, used_);
        used_ = 0;
    }

private:
    std::string& destination_;
    char buffer_[256];
    size_t used_ = 0;
};
#pragma GCC diagnostic pop

[[gnu::always_inline]] inline void emit(Sink& out, Conversion& conv, std::string_view text) {
    if (conv.negative) {
        out.put('-');
        if (conv.width != 0) --conv.width;
    }
    if (conv.width == 0) {
        out.put(text);
        return;
    }
    size_t shown = text.size() < conv.width ? text.size() : conv.width;
    size_t padding = conv.width - shown;
    if (!conv.left_justify) out.repeat(conv.fill, padding);
    out.put(text.substr(0, shown));
    if (conv.left_justify) out.repeat(conv.fill, padding);
}

// "%02x" and "%04x": hexadecimal filled with zeros to the width, and cut to its
// first `width` digits when longer, as the general path would print it. Within
// the width, that is simply one digit per nibble.
void put_hex(Sink& out, uint16_t value, unsigned width) {
    if (width == 2) {
        // Cut to its first two digits when longer.
        if (value > 0xFF) value = static_cast<uint16_t>(value >> (value >= 0x1000 ? 8 : 4));
        const char text[2] = {DIGIT_CHARS[(value >> 4) & 0xF], DIGIT_CHARS[value & 0xF]};
        out.put(std::string_view(text, 2));
        return;
    }
    const char text[4] = {DIGIT_CHARS[value >> 12], DIGIT_CHARS[(value >> 8) & 0xF],
                          DIGIT_CHARS[(value >> 4) & 0xF], DIGIT_CHARS[value & 0xF]};
    out.put(std::string_view(text, 4));
}

}  // namespace

// The most common conversions, on short paths that print what the general one
// would: "%02x", "%04x", "%5u", and "%s" and "%c" without a width. `at` is just
// past the '%'; returns false, with nothing written, for any other conversion.
bool fast_conversion(Sink& out, std::string_view format, size_t& at, MessageArgs args,
                     size_t& next_arg) {
    size_t i = at;
    if (i + 2 < format.size() && format[i] == '0' && format[i + 2] == 'x' &&
        (format[i + 1] == '2' || format[i + 1] == '4')) {
        put_hex(out, take_argument(args, next_arg).number,
                static_cast<unsigned>(format[i + 1] - '0'));
        at = i + 3;
        return true;
    }
    if (i + 1 < format.size() && format[i] == '5' && format[i + 1] == 'u') {
        // A 16-bit number has at most five digits, so "%5u" never cuts it.
        uint16_t value = take_argument(args, next_arg).number;
        char digits[5];
        size_t length = 0;
        do {
            digits[4 - length++] = static_cast<char>('0' + value % 10);
            value = static_cast<uint16_t>(value / 10);
        } while (value != 0);
        out.repeat(' ', 5 - length);
        out.put(std::string_view(digits + 5 - length, length));
        at = i + 2;
        return true;
    }
    if (i < format.size() && (format[i] == 's' || format[i] == 'c')) {
        const MessageArg& arg = take_argument(args, next_arg);
        if (format[i] == 's') {
            out.put(arg.text);
        } else if ((arg.number & 0xFF) != 0) {
            out.put(static_cast<char>(arg.number & 0xFF));
        }
        at = i + 1;
        return true;
    }
    return false;
}

// Any conversion: an optional '-' (left-justify), an optional '0' (zero fill), a
// width that is also a maximum, and the conversion character. `at` is just past
// the '%'.
void general_conversion(Sink& out, std::string_view format, size_t& at, MessageArgs args,
                        size_t& next_arg) {
    size_t i = at;
    Conversion conv;
    if (i < format.size() && format[i] == '-') {
        conv.left_justify = true;
        ++i;
    }
    if (i < format.size() && format[i] == '0') conv.fill = '0';
    while (i < format.size() && is_digit(static_cast<unsigned char>(format[i]))) {
        conv.width = static_cast<uint16_t>(conv.width * 10 + (format[i] - '0'));
        ++i;
    }
    // A lone '%' at the very end prints itself.
    char conversion = i < format.size() ? format[i++] : '%';
    at = i;
    const MessageArg& arg = take_argument(args, next_arg);

    char digits[17];
    unsigned radix = 0;
    uint16_t value = arg.number;
    switch (conversion) {
        case 'd':
            if (value > 32767) {
                conv.negative = true;
                value = static_cast<uint16_t>(0 - value);
            }
            radix = 10;
            break;
        case 'u': radix = 10; break;
        case 'x': radix = 16; break;
        case 'o': radix = 8; break;
        case 'b': radix = 2; break;
        case 'c': {
            char c = static_cast<char>(value & 0xFF);
            emit(out, conv, c == 0 ? std::string_view() : std::string_view(&c, 1));
            return;
        }
        case 's': emit(out, conv, arg.text); return;
        default: emit(out, conv, std::string_view(&conversion, 1)); return;
    }
    emit(out, conv, number_text(value, radix, digits));
}

void format_message(std::string& destination, std::string_view format, MessageArgs args) {
    Sink out(destination);
    size_t next_arg = 0;
    size_t i = 0;
    while (i < format.size()) {
        // Ordinary characters up to the next conversion go out as one piece.
        size_t run = i;
        while (run < format.size() && format[run] != '%') ++run;
        if (run != i) {
            out.put(format.substr(i, run - i));
            i = run;
            if (i == format.size()) break;
        }
        ++i;  // the '%'
        if (!fast_conversion(out, format, i, args, next_arg)) {
            general_conversion(out, format, i, args, next_arg);
        }
    }
    out.flush();
}

void write_message(OutputFile& stream, std::string_view format, MessageArgs args) {
    // Formatted straight into the stream's buffer, without a copy per call.
    format_message(stream.buffer, format, args);
    after_write(stream);
}
