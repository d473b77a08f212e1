#include <memory>
#include <new>

#include "core/assembly_state.h"
#include "driver/engine.h"
#include "driver/report.h"
#include "output/listing.h"
#include "output/object_writer.h"
#include "ravlin.h"

namespace ravlin {

namespace {

uint8_t option_flag(bool on) { return on ? 255 : 0; }

// Where the messages' stream never got its room, the message goes into the
// room reserved at the start of the run; only when memory ran out before even
// that is there one more try, which may fail in turn and leave it empty.
void write_out_of_memory(std::string& messages) noexcept {
    try {
        messages.assign(OUT_OF_MEMORY_MESSAGE);
    } catch (const std::bad_alloc&) {
    }
}

void set_options(AssemblyState& state, const Options& options) {
    AssemblyOptions& set = state.options;
    set.case_sensitive = option_flag(options.case_sensitive);
    set.full_listing = option_flag(options.full_listing);
    set.intel_hex = option_flag(options.intel_hex);
    set.quiet = option_flag(options.quiet);
    set.symbol_listing = option_flag(options.symbol_listing);
    set.page_length = static_cast<int16_t>(options.page_length - 1);
    set.page_width = options.page_width;
}

}  // namespace

// Every allocation of the run is inside the try, the state record's own
// included: out of memory anywhere is the one fatal condition, never an
// exception for the caller.
Assembly assemble(std::string_view source, const Options& options) {
    Assembly result;
    std::unique_ptr<ReportState> report;
    std::unique_ptr<AssemblyState> state;
    try {
        result.messages.reserve(std::char_traits<char>::length(OUT_OF_MEMORY_MESSAGE));
        if (options.report) report = std::make_unique<ReportState>();
        state = std::make_unique<AssemblyState>();
        set_options(*state, options);
        if (report != nullptr) {
            start_report(*state, *report, result.report);
            reserve_report(*state, source);
        }
        result.status = assemble_in_memory(*state, source);
    } catch (const std::bad_alloc&) {
        if (state != nullptr) {
            report_out_of_memory(*state);
            result.listing = release_listing_text(*state);
            result.object = release_object_text(*state);
            // An empty buffer would take away the room reserved above.
            std::string& written = state->driver.error_file.buffer;
            if (!written.empty()) result.messages = std::move(written);
        }
        result.status = FATAL_STATUS;
        if (result.messages.empty()) write_out_of_memory(result.messages);
        return result;
    }
    result.listing = release_listing_text(*state);
    result.object = release_object_text(*state);
    result.messages = std::move(state->driver.error_file.buffer);
    return result;
}

}  // namespace ravlin
