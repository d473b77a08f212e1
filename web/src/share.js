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

// Throws when the text is no source this page wrote: bad base64, a broken
// stream, bytes that are not UTF-8.
export async function decodeSource(text) {
    const bytes = await streamThrough(fromBase64Url(text), new DecompressionStream("deflate-raw"));
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
}
