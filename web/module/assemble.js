// ravlin.assemble(sourceBytes, options): the module's entry point, linked
// into ravlin.js after the generated code (emcc --post-js), so `Module` is
// the module being made. The engine's side (assemble_binding.cpp,
// Module.assembleFlat) hands over the report as flat arrays of numbers and
// one array of text bytes; here they become the objects that the page reads.
// A field missing from the options, or the options themselves, takes the
// command line's default.
Module['assemble'] = function assemble(sourceBytes, options) {
    const flat = Module['assembleFlat'](sourceBytes, options == null ? {} : options);
    const result = {
        status: flat.status,
        listing: flat.listing,
        object: flat.object,
        messages: flat.messages,
        errors: [],
        statements: [],
        symbols: [],
        hints: [],
    };
    if (flat.report !== undefined) Object.assign(result, Module['reportObjects'](flat.report, true));
    return result;
};

// The errors, statements, symbols and hints of assembleFlat's report as
// objects. A caller that reads the statements from the flat arrays itself
// (the playground's worker: 49,000 objects cost as much as the assembly)
// leaves them out with withStatements false.
Module['reportObjects'] = function reportObjects(report, withStatements) {
    const result = {errors: [], statements: [], symbols: [], hints: []};

    // Texts are UTF-8 as a rule (messages, names); a byte that is not becomes
    // U+FFFD, as an editor shows it. All ASCII, as names nearly always are,
    // they are decoded at once, and each is a part of that one string: a
    // decoder's call per name of 7,000 costs more than the names.
    const texts = report.texts;
    const ends = report.textEnds;
    const start = (number) => (number === 0 ? 0 : ends[number - 1]);
    let text;
    if (texts.every((byte) => byte < 0x80)) {
        const all = new TextDecoder('latin1').decode(texts);
        text = (number) => all.substring(start(number), ends[number]);
    } else {
        const decoder = new TextDecoder();
        text = (number) => decoder.decode(texts.subarray(start(number), ends[number]));
    }

    const errors = report.errors;
    for (let i = 0; i < errors.length; i += 5) {
        result.errors.push({
            line: errors[i], begin: errors[i + 1], end: errors[i + 2], code: errors[i + 3],
            message: text(errors[i + 4]),
        });
    }
    // A view of the one array of code bytes for each statement; the many
    // with none (comments, EQU, blank lines) share one empty array, which
    // nothing can change.
    const statements = withStatements ? report.statements : [];
    const none = Object.freeze(new Uint8Array(0));
    for (let i = 0; i < statements.length; i += 5) {
        const first = statements[i + 2];
        const count = statements[i + 3];
        result.statements.push({
            line: statements[i], address: statements[i + 1],
            bytes: count === 0 ? none : report.code.subarray(first, first + count),
            truncated: statements[i + 4] !== 0,
        });
    }
    const symbols = report.symbols;
    const uses = report.references;
    for (let i = 0; i < symbols.length; i += 5) {
        const references = [];
        for (let r = symbols[i + 3], last = r + symbols[i + 4]; r < last; ++r) {
            references.push({line: uses[3 * r], begin: uses[3 * r + 1], end: uses[3 * r + 2]});
        }
        result.symbols.push(
            {name: text(symbols[i]), value: symbols[i + 1], line: symbols[i + 2], references});
    }
    const hints = report.hints;
    for (let i = 0; i < hints.length; i += 5) {
        result.hints.push({
            line: hints[i], begin: hints[i + 1], end: hints[i + 2], code: text(hints[i + 3]),
            message: text(hints[i + 4]),
        });
    }
    return result;
};
