// What the downloads are called and what the raw binary holds.

// The position of a name's extension: a '.' after the last '/' or '\', as
// the ravlin command finds it; -1 when there is none.
function extensionPosition(name) {
    const dot = name.lastIndexOf(".");
    const separator = Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\"));
    return dot > separator ? dot : -1;
}

// The file names ravlin gives the outputs of the source `sourceName`: the
// name without its extension, then .LST and .HEX (S-records keep .HEX too).
// The raw binary is a CP/M .COM when the program starts at 0100H, else .BIN.
export function outputNames(sourceName) {
    const base = baseName(sourceName);
    const position = extensionPosition(base);
    const stem = position < 0 ? base : base.slice(0, position);
    return { listing: stem + ".LST", object: stem + ".HEX", com: stem + ".COM", bin: stem + ".BIN" };
}

// A download takes no folder.
function baseName(name) {
    const cut = Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\"));
    return name.slice(cut + 1) || "prog.asm";
}

// The memory image of the statements' bytes: from the lowest address that
// holds a byte to the highest, with 00H in the gaps (a DS, an ORG that skips
// ahead), as srec_cat writes a binary file from the object file. A byte that
// runs past FFFFH wraps to 0000H, as the location counter does; where ORG
// goes back over bytes already stored, the later ones stand.
// The statements come as the columns of tables.js.
export function rawImage(statements) {
    const memory = new Uint8Array(0x10000);
    let lowest = 0x10000;
    let highest = -1;
    for (let i = 0; i < statements.count; ++i) {
        for (let at = statements.start[i]; at < statements.start[i + 1]; ++at) {
            const address = (statements.address[i] + at - statements.start[i]) & 0xffff;
            memory[address] = statements.code[at];
            if (address < lowest) lowest = address;
            if (address > highest) highest = address;
        }
    }
    if (highest < 0) return { start: 0, bytes: new Uint8Array(0) };
    return { start: lowest, bytes: memory.slice(lowest, highest + 1) };
}
