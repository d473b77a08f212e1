#include "driver/assembler.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "driver/assembly_state.h"
#include "driver/command_line.h"
#include "driver/statement.h"
#include "output/formatter.h"
#include "output/listing.h"
#include "output/object_writer.h"
#include "source/line_reader.h"

namespace {

constexpr std::string_view USAGE_TEXT =
    "\nUse: ravlin <filename> [-cfiqst c=file l=file p=length w=width]\n\n"
    "Talverin ravlin 1.0.0\n"
    "Two-pass cross-assembler for the Z80: S-record or Intel HEX object, and a listing.\n";

// Exit status for a run with errors: the count, but never one that reads as
// success or as a fatal condition.
int status_for_errors(uint16_t error_count) { return error_count <= 254 ? error_count : 254; }

int report_unable_to_access(AssemblyState& state, std::string_view path) {
    write_message(state.error_file, "Unable to access: '%s'\n", {path});
    return FATAL_STATUS;
}

// Reads the whole source straight into source_data, with no buffer of its own
// (a run must fit a small stack): a regular file in one read of its size, a
// stream whose size cannot be told, or what a file gained meanwhile, in chunks.
// False when it cannot be opened or read (a directory, an I/O error); a source
// too large to hold in memory throws std::bad_alloc, which the driver reports.
bool read_source(AssemblyState& state) {
    std::FILE* file = std::fopen(state.source_path.c_str(), "rb");
    if (file == nullptr) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, std::fclose);
    std::string& data = state.source_data;
    std::error_code error;
    if (std::filesystem::is_regular_file(state.source_path, error)) {
        auto size = std::filesystem::file_size(state.source_path, error);
        if (!error && size != 0) {
            data.resize(static_cast<size_t>(size));
            data.resize(std::fread(data.data(), 1, data.size(), file));
            if (data.size() < size) return std::ferror(file) == 0;
        }
    }
    // Probing for more with one character keeps a file read whole at its size.
    int next = std::fgetc(file);
    if (next != EOF) {
        data.push_back(static_cast<char>(next));
        constexpr size_t CHUNK = 1 << 16;
        for (;;) {
            size_t have = data.size();
            data.resize(have + CHUNK);
            size_t got = std::fread(data.data() + have, 1, CHUNK, file);
            data.resize(have + got);
            if (got < CHUNK) break;
        }
    }
    return std::ferror(file) == 0;
}

bool is_same_file_as_source(const AssemblyState& state, const std::string& path) {
    std::error_code error;
    return std::filesystem::equivalent(state.source_path, path, error) && !error;
}

// Opens an output, refusing one that would overwrite the source.
bool open_output(AssemblyState& state, OutputFile& out, const std::string& path) {
    if (is_same_file_as_source(state, path)) return false;
    return open_output_file(out, path);
}

// An object file that is the listing under another name (the same name, another
// spelling of it, a link) would mix both streams in one file. The listing exists
// by now, so the file system can tell.
bool is_same_file_as_listing(const AssemblyState& state, const std::string& path) {
    if (!state.listing_file.owned) return false;  // standard output
    std::error_code error;
    return std::filesystem::equivalent(state.listing_file.path, path, error) && !error;
}

bool open_files(AssemblyState& state, const CommandLine& line, std::string& failed_path) {
    state.source_path = path_with_extension(line.source_name, "ASM");
    failed_path = state.source_path;
    if (!read_source(state)) return false;

    std::string base = name_without_extension(line.source_name);
    if (!line.listing_name.has_value()) {
        attach_output_file(state.listing_file, stdout, "stdout", false);
    } else {
        failed_path = line.listing_derived ? base + ".LST"
                                           : path_with_extension(*line.listing_name, "LST");
        if (!open_output(state, state.listing_file, failed_path)) return false;
    }
    failed_path = line.object_name.has_value() ? path_with_extension(*line.object_name, "HEX")
                                               : base + ".HEX";
    if (is_same_file_as_listing(state, failed_path)) return false;
    return open_output(state, state.object_file, failed_path);
}

bool output_failed(const AssemblyState& state) {
    return state.listing_file.failed || state.object_file.failed;
}

// A fatal condition inside a pass: a symbol table that cannot grow (already
// reported) or a failed write.
int fatal_status(AssemblyState& state) {
    if (state.listing_file.failed) return report_unable_to_access(state, state.listing_file.path);
    if (state.object_file.failed) return report_unable_to_access(state, state.object_file.path);
    return FATAL_STATUS;
}

void start_pass(AssemblyState& state) {
    rewind_source(state);
    state.end_of_pass = false;
    state.line_number = 0;
    state.location_counter = 0;
    state.error_count = 0;
    state.title_text.clear();
}

// Returns false when the run must end on a fatal condition.
bool run_pass(AssemblyState& state) {
    if (!state.quiet) write_message(state.error_file, "Pass %u... ", {static_cast<uint16_t>(state.pass_number)});
    start_pass(state);
    while (!state.end_of_pass) {
        state.line_listable = true;
        state.line_error = 0;
        if (process_statement(state) != 0) {
            state.end_of_pass = true;
            state.code_length = 0;
            break;
        }
        if (state.fatal) return false;
        state.location_counter = static_cast<uint16_t>(state.location_counter + state.code_length);
        if (state.pass_number == 2) {
            list_line(state);
            for (size_t i = 0; i < state.code_length; ++i) object_byte(state, state.code_buffer[i]);
            if (output_failed(state)) return false;
        }
    }
    return true;
}

int finish(AssemblyState& state) {
    if (state.error_count != 0) {
        write_message(state.listing_file, "\n%u error(s) occured in this assembly.\n",
                      {state.error_count});
    }
    if (!state.quiet) write_message(state.error_file, "%u error(s).\n", {state.error_count});
    list_symbols(state);
    if (state.listing_file.failed) return fatal_status(state);
    object_end(state);
    if (!close_output_file(state.object_file)) return fatal_status(state);
    return status_for_errors(state.error_count);
}

// Memory ran out: for the source, a statement's bytes, a copied name or text, or
// an output's buffer (the symbol table reports its own overflow). The message
// goes straight to the stream, as nothing may be allocated now; a partial message
// left in the buffer is dropped. The outputs keep what was written so far.
int report_out_of_memory(AssemblyState& state) {
    state.error_file.buffer.clear();
    if (state.error_file.file != nullptr) std::fputs("Out of memory\n", state.error_file.file);
    close_output_file(state.listing_file);
    close_output_file(state.object_file);
    return FATAL_STATUS;
}

}  // namespace

// The whole run is the try block: containers are the only source of exceptions,
// and running out of memory anywhere is one fatal condition.
int run_assembler(AssemblyState& state, std::span<const std::string_view> args) try {
    attach_output_file(state.error_file, stderr, "stderr", true);
    if (args.empty()) {
        write_text(state.error_file, USAGE_TEXT);
        return FATAL_STATUS;
    }
    CommandLine line;
    CommandLineResult parsed = parse_command_line(state, args, line);
    if (!parsed.ok) {
        write_message(state.error_file, "Invalid option: %s\n", {parsed.rejected_argument});
        return FATAL_STATUS;
    }
    std::string failed_path;
    if (!open_files(state, line, failed_path)) return report_unable_to_access(state, failed_path);

    for (state.pass_number = 1; state.pass_number <= 2; ++state.pass_number) {
        if (!run_pass(state)) return fatal_status(state);
    }
    return finish(state);
} catch (const std::bad_alloc&) {
    return report_out_of_memory(state);
}

int run_assembler(std::span<const std::string_view> args) {
    auto state = std::make_unique<AssemblyState>();
    return run_assembler(*state, args);
}
