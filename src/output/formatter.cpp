#include "output/formatter.h"

#include "source/line_reader.h"

namespace {

struct Conversion {
    uint16_t width = 0;
    bool left_justify = false;
    char fill = ' ';
    bool negative = false;
};

// Digits of value in radix, most significant first, into a small buffer; returns the text.
std::string_view number_text(uint16_t value, unsigned radix, char (&digits)[17]) {
    static constexpr char DIGIT_CHARS[] = "0123456789ABCDEF";
    char* end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = DIGIT_CHARS[value % radix];
        value = static_cast<uint16_t>(value / radix);
    } while (value != 0);
    return std::string_view(p, static_cast<size_t>(end - p));
}

void emit(std::string& out, Conversion& conv, std::string_view text) {
    if (conv.negative) {
        out.push_back('-');
        if (conv.width != 0) --conv.width;
    }
    if (conv.width == 0) {
        out.append(text);
        return;
    }
    size_t shown = text.size() < conv.width ? text.size() : conv.width;
    size_t padding = conv.width - shown;
    if (!conv.left_justify) out.append(padding, conv.fill);
    out.append(text.substr(0, shown));
    if (conv.left_justify) out.append(padding, conv.fill);
}

}  // namespace

void format_message(std::string& out, std::string_view format, MessageArgs args) {
    size_t next_arg = 0;
    size_t i = 0;
    while (i < format.size()) {
        char ch = format[i++];
        if (ch != '%') {
            out.push_back(ch);
            continue;
        }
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
        MessageArg arg = next_arg < args.size() ? args[next_arg] : MessageArg(uint16_t{0});
        ++next_arg;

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
                continue;
            }
            case 's': emit(out, conv, arg.text); continue;
            default: emit(out, conv, std::string_view(&conversion, 1)); continue;
        }
        emit(out, conv, number_text(value, radix, digits));
    }
}

void write_message(OutputFile& stream, std::string_view format, MessageArgs args) {
    // Formatting straight into the stream's buffer keeps the formatter the only
    // writer of text without a copy per call.
    format_message(stream.buffer, format, args);
    write_text(stream, std::string_view());
}
