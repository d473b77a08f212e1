// Activates extension.js outside VS Code, with a stand-in for the `vscode`
// module (any member is a harmless function or class) and child_process.spawn
// replaced by a recorder, and checks what the real vscode-languageclient does
// with the settings: which program it starts, with which arguments, and the
// initializationOptions of the first message, the initialize request. No
// server runs.
//
//   node test/client.test.js
//
// Prints "ok" or "FAILED" for each case and exits with 1 when one failed.
'use strict';

const path = require('path');
const cp = require('child_process');

// The cases: the settings as VS Code would return them, and what must be sent.
const cases = [
    {
        what: 'the settings ravlin.serverPath and ravlin.caseSensitive',
        settings: { serverPath: '/opt/talverin/bin/ravlin-lsp', caseSensitive: true },
        want: { command: '/opt/talverin/bin/ravlin-lsp', args: [], method: 'initialize', init: { caseSensitive: true } },
    },
    {
        what: 'caseSensitive false',
        settings: { serverPath: 'ravlin-lsp', caseSensitive: false },
        want: { command: 'ravlin-lsp', args: [], method: 'initialize', init: { caseSensitive: false } },
    },
    {
        what: 'no settings at all',
        settings: {},
        want: { command: 'ravlin-lsp', args: [], method: 'initialize', init: { caseSensitive: false } },
    },
];

function runCase(settings) {
    const Module = require('module');
    const { PassThrough } = require('stream');
    const events = require('events');

    function stand_in(name) {
        const target = function () {};
        return new Proxy(target, {
            get(t, prop) {
                if (prop === 'then') return undefined; // not a promise
                if (!(prop in t)) t[prop] = stand_in(`${name}.${String(prop)}`);
                return t[prop];
            },
            construct() { return stand_in(`new ${name}`); },
            apply() { return stand_in(`${name}()`); },
        });
    }
    const vscode = stand_in('vscode');
    vscode.workspace.getConfiguration = (section) => ({
        get: (key) => (section === 'ravlin' ? settings[key] : undefined),
    });
    vscode.workspace.workspaceFolders = undefined;
    vscode.workspace.textDocuments = [];
    vscode.window.createOutputChannel = () => ({ append() {}, appendLine() {}, show() {}, dispose() {}, name: 'ravlin-lsp' });
    vscode.version = '1.90.0';
    const load = Module._load;
    Module._load = function (request) {
        if (request === 'vscode') return vscode;
        return load.apply(this, arguments);
    };

    cp.spawn = (command, args) => {
        const proc = new events.EventEmitter();
        proc.pid = 4242;
        proc.stdin = new PassThrough();
        proc.stdout = new PassThrough();
        proc.stderr = new PassThrough();
        let written = '';
        proc.stdin.on('data', (chunk) => {
            written += chunk;
            const header = written.match(/^Content-Length: (\d+)\r\n(?:[^\r\n]*\r\n)*\r\n/);
            if (!header) return;
            const body = Buffer.from(written.slice(header[0].length));
            if (body.length < Number(header[1])) return;
            const message = JSON.parse(body.subarray(0, Number(header[1])).toString());
            const params = message.params || {};
            process.stdout.write(JSON.stringify({ command, args, method: message.method, init: params.initializationOptions }));
            process.exit(0);
        });
        return proc;
    };
    setTimeout(() => {
        process.stdout.write('"no program was started within 5 s"');
        process.exit(0);
    }, 5000);
    require(path.join(__dirname, '..', 'extension.js'))
        .activate({ subscriptions: [] })
        .catch((error) => {
            process.stdout.write(JSON.stringify(`activate failed: ${error && error.message}`));
            process.exit(0);
        });
}

if (process.argv[2] === '--case') {
    runCase(JSON.parse(process.argv[3]));
} else {
    let failed = 0;
    for (const c of cases) {
        const run = cp.spawnSync(process.execPath, [__filename, '--case', JSON.stringify(c.settings)], { encoding: 'utf8', timeout: 20000 });
        const got = run.stdout;
        const good = got === JSON.stringify(c.want);
        if (!good) failed++;
        console.log(`${good ? 'ok      ' : 'FAILED  '} the client starts the server for ${c.what}` +
            (good ? '' : `: expected ${JSON.stringify(c.want)}, got ${got || '(nothing)'} ${run.stderr || ''}`));
    }
    console.log(`client: ${cases.length - failed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
}
