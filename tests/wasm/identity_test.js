#!/usr/bin/env node
// The WebAssembly module against the native ravlin command, byte for byte.
//
//   node tests/wasm/identity_test.js RAVLIN [MODULE_DIR [REPORT_DUMP]]
//
// RAVLIN is a native binary (build/release/ravlin), MODULE_DIR the folder of
// ravlin.js and ravlin.wasm (build/wasm/playground), REPORT_DUMP the native
// tests/wasm/report_dump.cpp (build/release/tests/wasm/wasm_report_dump):
// with it, the report and the hints of every source, folded and under -c,
// are compared with the native engine's too. Every source of the golden
// cases, every example, the benchmark source and a few seeded random ones are
// assembled in each option set below twice: by the command, on the source as
// prog.asm in a folder of its own, and by the module, on the same bytes. The
// listing (prog.LST), the object file (prog.HEX), the messages (standard error)
// and the status must be the same bytes. The command has a file to name in its
// messages only when one cannot be read or written, which cannot happen here,
// so nothing is left out of the comparison.
'use strict';
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');

// Each set as the command line writes it and as the module takes it.
const OPTION_SETS = [
    {args: [], options: {}},
    {args: ['-f'], options: {fullListing: true}},
    {args: ['-f', '-s'], options: {fullListing: true, symbolListing: true}},
    {args: ['-i'], options: {intelHex: true}},
    {args: ['-c', '-f'], options: {caseSensitive: true, fullListing: true}},
    {
        args: ['p=1', 'w=132', '-f', '-s'],
        options: {pageLength: 1, pageWidth: 132, fullListing: true, symbolListing: true},
    },
    {args: ['-q'], options: {quiet: true}},
    {
        args: ['-c', '-i', '-s', '-q'],
        options: {caseSensitive: true, intelHex: true, symbolListing: true, quiet: true},
    },
    // Short and narrow pages, and the values the command line takes modulo
    // 65536 (p=65541 w=65570 are p=5 w=34; p=-3 is p=65533). A width near
    // 65536 is left out: the benchmark source would list to 1.6 GB, which the
    // command writes and the module's heap of at most 2 GiB cannot hold.
    {
        args: ['p=5', 'w=34', '-f', '-s'],
        options: {pageLength: 5, pageWidth: 34, fullListing: true, symbolListing: true},
    },
    {args: ['p=0', 'w=0', '-f'], options: {pageLength: 0, pageWidth: 0, fullListing: true}},
    {
        args: ['p=65541', 'w=65570', '-f', '-s'],
        options: {pageLength: 65541, pageWidth: 65570, fullListing: true, symbolListing: true},
    },
    {args: ['p=-3', 'w=40', '-f'], options: {pageLength: -3, pageWidth: 40, fullListing: true}},
    // The report changes nothing of the outputs.
    {args: ['-f', '-s'], options: {fullListing: true, symbolListing: true, report: true}},
];

// The files of a golden case that can be a source: everything but its
// arguments, its list of inputs, its host marker and what it expects; and
// the files its inputs name.
function goldenSources() {
    const casesDir = path.join(ROOT, 'tests', 'golden', 'cases');
    const sources = [];
    for (const name of fs.readdirSync(casesDir).sort()) {
        const caseDir = path.join(casesDir, name);
        if (!fs.statSync(caseDir).isDirectory()) continue;
        const walk = (dir) => {
            for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
                const full = path.join(dir, entry.name);
                if (dir === caseDir && ['cmd', 'inputs', 'host', 'expected'].includes(entry.name))
                    continue;
                if (entry.isDirectory()) walk(full);
                else if (entry.isFile()) sources.push(full);
            }
        };
        walk(caseDir);
        const inputs = path.join(caseDir, 'inputs');
        if (fs.existsSync(inputs)) {
            for (const line of fs.readFileSync(inputs, 'utf8').split('\n')) {
                if (line.trim() !== '') sources.push(path.join(ROOT, line.trim()));
            }
        }
    }
    return sources.map((file) => ({name: path.relative(ROOT, file), bytes: fs.readFileSync(file)}));
}

function exampleSources() {
    const dir = path.join(ROOT, 'examples');
    return fs.readdirSync(dir)
        .filter((name) => name.endsWith('.asm'))
        .sort()
        .map((name) => ({name: `examples/${name}`, bytes: fs.readFileSync(path.join(dir, name))}));
}

function benchmarkSource() {
    const generated = childProcess.spawnSync(
        'python3', [path.join(ROOT, 'bench', 'gen-source.py'), '7000'], {maxBuffer: 1 << 26});
    if (generated.status !== 0) throw new Error('bench/gen-source.py 7000 failed');
    return {name: 'bench/gen-source.py 7000', bytes: generated.stdout};
}

// Lines of statements, names and numbers mixed with raw bytes: control
// characters, Ctrl-Z, bytes that are not UTF-8, lines past the reader's 254
// characters. The seed makes each the same in every run.
function randomSources() {
    const pieces = [
        ' LD A,(IX+5)', 'LOOP: DJNZ LOOP', ' JR FAR', ' DB \'AB\',300', ' DW $+2', ' ORG 8000H',
        'X EQU 1/0', ' TITLE \'T\'', ' PAGE', ' END START', ' FCC /TEXT/', '* comment',
        ' LD HL,\'xy\'', ' EX AF,AF\'', ' DS 10', 'START:', ' RET NZ', ' IM 2', ' OUT (C),0',
        '\t', ' ', ',', '(', ')', '\'', '"', '\r', '\x1A', '\x00', '\xC3\xA9', '\xFF\xFE',
    ];
    const sources = [];
    let seed = 22;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    for (let n = 0; n < 8; ++n) {
        const chunks = [];
        for (let line = 0; line < 200; ++line) {
            let text = '';
            const parts = 1 + (next() % 4);
            for (let p = 0; p < parts; ++p) text += pieces[next() % pieces.length];
            if (next() % 50 === 0) text += 'A'.repeat(300);
            chunks.push(Buffer.from(text + (next() % 10 === 0 ? '\r\n' : '\n'), 'latin1'));
        }
        sources.push({name: `random source ${n}`, bytes: Buffer.concat(chunks)});
    }
    return sources;
}

// One copy of each distinct source, under the first name it was found by.
function distinct(sources) {
    const seen = new Set();
    return sources.filter((source) => {
        const digest = crypto.createHash('sha256').update(source.bytes).digest('hex');
        if (seen.has(digest)) return false;
        seen.add(digest);
        return true;
    });
}

function readIfThere(file) { return fs.existsSync(file) ? fs.readFileSync(file) : null; }

function runNative(ravlin, work, bytes, args) {
    for (const name of fs.readdirSync(work)) fs.rmSync(path.join(work, name));
    fs.writeFileSync(path.join(work, 'prog.asm'), bytes);
    const run = childProcess.spawnSync(ravlin, ['prog.asm', ...args], {cwd: work, maxBuffer: 1 << 28});
    if (run.error) throw run.error;
    return {
        status: run.status,
        listing: readIfThere(path.join(work, 'prog.LST')),
        object: readIfThere(path.join(work, 'prog.HEX')),
        messages: run.stderr,
    };
}

// Where two outputs first part, with a little of each side from there.
function firstDifference(native, module) {
    if (native === null) return 'the command wrote no such file';
    const a = Buffer.from(native);
    const b = Buffer.from(module);
    let i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) ++i;
    const show = (buffer) => JSON.stringify(buffer.subarray(i, i + 40).toString('latin1'));
    return `${a.length} and ${b.length} bytes, first apart at byte ${i}: ` +
           `command ${show(a)}, module ${show(b)}`;
}

function differences(native, module) {
    const found = [];
    if (native.status !== module.status)
        found.push(`status: command ${native.status}, module ${module.status}`);
    for (const part of ['listing', 'object', 'messages']) {
        const a = native[part];
        if (a === null || Buffer.compare(a, Buffer.from(module[part])) !== 0)
            found.push(`${part}: ${firstDifference(a, module[part])}`);
    }
    return found;
}

// The module's report in report_dump's lines: every text back in UTF-8 and
// in hexadecimal, the bytes too.
function reportLines(result) {
    const hex = (bytes) => (bytes.length === 0 ? '-' : Buffer.from(bytes).toString('hex'));
    const text = (value) => hex(Buffer.from(value, 'utf8'));
    const span = (where) => `${where.line} ${where.begin} ${where.end}`;
    const lines = [];
    for (const e of result.errors) lines.push(`E ${span(e)} ${e.code} ${text(e.message)}`);
    for (const s of result.statements)
        lines.push(`S ${s.line} ${s.address} ${hex(s.bytes)} ${s.truncated ? 1 : 0}`);
    for (const y of result.symbols) {
        const uses = y.references.map((r) => ` ${r.line}:${r.begin}-${r.end}`).join('');
        lines.push(`Y ${text(y.name)} ${y.value} ${y.line}${uses}`);
    }
    for (const h of result.hints) lines.push(`H ${span(h)} ${text(h.code)} ${text(h.message)}`);
    return lines.map((line) => line + '\n').join('');
}

function reportDifference(reportDump, work, source, module, caseSensitive) {
    fs.writeFileSync(path.join(work, 'prog.asm'), source.bytes);
    const dump = childProcess.spawnSync(
        reportDump, ['prog.asm', ...(caseSensitive ? ['-c'] : [])],
        {cwd: work, maxBuffer: 1 << 28, encoding: 'latin1'});
    if (dump.error || dump.status !== 0) return `report_dump failed (${dump.status})`;
    const result =
        module.assemble(new Uint8Array(source.bytes), {report: true, quiet: true, caseSensitive});
    const native = dump.stdout.split('\n');
    const ported = reportLines(result).split('\n');
    for (let i = 0; i < Math.max(native.length, ported.length); ++i) {
        if (native[i] !== ported[i])
            return `item ${i + 1}: native ${JSON.stringify(native[i])}, module ${JSON.stringify(ported[i])}`;
    }
    return null;
}

async function main() {
    const [ravlin, moduleDir = path.join(ROOT, 'build', 'wasm', 'playground'), reportDump] =
        process.argv.slice(2);
    if (!ravlin) {
        console.error('usage: node tests/wasm/identity_test.js RAVLIN [MODULE_DIR [REPORT_DUMP]]');
        process.exit(2);
    }
    const createRavlin = require(path.resolve(moduleDir, 'ravlin.js'));
    const module = await createRavlin(
        {wasmBinary: fs.readFileSync(path.resolve(moduleDir, 'ravlin.wasm'))});

    const sources = distinct(
        [...goldenSources(), ...exampleSources(), benchmarkSource(), ...randomSources()]);
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ravlin-identity-'));
    let runs = 0;
    let reports = 0;
    let differing = 0;
    try {
        for (const source of sources) {
            const bytes = new Uint8Array(source.bytes);
            for (const set of OPTION_SETS) {
                const native = runNative(path.resolve(ravlin), work, source.bytes, set.args);
                const found = differences(native, module.assemble(bytes, set.options));
                ++runs;
                if (found.length === 0) continue;
                ++differing;
                if (differing <= 20) {
                    console.log(`DIFFERENT  ${source.name} ${set.args.join(' ')}` +
                                `${set.options.report ? ' (with the report)' : ''}`);
                    for (const line of found) console.log(`    ${line}`);
                }
            }
            if (reportDump === undefined) continue;
            for (const caseSensitive of [false, true]) {
                const found = reportDifference(path.resolve(reportDump), work, source, module,
                                               caseSensitive);
                ++runs;
                ++reports;
                if (found === null) continue;
                ++differing;
                if (differing <= 20) {
                    console.log(`DIFFERENT  ${source.name} report${caseSensitive ? ' -c' : ''}`);
                    console.log(`    ${found}`);
                }
            }
        }
    } finally {
        fs.rmSync(work, {recursive: true, force: true});
    }
    console.log(`identity: ${sources.length} sources in ${OPTION_SETS.length} option sets` +
                `${reports ? `, and ${reports} reports against the native engine's` : ''}: ` +
                `${runs} runs, ${differing} with a difference`);
    console.log(`${runs - differing} passed, ${differing} failed`);
    process.exit(differing === 0 && runs > 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
