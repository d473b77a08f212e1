#!/usr/bin/env node
// The WebAssembly module's side of bench/wasm-speed.
//
//   node bench/wasm-speed.js load MODULE_DIR
//     one load: prints the milliseconds from reading ravlin.wasm to a module
//     ready to assemble (run in a fresh process each time)
//   node bench/wasm-speed.js assemble MODULE_DIR SOURCE ROUNDS [-f] [-s] [-q] [-r]
//     the source assembled ROUNDS times in one instance, after two runs to
//     warm up: the median and the fastest run, as bench/assemble_timing.cpp
//     prints them for the native engine
'use strict';
const fs = require('fs');
const path = require('path');

async function load(moduleDir) {
    const start = performance.now();
    const createRavlin = require(path.resolve(moduleDir, 'ravlin.js'));
    const module = await createRavlin(
        {wasmBinary: fs.readFileSync(path.resolve(moduleDir, 'ravlin.wasm'))});
    const ready = performance.now();
    if (typeof module.assemble !== 'function') throw new Error('no assemble in the module');
    return {module, milliseconds: ready - start};
}

async function main() {
    const [what, moduleDir, sourcePath, roundsText, ...flags] = process.argv.slice(2);
    if (what === 'load') {
        console.log((await load(moduleDir)).milliseconds.toFixed(2));
        return;
    }
    const {module} = await load(moduleDir);
    const source = new Uint8Array(fs.readFileSync(sourcePath));
    const options = {
        fullListing: flags.includes('-f'),
        symbolListing: flags.includes('-s'),
        quiet: flags.includes('-q'),
        report: flags.includes('-r'),
    };
    const rounds = Math.max(1, Number(roundsText));
    let last;
    for (let i = 0; i < 2; ++i) last = module.assemble(source, options);
    const times = [];
    for (let i = 0; i < rounds; ++i) {
        const start = performance.now();
        last = module.assemble(source, options);
        times.push(performance.now() - start);
    }
    times.sort((a, b) => a - b);
    console.log(`median ${times[Math.floor(times.length / 2)].toFixed(2)} ms, ` +
                `fastest ${times[0].toFixed(2)} ms; status ${last.status}, ` +
                `listing ${last.listing.length} bytes, object ${last.object.length} bytes`);
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
