// The page's colouring against the editors' TextMate grammar
// (editors/vscode/syntaxes), tokenized as VS Code does it (vscode-textmate
// with Oniguruma): every character of every line of the examples and the
// test sources must fall into the same class in both, or be one of the few
// places where the page says more than the grammar (below).
//
//   node web/test/dialect.test.mjs
//
// Prints the classes that differ and "N passed, N failed"; exits with 1 when
// a line differs.
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { StringStream } from "@codemirror/language";
import vsctm from "vscode-textmate";
import oniguruma from "vscode-oniguruma";
import { ravlinParser } from "../src/dialect.js";

const require = createRequire(import.meta.url);
const root = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const grammarPath = path.join(root, "editors", "vscode", "syntaxes", "ravlin.tmLanguage.json");

// The grammar's scopes, as the page's token classes.
const SCOPE_CLASSES = [
    ["entity.name.function.label", "label"],
    ["keyword.mnemonic", "mnemonic"],
    ["keyword.directive", "directive"],
    ["variable.language.register", "register"],
    ["support.constant.condition", "condition"],
    ["invalid", "invalid"],
    ["constant.numeric", "number"],
    ["string", "string"],
    ["comment", "comment"],
    ["variable.language.location-counter", "counter"],
    ["keyword.operator", "operator"],
    ["punctuation", "punctuation"],
    ["variable.other.symbol", "symbol"],
];

function scopeClass(scopes) {
    // The innermost scope that names a class wins; a string's delimiters are
    // the string's.
    for (const scope of [...scopes].reverse()) {
        if (scope.startsWith("punctuation.definition.string")) continue;
        for (const [prefix, name] of SCOPE_CLASSES) {
            if (scope === prefix + ".ravlin" || scope.startsWith(prefix + ".")) return name;
        }
    }
    return null;
}

async function loadGrammar() {
    const wasm = fs.readFileSync(path.join(path.dirname(require.resolve("vscode-oniguruma")), "onig.wasm"));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new vsctm.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async () => vsctm.parseRawGrammar(fs.readFileSync(grammarPath, "utf8"), grammarPath),
    });
    return registry.loadGrammar("source.z80.ravlin");
}

function grammarClasses(grammar, line) {
    const classes = new Array(line.length).fill(null);
    for (const token of grammar.tokenizeLine(line, vsctm.INITIAL).tokens) {
        const name = scopeClass(token.scopes);
        for (let i = token.startIndex; i < Math.min(token.endIndex, line.length); ++i) classes[i] = name;
    }
    return classes;
}

function pageClasses(parser, line) {
    const classes = new Array(line.length).fill(null);
    const state = parser.startState(4);
    const stream = new StringStream(line, 4, 4);
    while (!stream.eol()) {
        const name = parser.token(stream, state);
        for (let i = stream.start; i < stream.pos; ++i) classes[i] = name;
        stream.start = stream.pos;
    }
    return classes;
}

// Where the page is stricter than the grammar, on purpose: a word in the
// mnemonic field that is no mnemonic, and a label field that begins with no
// name, are errors the assembler reports (1 and 9), which the page shows in
// red; the grammar colours them as a name and leaves them plain.
// And a byte the assembler drops (a control character) in column 1 leaves
// blanks and a mnemonic after it, as the assembler reads them; the grammar
// takes the mnemonic for a name.
function pageSaysMore(page, grammar, line) {
    if (page === "mnemonic" && grammar === "symbol" && /^[\x00-\x08\x0e-\x1f\x7f]/.test(line)) return true;
    return page === "invalid" && (grammar === "symbol" || grammar === null || grammar === "number" ||
                                  grammar === "operator" || grammar === "punctuation");
}

function sources() {
    const found = [];
    const walk = (folder) => {
        for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
            const full = path.join(folder, entry.name);
            if (entry.isDirectory()) walk(full);
            else if (/\.asm$/i.test(entry.name)) found.push(full);
        }
    };
    walk(path.join(root, "examples"));
    walk(path.join(root, "tests"));
    return found.sort();
}

const grammar = await loadGrammar();
let passed = 0;
let failed = 0;
let stricter = 0;
{
    const parser = ravlinParser(false);
    for (const file of sources()) {
        const lines = fs.readFileSync(file, "latin1").split(/\r?\n/);
        for (const [number, line] of lines.entries()) {
            const expected = grammarClasses(grammar, line);
            const got = pageClasses(parser, line);
            let differs = -1;
            for (let i = 0; i < line.length && differs < 0; ++i) {
                if (got[i] === expected[i]) continue;
                if (pageSaysMore(got[i], expected[i], line)) {
                    ++stricter;
                    continue;
                }
                differs = i;
            }
            if (differs < 0) {
                ++passed;
            } else {
                ++failed;
                if (failed <= 30) {
                    console.log(`FAILED   ${path.relative(root, file)}:${number + 1}: column ${differs + 1}: ` +
                                `${JSON.stringify(line)}: the page says ${got[differs]}, the grammar ${expected[differs]}`);
                }
            }
        }
    }
}
console.log(`the grammar's classes: ${passed} lines alike, ${failed} not (and ${stricter} characters where ` +
            "the page marks an error the grammar leaves plain)");

// Hand-worked lines, for forms the sources may lack and for -c, which the
// grammar does not know: each piece of the line and the class the page must
// give it.
const CASES = [
    [false, "LOOP:   LD      A,(IX+5) ; x", [["LOOP:", "label"], ["LD", "mnemonic"], ["A", "register"], ["IX", "register"],
                                             ["5", "number"], ["; x", "comment"]]],
    [false, "        EX      AF,AF'", [["EX", "mnemonic"], ["AF'", "register"]]],
    [false, "        ld      hl,$FF+%101+@17+377Q+0FFH", [["ld", "mnemonic"], ["hl", "register"], ["$FF", "number"],
                                                         ["%101", "number"], ["@17", "number"], ["377Q", "number"],
                                                         ["0FFH", "number"]]],
    [false, "        JR      NZ,$+2", [["NZ", "condition"], ["$", "counter"], ["2", "number"]]],
    [false, "        DW      12AB,1_000,$FOO", [["DW", "directive"], ["12AB", "invalid"], ["1_000", "invalid"],
                                                 ["$FOO", "invalid"]]],
    [false, "        FCC     XabcX ; c", [["FCC", "directive"], ["XabcX", "string"], ["; c", "comment"]]],
    [false, "        FCCZ    /A;B/", [["FCCZ", "directive"], ["/A", "invalid"], [";B/", "comment"]]],
    [false, "        DB      'it;s', \"open", [["'it;s'", "string"], ["\"open", "invalid"]]],
    [false, "* LD A,1 is a comment here", [["* LD A,1 is a comment here", "comment"]]],
    [false, "        LD      A,2*3", [["*", "operator"]]],
    [false, "        FOO     1", [["FOO", "invalid"]]],
    [false, "1ABC    NOP", [["1ABC", "invalid"], ["NOP", "mnemonic"]]],
    [true, "        ld      hl,HL", [["ld", "mnemonic"], ["hl", "symbol"], ["HL", "register"]]],
    [true, "        jp      nz,LOOP", [["jp", "mnemonic"], ["nz", "symbol"], ["LOOP", "symbol"]]],
];
let casesPassed = 0;
let casesFailed = 0;
for (const [caseSensitive, line, pieces] of CASES) {
    const got = pageClasses(ravlinParser(caseSensitive), line);
    let from = 0;
    for (const [piece, expected] of pieces) {
        const at = line.indexOf(piece, from);
        from = at + piece.length;
        const classes = got.slice(at, at + piece.length);
        if (at >= 0 && classes.every((name) => name === expected)) {
            ++casesPassed;
        } else {
            ++casesFailed;
            console.log(`FAILED   ${caseSensitive ? "-c " : ""}${JSON.stringify(line)}: ${JSON.stringify(piece)} is ` +
                        `${expected}, not ${[...new Set(classes)].join("/")}`);
        }
    }
}
passed += casesPassed;
failed += casesFailed;
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
