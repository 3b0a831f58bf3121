// The core built with emscripten, run under node: after N frames with a
// key script its picture is the native runner's (the frame-rate counter
// left out), at several N, and its Rom info table of our demo set is the
// native one's but for the line saying where the set came from.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import test from 'node:test';
import { Core } from '../../web/page/core.js';
import { keyFunctions, portValues } from '../../web/page/input.js';
import { pictureDifference } from './png.mjs';
import { demoSet, nativePicture, nativeRomInfo, options, readKeyScript, scratch } from './support.mjs';

const { web, native, keys } = options();
const work = scratch();
// Frames before, inside and after the script's key changes (20-108, 236-).
const kFrameCases = [1, 30, 90, 160, 240];

async function bootedCore() {
    const factory = createRequire(import.meta.url)(path.resolve(web, 'quelvan-core.js'));
    const core = await Core.create(factory, { wasmBinary: fs.readFileSync(path.join(web, 'quelvan-core.wasm')) });
    assert.equal(await core.loadRomSet(demoSet(native, core.files)), '');
    return core;
}

// Runs the script up to the last case, keeping a copy of the picture at each.
function runCases(core, changes) {
    const held = new Set();
    const pictures = new Map();
    let next = 0;
    for (let frame = 0; frame < Math.max(...kFrameCases); ++frame) {
        for (; next < changes.length && changes[next].frame <= frame; ++next) {
            if (changes[next].down) held.add(changes[next].code);
            else held.delete(changes[next].code);
        }
        core.runFrame(portValues(keyFunctions(held)));
        if (kFrameCases.includes(frame + 1)) pictures.set(frame + 1, Uint8Array.from(core.picture()));
    }
    return pictures;
}

const core = await bootedCore();

test('Rom info of the demo set matches the native table', () => {
    const fromSource = (line) => !line.startsWith('Source:');
    assert.deepEqual(core.romInfo().filter(fromSource), nativeRomInfo(native, work).filter(fromSource));
});

test('pictures after N frames with the key script match the native runner', () => {
    const pictures = runCases(core, readKeyScript(keys));
    for (const frames of kFrameCases) {
        const difference = pictureDifference(pictures.get(frames), nativePicture({ native, frames, keys, work }));
        assert.equal(difference, '', `after ${frames} frames`);
    }
});
