#include <memory>
#include <new>

#include "core/assembly_state.h"
#include "driver/engine.h"
#include "ravlin.h"

namespace ravlin {

namespace {

uint8_t option_flag(bool on) { return on ? 255 : 0; }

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

Assembly assemble(std::string_view source, const Options& options) {
    auto state = std::make_unique<AssemblyState>();
    set_options(*state, options);
    Assembly result;
    try {
        result.status = assemble_in_memory(*state, source);
    } catch (const std::bad_alloc&) {
        result.status = report_out_of_memory(*state);
    }
    result.listing = std::move(state->listing.listing_file.buffer);
    result.object = std::move(state->object.object_file.buffer);
    result.messages = std::move(state->driver.error_file.buffer);
    return result;
}

}  // namespace ravlin
