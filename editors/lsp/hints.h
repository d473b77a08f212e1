// Hints: mistakes the assembler accepts without an error, which an editor can
// point out. ravlin itself never writes them; the language server shows them
// as warnings beside the source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ravlin.h"

struct Hint {
    ravlin::SourceSpan where;  // bytes of the line, as the report counts them
    std::string code;          // short and stable, for filters and documentation
    std::string message;
};

// The hints for a source, from the source and the report of its assembly
// (Options::report), in line order. Mnemonics are named in any case, so the
// hints do not depend on -c.
std::vector<Hint> find_hints(std::string_view source, const ravlin::Report& report);
