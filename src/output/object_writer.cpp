#include "output/object_writer.h"

#include "core/assembly_state.h"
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
    write_message(state.object.object_file, state.options.intel_hex ? ":00000001FF\n" : "S9030000FC\n");
}

void object_flush(AssemblyState& state) {
    // "%02x" for the count, the two address bytes, every data byte and the checksum:
    // one formatter call writes the whole record.
    static constexpr std::string_view HEX_BYTES =
        "%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x"
        "%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x";
    constexpr size_t CONVERSION_LENGTH = 4;

    uint16_t count = state.object.record_count;
    uint16_t high = state.object.record_address >> 8;
    uint16_t low = state.object.record_address & 0xFF;
    // The S-record count field covers the address, the data and the checksum.
    uint16_t count_field = state.options.intel_hex ? count : static_cast<uint16_t>(count + 3);
    unsigned sum = count_field + high + low;

    MessageArg args[RECORD_CAPACITY + 4] = {count_field, high, low};
    for (uint16_t i = 0; i < count; ++i) {
        args[3 + i] = MessageArg(uint16_t{state.object.record_data[i]});
        sum += state.object.record_data[i];
    }
    // S-records carry the ones' complement of the sum, Intel HEX its two's complement.
    uint16_t checksum = state.options.intel_hex ? (0x100 - (sum & 0xFF)) & 0xFF : ~sum & 0xFF;
    args[3 + count] = MessageArg(checksum);

    OutputFile& out = state.object.object_file;
    size_t conversions = 3u + count + 1u;
    if (state.options.intel_hex) {
        // The Intel record type, 00, follows the address.
        write_message(out, ":%02x%02x%02x00", MessageArgs(args, 3));
        write_message(out, HEX_BYTES.substr(0, (count + 1u) * CONVERSION_LENGTH),
                      MessageArgs(args + 3, count + 1u));
    } else {
        write_message(out, "S1");
        write_message(out, HEX_BYTES.substr(0, conversions * CONVERSION_LENGTH),
                      MessageArgs(args, conversions));
    }
    write_message(out, "\n");
    state.object.record_address = static_cast<uint16_t>(state.object.record_address + count);
    state.object.record_count = 0;
}
