// The ravlin playground: an editor whose source the worker assembles after
// each pause in typing, with the errors and hints marked in the text and the
// listing, object file and symbol table beside it.
import { Compartment, EditorState } from "@codemirror/state";
import {
    EditorView, drawSelection, highlightSpecialChars, highlightActiveLine, highlightActiveLineGutter, hoverTooltip, keymap,
    lineNumbers,
} from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, insertNewline, insertTab } from "@codemirror/commands";
import { HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { lintGutter, setDiagnostics } from "@codemirror/lint";
import { tags } from "@lezer/highlight";
import examples from "ravlin:examples";
import { ravlinLanguage } from "./dialect.js";
import { byteToColumn, decimalValue } from "./columns.js";
import { outputNames, rawImage } from "./files.js";
import { decodeSource, encodeSource } from "./share.js";
import { hex } from "./tables.js";

const STORAGE_KEY = "ravlin-playground";
const TYPING_PAUSE_MS = 250;
const utf8 = new TextDecoder("utf-8");
const $ = (id) => document.getElementById(id);

const highlighting = HighlightStyle.define([
    { tag: tags.labelName, color: "#795e26", fontWeight: "bold" },
    { tag: tags.keyword, color: "#0000c0" },
    { tag: tags.processingInstruction, color: "#af00db" },
    { tag: tags.standard(tags.variableName), color: "#267f99" },
    { tag: tags.constant(tags.variableName), color: "#267f99", fontStyle: "italic" },
    { tag: tags.special(tags.variableName), color: "#c04000" },
    { tag: tags.number, color: "#098658" },
    { tag: tags.string, color: "#a31515" },
    { tag: tags.lineComment, color: "#6a8a35", fontStyle: "italic" },
    { tag: tags.operator, color: "#555" },
    { tag: tags.invalid, color: "#e00", textDecoration: "underline wavy #e00" },
]);

// What the last assembly of the editor's text found, for the hover and the
// downloads.
const current = { result: null, statementByLine: new Int32Array(0), milliseconds: 0 };
const requests = { next: 1, latest: 0, shown: 0, timer: 0, sentAt: 0 };
let docVersion = 0;
let view = null;
// The colouring follows -c: register names are reserved in upper case only.
const dialect = new Compartment();
let worker = null;
// For the benchmark and the browser test: when the module was ready, and the
// worker's time for the last assembly.
window.ravlinPlayground = { ready: false, moduleMilliseconds: 0, readyMilliseconds: 0, assemblies: 0, idle };

function readOptions() {
    return {
        caseSensitive: $("opt-c").checked,
        fullListing: $("opt-f").checked,
        intelHex: $("opt-i").checked,
        symbolListing: $("opt-s").checked,
        pageLength: decimalValue($("opt-p").value),
        pageWidth: decimalValue($("opt-w").value),
        quiet: false,
        report: true,
    };
}

function optionsState() {
    return {
        flags: ["c", "f", "i", "s"].filter((letter) => $("opt-" + letter).checked).join(""),
        p: $("opt-p").value,
        w: $("opt-w").value,
    };
}

function applyOptionsState(saved) {
    if (!saved) return;
    for (const letter of ["c", "f", "i", "s"]) $("opt-" + letter).checked = String(saved.flags || "").includes(letter);
    if (typeof saved.p === "string") $("opt-p").value = saved.p;
    if (typeof saved.w === "string") $("opt-w").value = saved.w;
}

// -- assembling ----------------------------------------------------------------

function requestAssembly() {
    clearTimeout(requests.timer);
    requests.timer = 0;
    if (!worker || !view) return;
    const id = requests.next++;
    requests.latest = id;
    $("status").textContent = "assembling…";
    requests.sentAt = performance.now();
    worker.postMessage({
        type: "assemble", id, version: docVersion, source: view.state.doc.toString(), options: readOptions(),
    });
}

function scheduleAssembly() {
    clearTimeout(requests.timer);
    requests.timer = setTimeout(requestAssembly, TYPING_PAUSE_MS);
}

// `at`: when the page received the message (boot.js may have kept it a while).
function onWorkerMessage(message, created, at) {
    if (message.type === "ready") {
        window.ravlinPlayground.moduleMilliseconds = message.milliseconds;
        window.ravlinPlayground.readyMilliseconds = at - created;
        window.ravlinPlayground.readySinceNavigation = at;
        // Where the time went, from the worker's creation: its first line
        // ran, ravlin.js was loaded, the module was ready.
        const base = performance.timeOrigin + created;
        const sinceCreation = (time) => message.phases.origin + time - base;
        window.ravlinPlayground.phases = {
            started: sinceCreation(message.phases.started),
            loaded: sinceCreation(message.phases.imported),
            ready: sinceCreation(message.phases.ready),
        };
        window.ravlinPlayground.ready = true;
    } else if (message.type === "failed") {
        $("status").textContent = "The assembler could not be loaded: " + message.message;
    } else if (message.type === "result" && message.id === requests.latest && message.version === docVersion) {
        requests.shown = message.id;
        if (message.error !== undefined) {
            $("status").textContent = "The assembler failed on this source: " + message.error;
            return;
        }
        showResult(message.result, message.milliseconds);
    }
}

function onWorkerError(event) {
    $("status").textContent = "The assembler could not be loaded: " + (event.message || "worker error");
}

// The worker that boot.js started, with what it has said so far; or a new
// one, where boot.js did not run.
function startWorker() {
    const boot = window.ravlinBoot || { worker: new Worker("worker.js"), created: performance.now(), messages: [], errors: [] };
    worker = boot.worker;
    worker.onmessage = (event) => onWorkerMessage(event.data, boot.created, performance.now());
    worker.onerror = onWorkerError;
    for (const kept of boot.messages) onWorkerMessage(kept.data, boot.created, kept.at);
    for (const event of boot.errors) onWorkerError(event);
}

// -- the result ------------------------------------------------------------------

function diagnosticsOf(result, doc) {
    const marks = [];
    const mark = (item, severity, message, source) => {
        if (item.line < 1 || item.line > doc.lines) return;
        const line = doc.line(item.line);
        const from = line.from + byteToColumn(line.text, item.begin);
        const to = Math.max(from, line.from + byteToColumn(line.text, item.end));
        marks.push({ from, to, severity, message, source });
    };
    for (const error of result.errors) mark(error, "error", "error " + error.code + ": " + error.message, "ravlin");
    for (const hint of result.hints) mark(hint, "warning", hint.message, "hint " + hint.code);
    return marks.sort((a, b) => a.from - b.from);
}

// Nothing waits: no pause for typing running, no request out.
function idle() {
    return requests.timer === 0 && requests.shown === requests.latest;
}

function showResult(result, milliseconds) {
    current.result = result;
    current.milliseconds = milliseconds;
    // Each line's statement, by line number; -1 where a line has none.
    const statements = result.statements;
    let lastLine = 0;
    for (let i = 0; i < statements.count; ++i) lastLine = Math.max(lastLine, statements.line[i]);
    current.statementByLine = new Int32Array(lastLine + 1).fill(-1);
    for (let i = 0; i < statements.count; ++i) current.statementByLine[statements.line[i]] = i;
    window.ravlinPlayground.assemblies += 1;
    window.ravlinPlayground.lastMilliseconds = milliseconds;

    view.dispatch(setDiagnostics(view.state, diagnosticsOf(result, view.state.doc)));
    showInPane("listing", utf8.decode(result.listing));
    showInPane("object", utf8.decode(result.object));
    showInPane("symbols", result.symbolTable);
    showInPane("messages", utf8.decode(result.messages));
    const errors = result.errors.length;
    $("status").textContent =
        (result.status === 255 ? "fatal: " + utf8.decode(result.messages).trim()
            : errors === 0 ? "no errors" : errors + (errors === 1 ? " line with an error" : " lines with errors")) +
        (result.hints.length ? ", " + result.hints.length + (result.hints.length === 1 ? " hint" : " hints") : "") +
        " · status " + result.status + " · " + milliseconds.toFixed(1) + " ms";
    $("status").dataset.status = String(result.status);
    for (const button of document.querySelectorAll(".download")) button.disabled = false;
    document.body.dataset.assembled = String(window.ravlinPlayground.assemblies);
    // From the request to the panes filled: what the reader waits for.
    window.ravlinPlayground.lastRoundTripMilliseconds = performance.now() - requests.sentAt;
}

// The panes are editors too, read-only: an editor draws only the lines in
// sight, and a 49,000-line listing laid out whole would hold the page up for
// most of a second.
const panes = {};

function createPanes() {
    for (const id of ["listing", "object", "symbols", "messages"]) {
        panes[id] = new EditorView({
            parent: $(id),
            state: EditorState.create({
                doc: "",
                extensions: [EditorState.readOnly.of(true), EditorView.editable.of(false), highlightSpecialChars()],
            }),
        });
    }
    window.ravlinPlayground.pane = (id) => panes[id].state.doc.toString();
}

function showInPane(id, text) {
    const pane = panes[id];
    pane.dispatch({ changes: { from: 0, to: pane.state.doc.length, insert: text } });
}

// The address and bytes of a line, as the listing shows them (all of them
// here, not only six).
function describeLine(lineNumber) {
    const i = lineNumber < current.statementByLine.length ? current.statementByLine[lineNumber] : -1;
    if (i < 0) return "";
    const statements = current.result.statements;
    const code = statements.code.subarray(statements.start[i], statements.start[i + 1]);
    const bytes = Array.from(code, (byte) => hex(byte, 2)).join(" ");
    return "line " + lineNumber + ": " + hex(statements.address[i], 4) + (bytes ? "  " + bytes : "") +
        (statements.truncated[i] ? "  (a value did not fit its byte: only its low byte was stored)" : "");
}

const lineHover = hoverTooltip((hoverView, pos) => {
    const line = hoverView.state.doc.lineAt(pos);
    const text = describeLine(line.number);
    if (!text) return null;
    return {
        pos: line.from,
        create: () => {
            const dom = document.createElement("div");
            dom.className = "line-info";
            dom.textContent = text;
            return { dom };
        },
    };
}, { hoverTime: 200 });

// -- keeping and sharing the source ------------------------------------------

function saveState() {
    try {
        localStorage.setItem(STORAGE_KEY, JSON.stringify({
            source: view.state.doc.toString(), name: $("file-name").value, options: optionsState(),
        }));
    } catch (error) {
        // Storage full or refused (a private window): the page works without it.
    }
}

function savedState() {
    try {
        const saved = JSON.parse(localStorage.getItem(STORAGE_KEY) || "null");
        return saved && typeof saved.source === "string" ? saved : null;
    } catch (error) {
        return null;
    }
}

async function shareLink() {
    const fields = new URLSearchParams();
    const options = optionsState();
    fields.set("n", $("file-name").value);
    if (options.flags) fields.set("o", options.flags);
    fields.set("p", options.p);
    fields.set("w", options.w);
    fields.set("s", await encodeSource(view.state.doc.toString()));
    const link = location.href.replace(/#.*$/, "") + "#" + fields.toString();
    window.history.replaceState(null, "", link);
    $("share-link").value = link;
    $("share-link").hidden = false;
    $("share-link").select();
    try {
        await navigator.clipboard.writeText(link);
        $("notice").textContent = "The link is copied.";
    } catch (error) {
        $("notice").textContent = "Copy the link from the field.";
    }
}

// The source and options of a link, or null with a notice when the link is
// broken; the page then opens with what it would have shown anyway.
async function linkedState() {
    if (location.hash.length < 2) return null;
    const fields = new URLSearchParams(location.hash.slice(1));
    // The link has done its work: a reload shows the edited source, not the link's.
    window.history.replaceState(null, "", location.href.replace(/#.*$/, ""));
    try {
        if (!fields.has("s")) throw new Error("no source");
        const source = await decodeSource(fields.get("s"));
        return {
            source,
            name: fields.get("n") || "prog.asm",
            options: { flags: fields.get("o") || "", p: fields.get("p") || "60", w: fields.get("w") || "80" },
        };
    } catch (error) {
        $("notice").textContent = "The link's source could not be read; this is the source you had before.";
        return null;
    }
}

// -- downloads -------------------------------------------------------------------

function download(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    const anchor = document.createElement("a");
    anchor.href = url;
    anchor.download = name;
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function downloadRaw() {
    const names = outputNames($("file-name").value);
    const image = rawImage(current.result.statements);
    if (image.bytes.length === 0) {
        $("notice").textContent = "The program stores no byte: there is no binary to download.";
        return;
    }
    $("notice").textContent = "";
    download(image.start === 0x100 ? names.com : names.bin, image.bytes);
}

// -- the page ----------------------------------------------------------------------

function replaceSource(source, name) {
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: source } });
    if (name) $("file-name").value = name;
}

function setUpControls() {
    const menu = $("examples");
    for (const example of examples) {
        const option = document.createElement("option");
        option.value = example.name;
        option.textContent = example.name;
        menu.append(option);
    }
    menu.addEventListener("change", () => {
        const example = examples.find((item) => item.name === menu.value);
        if (example) replaceSource(example.text, example.name);
        menu.value = "";
    });
    $("open-file").addEventListener("change", async () => {
        const file = $("open-file").files[0];
        if (file) replaceSource(utf8.decode(await file.arrayBuffer()), file.name);
        $("open-file").value = "";
    });
    $("opt-c").addEventListener("change", () => {
        if (view) view.dispatch({ effects: dialect.reconfigure(ravlinLanguage($("opt-c").checked)) });
    });
    for (const id of ["opt-c", "opt-f", "opt-i", "opt-s", "opt-p", "opt-w"]) {
        $(id).addEventListener("input", () => {
            saveState();
            scheduleAssembly();
        });
    }
    $("file-name").addEventListener("input", saveState);
    $("share").addEventListener("click", shareLink);
    $("download-listing").addEventListener("click", () =>
        download(outputNames($("file-name").value).listing, current.result.listing));
    $("download-object").addEventListener("click", () =>
        download(outputNames($("file-name").value).object, current.result.object));
    $("download-raw").addEventListener("click", downloadRaw);
    for (const tab of document.querySelectorAll(".tab")) {
        tab.addEventListener("click", () => {
            for (const other of document.querySelectorAll(".tab")) other.classList.toggle("active", other === tab);
            for (const pane of document.querySelectorAll(".pane")) pane.hidden = pane.id !== tab.dataset.pane;
            // A pane that was hidden measured nothing; it lays out its lines now.
            panes[tab.dataset.pane].requestMeasure();
        });
    }
}

function createEditor(source) {
    view = new EditorView({
        parent: $("editor"),
        state: EditorState.create({
            doc: source,
            extensions: [
                lineNumbers(), highlightActiveLineGutter(), highlightActiveLine(), drawSelection(), history(),
                lintGutter(), lineHover, dialect.of(ravlinLanguage($("opt-c").checked)), syntaxHighlighting(highlighting),
                // A new line starts in column 1, where a label stands: carrying
                // the indentation over would turn the next label into a mnemonic.
                // Tab is a tab character, as the fields of a source are laid out.
                keymap.of([{ key: "Enter", run: insertNewline }, ...defaultKeymap, ...historyKeymap, { key: "Tab", run: insertTab }]),
                EditorView.updateListener.of((update) => {
                    if (!update.docChanged) return;
                    docVersion += 1;
                    if (!$("share-link").hidden) {
                        $("share-link").hidden = true;
                        window.history.replaceState(null, "", location.href.replace(/#.*$/, ""));
                    }
                    saveState();
                    scheduleAssembly();
                }),
                EditorView.domEventHandlers({
                    mousemove: (event, editor) => {
                        const pos = editor.posAtCoords({ x: event.clientX, y: event.clientY }, false);
                        $("where").textContent = describeLine(editor.state.doc.lineAt(pos).number);
                    },
                    mouseleave: () => {
                        $("where").textContent = "";
                    },
                }),
            ],
        }),
    });
}

async function start() {
    // First, so that the module goes on loading while the page builds its editor.
    startWorker();
    setUpControls();
    createPanes();
    const linked = await linkedState();
    const chosen = linked || savedState() ||
        { source: (examples.find((item) => item.name === "hello.asm") || examples[0] || { text: "" }).text, name: "hello.asm" };
    applyOptionsState(chosen.options);
    $("file-name").value = chosen.name || "prog.asm";
    createEditor(chosen.source);
    // A linked source is kept once it is edited, not before: opening a link
    // must not take away the source kept from the last visit.
    if (!linked) saveState();
    requestAssembly();
}

start();
