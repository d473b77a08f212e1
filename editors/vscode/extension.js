// The VS Code client of ravlin-lsp: starts the server over stdin and stdout for
// the documents of the language z80-ravlin, and starts it again when one of the
// settings ravlin.serverPath or ravlin.caseSensitive changes.
'use strict';

const vscode = require('vscode');
const { LanguageClient } = require('vscode-languageclient/node');

let client;

function makeClient() {
    const config = vscode.workspace.getConfiguration('ravlin');
    const command = config.get('serverPath') || 'ravlin-lsp';
    // No `transport` field: with TransportKind.stdio the client would add a
    // `--stdio` argument, which ravlin-lsp does not take; without it the client
    // still talks to the process over its stdin and stdout.
    const serverOptions = { command, args: [] };
    const clientOptions = {
        documentSelector: [
            { scheme: 'file', language: 'z80-ravlin' },
            { scheme: 'untitled', language: 'z80-ravlin' },
        ],
        initializationOptions: { caseSensitive: config.get('caseSensitive') === true },
        outputChannelName: 'ravlin-lsp',
    };
    return new LanguageClient('ravlin', 'ravlin-lsp', serverOptions, clientOptions);
}

async function start() {
    client = makeClient();
    try {
        await client.start();
    } catch (error) {
        const command = vscode.workspace.getConfiguration('ravlin').get('serverPath') || 'ravlin-lsp';
        vscode.window.showErrorMessage(
            `ravlin: could not start the language server '${command}' (${error && error.message ? error.message : error}). ` +
                'Install ravlin-lsp or set ravlin.serverPath.');
    }
}

async function stop() {
    if (client) {
        const old = client;
        client = undefined;
        try {
            await old.stop();
        } catch (_) {
            // A server that never started has nothing to stop.
        }
    }
}

async function activate(context) {
    context.subscriptions.push(
        vscode.workspace.onDidChangeConfiguration(async (event) => {
            if (event.affectsConfiguration('ravlin.serverPath') || event.affectsConfiguration('ravlin.caseSensitive')) {
                await stop();
                await start();
            }
        }));
    await start();
}

function deactivate() {
    return stop();
}

module.exports = { activate, deactivate };
