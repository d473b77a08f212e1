// The command line: the source name, options and output names.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

struct AssemblyState;

struct CommandLine {
    std::string source_name;
    std::optional<std::string> listing_name;  // none: standard output (-t)
    std::optional<std::string> object_name;   // none: derived from the source name
    bool listing_derived = true;              // no l= given
};

// The outcome of scanning the arguments: the argument that was refused, if any.
struct CommandLineResult {
    bool ok = true;
    std::string rejected_argument;
};

CommandLineResult parse_command_line(AssemblyState& state, std::span<const std::string_view> args,
                                     CommandLine& line);

// Decimal text to a 16-bit number: leading blanks, an optional sign, digits up to
// the first non-digit; no digits give 0; the result wraps.
uint16_t decimal_value(std::string_view text);

// The path under which a name is opened: the name itself when it has an
// extension, else the name with "." and the default extension added.
std::string path_with_extension(std::string_view name, std::string_view default_extension);
// The name without its extension, for deriving the listing and object names.
std::string name_without_extension(std::string_view name);
