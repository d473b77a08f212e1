// Reads an object file back by the formats' own rules, written out here from
// the formats and not from the writer: Motorola S1 data records ended by the
// one S9 record, or Intel HEX type 00 records ended by the one type 01 record.
// Every record is checked on the way: its lead-in, upper-case digits only, the
// count field against the line's length, 1 to 32 data bytes, the checksum, and
// nothing after the end record, which closes the text with a line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/text.h"

struct ObjectRecord {
    unsigned address = 0;
    std::vector<uint8_t> data;
};

struct ObjectFile {
    bool valid = true;
    std::string problem;  // what was wrong, when not valid
    std::vector<ObjectRecord> records;

    std::vector<uint8_t> all_bytes() const {
        std::vector<uint8_t> bytes;
        for (const ObjectRecord& record : records)
            bytes.insert(bytes.end(), record.data.begin(), record.data.end());
        return bytes;
    }
};

namespace object_records_detail {

// The bytes spelled by the hexadecimal digits of a record after its lead-in.
inline bool decode_hex(std::string_view digits, std::vector<unsigned>& bytes) {
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = hex_digit_value(digits[i]);
        int low = hex_digit_value(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<unsigned>(high * 16 + low));
    }
    return true;
}

// One data record: an empty text when it is well formed, else what is wrong.
inline std::string read_data_record(std::string_view line, bool intel, ObjectRecord& record) {
    std::vector<unsigned> bytes;
    // S1: count (address, data and checksum bytes), address, data, checksum;
    // the bytes from the count on sum to FF.
    // Intel: count (data bytes), address, type 00, data, checksum; all sum to 0.
    std::string_view lead_in = intel ? ":" : "S1";
    if (line.substr(0, lead_in.size()) != lead_in) return "not a data record";
    if (!decode_hex(line.substr(lead_in.size()), bytes)) return "not upper-case hexadecimal digits";
    size_t header = intel ? 4 : 3;  // bytes before the data: count, address (and type)
    if (bytes.size() < header + 1) return "too short";
    if (!intel && bytes[0] < 3) return "count field below 3";
    size_t data_count = intel ? bytes[0] : bytes[0] - 3;
    if (bytes.size() != header + data_count + 1)
        return "count field does not match the record's length";
    if (intel && bytes[3] != 0) return "record type is not 00";
    if (data_count == 0 || data_count > 32)
        return "record of " + std::to_string(data_count) + " data bytes";
    unsigned sum = 0;
    for (unsigned byte : bytes) sum += byte;
    if ((sum & 0xFF) != (intel ? 0x00u : 0xFFu)) return "bad checksum";
    record.address = bytes[1] * 256 + bytes[2];
    for (size_t i = 0; i < data_count; ++i)
        record.data.push_back(static_cast<uint8_t>(bytes[header + i]));
    return "";
}

}  // namespace object_records_detail

inline ObjectFile read_object_file(std::string_view text, bool intel) {
    ObjectFile file;
    auto fail = [&file](std::string why) {
        file.valid = false;
        file.problem = std::move(why);
        return file;
    };
    const std::string_view end_record = intel ? ":00000001FF" : "S9030000FC";
    if (text.empty() || text.back() != '\n')
        return fail("the object file does not end with a line end");
    bool ended = false;
    size_t number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        std::string where =
            "record " + std::to_string(number) + " \"" + printable(line.substr(0, 80)) + "\": ";
        if (ended) return fail(where + "after the end record");
        if (line == end_record) {
            ended = true;
            continue;
        }
        ObjectRecord record;
        std::string trouble = object_records_detail::read_data_record(line, intel, record);
        if (!trouble.empty()) return fail(where + trouble);
        file.records.push_back(std::move(record));
    }
    if (!ended) return fail("no end record");
    return file;
}
