// Linked into ravlin.js before the generated code (emcc --pre-js). node 18
// and later have fetch, which emscripten 3.1.6 then takes as the way to
// ravlin.wasm, and which cannot read a file: in node, unless the caller
// passes wasmBinary, the bytes are read from beside ravlin.js.
if (typeof process == 'object' && typeof process.versions == 'object' &&
    typeof process.versions.node == 'string' && typeof importScripts != 'function' &&
    !Module['wasmBinary']) {
    Module['wasmBinary'] = require('fs').readFileSync(require('path').join(__dirname, 'ravlin.wasm'));
}
