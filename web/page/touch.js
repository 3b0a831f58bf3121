// The on-screen pad for touch screens: a stick (the four arrows of a cross,
// read as eight ways from where each finger is over the cross, so a thumb
// slides from one way to the next) and the board's six buttons. Each finger
// is followed on its own (pointer events), so a direction and buttons are
// held together; the functions held show pressed and go to the ports with
// the keys' and the pad's. The page shows the pad on touch screens, or by
// its toggle, and hides it while the keyboard or a game controller plays.

// Within this share of the cross's half-width from its middle, no way.
const kStickDeadZone = 0.25;
// Eight ways: each covers 45 degrees around its angle (0 is right, y down).
const kWays = [['right'], ['right', 'down'], ['down'], ['left', 'down'], ['left'], ['left', 'up'], ['up'], ['right', 'up']];

// The ways a finger at (x, y) holds over a cross whose middle is (cx, cy)
// and whose half-width is `radius`.
export function stickFunctions(x, y, cx, cy, radius) {
    const dx = x - cx, dy = y - cy;
    if (Math.hypot(dx, dy) < kStickDeadZone * radius) return [];
    const sector = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));
    return kWays[(sector + kWays.length) % kWays.length];
}

export class TouchPad {
    // `element`: the pad, holding a `.stick` and buttons with data-input.
    constructor(element, onChange) {
        this.element = element;
        this.stick = element.querySelector('.stick');
        this.onChange = onChange;
        this.fingers = new Map();  // pointerId -> the functions it holds
        element.addEventListener('pointerdown', (event) => this.press(event));
        element.addEventListener('pointermove', (event) => this.move(event));
        for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) element.addEventListener(type, (event) => this.release(event));
        // No scroll, zoom, text selection or long-press menu from the pad.
        for (const type of ['touchstart', 'touchmove', 'contextmenu']) element.addEventListener(type, (event) => event.preventDefault(), { passive: false });
    }

    functionsAt(event, startedOn) {
        if (startedOn === 'stick') {
            const box = this.stick.getBoundingClientRect();
            return stickFunctions(event.clientX, event.clientY, box.left + box.width / 2, box.top + box.height / 2, box.width / 2);
        }
        return [startedOn];
    }

    press(event) {
        // The cross's arrows are read by where the finger is, not by which.
        const on = event.target.closest('.stick') ? 'stick' : event.target.closest('[data-input]')?.dataset.input;
        if (!on) return;
        event.preventDefault();
        this.element.setPointerCapture?.(event.pointerId);
        this.fingers.set(event.pointerId, { on, held: this.functionsAt(event, on) });
        this.changed();
    }

    move(event) {
        const finger = this.fingers.get(event.pointerId);
        if (!finger || finger.on !== 'stick') return;
        finger.held = this.functionsAt(event, 'stick');
        this.changed();
    }

    release(event) {
        if (this.fingers.delete(event.pointerId)) this.changed();
    }

    releaseAll() {
        this.fingers.clear();
        this.changed();
    }

    held() {
        const held = new Set();
        for (const finger of this.fingers.values()) for (const name of finger.held) held.add(name);
        return held;
    }

    // The pressed look follows what is held.
    changed() {
        const held = this.held();
        for (const button of this.element.querySelectorAll('[data-input]')) button.classList.toggle('held', held.has(button.dataset.input));
        this.onChange(held);
    }
}
