// Talverin ravlin, embedded: assembles a Z80 source held in memory, with both
// passes, and hands back the listing, the object file, the messages and the
// exit status, with no file opened. For programs that assemble a buffer (an
// emulator, an editor); the ravlin command is the same engine over files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

// The command line's options; each flag is the letter of the same name.
struct Options {
    bool case_sensitive = false;  // -c
    bool full_listing = false;    // -f
    bool intel_hex = false;       // -i
    bool quiet = false;           // -q: no progress or error total in messages
    bool symbol_listing = false;  // -s
    uint16_t page_length = 60;    // p=; 1 lists without page breaks
    uint16_t page_width = 80;     // w=
    // Fill Assembly::report too: what an editor shows beside the source. A run
    // without it costs nothing for the report.
    bool report = false;
};

// A place in the source: a line (the first is 1; lines are counted past
// 65,535, unlike the listing's numbers) and the bytes [begin, end) of it,
// counted from 0, without the line end.
struct SourceSpan {
    uint32_t line = 0;
    uint32_t begin = 0;
    uint32_t end = 0;
};

// The error of a line: its code and message as the listing prints them. The
// span is the name it is about (an undefined symbol, an unknown mnemonic, a
// label defined twice, out of phase or named as a register), else the whole
// line.
struct ErrorReport {
    SourceSpan where;
    uint8_t code = 0;
    std::string message;
};

// A statement of pass 2: the address the listing shows and every byte it
// produced (the listing shows six), which Report::bytes gives.
struct StatementReport {
    uint32_t line = 0;
    uint16_t address = 0;
    uint32_t first_byte = 0;  // where its bytes begin in Report::code
    uint32_t byte_count = 0;
    // A value did not fit its byte (LD A,1234H; DB 300) and only its low byte
    // was stored: no error, but seldom what was meant.
    bool value_truncated = false;
};

// A label or EQU name, as the symbol table holds it, with the line that
// defined it first, and every place in pass 2 where an operand names it.
struct SymbolReport {
    std::string name;
    uint16_t value = 0;
    uint32_t line = 0;
    std::vector<SourceSpan> references;
};

struct Report {
    std::vector<ErrorReport> errors;          // in line order, one a line at most
    std::vector<StatementReport> statements;  // every line of pass 2, in order
    std::vector<SymbolReport> symbols;        // in the symbol table's name order
    std::vector<uint8_t> code;                // the statements' bytes, one after another

    // A statement's bytes: a view of code, valid while this report is.
    std::span<const uint8_t> bytes(const StatementReport& statement) const {
        return std::span<const uint8_t>(code).subspan(statement.first_byte, statement.byte_count);
    }
};

struct Assembly {
    std::string listing;   // what the listing file would hold
    std::string object;    // S-records, or Intel HEX under intel_hex
    std::string messages;  // what would go to standard error
    int status = 0;        // the exit status: lines with errors (at most 254), or 255
    Report report;         // with options.report; empty after a fatal condition
};

// Never throws: running out of memory is status 255 and "Out of memory".
Assembly assemble(std::string_view source, const Options& options = {});

}  // namespace ravlin
