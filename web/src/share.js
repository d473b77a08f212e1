// The source in a link: deflated (raw DEFLATE, as CompressionStream makes it)
// and written in base64url, so that a link stays short and survives being
// pasted anywhere.

async function streamThrough(bytes, transform) {
    const stream = new Blob([bytes]).stream().pipeThrough(transform);
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

function toBase64Url(bytes) {
    let binary = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
}

export async function encodeSource(source) {
    const packed = await streamThrough(new TextEncoder().encode(source), new CompressionStream("deflate-raw"));
    return toBase64Url(packed);
}

// DEFLATE packs a run of one byte a thousand to one: a link of a few
// megabytes could unpack to gigabytes and take the tab down with it. No
// source a person shares comes near this.
export const MAX_LINKED_SOURCE_BYTES = 16 * 1024 * 1024;

// The stream's bytes, or a throw once they pass `limit`.
async function unpackAtMost(bytes, limit) {
    const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
    const chunks = [];
    let total = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        total += value.length;
        if (total > limit) {
            await reader.cancel();
            throw new Error("the linked source is larger than " + limit + " bytes");
        }
        chunks.push(value);
    }
    const all = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
        all.set(chunk, at);
        at += chunk.length;
    }
    return all;
}

// Throws when the text is no source this page wrote: bad base64, a broken
// stream, bytes that are not UTF-8, more than MAX_LINKED_SOURCE_BYTES.
export async function decodeSource(text) {
    const bytes = await unpackAtMost(fromBase64Url(text), MAX_LINKED_SOURCE_BYTES);
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}
