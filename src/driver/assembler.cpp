#include "driver/assembler.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "core/assembly_state.h"
#include "core/host_files.h"
#include "driver/command_line.h"
#include "driver/engine.h"
#include "output/formatter.h"
#include "output/listing.h"
#include "output/object_writer.h"
#include "source/line_reader.h"

namespace {

constexpr std::string_view USAGE_TEXT =
    "\nUse: ravlin <filename> [-cfiqst c=file l=file p=length w=width]\n\n"
    "Talverin ravlin 1.0.0\n"
    "Two-pass cross-assembler for the Z80: S-record or Intel HEX object, and a listing.\n";

// Makes room for at least `needed` bytes of source, keeping those read so far.
// The new bytes are left as they are: the reads fill them. (A plain new char[],
// which leaves them unset too: emscripten's libc++ has no
// make_unique_for_overwrite.)
void reserve_source(DriverState& driver, size_t needed) {
    if (needed <= driver.source_capacity) return;
    size_t capacity = driver.source_capacity * 2 > needed ? driver.source_capacity * 2 : needed;
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (driver.source_size != 0)
        std::memcpy(bytes.get(), driver.source_bytes.get(), driver.source_size);
    driver.source_bytes = std::move(bytes);
    driver.source_capacity = capacity;
}

// Reads the whole source straight into source_bytes, with no buffer of its own
// (a run must fit a small stack): a regular file in one read of its size, a
// stream whose size cannot be told, or what a file gained meanwhile, in chunks.
// False when it cannot be opened or read (a directory, an I/O error); a source
// too large to hold in memory throws std::bad_alloc, which the driver reports.
bool read_source(AssemblyState& state) {
    DriverState& driver = state.driver;
    std::FILE* file = open_host_file(driver.source_path, "rb");
    if (file == nullptr) return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, std::fclose);
    bool whole = false;
    std::optional<uint64_t> size = regular_file_size(driver.source_path);
    if (size.has_value() && *size != 0) {
        reserve_source(driver, static_cast<size_t>(*size));
        driver.source_size =
            std::fread(driver.source_bytes.get(), 1, static_cast<size_t>(*size), file);
        whole = driver.source_size < *size;  // it shrank meanwhile, or a read failed
    }
    // Probing for more with one character keeps a file read whole at its size.
    int next = whole ? EOF : std::fgetc(file);
    if (next != EOF) {
        reserve_source(driver, driver.source_size + 1);
        driver.source_bytes[driver.source_size++] = static_cast<char>(next);
        constexpr size_t CHUNK = 1 << 16;
        for (;;) {
            reserve_source(driver, driver.source_size + CHUNK);
            size_t got = std::fread(driver.source_bytes.get() + driver.source_size, 1, CHUNK, file);
            driver.source_size += got;
            if (got < CHUNK) break;
        }
    }
    if (std::ferror(file) != 0) return false;
    load_source(state, std::string_view(driver.source_bytes.get(), driver.source_size));
    return true;
}

bool is_same_file_as_source(const AssemblyState& state, const std::string& path) {
    return may_name_same_file(state.driver.source_path, path);
}

// An object file that is the listing under another name (the same name, another
// spelling of it, a link) would mix both streams in one file. The listing exists
// by now, so the file system can tell.
bool is_same_file_as_listing(const AssemblyState& state, const std::string& path) {
    const OutputFile& listing = state.listing.listing_file;
    if (!listing.owned) return false;  // standard output
    return may_name_same_file(listing.path, path);
}

bool open_files(AssemblyState& state, const CommandLine& line, std::string& failed_path) {
    state.driver.source_path = path_with_extension(line.source_name, "ASM");
    failed_path = state.driver.source_path;
    if (!read_source(state)) return false;

    // Neither output may overwrite the source.
    std::string base = name_without_extension(line.source_name);
    if (!line.listing_name.has_value()) {
        list_to_standard_output(state, stdout);
    } else {
        failed_path =
            line.listing_derived ? base + ".LST" : path_with_extension(*line.listing_name, "LST");
        if (is_same_file_as_source(state, failed_path)) return false;
        if (!open_listing_file(state, failed_path)) return false;
    }
    failed_path = line.object_name.has_value() ? path_with_extension(*line.object_name, "HEX")
                                               : base + ".HEX";
    if (is_same_file_as_listing(state, failed_path)) return false;
    if (is_same_file_as_source(state, failed_path)) return false;
    return open_object_file(state, failed_path);
}

}  // namespace

// The whole run is the try block: containers are the only source of exceptions,
// and running out of memory anywhere is one fatal condition.
int run_assembler(AssemblyState& state, std::span<const std::string_view> args) try {
    attach_output_file(state.driver.error_file, stderr, "stderr", true);
    if (args.empty()) {
        write_text(state.driver.error_file, USAGE_TEXT);
        return FATAL_STATUS;
    }
    CommandLine line;
    CommandLineResult parsed = parse_command_line(state, args, line);
    if (!parsed.ok) {
        write_message(state.driver.error_file, "Invalid option: %s\n", {parsed.rejected_argument});
        return FATAL_STATUS;
    }
    std::string failed_path;
    if (!open_files(state, line, failed_path)) return report_unable_to_access(state, failed_path);
    return assemble_loaded_source(state);
} catch (const std::bad_alloc&) {
    return report_out_of_memory(state);
}

int run_assembler(std::span<const std::string_view> args) {
    auto state = std::make_unique<AssemblyState>();
    return run_assembler(*state, args);
}
