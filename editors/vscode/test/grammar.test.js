// Tokenizes sample lines of the dialect with the extension's TextMate grammar, as
// VS Code does (vscode-textmate with the Oniguruma regular expressions), and
// checks the scopes of their pieces. The mnemonics and directives to recognise
// are read from docs/REFERENCE.md, not from the grammar.
//
//   node test/grammar.test.js
//
// Prints "ok" or "FAILED" for each check and exits with 1 when one failed.
'use strict';

const fs = require('fs');
const path = require('path');
const vsctm = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const here = __dirname;
const grammarPath = path.join(here, '..', 'syntaxes', 'ravlin.tmLanguage.json');
const referencePath = path.join(here, '..', '..', '..', 'docs', 'REFERENCE.md');

let failed = 0;
let passed = 0;
function report(good, what, detail) {
    if (good) {
        passed++;
        console.log(`ok       ${what}`);
    } else {
        failed++;
        console.log(`FAILED   ${what}${detail ? `: ${detail}` : ''}`);
    }
}

async function loadGrammar() {
    const wasm = fs.readFileSync(path.join(path.dirname(require.resolve('vscode-oniguruma')), 'onig.wasm'));
    await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
    const registry = new vsctm.Registry({
        onigLib: Promise.resolve({
            createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
            createOnigString: (text) => new oniguruma.OnigString(text),
        }),
        loadGrammar: async (scopeName) => {
            if (scopeName !== 'source.z80.ravlin') return null;
            return vsctm.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath);
        },
    });
    return registry.loadGrammar('source.z80.ravlin');
}

// The tokens of one line, each with its text and scopes.
function tokenize(grammar, line) {
    const result = grammar.tokenizeLine(line, vsctm.INITIAL);
    return result.tokens.map((t) => ({
        start: t.startIndex,
        end: Math.min(t.endIndex, line.length),
        text: line.substring(t.startIndex, Math.min(t.endIndex, line.length)),
        scopes: t.scopes,
    }));
}

function show(tokens) {
    return tokens.map((t) => `${JSON.stringify(t.text)}=${t.scopes.slice(1).join(' ') || '-'}`).join('  ');
}

// Whether every token that overlaps the nth appearance (from 1) of `part` in
// `line` has a scope beginning with `scope` (or, with negate, none has).
function check(grammar, line, part, scope, { nth = 1, negate = false } = {}) {
    let at = -1;
    for (let i = 0; i < nth; i++) {
        at = line.indexOf(part, at + 1);
        if (at < 0) break;
    }
    const what = `${JSON.stringify(line)}: ${JSON.stringify(part)}${nth > 1 ? ` (#${nth})` : ''} ${negate ? 'is not' : 'is'} ${scope}`;
    if (at < 0) {
        report(false, what, 'the sample does not hold the part');
        return;
    }
    const tokens = tokenize(grammar, line);
    const over = tokens.filter((t) => t.start < at + part.length && t.end > at);
    const has = (t) => t.scopes.some((s) => s === scope || s.startsWith(scope + '.'));
    const good = over.length > 0 && (negate ? over.every((t) => !has(t)) : over.every(has));
    report(good, what, good ? '' : show(tokens));
}

// The instructions named in the reference's table of instructions: the first word
// of each form written in backquotes, where that word is no register name.
function referenceInstructions(reference) {
    const section = reference.split('### Instructions')[1].split('Points to know')[0];
    const registers = new Set(['A', 'B', 'C', 'D', 'E', 'H', 'L', 'I', 'R', 'AF', 'BC', 'DE', 'HL', 'SP', 'IX', 'IY']);
    const names = new Set();
    for (const row of section.split('\n').filter((l) => l.startsWith('|'))) {
        const forms = row.split('|')[2] || '';
        for (const m of forms.matchAll(/`([A-Z]+)\b[^`]*`/g)) {
            if (!registers.has(m[1])) names.add(m[1]);
        }
    }
    return [...names].sort();
}

// The directives and their synonyms from the reference's table of directives.
function referenceDirectives(reference) {
    const section = reference.split('### Directives')[1].split('####')[0];
    const names = new Set();
    for (const row of section.split('\n').filter((l) => /^\| `/.test(l))) {
        for (const cell of row.split('|').slice(1, 3)) {
            const m = cell.match(/`([A-Z]+)`/);
            if (m) names.add(m[1]);
        }
    }
    return [...names].sort();
}

async function main() {
    const grammar = await loadGrammar();
    const mnemonic = 'keyword.mnemonic';
    const directive = 'keyword.directive';
    const register = 'variable.language.register';
    const number = 'constant.numeric';
    const comment = 'comment.line';
    const label = 'entity.name.function.label';
    const string = 'string';
    const condition = 'support.constant.condition';

    // An indexed operand and a comment.
    let line = ' LD A,(IX+5) ; x';
    check(grammar, line, 'LD', mnemonic);
    check(grammar, line, 'A', register);
    check(grammar, line, 'IX', register);
    check(grammar, line, '5', number);
    check(grammar, line, '; x', comment);
    check(grammar, line, '(', 'punctuation.section.parens');

    // A label with its colon, and a mnemonic whose operand is the label.
    line = 'LOOP: DJNZ LOOP';
    check(grammar, line, 'LOOP:', label);
    check(grammar, line, 'DJNZ', mnemonic);
    check(grammar, line, 'LOOP', label, { nth: 2, negate: true });
    check(grammar, line, 'LOOP', mnemonic, { nth: 2, negate: true });

    // Whole-line comments: '*' in column 1 only.
    check(grammar, '* comment line', '* comment line', 'comment.line.asterisk');
    check(grammar, '; also a comment line', '; also a comment line', comment);
    check(grammar, ' *x', '*', comment, { negate: true });

    // A ';' inside a string is no comment; the one after it is.
    line = 'MSG: DB "a;b"';
    check(grammar, line, 'MSG:', label);
    check(grammar, line, 'DB', directive);
    check(grammar, line, '"a;b"', 'string.quoted.double');
    check(grammar, line, ';', comment, { negate: true });
    line = "        LD      A,';'           ; the first ';' is a character";
    check(grammar, line, "';'", 'string.quoted.single');
    check(grammar, line, '; the first', comment);

    // Labels without a colon, directives with and without a label, in any case.
    line = 'BDOS    EQU     0005H';
    check(grammar, line, 'BDOS', label);
    check(grammar, line, 'EQU', directive);
    check(grammar, line, '0005H', 'constant.numeric.hex');
    check(grammar, '        org     0100h', 'org', directive);
    check(grammar, '        org     0100h', '0100h', 'constant.numeric.hex');
    check(grammar, 'start:  ld      hl,0', 'ld', mnemonic);
    check(grammar, 'start:  ld      hl,0', 'hl', register);
    check(grammar, 'HERE', 'HERE', label);
    // An instruction in column 1 is a label, not a mnemonic.
    check(grammar, 'nop', 'nop', label);
    check(grammar, 'nop', 'nop', mnemonic, { negate: true });
    // ':' is a name character: LOOP:NOP is one label.
    check(grammar, 'LOOP:NOP', 'NOP', label);
    // A name that merely begins like a mnemonic is none.
    check(grammar, ' LDX A', 'LDX', mnemonic, { negate: true });
    check(grammar, ' LD.X A', 'LD.X', mnemonic, { negate: true });

    // The four radixes, by suffix and by prefix.
    for (const [text, kind] of [
        ['0FFH', 'hex'], ['0ffh', 'hex'], ['11111111B', 'binary'], ['255D', 'decimal'], ['255T', 'decimal'],
        ['377O', 'octal'], ['377Q', 'octal'], ['255', 'decimal'], ['$FF', 'hex'], ['$0100', 'hex'],
        ['%11111111', 'binary'], ['@377', 'octal'], ['0B', 'binary'], ['0BH', 'hex'],
    ]) {
        check(grammar, ` DW ${text},1`, text, `constant.numeric.${kind}`);
    }
    // Malformed numbers, and names that look like hexadecimal numbers.
    for (const text of ['12AB', '1E', '19O', '1_000', '$FOO']) {
        check(grammar, ` DW ${text}`, text, 'invalid.illegal');
    }
    check(grammar, ' DW FFH', 'FFH', number, { negate: true });
    // The location counter.
    check(grammar, ' JR $+2', '$', 'variable.language.location-counter');
    check(grammar, ' JR $+2', '2', number);

    // Conditions, and C both ways.
    check(grammar, ' JP NZ,LOOP', 'NZ', condition);
    check(grammar, ' RET PE', 'PE', condition);
    check(grammar, ' JR C,LOOP', 'C', register);
    // EX AF,AF': the apostrophe starts no string.
    line = " EX AF,AF' ; swap";
    check(grammar, line, "AF'", register);
    check(grammar, line, '; swap', comment);
    check(grammar, line, 'swap', string, { negate: true });

    // Delimited strings of FCC and its kin.
    check(grammar, ' FCC /ABC/ ; text', '/ABC/', 'string.unquoted.delimited');
    check(grammar, ' FCC /ABC/ ; text', '; text', comment);
    check(grammar, ' FCC XABCX', 'XABCX', 'string.unquoted.delimited');
    check(grammar, "MSG FCCZ 'ABC'", 'FCCZ', directive);
    check(grammar, ' FCC /A;B/', ';B/', comment);
    check(grammar, ' STRH !hi!', 'STRH', directive);

    // Operators and stray characters.
    check(grammar, ' DB =<1234H+1', '=<', 'keyword.operator');
    check(grammar, ' DB 1<<2', '<<', 'keyword.operator');
    check(grammar, ' DB #1', '#', 'invalid.illegal');

    // Every instruction and directive of the reference, in upper and lower case.
    const reference = fs.readFileSync(referencePath, 'utf8');
    const instructions = referenceInstructions(reference);
    const directives = referenceDirectives(reference);
    report(instructions.length >= 60, `the reference names ${instructions.length} instructions`);
    report(directives.length === 19, `the reference names ${directives.length} directives`);
    const missing = [];
    for (const name of instructions) {
        for (const spelt of [name, name.toLowerCase()]) {
            const tokens = tokenize(grammar, `L1 ${spelt} 0`);
            const t = tokens.find((x) => x.text === spelt);
            if (!t || !t.scopes.some((s) => s.startsWith(mnemonic))) missing.push(spelt);
        }
    }
    report(missing.length === 0, 'every instruction of the reference is a mnemonic', missing.join(' '));
    const missingDirectives = [];
    for (const name of directives) {
        for (const spelt of [name, name.toLowerCase()]) {
            const tokens = tokenize(grammar, `L1\t${spelt}\t0`);
            const t = tokens.find((x) => x.text === spelt);
            if (!t || !t.scopes.some((s) => s.startsWith(directive))) missingDirectives.push(spelt);
        }
    }
    report(missingDirectives.length === 0, 'every directive of the reference is a directive', missingDirectives.join(' '));

    console.log(`grammar: ${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
    console.log(`FAILED   the grammar test could not run: ${error && error.stack ? error.stack : error}`);
    process.exit(1);
});
