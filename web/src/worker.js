// The assembler's own thread: a 49,000-line source takes a while to assemble,
// and the page must stay responsive meanwhile. A classic worker, since
// ravlin.js is a classic script that importScripts loads.
/* global createRavlin, importScripts */
const started = performance.now();
importScripts("ravlin.js");

const encoder = new TextEncoder();
let ravlin = null;
// Only the newest request is worth answering: requests that arrive while an
// assembly runs wait in the message queue, and each replaces the one before.
let pending = null;
let scheduled = false;

// Byte arrays of their own: a view into the module's memory would carry the
// whole heap with it through postMessage, and go stale at the next assembly.
function ownCopies(result) {
    return {
        status: result.status,
        listing: new Uint8Array(result.listing),
        object: new Uint8Array(result.object),
        messages: new Uint8Array(result.messages),
        errors: result.errors,
        hints: result.hints,
        symbols: result.symbols,
        statements: result.statements.map((s) => ({
            line: s.line, address: s.address, bytes: new Uint8Array(s.bytes), truncated: s.truncated,
        })),
    };
}

function assembleLatest() {
    scheduled = false;
    if (!pending || !ravlin) return;
    const request = pending;
    pending = null;
    const source = encoder.encode(request.source);
    const begin = performance.now();
    const result = ravlin.assemble(source, request.options);
    const milliseconds = performance.now() - begin;
    const reply = ownCopies(result);
    const transfer = [reply.listing.buffer, reply.object.buffer, reply.messages.buffer];
    postMessage({ type: "result", id: request.id, version: request.version, milliseconds, result: reply }, transfer);
}

function schedule() {
    if (scheduled) return;
    scheduled = true;
    setTimeout(assembleLatest, 0);
}

self.onmessage = (event) => {
    if (event.data.type !== "assemble") return;
    pending = event.data;
    schedule();
};

createRavlin().then(
    (module) => {
        ravlin = module;
        postMessage({ type: "ready", milliseconds: performance.now() - started });
        schedule();
    },
    (error) => postMessage({ type: "failed", message: String(error) }));
