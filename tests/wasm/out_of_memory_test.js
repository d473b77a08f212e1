#!/usr/bin/env node
// Out of memory in the WebAssembly module: with the heap capped at 32 MiB
// (the ravlin_module_capped target), an assembly that needs more ends with
// status 255 and "Out of memory", and the same module instance goes on
// assembling as before.
//
//   node tests/wasm/out_of_memory_test.js RAVLIN [CAPPED_MODULE_DIR]
//
// RAVLIN is a native binary (build/release/ravlin): what an assembly gives
// when it does fit is checked against it. CAPPED_MODULE_DIR holds the capped
// ravlin.js and ravlin.wasm (build/wasm/capped).
//
// Sources of growing size make memory run out at every stage in turn: the
// copy of the source, the engine's state, the symbol table of pass 1, the
// listing of pass 2, the report and the hints. After each, a small program
// must still give its hand-worked records. Under -q the message has no
// "Pass 1... " before it to have made room for it: libc++ keeps only 10
// bytes in a short string on wasm32, so "Out of memory\n" needs room that
// was there before memory ran out.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '..', '..');

// 0100 3E 01 LD A,1; 0102 D3 01 OUT (1),A; 0104 EE 01 XOR 1; 0106 18 FA
// JR LOOP (0102 - 0108 = -6): one S1 record of 8 bytes, count 0B, whose
// count, address and data add up to 320H, so the checksum is FF - 20H.
const BLINK = '        ORG 100H\nSTART:  LD A,1\nLOOP:   OUT (1),A\n        XOR 1\n' +
              '        JR LOOP\n        END START\n';
const BLINK_OBJECT = 'S10B01003E01D301EE0118FADF\nS9030000FC\n';
const BLINK_LISTING_LINE = '0106  18 FA                  5          JR LOOP\n';

// A label a line, each used once further on, with a comment to make the line
// long: every stage of a run grows with the count. Without labels the symbol
// table stays small and the listing and the report grow alone.
function source(lines, labelled) {
    const parts = [' ORG 0\n'];
    for (let i = 0; i < lines; ++i) {
        const label = labelled ? `L${i}:` : '';
        parts.push(`${label} DW L${labelled ? i : 0}+1 ; a comment that makes the line longer\n`);
    }
    if (!labelled) parts.push('L0: NOP\n');
    return Buffer.from(parts.join(''));
}

const decode = (bytes) => Buffer.from(bytes).toString('latin1');

let passed = 0;
let failed = 0;
function check(condition, what) {
    if (condition) {
        ++passed;
    } else {
        ++failed;
        console.log(`FAILED   ${what}`);
    }
}

function runNative(ravlin, bytes, args) {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ravlin-oom-'));
    try {
        fs.writeFileSync(path.join(work, 'prog.asm'), bytes);
        const run = childProcess.spawnSync(ravlin, ['prog.asm', ...args], {cwd: work});
        return {
            status: run.status,
            listing: fs.readFileSync(path.join(work, 'prog.LST')),
            object: fs.readFileSync(path.join(work, 'prog.HEX')),
            messages: run.stderr,
        };
    } finally {
        fs.rmSync(work, {recursive: true, force: true});
    }
}

function sameAsNative(native, result) {
    return native.status === result.status &&
           Buffer.compare(native.listing, Buffer.from(result.listing)) === 0 &&
           Buffer.compare(native.object, Buffer.from(result.object)) === 0 &&
           Buffer.compare(native.messages, Buffer.from(result.messages)) === 0;
}

function blinkStillAssembles(module, after) {
    const result = module.assemble(Buffer.from(BLINK), {fullListing: true, report: true});
    check(result.status === 0 && decode(result.object) === BLINK_OBJECT &&
              decode(result.listing).includes(BLINK_LISTING_LINE) &&
              decode(result.messages) === 'Pass 1... Pass 2... 0 error(s).\n' &&
              result.statements.length === 6 && result.symbols.length === 2,
          `the next assembly after ${after} gives the program's records`);
}

const SETS = [
    {name: '', args: [], options: {}},
    {name: '-q', args: ['-q'], options: {quiet: true}},
    {name: '-f -s', args: ['-f', '-s'], options: {fullListing: true, symbolListing: true}},
    {name: '-q -f -s', args: ['-q', '-f', '-s'], options: {quiet: true, fullListing: true, symbolListing: true}},
    {name: 'report', args: ['-q'], options: {quiet: true, report: true}},
];

// Every allocation of a run of the small program fails in turn, alone and
// with every one after it, through ravlin.assemble and through the engine
// itself, quiet or not and with the report or without: each run ends as
// usual or with status 255 and its one message, the engine never lets an
// exception out, and the next run gives the program's records.
async function sweepEveryAllocation(sweepDir) {
    const createRavlin = require(path.join(sweepDir, 'ravlin.js'));
    const module = await createRavlin({wasmBinary: fs.readFileSync(path.join(sweepDir, 'ravlin.wasm'))});
    const blink = new Uint8Array(Buffer.from(BLINK));
    module.setEngineSource(BLINK);
    const expected = (messages, quiet) =>
        messages === (quiet ? '' : 'Pass 1... Pass 2... 0 error(s).\n');
    const fatal = (messages) =>
        messages.endsWith('Out of memory\n') || messages.endsWith('Symbol table overflow');
    let sweptRuns = 0;
    for (const quiet of [false, true]) {
        for (const report of [false, true]) {
            const options = {quiet, report, fullListing: true, symbolListing: true};
            module.stopFailing();
            module.assemble(blink, options);
            const bindingAllocations = module.stopFailing();
            module.engineRun(quiet, report);
            const engineAllocations = module.stopFailing();
            const what = `${quiet ? '-q ' : ''}${report ? 'report ' : ''}`;
            check(bindingAllocations > 3 && engineAllocations > 3,
                  `${what}the runs allocate (${bindingAllocations}, ${engineAllocations})`);
            for (const keepFailing of [false, true]) {
                for (let n = 0; n < bindingAllocations; ++n) {
                    module.failAfter(n, keepFailing);
                    const result = module.assemble(blink, options);
                    module.stopFailing();
                    const messages = decode(result.messages);
                    check(result.status === 0 ? expected(messages, quiet) :
                                                result.status === 255 && fatal(messages),
                          `${what}ravlin.assemble, allocation ${n} failing${keepFailing ? ' on' : ''}: ` +
                              `status ${result.status}, ${JSON.stringify(messages)}`);
                    blinkStillAssembles(module, `allocation ${n} failed in ravlin.assemble`);
                    ++sweptRuns;
                }
                for (let n = 0; n < engineAllocations; ++n) {
                    module.failAfter(n, keepFailing);
                    const outcome = module.engineRun(quiet, report);
                    module.stopFailing();
                    const messages = outcome.escaped ? '' : decode(outcome.messages);
                    // With not one allocation to be had, not even the
                    // message's room, the status says it alone.
                    const nothingAtAll = n === 0 && keepFailing && messages === '';
                    check(!outcome.escaped &&
                              (outcome.status === 0 ? expected(messages, quiet) :
                                                      outcome.status === 255 &&
                                                          (fatal(messages) || nothingAtAll)),
                          `${what}ravlin::assemble, allocation ${n} failing${keepFailing ? ' on' : ''}: ` +
                              (outcome.escaped ? 'an exception escaped' :
                                                 `status ${outcome.status}, ${JSON.stringify(messages)}`));
                    ++sweptRuns;
                }
            }
        }
    }
    console.log(`allocation sweep: ${sweptRuns} runs, each with one allocation failing`);
}

async function main() {
    const [ravlin, moduleDir = path.join(ROOT, 'build', 'wasm', 'capped'),
           sweepDir = path.join(ROOT, 'build', 'wasm', 'allocation-sweep')] = process.argv.slice(2);
    if (!ravlin) {
        console.error('usage: node tests/wasm/out_of_memory_test.js RAVLIN [CAPPED_MODULE_DIR ' +
                      '[SWEEP_MODULE_DIR]]');
        process.exit(2);
    }
    const createRavlin = require(path.resolve(moduleDir, 'ravlin.js'));
    const module = await createRavlin(
        {wasmBinary: fs.readFileSync(path.resolve(moduleDir, 'ravlin.wasm'))});

    let outOfMemory = 0;
    let fitted = 0;
    for (const set of SETS) {
        let setOutOfMemory = 0;
        // From what fits with room to spare to what cannot fit at all.
        for (let lines = 25000; lines <= 400000; lines = Math.round(lines * 1.25)) {
            for (const labelled of [true, false]) {
                const bytes = source(lines, labelled);
                const result = module.assemble(new Uint8Array(bytes), set.options);
                const what = `${lines} lines${labelled ? ' with labels' : ''} ${set.name}`;
                const messages = decode(result.messages);
                if (result.status === 255) {
                    ++outOfMemory;
                    // A symbol table that cannot grow is a fatal condition of
                    // its own, with its own message; anything else that runs
                    // out is "Out of memory".
                    if (messages.includes('Out of memory')) ++setOutOfMemory;
                    check(messages.includes('Out of memory') ||
                              (labelled && messages.endsWith('Symbol table overflow')),
                          `${what}: status 255 says why (${JSON.stringify(messages)})`);
                    check(result.errors.length === 0 && result.statements.length === 0 &&
                              result.symbols.length === 0 && result.hints.length === 0,
                          `${what}: no report after running out of memory`);
                } else {
                    ++fitted;
                    check(sameAsNative(runNative(path.resolve(ravlin), bytes, set.args), result),
                          `${what}: what fits is what the command gives`);
                }
                blinkStillAssembles(module, what);
            }
        }
        check(setOutOfMemory > 0, `${set.name || 'no options'}: some sources ran out of memory`);
    }

    // The source alone is more than the heap can take: the binding's copy of it fails.
    const huge = new Uint8Array(40 << 20).fill(0x20);
    const result = module.assemble(huge, {quiet: true});
    check(result.status === 255 && decode(result.messages) === 'Out of memory\n',
          'a source larger than the heap: status 255 and "Out of memory"');
    blinkStillAssembles(module, 'a source larger than the heap');

    console.log(`out of memory: ${outOfMemory} runs ran out, ${fitted} fitted and equalled the command`);

    await sweepEveryAllocation(path.resolve(sweepDir));
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
