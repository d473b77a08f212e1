#include "driver/engine.h"

#include <cstdio>

#include "core/assembly_state.h"
#include "core/errors.h"
#include "core/tables.h"
#include "driver/report.h"
#include "driver/statement.h"
#include "output/formatter.h"
#include "output/listing.h"
#include "output/object_writer.h"
#include "source/line_reader.h"

namespace {

// Exit status for a run with errors: the count, but never one that reads as
// success or as a fatal condition.
int status_for_errors(uint16_t error_count) { return error_count <= 254 ? error_count : 254; }

bool output_failed(const AssemblyState& state) {
    return state.listing.listing_file.failed || state.object.object_file.failed;
}

// A fatal run keeps what it wrote: what either output still holds in its buffer
// is written and the file closed, so an output that did not fail has every line
// or record before the failure (an object file then has no end record).
void close_outputs_after_fatal(AssemblyState& state) {
    close_listing(state);
    close_object_file(state);
}

// A fatal condition inside a pass: a symbol table that cannot grow or a failed write.
int fatal_status(AssemblyState& state) {
    close_outputs_after_fatal(state);
    drop_report(state);
    if (state.symbols.overflowed) {
        write_message(state.driver.error_file, "Symbol table overflow");
        return FATAL_STATUS;
    }
    if (state.listing.listing_file.failed) {
        return report_unable_to_access(state, state.listing.listing_file.path);
    }
    if (state.object.object_file.failed) {
        return report_unable_to_access(state, state.object.object_file.path);
    }
    return FATAL_STATUS;
}

// Hands what a directive asked for to the owners of the location counter, the
// end of the pass, the object file and the listing.
void carry_out_requests(AssemblyState& state) {
    const DirectiveRequests& requests = state.code.requests;
    DriverState& driver = state.driver;
    if (requests.new_origin) {
        driver.location_counter = requests.origin;
        if (driver.pass_number == 2) object_address(state, requests.origin);
    }
    if (requests.end_of_source) driver.end_of_pass = true;
    if (requests.start_address_given) object_address(state, requests.start_address);
    if (requests.page_break) request_page_break(state);
    if (requests.title_given) set_listing_title(state, requests.title);
}

void write_statement_output(AssemblyState& state) {
    list_line(state);
    const CodeState& code = state.code;
    for (size_t i = 0; i < code.code_length; ++i) object_byte(state, code.code_buffer[i]);
}

bool run_pass(AssemblyState& state, int16_t pass_number) {
    if (!state.options.quiet) {
        write_message(state.driver.error_file, "Pass %u... ", {static_cast<uint16_t>(pass_number)});
    }
    begin_pass(state, pass_number);
    for (;;) {
        switch (assemble_next_statement(state)) {
            case StatementOutcome::assembled: break;
            case StatementOutcome::pass_ended: return true;
            case StatementOutcome::fatal: return false;
        }
    }
}

int finish(AssemblyState& state) {
    uint16_t error_count = state.errors.error_count;
    if (error_count != 0) {
        list_error_total(state, error_count);
    }
    if (!state.options.quiet)
        write_message(state.driver.error_file, "%u error(s).\n", {error_count});
    list_symbols(state);
    if (state.listing.listing_file.failed) return fatal_status(state);
    object_end(state);
    if (!close_object_file(state)) return fatal_status(state);
    finish_report(state);
    return status_for_errors(error_count);
}

}  // namespace

void begin_pass(AssemblyState& state, int16_t pass_number) {
    DriverState& driver = state.driver;
    driver.pass_number = pass_number;
    driver.end_of_pass = false;
    driver.location_counter = 0;
    rewind_source(state);
    start_pass_errors(state);
    begin_listing_pass(state);
    begin_report_pass(state);
}

StatementOutcome assemble_next_statement(AssemblyState& state) {
    DriverState& driver = state.driver;
    if (driver.end_of_pass) return StatementOutcome::pass_ended;
    start_line_errors(state);
    if (process_statement(state) != 0) {
        driver.end_of_pass = true;
        return StatementOutcome::pass_ended;
    }
    if (state.symbols.overflowed) return StatementOutcome::fatal;
    // Only directives make requests.
    if (driver.current_opcode != nullptr &&
        (driver.current_opcode->class_word & CLASS_DIRECTIVE) != 0)
        carry_out_requests(state);
    driver.location_counter =
        static_cast<uint16_t>(driver.location_counter + state.code.code_length);
    if (driver.pass_number == 2) {
        write_statement_output(state);
        if (driver.report != nullptr) report_statement(state);
        if (output_failed(state)) return StatementOutcome::fatal;
    }
    return StatementOutcome::assembled;
}

int assemble_loaded_source(AssemblyState& state) {
    for (int16_t pass = 1; pass <= 2; ++pass) {
        if (!run_pass(state, pass)) return fatal_status(state);
    }
    state.driver.pass_number = 3;
    return finish(state);
}

int report_unable_to_access(AssemblyState& state, std::string_view path) {
    write_message(state.driver.error_file, "Unable to access: '%s'\n", {path});
    return FATAL_STATUS;
}

int report_out_of_memory(AssemblyState& state) {
    // A half-written message is dropped. A file stream takes the text straight
    // from a literal; a memory stream's buffer always has room for it (a short
    // string needs no allocation).
    OutputFile& messages = state.driver.error_file;
    messages.buffer.clear();
    if (messages.in_memory) {
        messages.buffer.assign(OUT_OF_MEMORY_MESSAGE);
    } else if (messages.file != nullptr) {
        std::fputs(OUT_OF_MEMORY_MESSAGE, messages.file);
    }
    close_outputs_after_fatal(state);
    drop_report(state);
    return FATAL_STATUS;
}

int assemble_in_memory(AssemblyState& state, std::string_view source) {
    attach_memory_output(state.driver.error_file, "stderr");
    list_to_memory(state);
    object_to_memory(state);
    load_source(state, source);
    return assemble_loaded_source(state);
}
