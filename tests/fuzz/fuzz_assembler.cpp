// libFuzzer target: a complete two-pass assembly of an arbitrary byte string,
// in memory through the embedding interface. The first byte picks the options
// (-c -f -i -s, whether p= and w= are given, and a second run with the report),
// the next two the page length and width; the rest is the source.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ravlin.h"

namespace {

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t flags = data[0];
    const uint8_t page = data[1];
    const uint8_t width = data[2];

    ravlin::Options options;
    options.case_sensitive = (flags & 0x01) != 0;
    options.full_listing = (flags & 0x02) != 0;
    options.intel_hex = (flags & 0x04) != 0;
    options.symbol_listing = (flags & 0x08) != 0;
    options.quiet = true;
    if (flags & 0x10) options.page_length = page % 70;
    if (flags & 0x20) options.page_width = width;

    const std::string_view source(reinterpret_cast<const char*>(data + 3), size - 3);
    const ravlin::Assembly result = ravlin::assemble(source, options);

    // With the report asked for, the same outputs, and a report of each line.
    if (flags & 0x40) {
        ravlin::Options reporting = options;
        reporting.report = true;
        const ravlin::Assembly reported = ravlin::assemble(source, reporting);
        if (reported.status != result.status || reported.listing != result.listing ||
            reported.object != result.object || reported.messages != result.messages)
            __builtin_trap();
        for (const ravlin::ErrorReport& error : reported.report.errors) {
            if (error.code == 0 || error.code > 10 || error.where.line == 0) __builtin_trap();
        }
    }

    if (result.status < 0 || result.status > 255) __builtin_trap();
    // A run that was not ended by a fatal condition closes its object file with
    // the end record, and under -q says nothing.
    if (result.status != 255) {
        if (!ends_with(result.object, options.intel_hex ? ":00000001FF\n" : "S9030000FC\n"))
            __builtin_trap();
        if (!result.messages.empty()) __builtin_trap();
    }
    return 0;
}
