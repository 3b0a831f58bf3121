// A zip archive's entries for the fifteen files of a ROM set, read in the
// page: the central directory by hand, the data through the browser's
// DecompressionStream("deflate-raw"). Entries match the set's files as on
// the desktop: by name, whatever their case or folder inside the archive;
// other entries are ignored. A file is refused when it has no entry or two,
// when its entry is encrypted or packed another way than stored or deflate,
// or when its data does not inflate to the size and CRC its headers give.
// Faults of the archive as a whole are named in the desktop's words.

const kEndSignature = 0x06054b50;
const kCentralSignature = 0x02014b50;
const kLocalSignature = 0x04034b50;
const kEndSize = 22;
const kLongestComment = 0xffff;
const kEncryptedFlag = 0x0001;
const kStored = 0;
const kDeflated = 8;

// A fault of the whole archive, which names no file of the set.
class ArchiveError extends Error {}

// A file that opens as a zip's first entry does but has no end of central
// directory is one cut short.
function findEnd(view) {
    const lowest = Math.max(0, view.byteLength - kEndSize - kLongestComment);
    for (let at = view.byteLength - kEndSize; at >= lowest; --at) if (view.getUint32(at, true) === kEndSignature) return at;
    const startsLikeZip = view.byteLength >= 4 && view.getUint32(0, true) === kLocalSignature;
    throw new ArchiveError(startsLikeZip ? 'truncated zip archive (its central directory is missing)' : 'not a zip archive');
}

// Every entry of the central directory: name, flags, method, sizes, CRC and
// where its local header is.
function centralDirectory(bytes) {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const end = findEnd(view);
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const entries = [];
    for (let i = 0; i < count; ++i) {
        if (at + 46 > bytes.length || view.getUint32(at, true) !== kCentralSignature)
            throw new Error('its central directory is damaged');
        const nameLength = view.getUint16(at + 28, true);
        entries.push({
            flags: view.getUint16(at + 8, true), method: view.getUint16(at + 10, true),
            crc: view.getUint32(at + 16, true), packedSize: view.getUint32(at + 20, true),
            size: view.getUint32(at + 24, true), local: view.getUint32(at + 42, true),
            name: new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength)),
        });
        at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return { view, entries };
}

function leafOf(name) {
    return name.split(/[\\/]/).pop().toUpperCase();
}

async function inflateRaw(packed, most) {
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        length += value.length;
        if (length > most) {
            reader.cancel().catch(() => {});
            throw new Error(`inflates to more than the ${most} bytes it claims`);
        }
        chunks.push(value);
    }
    const out = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) out.set(chunk, (at += chunk.length) - chunk.length);
    return out;
}

// The bytes of one entry, checked against its headers; `crc32` is the core's.
async function entryBytes(bytes, view, entry, crc32) {
    if (entry.flags & kEncryptedFlag) throw new Error('encrypted entry');
    if (entry.size === 0xffffffff || entry.packedSize === 0xffffffff) throw new Error('a zip64 entry, which this page does not read');
    const local = entry.local;
    if (local + 30 > bytes.length) throw new ArchiveError(`damaged zip archive (entry ${entry.name} runs past the end of the file)`);
    if (view.getUint32(local, true) !== kLocalSignature) throw new Error('its local header is damaged');
    const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    const packed = bytes.subarray(start, start + entry.packedSize);
    if (packed.length < entry.packedSize) throw new Error('the archive is cut short inside it');
    let data;
    if (entry.method === kStored) data = packed;
    else if (entry.method === kDeflated) data = await inflateRaw(packed, entry.size).catch((e) => { throw new Error(e.message.startsWith('inflates') ? e.message : 'its data does not inflate'); });
    else throw new Error(`packed with method ${entry.method}, neither stored nor deflate`);
    if (data.length !== entry.size) throw new Error(`inflates to ${data.length} bytes, expected ${entry.size}`);
    if (crc32(data) !== entry.crc) throw new Error('the stored CRC does not match the data');
    return data;
}

// The set's files from the archive `bytes`, in set order (`files`: the
// core's list of names). Throws with the reason naming the file.
export async function romSetFromZip(bytes, files, crc32) {
    const { view, entries } = centralDirectory(bytes);
    const contents = [];
    for (const file of files) {
        const leaf = leafOf(file.name);
        const matching = entries.filter((entry) => leafOf(entry.name) === leaf);
        if (matching.length === 0) throw new Error(`${leaf}: not in the archive`);
        if (matching.length > 1) throw new Error(`${leaf}: two entries in the archive: ${matching.map((e) => e.name).join(' and ')}`);
        try {
            contents.push(await entryBytes(bytes, view, matching[0], crc32));
        } catch (error) {
            if (error instanceof ArchiveError) throw error;
            throw new Error(`${leaf}: ${error.message}`);
        }
    }
    return contents;
}
