// The assembler's entry: command line, files, the two passes and the end
// sequence. Returns the exit status instead of ending the process.
#pragma once

#include <span>
#include <string_view>

struct AssemblyState;

// args[0] is the source name (the program name is not included).
int run_assembler(std::span<const std::string_view> args);
// The same, on a state prepared by the caller (tests set limits on it).
int run_assembler(AssemblyState& state, std::span<const std::string_view> args);
