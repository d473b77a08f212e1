#include "output/formatter.h"

namespace {

constexpr MessageArg NO_ARGUMENT{uint16_t{0}};

// The argument of the next conversion; every conversion uses one, and a missing
// one reads as 0.
const MessageArg& next_argument(MessageArgs args, size_t& next_arg) {
    const MessageArg& arg = next_arg < args.size() ? args[next_arg] : NO_ARGUMENT;
    ++next_arg;
    return arg;
}

void append_decimal(std::string& destination, uint16_t value) {
    char digits[5];  // a 16-bit number has at most five
    char* const end = digits + sizeof digits;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value = static_cast<uint16_t>(value / 10);
    } while (value != 0);
    destination.append(p, static_cast<size_t>(end - p));
}

}  // namespace

void format_message(std::string& destination, std::string_view format, MessageArgs args) {
    size_t next_arg = 0;
    size_t i = 0;
    while (i < format.size()) {
        // Ordinary characters up to the next conversion go out as one piece.
        size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) percent = format.size();
        destination.append(format.substr(i, percent - i));
        if (percent == format.size()) break;
        i = percent + 1;
        // A lone '%' at the very end prints itself.
        char conversion = i < format.size() ? format[i++] : '%';
        const MessageArg& arg = next_argument(args, next_arg);
        switch (conversion) {
            case 'u': append_decimal(destination, arg.number); break;
            case 's': destination.append(arg.text); break;
            default: destination.push_back(conversion); break;
        }
    }
}

void write_message(OutputFile& stream, std::string_view format, MessageArgs args) {
    // Formatted straight into the stream's buffer, without a copy per call.
    format_message(stream.buffer, format, args);
    after_write(stream);
}
