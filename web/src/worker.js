// The assembler's own thread: a 49,000-line source takes a while to assemble,
// and the page must stay responsive meanwhile. A classic worker, since
// ravlin.js is a classic script that importScripts loads.
/* global createRavlin, importScripts */
import { columnBuffers, statementColumns, symbolTable } from "./tables.js";

const started = performance.now();
importScripts("ravlin.js");
const imported = performance.now();

const encoder = new TextEncoder();
let ravlin = null;
// Only the newest request is worth answering: requests that arrive while an
// assembly runs wait in the message queue, and each replaces the one before.
let pending = null;
let scheduled = false;

// The module's arrays are copies of its own (a view into its memory would
// carry the whole heap with it through postMessage, and go stale at the next
// assembly), so they move to the page as they are; the statements as columns
// and the symbol table as its text.
function reply(flat, objects) {
    const report = flat.report;
    return {
        status: flat.status,
        listing: flat.listing,
        object: flat.object,
        messages: flat.messages,
        errors: objects.errors,
        hints: objects.hints,
        symbolCount: objects.symbols.length,
        symbolTable: symbolTable(objects.symbols),
        statements: statementColumns(report),
    };
}

function assembleLatest() {
    scheduled = false;
    if (!pending || !ravlin) return;
    const request = pending;
    pending = null;
    try {
        answerRequest(request);
    } catch (error) {
        // Every request is answered, or the page would wait for it for good.
        postMessage({ type: "result", id: request.id, version: request.version, error: String(error) });
    }
}

function answerRequest(request) {
    const source = encoder.encode(request.source);
    const begin = performance.now();
    // The assembly's time: the module's call and its report's objects, not
    // the page's own tables made from them.
    const flat = ravlin.assembleFlat(source, request.options);
    const objects = flat.report ? ravlin.reportObjects(flat.report, false) : { errors: [], hints: [], symbols: [] };
    const milliseconds = performance.now() - begin;
    const answer = reply(flat, objects);
    const transfer = [answer.listing.buffer, answer.object.buffer, answer.messages.buffer,
                      ...columnBuffers(answer.statements)];
    postMessage({ type: "result", id: request.id, version: request.version, milliseconds, result: answer }, transfer);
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
        postMessage({ type: "ready", milliseconds: performance.now() - started,
                      phases: { origin: performance.timeOrigin, started, imported, ready: performance.now() } });
        schedule();
    },
    (error) => postMessage({ type: "failed", message: String(error) }));
