// Headless Chromium driven through the DevTools protocol over
// --remote-debugging-pipe: messages are JSON, NUL-terminated, written to
// the browser's descriptor 3 and read from its descriptor 4. Each browser
// gets a temporary profile of its own, removed when it closes.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const kChromium = process.env.QUELVAN_CHROMIUM || '/usr/bin/chromium';

function flags(profile) {
    const list = [
        '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
        '--window-size=900,800', 'about:blank',
    ];
    // Chromium's sandbox refuses to start as root.
    if (process.getuid && process.getuid() === 0) list.unshift('--no-sandbox');
    return list;
}

export class Browser {
    static async launch() {
        const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quelvan-chromium-'));
        const child = spawn(kChromium, flags(profile), { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
        const browser = new Browser(child, profile);
        const { targetInfos } = await browser.send('Target.getTargets');
        const page = targetInfos.find((t) => t.type === 'page');
        const { sessionId } = await browser.send('Target.attachToTarget', { targetId: page.targetId, flatten: true });
        browser.session = sessionId;
        await browser.send('Page.enable', {}, sessionId);
        await browser.send('Runtime.enable', {}, sessionId);
        return browser;
    }

    constructor(child, profile) {
        this.child = child;
        this.profile = profile;
        this.nextId = 1;
        this.waiting = new Map();
        this.listeners = [];
        this.console = [];
        this.stderr = '';
        child.stderr.on('data', (data) => (this.stderr += data));
        let pending = '';
        child.stdio[4].on('data', (data) => {
            pending += data;
            for (let end; (end = pending.indexOf('\0')) >= 0; pending = pending.slice(end + 1)) this.receive(JSON.parse(pending.slice(0, end)));
        });
        child.on('exit', () => {
            for (const { reject } of this.waiting.values()) reject(new Error(`chromium ended: ${this.stderr.slice(-2000)}`));
        });
    }

    receive(message) {
        if (message.id && this.waiting.has(message.id)) {
            const { resolve, reject } = this.waiting.get(message.id);
            this.waiting.delete(message.id);
            if (message.error) reject(new Error(`${message.error.message} ${message.error.data || ''}`));
            else resolve(message.result);
        } else if (message.method === 'Runtime.consoleAPICalled') {
            this.console.push(message.params.args.map((a) => a.value ?? a.description).join(' '));
        }
        for (const listener of this.listeners) listener(message);
    }

    send(method, params = {}, sessionId = this.session) {
        const id = this.nextId++;
        const message = { id, method, params, ...(sessionId ? { sessionId } : {}) };
        if (this.child.exitCode !== null) return Promise.reject(new Error('chromium has ended'));
        this.child.stdio[3].write(JSON.stringify(message) + '\0');
        return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
    }

    // The value of a page expression (awaited when it is a promise).
    async evaluate(expression) {
        const { result, exceptionDetails } = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
        if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
        return result.value;
    }

    // Waits until `expression` is true, polling; fails after `seconds`.
    async waitFor(expression, seconds = 30) {
        const until = Date.now() + seconds * 1000;
        while (Date.now() < until) {
            if (await this.evaluate(expression)) return;
            await new Promise((resolve) => setTimeout(resolve, 20));
        }
        throw new Error(`still not ${expression} after ${seconds} s; console: ${this.console.join(' | ')}`);
    }

    async open(url) {
        await this.send('Page.navigate', { url });
    }

    key(type, code, key) {
        return this.send('Input.dispatchKeyEvent', { type, code, key, windowsVirtualKeyCode: 0 });
    }

    // Touches: `points` are the fingers down after the change, [{ x, y, id }]
    // in CSS pixels (none for touchEnd).
    touch(type, points = []) {
        return this.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(({ x, y, id }) => ({ x, y, id })) });
    }

    // A phone: a touch screen of width x height CSS pixels at `scale`
    // device pixels each, taken up by the next page opened.
    async emulatePhone(width, height, scale) {
        await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
        const type = width < height ? 'portraitPrimary' : 'landscapePrimary';
        await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: scale, mobile: true, screenOrientation: { type, angle: type === 'portraitPrimary' ? 0 : 90 } });
    }

    // The middle of the element whose accessible name is `name`, in CSS pixels.
    async centreOf(name) {
        const { root } = await this.send('DOM.getDocument', { depth: 0 });
        const { nodes } = await this.send('Accessibility.queryAXTree', { nodeId: root.nodeId, accessibleName: name, role: 'button' });
        if (nodes.length !== 1) throw new Error(`${nodes.length} buttons named ${name}`);
        const { model } = await this.send('DOM.getBoxModel', { backendNodeId: nodes[0].backendDOMNodeId });
        const [x1, y1, , , x3, y3] = model.border;
        return { x: (x1 + x3) / 2, y: (y1 + y3) / 2 };
    }

    // A click of the left mouse button at (x, y), in CSS pixels.
    async clickAt(x, y) {
        for (const type of ['mousePressed', 'mouseReleased']) await this.send('Input.dispatchMouseEvent', { type, x, y, button: 'left', clickCount: 1 });
    }

    // The page as the screen shows it, PNG bytes.
    async screenshot() {
        const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
        return Buffer.from(data, 'base64');
    }

    // Browser.close ends Chromium with its helper processes; should it not
    // end in time, its process group (ours alone: it was started detached)
    // is killed. Then the profile goes.
    async close() {
        const ended = new Promise((resolve) => (this.child.exitCode !== null ? resolve() : this.child.once('exit', resolve)));
        this.send('Browser.close', {}, null).catch(() => {});
        const timer = setTimeout(() => process.kill(-this.child.pid, 'SIGKILL'), 5000);
        await ended;
        clearTimeout(timer);
        for (const stream of this.child.stdio) stream?.destroy();
        fs.rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    }
}
