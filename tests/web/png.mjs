// PNG files to RGBA pixels and back, for the web tests: 8-bit RGB or RGBA,
// not interlaced, all five row filters (libpng's pictures and the
// browser's both read). Anything else is refused with the reason.
import zlib from 'node:zlib';

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function chunksOf(png) {
    if (!png.subarray(0, 8).equals(kSignature)) throw new Error('not a PNG file');
    const chunks = [];
    for (let at = 8; at < png.length;) {
        const length = png.readUInt32BE(at);
        chunks.push({ type: png.toString('latin1', at + 4, at + 8), data: png.subarray(at + 8, at + 8 + length) });
        at += 12 + length;
    }
    return chunks;
}

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

function unfilter(raw, width, height, channels) {
    const stride = width * channels;
    const out = new Uint8Array(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? out[y * stride + x - channels] : 0;
            const b = y > 0 ? out[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
            const predictors = [0, a, b, (a + b) >> 1, paeth(a, b, c)];
            if (filter > 4) throw new Error(`row ${y} has filter ${filter}`);
            out[y * stride + x] = (row[x] + predictors[filter]) & 0xff;
        }
    }
    return out;
}

// { width, height, rgba } of a PNG file's bytes.
export function decodePng(bytes) {
    const chunks = chunksOf(Buffer.from(bytes));
    const header = chunks.find((c) => c.type === 'IHDR').data;
    const width = header.readUInt32BE(0), height = header.readUInt32BE(4);
    const [depth, colour, , , interlace] = header.subarray(8);
    const channels = { 2: 3, 6: 4 }[colour];
    if (depth !== 8 || !channels || interlace) throw new Error(`PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
    const raw = zlib.inflateSync(Buffer.concat(chunks.filter((c) => c.type === 'IDAT').map((c) => c.data)));
    const pixels = unfilter(raw, width, height, channels);
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; ++i) {
        for (let k = 0; k < 3; ++k) rgba[4 * i + k] = pixels[channels * i + k];
        rgba[4 * i + 3] = channels === 4 ? pixels[4 * i + 3] : 255;
    }
    return { width, height, rgba };
}

// The frame-rate counter shows how fast the host ran the frames: its area
// (x 160-183, y 0-7, as in tests/golden/golden_test.cpp) is left out.
export function inCounter(x, y) {
    return x >= 160 && x <= 183 && y >= 0 && y <= 7;
}

// '' when the two 224x256 RGBA pictures agree outside the counter,
// otherwise where they first differ and how many pixels do.
export function pictureDifference(a, b, width = 224, height = 256) {
    let first = null, count = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            if (inCounter(x, y)) continue;
            const i = 4 * (y * width + x);
            if (a[i] === b[i] && a[i + 1] === b[i + 1] && a[i + 2] === b[i + 2]) continue;
            ++count;
            first ??= `(${x}, ${y}): ${a.subarray(i, i + 3).join(',')} against ${b.subarray(i, i + 3).join(',')}`;
        }
    }
    return count ? `${count} pixels differ, the first at ${first}` : '';
}
