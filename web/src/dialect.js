// The colouring of ravlin's Z80 dialect (docs/REFERENCE.md): a label in
// column 1, a mnemonic or directive, operands, a comment after ';', and whole
// comment lines that begin with '*'. The rules follow the TextMate grammar in
// editors/vscode, so the page and the editors colour a line alike.
import { StreamLanguage } from "@codemirror/language";
import { tags } from "@lezer/highlight";

const MNEMONICS = new Set(
    ("ADC ADD AND BIT CALL CCF CPDR CPD CPIR CPI CPL CP DAA DEC DI DJNZ EI EXX EX HALT IM " +
     "INC INDR IND INIR INI IN JP JR LDDR LDD LDIR LDI LD NEG NOP OR OTDR OTIR OUTD OUTI " +
     "OUT POP PUSH RES RETI RETN RET RLA RLCA RLC RLD RL RRA RRCA RRC RRD RR RST SBC SCF " +
     "SET SLA SRA SRL SUB XOR").split(" "));
const DIRECTIVES = new Set("DB FCB DW FDB DRW RDB DS RMB EQU ORG END PAGE TITLE".split(" "));
// Their operand is a string between two delimiters of the writer's choice.
const DELIMITED = new Set("FCC FCCH FCCZ STR STRH STRZ".split(" "));
const REGISTERS = new Set("AF BC DE HL SP IX IY A B C D E H L I R".split(" "));
const CONDITIONS = new Set("NZ NC PO PE Z P M".split(" "));

const NAME_START = /[A-Za-z._:?]/;
const NAME_REST = /[A-Za-z0-9._:?]/;
// A number that begins with a digit takes its radix from its last character.
const NUMBER_FORMS = [
    /^[0-9][0-9A-Fa-f]*[Hh]$/,
    /^[01]+[Bb]$/,
    /^[0-7]+[OoQq]$/,
    /^[0-9]+[DdTt]?$/,
];

function readName(stream) {
    stream.next();
    stream.eatWhile(NAME_REST);
    return stream.current();
}

function readNumber(stream) {
    stream.eatWhile(NAME_REST);
    return NUMBER_FORMS.some((form) => form.test(stream.current())) ? "number" : "invalid";
}

// After '$': a hexadecimal number when a hexadecimal digit follows, else the
// location counter.
function readDollar(stream) {
    if (!stream.match(/^[0-9A-Fa-f]/, false)) return "counter";
    stream.eatWhile(/[0-9A-Fa-f]/);
    if (stream.match(NAME_REST, false)) {
        stream.eatWhile(NAME_REST);
        return "invalid";
    }
    return "number";
}

// After '%' or '@': blanks may stand before the digits, and no digits is 0.
function readPrefixed(stream, digits) {
    stream.eatWhile(/[ \t]/);
    stream.eatWhile(digits);
    if (stream.match(NAME_REST, false)) {
        stream.eatWhile(NAME_REST);
        return "invalid";
    }
    return "number";
}

function readQuoted(stream, quote) {
    while (!stream.eol()) {
        if (stream.next() === quote) return "string";
    }
    return "invalid";
}

// Register and condition names are reserved in any case, and under -c in
// upper case only: there `hl` is an ordinary symbol.
function reservedKind(word, caseSensitive) {
    const name = caseSensitive ? word : word.toUpperCase();
    if (REGISTERS.has(name)) return "register";
    if (CONDITIONS.has(name)) return "condition";
    return "symbol";
}

function readOperand(stream, caseSensitive) {
    const ch = stream.peek();
    if (ch === ";") {
        stream.skipToEnd();
        return "comment";
    }
    if (ch === '"' || ch === "'") return readQuoted(stream, stream.next());
    if (/[0-9]/.test(ch)) return readNumber(stream);
    if (ch === "$") {
        stream.next();
        return readDollar(stream);
    }
    if (ch === "%") {
        stream.next();
        return readPrefixed(stream, /[01]/);
    }
    if (ch === "@") {
        stream.next();
        return readPrefixed(stream, /[0-7]/);
    }
    if (NAME_START.test(ch)) {
        const kind = reservedKind(readName(stream), caseSensitive);
        if (kind === "register" && /^af$/i.test(stream.current())) stream.eat("'");
        return kind;
    }
    if (stream.match(/^(=<|=>|<=|>=|==|!=|<<|>>|[-+*/\\<>=~&^|!])/)) return "operator";
    if (stream.match(/^[,()]/)) return "punctuation";
    stream.next();
    return /[#[\]{}`]/.test(ch) ? "invalid" : null;
}

// The operand of FCC and its kin: the first character after the blanks is the
// delimiter, and the string runs to its next appearance, a ';' or the line end.
function readDelimited(stream) {
    const delimiter = stream.next();
    while (!stream.eol() && stream.peek() !== ";") {
        if (stream.next() === delimiter) return "string";
    }
    return "invalid";
}

const parser = (caseSensitive) => ({
    name: "ravlin",
    startState: () => ({ field: "label" }),
    copyState: (state) => ({ field: state.field }),
    token(stream, state) {
        if (stream.sol()) {
            state.field = "label";
            if (stream.peek() === "*") {
                stream.skipToEnd();
                return "comment";
            }
            if (NAME_START.test(stream.peek())) {
                readName(stream);
                state.field = "mnemonic";
                return "label";
            }
        }
        if (stream.eatSpace()) {
            if (state.field === "label") state.field = "mnemonic";
            return null;
        }
        if (stream.peek() === ";") {
            stream.skipToEnd();
            return "comment";
        }
        if (state.field === "label") {
            // Something other than a name in column 1: a label field in error.
            stream.eatWhile(/[^ \t;]/);
            state.field = "mnemonic";
            return "invalid";
        }
        if (state.field === "mnemonic") {
            state.field = "operands";
            if (NAME_START.test(stream.peek())) {
                const word = readName(stream).toUpperCase();
                if (MNEMONICS.has(word)) return "mnemonic";
                if (DIRECTIVES.has(word)) return "directive";
                if (DELIMITED.has(word)) {
                    state.field = "delimited";
                    return "directive";
                }
                return "invalid";
            }
        }
        if (state.field === "delimited") {
            state.field = "operands";
            return readDelimited(stream);
        }
        return readOperand(stream, caseSensitive);
    },
    languageData: { commentTokens: { line: ";" } },
    tokenTable: {
        label: tags.labelName,
        mnemonic: tags.keyword,
        directive: tags.processingInstruction,
        register: tags.standard(tags.variableName),
        condition: tags.constant(tags.variableName),
        symbol: tags.variableName,
        number: tags.number,
        string: tags.string,
        comment: tags.lineComment,
        counter: tags.special(tags.variableName),
        operator: tags.operator,
        punctuation: tags.punctuation,
        invalid: tags.invalid,
    },
});

// The stream parser itself, for the test that holds it against the grammar.
export const ravlinParser = parser;

const languages = [StreamLanguage.define(parser(false)), StreamLanguage.define(parser(true))];

// The dialect as ravlin reads it with -c (caseSensitive) or without.
export function ravlinLanguage(caseSensitive) {
    return languages[caseSensitive ? 1 : 0];
}
