// The assembler counts a line's bytes in UTF-8; the editor counts UTF-16 code
// units. A character outside ASCII is two to four bytes there and one or two
// units here.

// The UTF-16 column of the byte offset `offset` within `text`. An offset
// inside a character's bytes points at that character; one past the end, at
// the end.
export function byteToColumn(text, offset) {
    let bytes = 0;
    let column = 0;
    while (column < text.length) {
        const code = text.codePointAt(column);
        const width = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + width > offset) break;
        bytes += width;
        column += code >= 0x10000 ? 2 : 1;
    }
    return column;
}

// The same value as the command line reads from p= and w=: blanks, a sign,
// the digits up to the first other character, wrapped to 16 bits.
export function decimalValue(text) {
    let i = 0;
    while (i < text.length && (text[i] === " " || text[i] === "\t")) ++i;
    let negative = false;
    if (text[i] === "-" || text[i] === "+") negative = text[i++] === "-";
    let value = 0;
    while (i < text.length && text[i] >= "0" && text[i] <= "9") {
        value = (value * 10 + (text.charCodeAt(i++) - 48)) & 0xffff;
    }
    return negative ? (0x10000 - value) & 0xffff : value;
}
