// The web core's unpaced frames under node, as the page's unlimited speed
// runs them (one call a frame, no picture), beside nothing else: a measure
// to put next to `quelvan-run --frames N --unpaced` on the same machine.
//   node --no-experimental-fetch bench/web_frames.mjs WEB_BUILD NATIVE_BUILD [FRAMES] [ROUNDS]
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { Core } from '../web/page/core.js';

const [web, native, framesArg = '3000', roundsArg = '5'] = process.argv.slice(2);
if (!web || !native) throw new Error('usage: web_frames.mjs WEB_BUILD NATIVE_BUILD [FRAMES] [ROUNDS]');
const frames = Number(framesArg);
const rounds = Number(roundsArg);
const kIdle = { f801: 0, f803: 0, f805: 0 };

const factory = createRequire(import.meta.url)(path.resolve(web, 'quelvan-core.js'));
const core = await Core.create(factory, { wasmBinary: fs.readFileSync(path.join(web, 'quelvan-core.wasm')) });
const set = core.files.map((file) => new Uint8Array(fs.readFileSync(path.join(native, 'roms', file.name))));
for (let round = 0; round < rounds; ++round) {
    const why = await core.loadRomSet(set);
    if (why) throw new Error(why);
    const started = performance.now();
    for (let frame = 0; frame < frames; ++frame) core.runFrame(kIdle);
    const seconds = (performance.now() - started) / 1000;
    console.log(`${frames} frames in ${seconds.toFixed(3)} s: ${(frames / seconds).toFixed(1)} frames per second`);
}
