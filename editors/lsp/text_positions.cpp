#include "text_positions.h"

#include "core/characters.h"

TextLines::TextLines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        starts_.push_back(at + 1);
}

std::string_view TextLines::line(size_t index) const {
    if (index >= starts_.size()) return {};
    size_t start = starts_[index];
    size_t end = index + 1 < starts_.size() ? starts_[index + 1] - 1 : text_.size();
    std::string_view line = text_.substr(start, end - start);
    if (index + 1 < starts_.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The bytes of the well-formed UTF-8 sequence at offset, or 1 for a byte that
// begins none (the byte alone stands for one character).
size_t sequence_length(std::string_view bytes, size_t offset) {
    auto lead = static_cast<unsigned char>(bytes[offset]);
    size_t length = lead < 0x80                    ? 1
                    : lead >= 0xC2 && lead <= 0xDF ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0 || offset + length > bytes.size()) return 1;
    for (size_t next = 1; next < length; ++next) {
        if (!is_continuation(static_cast<unsigned char>(bytes[offset + next]))) return 1;
    }
    return length;
}

// A character of four UTF-8 bytes lies beyond the first plane: a surrogate pair.
uint32_t code_units_of(size_t sequence) { return sequence == 4 ? 2 : 1; }

}  // namespace

uint32_t utf16_length(std::string_view bytes) {
    uint32_t units = 0;
    for (size_t at = 0; at < bytes.size();) {
        size_t length = sequence_length(bytes, at);
        units += code_units_of(length);
        at += length;
    }
    return units;
}

size_t byte_offset_of_column(std::string_view line, uint32_t column) {
    uint32_t units = 0;
    size_t at = 0;
    while (at < line.size()) {
        size_t length = sequence_length(line, at);
        units += code_units_of(length);
        // A column inside a surrogate pair stands for the character's start.
        if (units > column) return at;
        at += length;
    }
    return at;
}

ByteRange name_around(std::string_view line, size_t offset) {
    auto name_byte = [&](size_t at) { return is_name_char(static_cast<unsigned char>(line[at])); };
    if (offset > line.size()) offset = line.size();
    size_t begin = offset;
    while (begin > 0 && name_byte(begin - 1)) --begin;
    size_t end = offset;
    while (end < line.size() && name_byte(end)) ++end;
    return {begin, end};
}
