// The page: the board on a canvas, paced at 60 frames a second from
// requestAnimationFrame, with the window program's controls. The address
// may give the start: #frames=N boots, runs N frames at once and pauses on
// frame N; #roms=URL loads that set (same origin; a zip, or a folder ending
// in / holding the fifteen files) instead of our demo.
import { Core, kHeight, kWidth } from './core.js';
import { keyFunctions, keyTable, padFunctions, portValues } from './input.js';
import { KeyChooser, keptBindings } from './keys.js';
import { kSlots, readSlot, undoSlotSave, writeSlot } from './slots.js';
import { TouchPad } from './touch.js';
import { romSetFromZip } from './zip.js';

const kDemoSet = 'demo-roms.zip';
const kCyclesAt60 = 126666;
const kCyclesAt30 = 253333;  // the same emulated speed in half the frames
// Past this much time behind (a stall, a tab coming back) the pace starts afresh.
const kMostBehindMs = 100;
// What an unpaced frame burst may take of each display frame (the rest is
// the browser's, to draw it), and the longest display frame it counts on, so
// that a display frame missed does not lengthen the next burst.
const kUnpacedShare = 0.85;
const kLongestDisplayMs = 1000 / 60;
// The frame-rate counter's window.
const kRateWindowMs = 1000;
// The bits 4-7 the board sets in each port, shown as the demo shows the ports.
const kBoardBits = 0xf0;
// Below this the picture is not made smaller, whatever its box.
const kSmallestScale = 0.25;
// Run-ahead's choices, 0 to this many frames, and where the choice is kept.
const kMostRunAhead = 3;
const kRunAheadKey = 'quelvan.runAhead';
// Keys the page takes for itself, so the browser does not act on them too.
const kPageKeys = new Set(['Tab', 'Backspace', 'F5', 'F6', 'F7', 'F11', 'F12', 'KeyP']);
// Held Backspace steps back through the rewind history at this pace, the
// pace its points were kept at (one every other frame at 60 a second).
const kRewindStepMs = 1000 / 30;

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d');
const image = new ImageData(kWidth, kHeight);

const page = {
    core: null,
    setName: '',
    paused: false,
    speed: '60',
    heldKeys: new Set(),
    fastForward: false,
    behindMs: 0,
    lastTime: null,
    shownRate: 0,
    rateFrames: [],
    rateFirst: 0,
    ports: { f801: 0, f803: 0, f805: 0 },
    runAhead: 0,
    rewinding: false,
    keyTable: keyTable(keptBindings()),  // code -> the function it holds
    keyChooser: null,
    lastSaved: null,
    slotInfos: [],  // what each slot's header says, for its label and thumbnail  // the slot of the last save, for Undo save
    touchPad: null,
    touchHeld: new Set(),
};
window.quelvanPage = page;  // for the tests and a curious user's console

function say(text, isError = false) {
    $('message').textContent = text;
    $('message').classList.toggle('error', isError);
}

function hex(value) {
    return value.toString(16).toUpperCase().padStart(2, '0');
}

function currentPorts() {
    const held = keyFunctions(page.heldKeys, page.keyTable);
    const onPad = padFunctions(navigator.getGamepads ? navigator.getGamepads() : []);
    if (onPad.size) showTouchPad(false);
    for (const name of [...onPad, ...page.touchHeld]) held.add(name);
    return portValues(held);
}

function show() {
    image.data.set(page.core.picture());
    context.putImageData(image, 0, 0);
    const { f801, f803, f805 } = page.ports;
    $('ports').textContent = `F801 ${hex(kBoardBits | f801)}  F803 ${hex(kBoardBits | f803)}  F805 ${hex(kBoardBits | f805)}`;
    $('frame').textContent = `frame ${page.core.frameNumber()}`;
    $('rate').textContent = page.paused ? 'paused' : `${page.shownRate} fps`;
    document.body.dataset.frame = String(page.core.frameNumber());
}

// The mean rate over the last second, as the window's counter shows it:
// the times of the frames since, from rateFirst on. An unpaced second holds
// tens of thousands, so the old ones are passed over and dropped in one go
// once they are half the list, never shifted out one by one.
function countFrame(now) {
    const times = page.rateFrames;
    times.push(now);
    while (times[page.rateFirst] < now - kRateWindowMs) ++page.rateFirst;
    if (2 * page.rateFirst >= times.length) {
        times.splice(0, page.rateFirst);
        page.rateFirst = 0;
    }
    page.shownRate = times.length - page.rateFirst;
}

// One frame with the ports as they were last read.
function runFrameWithPorts(paused = false) {
    if (!page.core.runFrame(page.ports, paused, page.shownRate)) return false;
    if (paused) return true;
    countFrame(performance.now());
    page.core.rewindRecord();
    return true;
}

function runFrame(paused = false) {
    page.ports = currentPorts();
    return runFrameWithPorts(paused);
}

function unpaced() {
    return page.fastForward || page.speed === 'unlimited';
}

function periodMs() {
    return page.speed === '30' ? 1000 / 30 : 1000 / 60;
}

// As many frames as fit the display frame that began at `now`: the burst
// ends its share of the display's period after it.
function runUnpaced(now, elapsed) {
    const displayMs = elapsed > 0 ? Math.min(elapsed, kLongestDisplayMs) : kLongestDisplayMs;
    const until = now + kUnpacedShare * displayMs;
    let ran = 0;
    while (performance.now() < until && runFrameWithPorts()) ++ran;
    return ran;
}

// The frames due since the last display frame.
function runPaced(elapsed) {
    page.behindMs = Math.min(page.behindMs + elapsed, kMostBehindMs);
    let ran = 0;
    for (const period = periodMs(); page.behindMs >= period && runFrameWithPorts(); page.behindMs -= period) ++ran;
    return ran;
}

// One display frame's worth. Keys and pads change between display frames,
// not inside one, so they are read once for all the frames it runs.
function tick(now) {
    requestAnimationFrame(tick);
    const elapsed = page.lastTime === null ? 0 : now - page.lastTime;
    page.lastTime = now;
    if (!page.core || page.core.busy) return;
    if (page.rewinding) return rewind(elapsed);
    if (page.paused) return;
    page.ports = currentPorts();
    const ran = unpaced() ? runUnpaced(now, elapsed) : runPaced(elapsed);
    if (!ran) return;
    lookAhead();
    show();
}

// Only the frame shown is looked ahead from, not every frame of a burst.
function lookAhead() {
    page.core.lookAhead(page.ports, page.runAhead, page.shownRate);
}

// The choice is kept in the browser, as the window keeps it in its settings.
function setRunAhead(frames) {
    page.runAhead = frames;
    $('runahead').value = String(frames);
    try {
        localStorage.setItem(kRunAheadKey, String(frames));
    } catch {
        // a browser that keeps nothing: the choice lasts as long as the page
    }
}

function keptRunAhead() {
    let kept = null;
    try {
        kept = localStorage.getItem(kRunAheadKey);
    } catch {
        // as above
    }
    const frames = Number(kept);
    return Number.isInteger(frames) && frames >= 0 && frames <= kMostRunAhead ? frames : 0;
}

// While Backspace is held, paused or not: one point back each step's time.
function rewind(elapsed) {
    page.behindMs = Math.min(page.behindMs + elapsed, kMostBehindMs);
    let stepped = false;
    for (; page.behindMs >= kRewindStepMs; page.behindMs -= kRewindStepMs) stepped = page.core.rewindStep() || stepped;
    if (!stepped) return;
    runFrame(true);  // draws the point's picture without running on
    show();
}

function setPaused(paused) {
    page.paused = paused;
    page.behindMs = 0;
    $('pause').setAttribute('aria-pressed', String(paused));
    $('step').disabled = !paused;
    if (page.core) show();
}

function setSpeed(speed) {
    page.speed = speed;
    $('speed').value = speed;
    page.core.setCyclesPerFrame(speed === '30' ? kCyclesAt30 : kCyclesAt60);
    page.behindMs = 0;
}

// --- ROM sets

async function fetchBytes(url) {
    const response = await fetch(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
}

function sameOrigin(url) {
    const resolved = new URL(url, location.href);
    if (resolved.origin !== location.origin) throw new Error(`${url}: not on this page's own site`);
    return resolved.href;
}

async function setFromUrl(url) {
    const href = sameOrigin(url);
    if (href.endsWith('/')) return Promise.all(page.core.files.map((file) => fetchBytes(href + file.name.split('/').pop())));
    const bytes = await fetchBytes(href);
    try {
        return await romSetFromZip(bytes, page.core.files, (b) => page.core.crc32(b));
    } catch (error) {
        throw new Error(`${url}: ${error.message}`);  // as the address gave it, as the desktop names a path
    }
}

function leafOf(name) {
    return name.split('/').pop().toUpperCase();
}

// A zip, or the fifteen files by name (any case), from a picker or a drop.
async function setFromFiles(list) {
    const files = Array.from(list);
    if (files.length === 1 && !page.core.files.some((f) => leafOf(f.name) === files[0].name.toUpperCase()))
        return { name: files[0].name, contents: await romSetFromZip(new Uint8Array(await files[0].arrayBuffer()), page.core.files, (b) => page.core.crc32(b)) };
    const contents = [];
    for (const file of page.core.files) {
        const leaf = leafOf(file.name);
        // Names that differ in case only: neither is taken, as in a zip.
        const given = files.filter((f) => f.name.toUpperCase() === leaf);
        if (!given.length) throw new Error(`${leaf}: not among the files given`);
        if (given.length > 1) throw new Error(`${leaf}: two files given: ${given.map((f) => f.name).sort().join(' and ')}`);
        contents.push(new Uint8Array(await given[0].arrayBuffer()));
    }
    return { name: folderOf(files), contents };
}

// A loose set's name is its folder's, as the window names one, when the
// browser says which it was (a folder chosen); null otherwise, and the set
// is named after its identity once loaded.
function folderOf(files) {
    const parts = (files[0].webkitRelativePath || '').split('/');
    return parts.length > 1 ? parts[parts.length - 2] : null;
}

async function loadSet(name, contents) {
    const why = await page.core.loadRomSet(contents);
    if (why) throw new Error(why);
    page.setName = name ?? `set ${page.core.identity()}`;
    document.title = `Quelvan: ${page.setName}`;
}

// A bad set never replaces the running one: its reason shows, play goes on.
async function tryUserSet(list) {
    const label = list.length === 1 ? list[0].name : 'the files given';
    try {
        const { name, contents } = await setFromFiles(list);
        await loadSet(name, contents);
        say(`Loaded ${page.setName}`);
        show();
    } catch (error) {
        say(`${label}: ${error.message}${page.setName ? `; ${page.setName} goes on` : ''}`, true);
    }
}

// --- States

function stamp(date = new Date()) {
    const two = (n) => String(n).padStart(2, '0');
    return `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
}

function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    // A browser's downloads panel may take the focus as it opens.
    setTimeout(backToGame, 0);
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

const kMonths = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// A save time (UTC seconds) in the window's words: "2 Jan 16:31:03", local.
function saveTimeText(seconds) {
    const date = new Date(seconds * 1000);
    const two = (n) => String(n).padStart(2, '0');
    return `${date.getDate()} ${kMonths[date.getMonth()]} ${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`;
}

// A slot as the window's slot menus show it, from its state file's header:
// its label and its thumbnail (a PNG blob, or null).
function slotInfo(slot, kept) {
    const none = { label: String(slot), thumbnail: null, when: '' };
    if (!kept) return none;
    const header = page.core.stateHeader(kept.bytes);
    if (header.error) return none;
    if (header.identity !== page.core.identity()) return { ...none, label: `${slot}   another ROM set` };
    const when = saveTimeText(header.savedAt);
    return { label: `${slot}   ${when}`, thumbnail: new Blob([header.thumbnail], { type: 'image/png' }), when };
}

// The chosen slot's thumbnail beside the list, as the window's menu shows
// each slot's; hidden for an empty slot.
function showSlotThumbnail() {
    const image = $('slotthumb');
    const slot = $('slot').value || '0';
    const info = page.slotInfos[Number(slot)];
    if (image.src) URL.revokeObjectURL(image.src);
    image.hidden = !info?.thumbnail;
    if (image.hidden) return image.removeAttribute('src');
    image.src = URL.createObjectURL(info.thumbnail);
    image.dataset.slot = slot;
    image.alt = `Slot ${slot}, saved ${info.when}`;
}

// The list is read whole before it replaces the one shown, so that the slot
// chosen stays chosen for a save or load meanwhile.
async function refreshSlots() {
    const select = $('slot');
    const infos = [];
    for (let slot = 0; slot < kSlots; ++slot)
        infos.push(slotInfo(slot, await readSlot(page.core.identity(), slot).catch(() => undefined)));
    const chosen = select.value || '0';
    select.replaceChildren(...infos.map((info, slot) => new Option(info.label, String(slot))));
    select.value = chosen;
    page.slotInfos = infos;
    showSlotThumbnail();
}

async function saveToSlot() {
    const slot = Number($('slot').value);
    const saved = await page.core.saveState();
    if (saved.error) return say(`Slot ${slot}: the state was not saved: ${saved.error}`, true);
    try {
        await writeSlot(page.core.identity(), slot, saved.bytes);
        page.lastSaved = slot;
        say(`Saved to slot ${slot} at frame ${page.core.frameNumber()}`);
        await refreshSlots();
    } catch (error) {
        say(`Slot ${slot}: the browser did not keep the state: ${error.message}`, true);
    }
}

async function loadState(bytes, from) {
    const why = await page.core.loadState(bytes);
    if (why) return say(`${from}: ${why}`, true);
    runFrame(true);  // stamps the counter on the restored picture
    show();
    say(`Loaded ${from} at frame ${page.core.frameNumber()}`);
}

async function loadFromSlot() {
    const slot = Number($('slot').value);
    const kept = await readSlot(page.core.identity(), slot).catch((error) => say(`Slot ${slot}: ${error.message}`, true));
    if (!kept) return say(`Slot ${slot} is empty`, true);
    await loadState(kept.bytes, `slot ${slot}`);
}

function undoLoad() {
    const why = page.core.undoLoadState();
    if (why) return say(why, true);
    show();
    say(`Load undone: frame ${page.core.frameNumber()}`);
}

async function undoSave() {
    const slot = page.lastSaved;
    if (slot === null) return say('No save to undo', true);
    try {
        if (!(await undoSlotSave(page.core.identity(), slot))) return say('No save to undo', true);
        page.lastSaved = null;
        say(`Slot ${slot}: previous save back`);
        await refreshSlots();
    } catch (error) {
        say(`Slot ${slot}: the save was not undone: ${error.message}`, true);
    }
}

async function downloadState() {
    const saved = await page.core.saveState();
    if (saved.error) return say(`The state was not saved: ${saved.error}`, true);
    download(new Blob([saved.bytes]), `quelvan-${stamp()}.state`);
}

function screenshot() {
    canvas.toBlob((blob) => download(blob, `quelvan-${stamp()}.png`), 'image/png');
}

// --- Full screen and the canvas's scale

// The picture as large as its box takes, in whole device pixels: a whole
// multiple of the board's where twice or more fits, else the largest fit
// (still drawn pixelated, so sharp).
function fit() {
    const box = $('view').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const most = Math.min((box.width * ratio) / kWidth, (box.height * ratio) / kHeight);
    const scale = most >= 2 ? Math.floor(most) : Math.max(most, kSmallestScale);
    canvas.style.width = `${Math.floor(kWidth * scale) / ratio}px`;
    canvas.style.height = `${Math.floor(kHeight * scale) / ratio}px`;
}

function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch((error) => say(`Full screen: ${error.message}`, true));
}

// --- Input

// The game's keys are the page's, whatever control was used last: the
// focus goes back to the picture after each, out of a control (where Space
// would press it again) and out of a browser's panel.
function backToGame() {
    window.focus();
    canvas.focus({ preventScroll: true });
}

// The on-screen pad shows on a touch screen (and by its toggle), and goes
// while the keyboard or a game controller plays.
function showTouchPad(shown) {
    if (shown === !$('pad').hidden) return;
    $('pad').hidden = !shown;
    document.body.classList.toggle('touch', shown);
    $('touch').setAttribute('aria-pressed', String(shown));
    if (!shown) page.touchPad.releaseAll();
    fit();
}

function onKey(event, down) {
    if (down && page.keyChooser.key(event)) return;
    const playing = keyFunctions([event.code], page.keyTable).size > 0;
    if (kPageKeys.has(event.code) || playing) event.preventDefault();
    if (playing && down) showTouchPad(false);
    if (event.code === 'Tab') page.fastForward = down;
    if (event.code === 'Backspace') {
        page.rewinding = down;
        page.behindMs = down ? kRewindStepMs : 0;  // the first step at once
    }
    if (down && !event.repeat) pageKey(event.code);
    if (down) page.heldKeys.add(event.code);
    else page.heldKeys.delete(event.code);
}

function pageKey(code) {
    const actions = {
        F5: saveToSlot, F6: step, F7: loadFromSlot, F11: toggleFullScreen, F12: screenshot,
        KeyP: () => setPaused(!page.paused),
    };
    if (actions[code] && page.core && !page.core.busy) actions[code]();
}

function step() {
    if (!page.paused || !runFrame()) return;
    lookAhead();
    show();
}

// Keys count only while the page has focus.
function releaseAll() {
    page.heldKeys.clear();
    page.fastForward = false;
    page.rewinding = false;
    page.touchPad.releaseAll();
}

function onDrop(event) {
    event.preventDefault();
    $('drop').hidden = true;
    if (event.dataTransfer.files.length && !page.core.busy) tryUserSet(event.dataTransfer.files);
}

function wire() {
    page.touchPad = new TouchPad($('pad'), (held) => (page.touchHeld = held));
    addEventListener('pointerdown', (event) => { if (event.pointerType === 'touch') showTouchPad(true); }, { capture: true });
    addEventListener('keydown', (event) => onKey(event, true));
    addEventListener('keyup', (event) => onKey(event, false));
    addEventListener('blur', releaseAll);
    // The picture's box changes with the window, the pad, and the bar and
    // footer as their lines wrap.
    new ResizeObserver(fit).observe($('view'));
    document.addEventListener('fullscreenchange', fit);
    document.addEventListener('visibilitychange', () => { page.lastTime = null; page.behindMs = 0; });
    addEventListener('dragover', (event) => { event.preventDefault(); $('drop').hidden = false; });
    addEventListener('dragleave', (event) => { if (!event.relatedTarget) $('drop').hidden = true; });
    addEventListener('drop', onDrop);
    // After the action: a slot's load or save ends later, and may redraw the
    // controls, which takes the focus from the game again.
    const click = (id, action) => $(id).addEventListener('click', async () => {
        try {
            if (!page.core.busy) await action();
        } finally {
            backToGame();
        }
    });
    click('pause', () => setPaused(!page.paused));
    click('step', step);
    click('reset', () => { page.core.reset(); say('Reset'); show(); });
    $('speed').addEventListener('change', (event) => { setSpeed(event.target.value); backToGame(); });
    $('slot').addEventListener('change', () => { showSlotThumbnail(); backToGame(); });
    $('runahead').addEventListener('change', (event) => { setRunAhead(Number(event.target.value)); backToGame(); });
    $('infobox').addEventListener('close', backToGame);
    for (const id of ['romfiles', 'statefile']) $(id).addEventListener('cancel', backToGame);
    click('save', saveToSlot);
    click('load', loadFromSlot);
    click('undoload', undoLoad);
    click('undosave', undoSave);
    click('download', downloadState);
    click('upload', () => $('statefile').click());
    click('open', () => $('romfiles').click());
    click('info', showRomInfo);
    page.keyChooser = new KeyChooser($('keysbox'), kPageKeys, (bindings) => {
        page.keyTable = keyTable(bindings);
        say('Keys chosen');
    });
    $('keys').addEventListener('click', () => page.keyChooser.open(keptBindings()));
    $('keysbox').addEventListener('close', backToGame);
    click('shot', screenshot);
    click('full', toggleFullScreen);
    click('touch', () => showTouchPad($('pad').hidden));
    $('romfiles').addEventListener('change', (event) => { if (event.target.files.length) tryUserSet(event.target.files); event.target.value = ''; backToGame(); });
    $('statefile').addEventListener('change', async (event) => {
        const [file] = event.target.files;
        event.target.value = '';
        backToGame();
        if (file) await loadState(new Uint8Array(await file.arrayBuffer()), file.name);
    });
}

function showRomInfo() {
    $('infotext').textContent = [`Set: ${page.setName}`, ...page.core.romInfo()].join('\n');
    $('infobox').showModal();
}

// --- Start

// The worker that keeps the site for offline play (sw.js). A page it
// cannot keep still plays while online, so a refusal is only noted.
function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch((error) => console.warn(`sw.js: the page is not kept for offline play: ${error.message}`));
}

function startOptions() {
    const hash = new URLSearchParams(location.hash.slice(1));
    const frames = hash.has('frames') ? Number(hash.get('frames')) : null;
    if (frames !== null && !(Number.isInteger(frames) && frames >= 0)) throw new Error(`#frames=${hash.get('frames')}: not a count of frames`);
    return { frames, roms: hash.get('roms') };
}

// Runs `frames` frames at once (no pacing) and pauses on the last.
function runAtOnce(frames) {
    const started = performance.now();
    for (let i = 0; i < frames; ++i) runFrame();
    page.atOnceMs = performance.now() - started;
    setPaused(true);
    say(`Paused on frame ${frames} (${frames} frames in ${page.atOnceMs.toFixed(0)} ms)`);
}

async function start() {
    wire();
    showTouchPad(navigator.maxTouchPoints > 0);
    fit();
    setPaused(false);
    const { frames, roms } = startOptions();
    keepOffline();
    page.core = await Core.create(window.createQuelvanCore);
    setSpeed('60');
    setRunAhead(keptRunAhead());
    const name = roms || kDemoSet;
    await loadSet(name.split('/').filter(Boolean).pop(), await setFromUrl(name));
    await refreshSlots();  // before the page is ready, so that a slot chosen stays chosen
    if (frames !== null) runAtOnce(frames);
    else say(`Running ${page.setName}`);
    runFrame(page.paused);
    show();
    page.firstFrameMs = performance.now();  // from the page's navigation on
    backToGame();
    document.body.dataset.ready = 'true';
    requestAnimationFrame(tick);
}

start().catch((error) => {
    say(`Quelvan did not start: ${error.message}`, true);
    document.body.dataset.ready = 'failed';
});
