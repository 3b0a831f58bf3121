// What the web tests share: where the builds are, the demo set's files, the
// native runner's pictures, and key scripts turned into the page's key
// positions. Paths come from the command line (ctest passes them):
//   node TEST --web BUILD_WEB --native BUILD [--keys SCRIPT]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { decodePng } from './png.mjs';

export function options() {
    const args = process.argv.slice(2);
    const named = {};
    for (let i = 0; i + 1 < args.length; i += 2) named[args[i].replace(/^--/, '')] = args[i + 1];
    for (const need of ['web', 'native']) if (!named[need]) throw new Error(`--${need} DIR is needed`);
    return named;
}

// A temporary folder, with HOME and the XDG folders pointed into it for
// every program the test starts; removed at exit.
export function scratch() {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'quelvan-web-'));
    process.on('exit', () => fs.rmSync(folder, { recursive: true, force: true }));
    const env = { ...process.env, HOME: folder };
    for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_PICTURES_DIR']) env[name] = path.join(folder, name);
    return { folder, env };
}

// The fifteen files of the demo set the native build made, in set order.
export function demoSet(native, files) {
    return files.map((file) => new Uint8Array(fs.readFileSync(path.join(native, 'roms', file.name))));
}

// The native runner's picture after `frames` frames with `keys`, as RGBA.
export function nativePicture({ native, frames, keys, work }) {
    const png = path.join(work.folder, `native-${frames}.png`);
    const args = ['--roms', native + '/', '--frames', String(frames), '--unpaced', '--png', png];
    if (keys) args.push('--keys', keys);
    execFileSync(path.join(native, 'quelvan-run'), args, { env: work.env, stdio: ['ignore', 'ignore', 'pipe'] });
    return decodePng(fs.readFileSync(png)).rgba;
}

export function nativeRomInfo(native, work) {
    const text = execFileSync(path.join(native, 'quelvan-run'), ['--roms', native + '/', '--rom-info'], { env: work.env });
    return text.toString().split('\n').filter((line) => line.length > 0);
}

// The script's key names as the page's key positions (KeyboardEvent.code).
const kCodeOfName = {
    left: 'ArrowLeft', right: 'ArrowRight', up: 'ArrowUp', down: 'ArrowDown', space: 'Space', lalt: 'AltLeft',
    1: 'Digit1', 2: 'Digit2', 3: 'Digit3', 4: 'Digit4',
};

// A key script (tools/key_script.h) as [{ frame, code, down }] in frame order.
export function readKeyScript(file) {
    const changes = [];
    for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
        const words = line.replace(/#.*/, '').trim().split(/\s+/).filter(Boolean);
        if (words.length === 0) continue;
        const frame = Number(words[0]);
        for (const word of words.slice(1)) {
            const code = kCodeOfName[word.slice(1)];
            if (!code) throw new Error(`${file}: key ${word} has no position here`);
            changes.push({ frame, code, down: word[0] === '+' });
        }
    }
    return changes.sort((a, b) => a.frame - b.frame);
}
