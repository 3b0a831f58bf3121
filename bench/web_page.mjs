// The page in headless Chromium at unlimited speed: the frames it runs in a
// few seconds of wall time, counted from the frame number it shows, and
// the 3000 frames at once of #frames=3000 (the core's frames through the
// page's own frame call). Put it next to `quelvan-run --frames 3000
// --unpaced` on the same machine, interleaved.
//   node --no-experimental-fetch bench/web_page.mjs WEB_BUILD [SECONDS] [ROUNDS]
import { Browser } from '../tests/web/chromium.mjs';
import { serve } from '../tests/web/server.mjs';

const [web, secondsArg = '3', roundsArg = '3'] = process.argv.slice(2);
if (!web) throw new Error('usage: web_page.mjs WEB_BUILD [SECONDS] [ROUNDS]');
const seconds = Number(secondsArg);
const rounds = Number(roundsArg);
const kAtOnceFrames = 3000;

const site = await serve(web);
const browser = await Browser.launch();
const frame = async () => Number(await browser.evaluate('quelvanPage.core.frameNumber()'));
try {
    for (let round = 0; round < rounds; ++round) {
        await browser.open(`${site.url}?round=${round}#frames=${kAtOnceFrames}`);
        await browser.waitFor("document.body && document.body.dataset.ready === 'true'");
        const atOnceMs = await browser.evaluate('quelvanPage.atOnceMs');
        const coreMs = await browser.evaluate(`(() => { const c = quelvanPage.core, p = { f801: 0, f803: 0, f805: 0 }, t = performance.now();
            for (let i = 0; i < ${kAtOnceFrames}; ++i) c.runFrame(p); return performance.now() - t; })()`);
        await browser.evaluate("(() => { const s = document.getElementById('speed'); s.value = 'unlimited'; s.dispatchEvent(new Event('change')); document.getElementById('pause').click(); })()");
        await new Promise((resolve) => setTimeout(resolve, 500));
        const [from, started] = [await frame(), performance.now()];
        await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
        const [to, ended] = [await frame(), performance.now()];
        const unlimited = ((to - from) * 1000) / (ended - started);
        const shown = await browser.evaluate("document.getElementById('rate').textContent");
        console.log(`core alone: ${((kAtOnceFrames * 1000) / coreMs).toFixed(0)}; at once: ${((kAtOnceFrames * 1000) / atOnceMs).toFixed(0)} frames per second; unlimited: ${unlimited.toFixed(0)} frames per second (counter ${shown})`);
    }
} finally {
    await browser.close();
    site.close();
}
