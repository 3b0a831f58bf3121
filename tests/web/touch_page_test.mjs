// The page on a phone, in headless Chromium with touch emulated: the
// on-screen pad plays the demo as the keys do, frame for frame; a direction
// and a button are held together; the stick is read from where the finger
// is and follows it; the pad goes while the keyboard plays; and on phones
// held either way nothing is cut off and the picture is as large as fits.
// QUELVAN_SHOTS=DIR keeps a screenshot of each layout there, to look at.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import test from 'node:test';
import { Browser } from './chromium.mjs';
import { serve } from './server.mjs';
import { options } from './support.mjs';

const { web } = options();
const kBootFrames = 160;
const kHeldFrames = 30;
const kPhone = { width: 390, height: 844, scale: 3 };

const site = await serve(web);
const browser = await Browser.launch();
test.after(async () => {
    await browser.close();
    site.close();
});

async function openPhone({ width, height, scale }, frames = kBootFrames) {
    await browser.emulatePhone(width, height, scale);
    await reopen(frames);
}

// A page afresh (opening the address it has would only move to its hash).
async function reopen(frames) {
    await browser.open('about:blank');
    await browser.open(`${site.url}#frames=${frames}`);
    await browser.waitFor("document.body && document.body.dataset.ready === 'true'");
}

// The board stamps the frame rate (frames in the last second of the
// browser's clock) into the picture's top rows: what is compared is below.
const kRateRows = 16;

// One frame by Step; the CRC of the picture below the frame rate after it.
async function stepAndDigest() {
    return browser.evaluate(`document.getElementById('step').click(), quelvanPage.core.crc32(quelvanPage.core.picture().subarray(${kRateRows * 224 * 4}))`);
}

const ports = () => browser.evaluate("document.getElementById('step').click(), quelvanPage.ports");
const finger = async (name, id) => ({ ...(await browser.centreOf(name)), id });

// The tests after this one play on the page it leaves, paused: a touch
// just after the page was opened again can go nowhere in Chromium.
test(`a touch held on Right for ${kHeldFrames} frames moves the marker as the right arrow key does, frame for frame`, async () => {
    await openPhone(kPhone);
    await browser.key('keyDown', 'ArrowRight', 'ArrowRight');
    const byKey = [];
    for (let i = 0; i < kHeldFrames; ++i) byKey.push(await stepAndDigest());
    await browser.key('keyUp', 'ArrowRight', 'ArrowRight');

    await openPhone(kPhone);
    assert.equal(await browser.evaluate("document.getElementById('pad').hidden"), false);
    await browser.touch('touchStart', [await finger('Right', 1)]);
    const byTouch = [];
    for (let i = 0; i < kHeldFrames; ++i) byTouch.push(await stepAndDigest());
    await browser.touch('touchEnd');
    assert.deepEqual(byTouch, byKey);
    assert.notEqual(byKey[0], byKey[kHeldFrames - 1], 'the marker moved');
});

test('a direction and a button are held together, and each shows pressed', async () => {
    const right = await finger('Right', 1);
    await browser.touch('touchStart', [right]);
    await browser.touch('touchStart', [right, await finger('Button A', 2)]);
    assert.deepEqual(await ports(), { f801: 0x02, f803: 0x02, f805: 0 });
    assert.equal(await browser.evaluate("Array.from(document.querySelectorAll('#pad .held'), (b) => b.getAttribute('aria-label')).join()"), 'Right,Button A');
    await browser.touch('touchEnd');
    assert.deepEqual(await ports(), { f801: 0, f803: 0, f805: 0 });
    assert.equal(await browser.evaluate("document.querySelectorAll('#pad .held').length"), 0);
});

// Where a finger lands on the cross and where it slides to, each as the x
// of one arrow's middle and the y of another's (the corners between arrows
// are the diagonals), and the ways it holds there.
const kStickCases = [
    { from: ['Right', 'Up'], to: ['Right', 'Right'], first: 0x0a, then: 0x02 },
    { from: ['Right', 'Right'], to: ['Down', 'Down'], first: 0x02, then: 0x04 },
    { from: ['Left', 'Down'], to: ['Up', 'Up'], first: 0x05, then: 0x08 },
];

test('the stick holds eight ways from where the finger is and follows a slide', async () => {
    const at = async ([across, down]) => ({ x: (await browser.centreOf(across)).x, y: (await browser.centreOf(down)).y, id: 1 });
    for (const { from, to, first, then } of kStickCases) {
        const start = await at(from);
        await browser.touch('touchStart', [start]);
        assert.equal((await ports()).f803, first, `${from} held`);
        await browser.touch('touchMove', [await at(to)]);
        assert.equal((await ports()).f803, then, `slid to ${to}`);
        await browser.touch('touchEnd');
    }
});

test('the pad goes while the keyboard plays, comes back at a touch, and shows by its toggle without touch', async () => {
    await browser.key('keyDown', 'ArrowLeft', 'ArrowLeft');
    await browser.key('keyUp', 'ArrowLeft', 'ArrowLeft');
    assert.equal(await browser.evaluate("document.getElementById('pad').hidden"), true);
    await browser.touch('touchStart', [{ x: 5, y: 400, id: 1 }]);
    await browser.touch('touchEnd');
    assert.equal(await browser.evaluate("document.getElementById('pad').hidden"), false);

    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await browser.send('Emulation.clearDeviceMetricsOverride');
    await reopen(kBootFrames);
    assert.equal(await browser.evaluate("document.getElementById('pad').hidden"), true);
    await browser.evaluate("document.getElementById('touch').click()");
    assert.equal(await browser.evaluate("document.getElementById('pad').hidden"), false);
});

// What overflows the viewport: a list of what is cut off, empty when nothing.
const kCutOff = `(() => {
    const [w, h] = [innerWidth, innerHeight];
    const out = [];
    if (document.documentElement.scrollWidth > w) out.push('scrolls sideways: ' + document.documentElement.scrollWidth);
    if (document.documentElement.scrollHeight > h) out.push('scrolls down: ' + document.documentElement.scrollHeight);
    for (const e of document.querySelectorAll('button, select, canvas')) {
        if (!e.offsetParent && e.tagName !== 'CANVAS') continue;
        const r = e.getBoundingClientRect();
        const view = document.getElementById('view').getBoundingClientRect();
        if (e.tagName === 'CANVAS' && (r.left < view.left || r.top < view.top || r.right > view.right + 0.5 || r.bottom > view.bottom + 0.5)) out.push('the picture cropped: ' + [r.left, r.top, r.right, r.bottom, 'in', view.left, view.top, view.right, view.bottom].map(Math.round));
        if (r.left < 0 || r.top < 0 || r.right > w + 0.5 || r.bottom > h + 0.5) out.push((e.id || e.getAttribute('aria-label') || e.textContent) + ' at ' + [r.left, r.top, r.right, r.bottom].map(Math.round));
    }
    return out.join('; ');
})()`;

const kBoxes = `(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
    return { screen: box(document.getElementById('screen')), stick: box(document.querySelector('#pad .stick')), buttons: box(document.querySelector('#pad .buttons')) };
})()`;

const kLayouts = [
    { width: 390, height: 844, scale: 3 },
    { width: 844, height: 390, scale: 3 },
    { width: 320, height: 568, scale: 2 },
    { width: 667, height: 375, scale: 2 },
];

test('on phones held either way nothing is cut off, the pad is beside or below a picture as large as fits', async () => {
    const shots = process.env.QUELVAN_SHOTS;
    for (const layout of kLayouts) {
        const name = `${layout.width}x${layout.height}`;
        await openPhone(layout);
        assert.equal(await browser.evaluate(kCutOff), '', name);
        const { screen, stick, buttons } = await browser.evaluate(kBoxes);
        if (shots) fs.writeFileSync(path.join(shots, `${name}.png`), await browser.screenshot());
        if (layout.width > layout.height) assert.ok(stick.right <= screen.left && buttons.left >= screen.right, `${name}: the pad beside the picture`);
        else assert.ok(stick.top >= screen.bottom && buttons.top >= screen.bottom, `${name}: the pad below the picture`);
        const device = (screen.width * layout.scale) / 224;
        // Layout keeps sizes to 1/64 of a CSS pixel.
        if (device >= 2) assert.ok(Math.abs(device - Math.round(device)) < 0.01, `${name}: a whole scale, ${device}`);
        assert.ok(device >= 1.5, `${name}: the picture is ${screen.width} CSS pixels wide`);
        if (shots) fs.writeFileSync(path.join(shots, `${name}.png`), await browser.screenshot());
    }
});
