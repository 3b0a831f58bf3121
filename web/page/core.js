// The core for the page's script (and the tests under node): the wasm
// exports of web/core_api.cpp as a small class. Calls that reach the
// browser's asynchronous services (a ROM load, a state's save and load)
// return promises; while one runs the core is busy and runs no frame.

export const kWidth = 224;
export const kHeight = 256;

export class Core {
    // `factory` is the emscripten module's (createQuelvanCore); `options`
    // go to it (wasmBinary under node, say).
    static async create(factory, options = {}) {
        const module = await factory({ print: () => {}, printErr: (text) => console.warn(text), ...options });
        const core = new Core(module);
        if (!module._quelvanAcquire()) throw new Error('the core is held already');
        return core;
    }

    constructor(module) {
        this.module = module;
        this.busy = false;
        this.files = [];
        for (let i = 0; i < module._quelvanRomFileCount(); ++i) {
            this.files.push({ name: this.text(module._quelvanRomFileName(i)), bytesUsed: module._quelvanRomFileBytesUsed(i) });
        }
    }

    text(pointer) {
        return this.module.UTF8ToString(pointer);
    }

    async exclusive(work) {
        if (this.busy) throw new Error('the core is busy');
        this.busy = true;
        try {
            return await work();
        } finally {
            this.busy = false;
        }
    }

    call(name, types, args) {
        return this.module.ccall(name, 'number', types, args, { async: true });
    }

    // Loads the fifteen files (Uint8Arrays in the order of `files`); resolves
    // to '' or the reason the set was refused (the running set then goes on).
    loadRomSet(contents) {
        return this.exclusive(async () => {
            contents.forEach((bytes, i) => {
                const at = this.module._quelvanRomBuffer(i, bytes.length);  // may grow the heap: take HEAPU8 after
                this.module.HEAPU8.set(bytes, at);
            });
            return this.text(await this.call('quelvanLoadRomSet', [], []));
        });
    }

    romInfo() {
        return this.text(this.module._quelvanRomInfo()).split('\n').filter((line) => line.length > 0);
    }

    identity() {
        return this.text(this.module._quelvanRomSetIdentity());
    }

    reset() {
        this.module._quelvanReset();
    }

    runFrame(ports, paused = false, frameRate = 0) {
        if (this.busy) return false;
        this.module._quelvanRunFrame(ports.f801, ports.f803, ports.f805, paused ? 1 : 0, frameRate);
        return true;
    }

    // After a real frame: `frames` more looked ahead with `ports`, their
    // last picture shown, the machine as it was.
    lookAhead(ports, frames, frameRate = 0) {
        if (this.busy || frames <= 0) return;
        this.module._quelvanLookAhead(ports.f801, ports.f803, ports.f805, frames, frameRate);
    }

    // Rewind: a point kept after each real frame (when due), and a step
    // back to the newest one before the machine's frame (false: none left).
    rewindRecord() {
        if (!this.busy) this.module._quelvanRewindRecord();
    }

    rewindStep() {
        return !this.busy && this.module._quelvanRewindStep() === 1;
    }

    frameNumber() {
        return this.module._quelvanFrameNumber();
    }

    // The picture as RGBA bytes, 224x256; a view valid until the next call.
    picture() {
        const at = this.module._quelvanPictureRgba();
        return this.module.HEAPU8.subarray(at, at + kWidth * kHeight * 4);
    }

    cyclesPerFrame() {
        return this.module._quelvanCyclesPerFrame();
    }

    setCyclesPerFrame(cycles) {
        this.module._quelvanSetCyclesPerFrame(cycles);
    }

    // Resolves to { bytes } or { error }.
    saveState(savedAt = Math.floor(Date.now() / 1000)) {
        return this.exclusive(async () => {
            const error = this.text(await this.call('quelvanSaveState', ['number'], [savedAt]));
            if (error) return { error };
            const at = this.module._quelvanStateBytes();
            return { bytes: this.module.HEAPU8.slice(at, at + this.module._quelvanStateSize()) };
        });
    }

    // Resolves to '' or why the state was refused (the machine is untouched then).
    loadState(bytes) {
        return this.exclusive(async () => {
            const at = this.module._malloc(Math.max(bytes.length, 1));
            this.module.HEAPU8.set(bytes, at);
            try {
                return this.text(await this.call('quelvanLoadState', ['number', 'number'], [at, bytes.length]));
            } finally {
                this.module._free(at);
            }
        });
    }

    // What a state file's header says, as the window's slot menus read it:
    // { savedAt (UTC seconds), identity, thumbnail (PNG bytes) } or { error }.
    stateHeader(bytes) {
        const at = this.module._malloc(Math.max(bytes.length, 1));
        this.module.HEAPU8.set(bytes, at);
        try {
            const error = this.text(this.module._quelvanReadStateHeader(at, bytes.length));
            if (error) return { error };
            const png = this.module._quelvanHeaderThumbnail();
            return {
                savedAt: this.module._quelvanHeaderSavedAt(),
                identity: this.text(this.module._quelvanHeaderSetIdentity()),
                thumbnail: this.module.HEAPU8.slice(png, png + this.module._quelvanHeaderThumbnailSize()),
            };
        } finally {
            this.module._free(at);
        }
    }

    // '' or why not ("No load to undo").
    undoLoadState() {
        if (this.busy) return 'the core is busy';
        return this.text(this.module._quelvanUndoLoadState());
    }

    crc32(bytes) {
        const at = this.module._malloc(Math.max(bytes.length, 1));
        this.module.HEAPU8.set(bytes, at);
        const crc = this.module._quelvanCrc32(at, bytes.length) >>> 0;
        this.module._free(at);
        return crc;
    }
}
