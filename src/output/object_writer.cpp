#include "output/object_writer.h"

#include "core/assembly_state.h"
#include "core/output_file.h"
#include "output/formatter.h"

namespace {

constexpr uint16_t RECORD_CAPACITY = 32;

}  // namespace

void object_byte(AssemblyState& state, uint8_t value) {
    state.object.record_data[state.object.record_count++] = value;
    if (state.object.record_count == RECORD_CAPACITY) object_flush(state);
}

void object_address(AssemblyState& state, uint16_t address) {
    if (state.object.record_count != 0) object_flush(state);
    state.object.record_address = address;
}

void object_end(AssemblyState& state) {
    if (state.object.record_count != 0) object_flush(state);
    write_text(state.object.object_file,
               state.options.intel_hex ? ":00000001FF\n" : "S9030000FC\n");
}

void object_flush(AssemblyState& state) {
    ObjectState& object = state.object;
    uint16_t count = object.record_count;
    // The record as bytes: count, address (high byte first), for Intel HEX the
    // record type 00, the data, then the checksum of all of them.
    uint8_t bytes[RECORD_CAPACITY + 5];
    size_t length = 0;
    // The S-record count field covers the address, the data and the checksum.
    bytes[length++] = static_cast<uint8_t>(state.options.intel_hex ? count : count + 3);
    bytes[length++] = static_cast<uint8_t>(object.record_address >> 8);
    bytes[length++] = static_cast<uint8_t>(object.record_address & 0xFF);
    if (state.options.intel_hex) bytes[length++] = 0x00;
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i) sum += bytes[i];
    for (uint16_t i = 0; i < count; ++i) {
        bytes[length++] = object.record_data[i];
        sum += object.record_data[i];
    }
    // S-records carry the ones' complement of the sum, Intel HEX its two's complement.
    bytes[length++] = static_cast<uint8_t>(state.options.intel_hex ? 0x100 - (sum & 0xFF) : ~sum);

    // The record's line, put together here and written in one piece.
    char line[2 + 2 * sizeof bytes + 1];
    char* to = line;
    if (state.options.intel_hex) {
        *to++ = ':';
    } else {
        *to++ = 'S';
        *to++ = '1';
    }
    for (size_t i = 0; i < length; ++i) to = put_hex_byte(to, bytes[i]);
    *to++ = '\n';
    write_text(object.object_file, std::string_view(line, static_cast<size_t>(to - line)));
    object.record_address = static_cast<uint16_t>(object.record_address + count);
    object.record_count = 0;
}

bool open_object_file(AssemblyState& state, const std::string& path) {
    return open_output_file(state.object.object_file, path);
}

void object_to_memory(AssemblyState& state) {
    attach_memory_output(state.object.object_file, "object");
}

bool close_object_file(AssemblyState& state) { return close_output_file(state.object.object_file); }

std::string release_object_text(AssemblyState& state) {
    return std::move(state.object.object_file.buffer);
}
