// What the worker hands the page, made small: postMessage copies every
// object one by one, and 49,000 statements and 14,000 symbols as objects
// cost the page more than the assembly itself.

export function hex(value, digits) {
    return value.toString(16).toUpperCase().padStart(digits, "0");
}

// The statements as columns of typed arrays, which postMessage moves instead
// of copying: statement i stands on line[i] at address[i], and its bytes are
// code[start[i]] up to code[start[i + 1]]. Taken from the module's flat
// report (assembleFlat: five numbers a statement, their bytes one after
// another in code), with no object made for a statement.
export function statementColumns(report) {
    const flat = report ? report.statements : new Uint32Array(0);
    const count = flat.length / 5;
    const columns = {
        count,
        line: new Uint32Array(count),
        address: new Uint16Array(count),
        truncated: new Uint8Array(count),
        start: new Uint32Array(count + 1),
        code: report ? report.code : new Uint8Array(0),
    };
    for (let i = 0, at = 0; i < count; ++i, at += 5) {
        columns.line[i] = flat[at];
        columns.address[i] = flat[at + 1];
        columns.start[i] = flat[at + 2];
        columns.truncated[i] = flat[at + 4];
    }
    columns.start[count] = count === 0 ? 0 : flat[5 * count - 3] + flat[5 * count - 2];
    return columns;
}

export function columnBuffers(columns) {
    return [columns.line.buffer, columns.address.buffer, columns.truncated.buffer, columns.start.buffer,
            columns.code.buffer];
}

// The symbol table pane's text: name, value, the defining line, the uses.
export function symbolTable(symbols) {
    if (symbols.length === 0) return "(no symbols)";
    let width = 6;
    for (const symbol of symbols) width = Math.max(width, symbol.name.length);
    const rows = ["name".padEnd(width) + "  value  defined      used"];
    for (const symbol of symbols) {
        const uses = symbol.references.length;
        rows.push(symbol.name.padEnd(width) + "  " + hex(symbol.value, 4) + "   line " + String(symbol.line).padEnd(6) +
                  "  " + uses + (uses === 1 ? " reference" : " references"));
    }
    return rows.join("\n");
}
