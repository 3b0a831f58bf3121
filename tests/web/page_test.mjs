// The page in headless Chromium: it boots our demo and after #frames=N
// shows the native runner's picture; a held key reaches the ports as on
// the desktop; a state saved to a slot comes back exactly, and states pass
// between the page and the desktop's runner both ways; a broken zip dropped on
// the page shows its reason naming the file while the demo runs on, as do
// two of the fifteen files whose names differ in case only; a set loaded
// while another ran counts its frames from its own boot; a bad archive is
// refused in the desktop's words after its name; after every control the
// focus is back on the game; run-ahead shows each frame that many ahead;
// Undo load and Undo save put back what the last load or save replaced;
// a key chosen by pressing it plays and is kept; held Backspace rewinds;
// a slot shows its state file's save time and thumbnail; loose files are
// named after the set, not counted.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { Browser } from './chromium.mjs';
import { decodePng, pictureDifference } from './png.mjs';
import { serve } from './server.mjs';
import { nativePicture, options, scratch } from './support.mjs';

const { web, native } = options();
const work = scratch();
const kBootFrames = 160;
const kHeldFrames = 4;

const site = await serve(web);
const browser = await Browser.launch();
test.after(async () => {
    await browser.close();
    site.close();
});

async function canvasPicture() {
    const url = await browser.evaluate("document.getElementById('screen').toDataURL('image/png')");
    return decodePng(Buffer.from(url.split(',')[1], 'base64')).rgba;
}

const text = (id) => browser.evaluate(`document.getElementById('${id}').textContent`);
const click = (id) => browser.evaluate(`document.getElementById('${id}').click()`);
const frame = async () => Number(await browser.evaluate('document.body.dataset.frame'));

async function waitForMessage(part) {
    await browser.waitFor(`document.getElementById('message').textContent.includes(${JSON.stringify(part)})`);
}

function keyScript(lines) {
    const file = path.join(work.folder, `keys-${lines.length}.keys`);
    fs.writeFileSync(file, lines.join('\n') + '\n');
    return file;
}

test(`the page boots the demo and shows the native picture after ${kBootFrames} frames`, async () => {
    await browser.open(`${site.url}#frames=${kBootFrames}`);
    await browser.waitFor("document.body && document.body.dataset.ready === 'true'");
    assert.equal(await frame(), kBootFrames);
    assert.equal(pictureDifference(await canvasPicture(), nativePicture({ native, frames: kBootFrames, work })), '');
});

test('a held key changes the ports as on the desktop', async () => {
    await browser.key('keyDown', 'ArrowUp', 'ArrowUp');
    for (let i = 0; i < kHeldFrames; ++i) await click('step');
    await browser.key('keyUp', 'ArrowUp', 'ArrowUp');
    assert.match(await text('ports'), /F803 F8/);
    const keys = keyScript([`${kBootFrames} +up`]);
    const expected = nativePicture({ native, frames: kBootFrames + kHeldFrames, keys, work });
    assert.equal(pictureDifference(await canvasPicture(), expected), '');
});

test('a state saved to a slot comes back exactly after running on', async () => {
    await click('save');
    await waitForMessage('Saved to slot 0');
    const saved = { picture: await canvasPicture(), frame: await frame() };
    for (let i = 0; i < 10; ++i) await click('step');
    assert.notEqual(pictureDifference(await canvasPicture(), saved.picture), '');
    await click('load');
    await waitForMessage('Loaded slot 0');
    assert.equal(await frame(), saved.frame);
    assert.equal(pictureDifference(await canvasPicture(), saved.picture), '');
});

test("the desktop's runner goes on from a state the page saved", async () => {
    const base64 = await browser.evaluate(`quelvanPage.core.saveState().then((s) => btoa(String.fromCharCode(...s.bytes)))`);
    const state = path.join(work.folder, 'page.state');
    fs.writeFileSync(state, Buffer.from(base64, 'base64'));
    const png = path.join(work.folder, 'after-state.png');
    execFileSync(path.join(native, 'quelvan-run'), ['--roms', native + '/', '--load-state', state, '--frames', '1', '--unpaced', '--png', png], { env: work.env, stdio: ['ignore', 'ignore', 'pipe'] });
    await click('step');
    assert.equal(pictureDifference(await canvasPicture(), decodePng(fs.readFileSync(png)).rgba), '');
});

test("the page goes on from a state the desktop's runner saved", async () => {
    const state = path.join(work.folder, 'runner.state');
    const png = path.join(work.folder, 'runner.png');
    execFileSync(path.join(native, 'quelvan-run'), ['--roms', native + '/', '--frames', '100', '--unpaced', '--save-state', state, '--png', png], { env: work.env, stdio: ['ignore', 'ignore', 'pipe'] });
    const base64 = fs.readFileSync(state).toString('base64');
    assert.equal(await browser.evaluate(`quelvanPage.core.loadState(Uint8Array.from(atob('${base64}'), (c) => c.charCodeAt(0)))`), '');
    assert.equal(await browser.evaluate('quelvanPage.core.frameNumber()'), 100);
    assert.equal(pictureDifference(Uint8Array.from(await browser.evaluate('Array.from(quelvanPage.core.picture())')), decodePng(fs.readFileSync(png)).rgba), '');
});

// Our demo zip with one entry's name changed in both its headers.
function zipWithout(leaf, renamed) {
    const bytes = fs.readFileSync(path.join(web, 'demo-roms.zip'));
    const from = Buffer.from(leaf), to = Buffer.from(renamed);
    let count = 0;
    for (let at = bytes.indexOf(from); at >= 0; at = bytes.indexOf(from, at + 1), ++count) to.copy(bytes, at);
    assert.equal(count, 2, `${leaf} in the local and central headers`);
    return bytes;
}

test('a broken zip dropped on the page shows its reason and the demo runs on', async () => {
    const zip = zipWithout('QV12-2NB.ROM', 'QV12-2NX.ROM').toString('base64');
    await browser.evaluate(`(() => {
        const bytes = Uint8Array.from(atob('${zip}'), (c) => c.charCodeAt(0));
        const files = new DataTransfer();
        files.items.add(new File([bytes], 'broken.zip'));
        document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    })()`);
    await waitForMessage('broken.zip: QV12-2NB.ROM: not in the archive');
    assert.equal(await browser.evaluate("document.getElementById('message').classList.contains('error')"), true);
    const before = await frame();
    await click('pause');
    await browser.waitFor(`Number(document.body.dataset.frame) > ${before + 30}`);
    assert.ok((await browser.evaluate('quelvanPage.core.romInfo().join()')).includes('our demo set'));
});

test('two of the fifteen files whose names differ in case only are refused and the demo runs on', async () => {
    const given = fs.readdirSync(path.join(native, 'roms')).map((leaf) => [leaf, fs.readFileSync(path.join(native, 'roms', leaf))]);
    const other = Buffer.from(fs.readFileSync(path.join(native, 'roms', 'QV13-3N.ROM')));
    other[0] ^= 0xff;
    given.push(['qv13-3n.rom', other]);
    const files = JSON.stringify(given.map(([leaf, bytes]) => [leaf, bytes.toString('base64')]));
    await browser.evaluate(`(() => {
        const files = new DataTransfer();
        for (const [leaf, text] of ${files}) files.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], leaf));
        document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    })()`);
    await waitForMessage('the files given: QV13-3N.ROM: two files given: QV13-3N.ROM and qv13-3n.rom');
    assert.ok((await browser.evaluate('quelvanPage.core.romInfo().join()')).includes('our demo set'));
});

test('a set loaded while another ran counts its frames from its own boot', async () => {
    if (!(await browser.evaluate('quelvanPage.paused'))) await click('pause');
    for (let i = 0; i < 20; ++i) await click('step');
    const zip = fs.readFileSync(path.join(web, 'demo-roms.zip')).toString('base64');
    await browser.evaluate(`(() => {
        const files = new DataTransfer();
        files.items.add(new File([Uint8Array.from(atob('${zip}'), (c) => c.charCodeAt(0))], 'again.zip'));
        document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    })()`);
    await waitForMessage('Loaded again.zip');
    assert.equal(await frame(), 0);
    for (let i = 0; i < kHeldFrames; ++i) await click('step');
    assert.equal(await frame(), kHeldFrames);
    assert.equal(pictureDifference(await canvasPicture(), nativePicture({ native, frames: kHeldFrames, work })), '');
    await click('save');
    await waitForMessage(`Saved to slot 0 at frame ${kHeldFrames}`);
});

function dropFile(name, bytes) {
    return browser.evaluate(`(() => {
        const files = new DataTransfer();
        files.items.add(new File([Uint8Array.from(atob('${Buffer.from(bytes).toString('base64')}'), (c) => c.charCodeAt(0))], '${name}'));
        document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    })()`);
}

// Our demo zip with the central directory's record of `leaf` pointing its
// local header past the end of the file.
function zipWithEntryPastTheEnd(leaf) {
    const bytes = fs.readFileSync(path.join(web, 'demo-roms.zip'));
    const central = bytes.indexOf(Buffer.from(leaf), bytes.indexOf(Buffer.from(leaf)) + 1) - 46;
    bytes.writeUInt32LE(bytes.length + 100, central + 42);
    return bytes;
}

const halfOf = (bytes) => bytes.subarray(0, bytes.length / 2);

// Each fault gets the desktop's words for it (docs/bad-input.md), after the
// file's name.
const kBadArchives = [
    { name: 'notes.txt', bytes: () => Buffer.from('no archive here\n'), reason: 'not a zip archive' },
    { name: 'empty.zip', bytes: () => Buffer.alloc(0), reason: 'not a zip archive' },
    { name: 'cut.zip', bytes: () => halfOf(fs.readFileSync(path.join(web, 'demo-roms.zip'))), reason: 'truncated zip archive (its central directory is missing)' },
    { name: 'past.zip', bytes: () => zipWithEntryPastTheEnd('QV12-2NB.ROM'), reason: 'damaged zip archive (entry QV12-2NB.ROM runs past the end of the file)' },
];

test('a bad archive dropped on the page is refused in the words the desktop uses, after its name', async () => {
    for (const { name, bytes, reason } of kBadArchives) {
        await dropFile(name, bytes());
        await waitForMessage(`${name}: ${reason}; `);
    }
});

test('a set named in the address that is no archive is refused naming it', async () => {
    await browser.open('about:blank');
    await browser.open(`${site.url}#roms=index.html`);
    await browser.waitFor("document.body && document.body.dataset.ready === 'failed'");
    assert.equal(await text('message'), 'Quelvan did not start: index.html: not a zip archive');
});

// Clicked with the mouse, or (a select) given a new value; then, for a
// control that opens something, what closes it.
const kControls = [
    { id: 'pause' }, { id: 'step' }, { id: 'pause' }, { id: 'reset' }, { id: 'speed', value: '30' }, { id: 'speed', value: '60' },
    { id: 'runahead', value: '1' }, { id: 'runahead', value: '0' }, { id: 'slot', value: '1' }, { id: 'save' }, { id: 'load' }, { id: 'download' }, { id: 'upload' }, { id: 'open' },
    { id: 'info', then: '#infobox button' }, { id: 'keys', then: '#keysbox .cancel' }, { id: 'shot' }, { id: 'touch' }, { id: 'touch' },
    { id: 'full', then: 'exit full screen' },
];

async function clickControl(selector) {
    const { x, y } = await browser.evaluate(`(() => { const r = document.querySelector('${selector}').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
    await browser.clickAt(x, y);
}

test('after every control the focus is back on the game, so its keys go on working', async () => {
    await browser.send('Page.setInterceptFileChooserDialog', { enabled: true });
    await browser.send('Browser.setDownloadBehavior', { behavior: 'deny' }, null);
    await browser.open('about:blank');
    await browser.open(site.url);
    await browser.waitFor("document.body && document.body.dataset.ready === 'true'");
    for (const { id, value, then } of kControls) {
        if (value) await browser.evaluate(`(() => { const e = document.getElementById('${id}'); e.focus(); e.value = '${value}'; e.dispatchEvent(new Event('change')); })()`);
        else await clickControl(`#${id}`);
        if (then === 'exit full screen') await browser.evaluate('document.fullscreenElement && document.exitFullscreen()');
        else if (then) await clickControl(then);
        // A dialog's close event, which gives the focus back, comes after it closes.
        const back = await browser.waitFor("!quelvanPage.core.busy && document.activeElement.id === 'screen'", 5).then(() => true, () => false);
        assert.ok(back, `after ${id} the focus is on ${await browser.evaluate('document.activeElement.id || document.activeElement.tagName')}`);
    }
});

// The board stamps the frame rate (frames in the last second of the
// browser's clock) into the picture's top rows: what is compared is below.
const kRateRows = 16;
const kAhead = 2;

async function stepsWithRightHeld(steps) {
    await browser.key('keyDown', 'ArrowRight', 'ArrowRight');
    const seen = [];
    for (let i = 0; i < steps; ++i) {
        await click('step');
        seen.push(await browser.evaluate(`quelvanPage.core.crc32(quelvanPage.core.picture().subarray(${kRateRows * 224 * 4}))`));
    }
    await browser.key('keyUp', 'ArrowRight', 'ArrowRight');
    return seen;
}

async function reopen(hash) {
    await browser.open('about:blank');
    await browser.open(`${site.url}${hash}`);
    await browser.waitFor("document.body && document.body.dataset.ready === 'true'");
}

const chooseRunAhead = (frames) => browser.evaluate(`(() => { const e = document.getElementById('runahead'); e.value = '${frames}'; e.dispatchEvent(new Event('change')); })()`);

test(`with run-ahead ${kAhead} each frame shows what the frame ${kAhead} later shows without it, the choice kept`, async () => {
    await reopen(`#frames=${kBootFrames}`);
    await chooseRunAhead(kAhead);
    const ahead = await stepsWithRightHeld(kHeldFrames);
    assert.equal(await frame(), kBootFrames + kHeldFrames, 'only the real frames count');
    await reopen(`#frames=${kBootFrames}`);
    assert.equal(await browser.evaluate("document.getElementById('runahead').value"), String(kAhead));
    await chooseRunAhead(0);
    const plain = await stepsWithRightHeld(kHeldFrames + kAhead);
    assert.deepEqual(ahead, plain.slice(kAhead));
    assert.notEqual(plain[0], plain[kAhead], 'the look ahead shows a later picture');
});

async function seen() {
    return { frame: await frame(), picture: await canvasPicture() };
}

async function assertShows(expected, what) {
    const now = await seen();
    assert.equal(now.frame, expected.frame, what);
    assert.equal(pictureDifference(now.picture, expected.picture), '', what);
}

test('Undo load puts back the machine from before the load and, again, redoes it; Undo save puts back the slot', async () => {
    await reopen(`#frames=${kBootFrames}`);
    await browser.evaluate(`(() => { const e = document.getElementById('slot'); e.value = '2'; e.dispatchEvent(new Event('change')); })()`);
    await click('save');
    await waitForMessage('Saved to slot 2');
    const saved = await seen();
    for (let i = 0; i < 10; ++i) await click('step');
    const played = await seen();
    await click('load');
    await waitForMessage('Loaded slot 2');
    await assertShows(saved, 'loaded');
    await click('undoload');
    await waitForMessage('Load undone');
    await assertShows(played, 'load undone');
    await click('undoload');
    await assertShows(saved, 'load redone');

    for (let i = 0; i < 5; ++i) await click('step');
    await click('save');
    await waitForMessage(`Saved to slot 2 at frame ${kBootFrames + 5}`);
    await click('undosave');
    await waitForMessage('Slot 2: previous save back');
    await click('load');
    await waitForMessage(`Loaded slot 2 at frame ${kBootFrames}`);
    await assertShows(saved, 'the save before back');
    await click('undosave');
    await waitForMessage('No save to undo');
});

const keysButton = (name) => `#keysbox button[aria-label^="${name}: "]`;

test('a key chosen for Button A by pressing it plays Button A, is kept across a reload, and a clash is refused', async () => {
    await reopen(`#frames=${kBootFrames}`);
    await click('keys');
    await clickControl(keysButton('Button A key 1'));
    await browser.key('keyDown', 'KeyJ', 'j');
    await browser.key('keyUp', 'KeyJ', 'j');
    assert.match(await browser.evaluate(`document.querySelector('${keysButton('Button A key 1')}').textContent`), /^J$/);
    await clickControl(keysButton('Up key 1'));
    await browser.key('keyDown', 'KeyJ', 'j');
    assert.equal(await browser.evaluate("document.querySelector('#keysbox .ok').disabled"), true, 'J twice');
    await browser.key('keyUp', 'KeyJ', 'j');
    await clickControl(keysButton('Up key 1'));
    await browser.key('keyDown', 'Escape', 'Escape');
    assert.equal(await browser.evaluate("document.querySelector('#keysbox .ok').disabled"), true, 'Esc gives up, J still twice');
    await clickControl(keysButton('Up key 1'));
    await browser.key('keyDown', 'ArrowUp', 'ArrowUp');
    await browser.key('keyUp', 'ArrowUp', 'ArrowUp');
    await clickControl('#keysbox .ok');
    await waitForMessage('Keys chosen');

    await reopen(`#frames=${kBootFrames}`);
    const heldPorts = async (code) => {
        await browser.key('keyDown', code, code);
        await click('step');
        const ports = await browser.evaluate('quelvanPage.ports');
        await browser.key('keyUp', code, code);
        return ports;
    };
    assert.deepEqual(await heldPorts('KeyJ'), { f801: 0x02, f803: 0, f805: 0 });
    assert.deepEqual(await heldPorts('Space'), { f801: 0, f803: 0, f805: 0 }, 'J took Space\'s place');
    assert.deepEqual(await heldPorts('ArrowUp'), { f801: 0, f803: 0x08, f805: 0 });
    await click('keys');
    await clickControl('#keysbox .reset');
    await clickControl('#keysbox .ok');
    assert.deepEqual(await heldPorts('Space'), { f801: 0x02, f803: 0, f805: 0 }, 'the defaults back');
});

test('held Backspace steps back through the frames played, and play goes on from there as it first went', async () => {
    await reopen(`#frames=${kBootFrames}`);
    await browser.key('keyDown', 'Backspace', 'Backspace');
    await browser.waitFor(`Number(document.body.dataset.frame) <= ${kBootFrames - 10}`);
    await browser.key('keyUp', 'Backspace', 'Backspace');
    const back = await frame();
    assert.ok(back > 0 && back % 2 === 0, `frame ${back}: a point of the history`);
    assert.equal(pictureDifference(await canvasPicture(), nativePicture({ native, frames: back, work })), '');
    await click('step');
    assert.equal(await frame(), back + 1);
    assert.equal(pictureDifference(await canvasPicture(), nativePicture({ native, frames: back + 1, work })), '');
});

// The window's words for a save time: day, month, local time to the second.
const kSaveTimeText = `((seconds) => { const d = new Date(seconds * 1000); const two = (n) => String(n).padStart(2, '0');
    return d.getDate() + ' ' + ['Jan','Feb','Mar','Apr','May','Jun','Jul','Aug','Sep','Oct','Nov','Dec'][d.getMonth()] + ' ' + two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds()); })`;
const kSavedAt = 1700000000;

test("a slot shows its state file's save time and thumbnail, as the window's slot menus do", async () => {
    const state = path.join(work.folder, 'thumb.state');
    const png = path.join(work.folder, 'thumb.png');
    execFileSync(path.join(native, 'quelvan-run'), ['--roms', native + '/', '--frames', '90', '--unpaced', '--save-state', state, '--png', png], { env: work.env, stdio: ['ignore', 'ignore', 'pipe'] });
    const base64 = fs.readFileSync(state).toString('base64');
    await browser.evaluate(`(async () => {
        const slots = await import('./slots.js');
        const identity = quelvanPage.core.identity();
        await slots.writeSlot(identity, 5, Uint8Array.from(atob('${base64}'), (c) => c.charCodeAt(0)));
        const saved = await quelvanPage.core.saveState(${kSavedAt});
        await slots.writeSlot(identity, 6, saved.bytes);
    })()`);
    await reopen('');
    assert.equal(await browser.evaluate(`document.querySelector('#slot option[value="6"]').textContent`),
                 `6   ${await browser.evaluate(`${kSaveTimeText}(${kSavedAt})`)}`);
    await browser.evaluate(`(() => { const e = document.getElementById('slot'); e.value = '5'; e.dispatchEvent(new Event('change')); })()`);
    await browser.waitFor(`(() => { const i = document.getElementById('slotthumb'); return i && !i.hidden && i.complete && i.naturalWidth > 0 && i.dataset.slot === '5'; })()`);
    const shown = await browser.evaluate(`fetch(document.getElementById('slotthumb').src).then((r) => r.arrayBuffer()).then((b) => btoa(String.fromCharCode(...new Uint8Array(b))))`);
    assert.equal(pictureDifference(decodePng(Buffer.from(shown, 'base64')).rgba, decodePng(fs.readFileSync(png)).rgba), '');
    await browser.evaluate(`(() => { const e = document.getElementById('slot'); e.value = '7'; e.dispatchEvent(new Event('change')); })()`);
    await browser.waitFor(`document.getElementById('slotthumb').hidden`);
});

test('the fifteen files dropped without their folder are named after the set, not counted', async () => {
    const given = fs.readdirSync(path.join(native, 'roms')).map((leaf) => [leaf, fs.readFileSync(path.join(native, 'roms', leaf)).toString('base64')]);
    await browser.evaluate(`(() => {
        const files = new DataTransfer();
        for (const [leaf, text] of ${JSON.stringify(given)}) files.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], leaf));
        document.getElementById('stage').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
    })()`);
    const name = `set ${await browser.evaluate('quelvanPage.core.identity()')}`;
    await waitForMessage(`Loaded ${name}`);
    assert.equal(await browser.evaluate('document.title'), `Quelvan: ${name}`);
});
