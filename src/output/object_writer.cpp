#include "output/object_writer.h"

#include "driver/assembly_state.h"
#include "output/formatter.h"

namespace {

constexpr uint16_t RECORD_CAPACITY = 32;

}  // namespace

void object_byte(AssemblyState& state, uint8_t value) {
    state.record_data[state.record_count++] = value;
    if (state.record_count == RECORD_CAPACITY) object_flush(state);
}

void object_address(AssemblyState& state, uint16_t address) {
    if (state.record_count != 0) object_flush(state);
    state.record_address = address;
}

void object_end(AssemblyState& state) {
    if (state.record_count != 0) object_flush(state);
    write_message(state.object_file, state.intel_hex ? ":00000001FF\n" : "S9030000FC\n");
}

void object_flush(AssemblyState& state) {
    OutputFile& out = state.object_file;
    uint16_t count = state.record_count;
    uint16_t high = state.record_address >> 8;
    uint16_t low = state.record_address & 0xFF;
    unsigned sum = high + low;
    if (state.intel_hex) {
        write_message(out, ":%02x%02x%02x00", {count, high, low});
        sum += count;
    } else {
        write_message(out, "S1%02x%02x%02x", {static_cast<uint16_t>(count + 3), high, low});
        sum += count + 3;
    }
    for (uint16_t i = 0; i < count; ++i) {
        write_message(out, "%02x", {state.record_data[i]});
        sum += state.record_data[i];
    }
    // S-records carry the ones' complement of the sum, Intel HEX its two's complement.
    uint16_t checksum = state.intel_hex ? (0x100 - (sum & 0xFF)) & 0xFF : ~sum & 0xFF;
    write_message(out, "%02x\n", {checksum});
    state.record_address = static_cast<uint16_t>(state.record_address + count);
    state.record_count = 0;
}
