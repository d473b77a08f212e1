/*
 * Turns the argument list into option values in the state and file names in a CommandLine. The
 * first argument is taken unchecked as the source name; a later one that starts with '-' is a run
 * of flag letters, and anything else must be a letter=value setting. Arguments apply from left to
 * right, so the last one wins, and the first refused one ends the scan with the earlier changes
 * left in place.
 */
#include "driver/command_line.h"

#include "core/assembly_state.h"
#include "core/characters.h"

namespace {

constexpr uint8_t OPTION_ON = 255;

// The position of the '.' that starts the extension, or npos. A directory
// separator (backslash or slash) forgets any '.' before it.
size_t extension_position(std::string_view name) {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '.') dot = i;
        if (name[i] == '\\' || name[i] == '/') dot = std::string_view::npos;
    }
    return dot;
}

// Letters take effect one at a time, so in "-cx" the c is set before x is refused. A lone "-" is
// accepted and changes nothing.
bool apply_flags(AssemblyState& state, std::string_view letters, CommandLine& line) {
    for (char letter : letters) {
        switch (to_upper(static_cast<unsigned char>(letter))) {
            case 'C': state.options.case_sensitive = OPTION_ON; break;
            case 'F': state.options.full_listing = OPTION_ON; break;
            case 'I': state.options.intel_hex = OPTION_ON; break;
            case 'Q': state.options.quiet = OPTION_ON; break;
            case 'S': state.options.symbol_listing = OPTION_ON; break;
            case 'T':
                line.listing_name.reset();
                line.listing_derived = false;
                break;
            default: return false;
        }
    }
    return true;
}

bool apply_setting(AssemblyState& state, std::string_view arg, CommandLine& line) {
    if (arg.size() < 2 || arg[1] != '=') return false;
    std::string_view value = arg.substr(2);
    switch (to_upper(static_cast<unsigned char>(arg[0]))) {
        // An empty value still counts as given: "c=" stores an empty name, which is not the same
        // as none.
        case 'C': line.object_name = std::string(value); return true;
        case 'L':
            line.listing_name = std::string(value);
            line.listing_derived = false;
            return true;
        case 'P':
            // Stored one less than given: p=60 gives 59, the default, and p=0 gives -1.
            state.options.page_length = static_cast<int16_t>(decimal_value(value) - 1);
            return true;
        case 'W': state.options.page_width = decimal_value(value); return true;
        default: return false;
    }
}

}  // namespace

uint16_t decimal_value(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint16_t value = 0;
    while (i < text.size() && is_digit(static_cast<unsigned char>(text[i]))) {
        // The cast wraps modulo 65536 at each digit, so "65537" gives 1; with a sign, "-1" gives
        // 65535.
        value = static_cast<uint16_t>(value * 10 + (text[i++] - '0'));
    }
    return negative ? static_cast<uint16_t>(0 - value) : value;
}

std::string path_with_extension(std::string_view name, std::string_view default_extension) {
    std::string path(name);
    // A trailing '.' counts as an extension, so "prog." stays as it is, while "a.b/prog" gets the
    // default one.
    if (extension_position(name) == std::string_view::npos) {
        path += '.';
        path += default_extension;
    }
    return path;
}

std::string name_without_extension(std::string_view name) {
    // Without an extension the position is npos, and substr then keeps the whole name.
    return std::string(name.substr(0, extension_position(name)));
}

CommandLineResult parse_command_line(AssemblyState& state, std::span<const std::string_view> args,
                                     CommandLine& line) {
    line.source_name = std::string(args[0]);
    line.listing_name = std::string();  // derived later
    line.listing_derived = true;
    line.object_name.reset();
    for (std::string_view arg : args.subspan(1)) {
        // An empty argument goes to apply_setting, which refuses it as too short.
        bool accepted = !arg.empty() && arg[0] == '-' ? apply_flags(state, arg.substr(1), line)
                                                      : apply_setting(state, arg, line);
        if (!accepted) return {false, std::string(arg)};
    }
    return {};
}
