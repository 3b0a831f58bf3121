// The page offline, in headless Chromium: once it has been opened and its
// service worker is active, a reload with the site's server stopped still
// boots the demo; and it names a manifest with icons, to be added to a
// phone's home screen.
import assert from 'node:assert/strict';
import http from 'node:http';
import test from 'node:test';
import { Browser } from './chromium.mjs';
import { serve } from './server.mjs';
import { options } from './support.mjs';

const { web } = options();
const kBootFrames = 160;

const site = await serve(web);
const browser = await Browser.launch();
test.after(async () => {
    await browser.close();
    site.close();
});

// 'served' or 'refused': whether the server still answers.
function answerOf(url) {
    return new Promise((resolve) => {
        http.get(url, (response) => { response.resume(); resolve('served'); }).on('error', () => resolve('refused'));
    });
}

const ready = "document.body && document.body.dataset.ready === 'true'";

test('the page names a manifest whose icons load', async () => {
    await browser.open(`${site.url}#frames=${kBootFrames}`);
    await browser.waitFor(ready);
    const manifest = await browser.evaluate(`fetch(document.querySelector('link[rel=manifest]').href).then((r) => r.json())`);
    assert.equal(manifest.name, 'Quelvan');
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.length > 0);
    for (const icon of manifest.icons) {
        const size = await browser.evaluate(`new Promise((resolve) => { const i = new Image(); i.onload = () => resolve(i.naturalWidth); i.onerror = () => resolve(0); i.src = ${JSON.stringify(icon.src)}; })`);
        assert.ok(size > 0, `${icon.src} does not load`);
    }
});

test('once opened, the page boots the demo with the server stopped', async () => {
    await browser.open(`${site.url}#frames=${kBootFrames}`);
    await browser.waitFor(ready);
    await browser.waitFor('navigator.serviceWorker.controller !== null');
    site.close();
    assert.equal(await answerOf(site.url), 'refused');
    await browser.open('about:blank');
    await browser.open(`${site.url}#frames=${kBootFrames}`);
    await browser.waitFor(ready);
    assert.equal(Number(await browser.evaluate('document.body.dataset.frame')), kBootFrames);
});
