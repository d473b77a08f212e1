// Talverin ravlin, embedded: assembles a Z80 source held in memory, with both
// passes, and hands back the listing, the object file, the messages and the
// exit status, with no file opened. For programs that assemble a buffer (an
// emulator, an editor); the ravlin command is the same engine over files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
};

struct Assembly {
    std::string listing;   // what the listing file would hold
    std::string object;    // S-records, or Intel HEX under intel_hex
    std::string messages;  // what would go to standard error
    int status = 0;        // the exit status: lines with errors (at most 254), or 255
};

Assembly assemble(std::string_view source, const Options& options = {});

}  // namespace ravlin
