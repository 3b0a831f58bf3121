// What the core's web seams ask of the browser (src/checksums/sha1_web.cpp,
// src/core/state_body_web.cpp, src/files/png_encode_web.cpp): the SHA-1 of
// Web Crypto, zlib's format through the compression streams, and the PNG
// encoder of a canvas. Each is asynchronous in the browser; the wasm waits
// for it through Asyncify (these are the build's only async imports).
//
// A call that hands bytes back leaves them in *out, allocated with malloc,
// and returns their length; on failure it leaves a NUL-terminated reason
// there and returns -1 (src/host/web_result.h takes either).

mergeInto(LibraryManager.library, {
    $quelvanAnswer__deps: ['malloc'],
    $quelvanAnswer: function (out, bytes) {
        const at = _malloc(Math.max(bytes.length, 1));
        HEAPU8.set(bytes, at);
        HEAPU32[out >> 2] = at;
        return bytes.length;
    },

    $quelvanRefusal__deps: ['$quelvanAnswer'],
    $quelvanRefusal: function (out, error) {
        const text = new TextEncoder().encode(String(error && error.message || error) + '\0');
        quelvanAnswer(out, text);
        return -1;
    },

    // Pipes `bytes` through a transform stream; refuses more than `most` bytes.
    $quelvanPipe: async function (bytes, stream, most) {
        const writer = stream.writable.getWriter();
        writer.write(bytes).catch(() => {});
        writer.close().catch(() => {});
        const reader = stream.readable.getReader();
        const chunks = [];
        let length = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            length += value.length;
            if (length > most) {
                reader.cancel().catch(() => {});
                throw new Error('it holds more than ' + most + ' bytes');
            }
            chunks.push(value);
        }
        const joined = new Uint8Array(length);
        let at = 0;
        for (const chunk of chunks) {
            joined.set(chunk, at);
            at += chunk.length;
        }
        return joined;
    },

    // Web Crypto: a global in the browser and in node 19 on; node 18
    // (Debian 12's) has it in its crypto module only.
    $quelvanSubtle: function () {
        return (typeof crypto !== 'undefined' ? crypto : require('crypto').webcrypto).subtle;
    },

    quelvanSha1__deps: ['$quelvanSubtle'],
    quelvanSha1: function (data, size, digest) {
        return Asyncify.handleAsync(async () => {
            const sum = await quelvanSubtle().digest('SHA-1', HEAPU8.slice(data, data + size));
            HEAPU8.set(new Uint8Array(sum), digest);
        });
    },

    quelvanDeflate__deps: ['$quelvanPipe', '$quelvanAnswer', '$quelvanRefusal'],
    quelvanDeflate: function (data, size, out) {
        return Asyncify.handleAsync(async () => {
            try {
                const packed = await quelvanPipe(HEAPU8.slice(data, data + size), new CompressionStream('deflate'),
                                                 Infinity);
                return quelvanAnswer(out, packed);
            } catch (error) {
                return quelvanRefusal(out, error);
            }
        });
    },

    quelvanInflate__deps: ['$quelvanPipe', '$quelvanAnswer', '$quelvanRefusal'],
    quelvanInflate: function (data, size, capacity, out) {
        return Asyncify.handleAsync(async () => {
            try {
                const plain = await quelvanPipe(HEAPU8.slice(data, data + size), new DecompressionStream('deflate'),
                                                capacity);
                return quelvanAnswer(out, plain);
            } catch (error) {
                return quelvanRefusal(out, error);
            }
        });
    },

    // An OffscreenCanvas where there is one (Chromium, Firefox); node has
    // none, and says so.
    quelvanEncodePng__deps: ['$quelvanAnswer', '$quelvanRefusal'],
    quelvanEncodePng: function (rgb, width, height, out) {
        return Asyncify.handleAsync(async () => {
            try {
                if (typeof OffscreenCanvas === 'undefined') throw new Error('no canvas to encode PNG with here');
                const pixels = new ImageData(width, height);
                for (let i = 0, j = rgb; i < pixels.data.length; i += 4, j += 3) {
                    pixels.data[i] = HEAPU8[j];
                    pixels.data[i + 1] = HEAPU8[j + 1];
                    pixels.data[i + 2] = HEAPU8[j + 2];
                    pixels.data[i + 3] = 255;
                }
                const canvas = new OffscreenCanvas(width, height);
                canvas.getContext('2d').putImageData(pixels, 0, 0);
                const blob = await canvas.convertToBlob({ type: 'image/png' });
                return quelvanAnswer(out, new Uint8Array(await blob.arrayBuffer()));
            } catch (error) {
                return quelvanRefusal(out, error);
            }
        });
    },
});
