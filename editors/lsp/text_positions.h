// Where things are in a document: the assembler counts lines from 1 and
// columns in bytes; an editor counts lines from 0 and columns in UTF-16 code
// units. A source may hold any bytes: a byte that does not begin a well-formed
// UTF-8 sequence counts as one code unit, as an editor that shows it as one
// replacement character does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The lines of a text as the assembler reads them: each ends at a line feed,
// and a carriage return before it is not part of the line. A text ending in
// a line feed has an empty last line after it, as an editor shows.
class TextLines {
public:
    explicit TextLines(std::string_view text);
    size_t count() const { return starts_.size(); }
    // The line of that 0-based index without its line end; empty past the end.
    std::string_view line(size_t index) const;

private:
    std::string_view text_;
    std::vector<size_t> starts_;
};

// UTF-16 code units in these bytes.
uint32_t utf16_length(std::string_view bytes);

// The byte offset in a line of a UTF-16 column: the line's length for a
// column past its end, and the start of a character for one inside it.
size_t byte_offset_of_column(std::string_view line, uint32_t column);

// The bytes [begin, end) of a line of the assembler's names (letters, digits,
// and . : ? _) around a byte offset: the name the offset stands in or just
// after. begin == end when there is none.
struct ByteRange {
    size_t begin = 0;
    size_t end = 0;
};
ByteRange name_around(std::string_view line, size_t offset);
