// The page's input mapping: keys by position (KeyboardEvent.code) and the
// first game controller (the Gamepad API's standard mapping) turned into the
// board's three port values, as the window program maps its own
// (README's key table; the keyboard configuration's default keys; the
// window's pad buttons and stick dead zone). Right beats left and down
// beats up, whether keys, D-pad or stick hold them.

// The player's bits of each port (src/board/port_values.h).
export const kPort = {
    buttonB: ['f801', 0x01], buttonA: ['f801', 0x02],
    left: ['f803', 0x01], right: ['f803', 0x02], down: ['f803', 0x04], up: ['f803', 0x08],
    start: ['f805', 0x01], select: ['f805', 0x02], button3: ['f805', 0x04], button4: ['f805', 0x08],
};

// The fixed keys, then the keyboard configuration's default choices for
// Start, Select, Button A and Button B (S, D, Left ctrl, Left alt).
export const kKeyFunctions = {
    ArrowLeft: 'left', ArrowRight: 'right', ArrowDown: 'down', ArrowUp: 'up',
    Space: 'buttonA', AltLeft: 'buttonB',
    Digit1: 'start', Digit2: 'select', Digit3: 'button3', Digit4: 'button4',
    KeyS: 'start', KeyD: 'select', ControlLeft: 'buttonA',
};

// Standard-mapping button indices: South, East, West, North, Back, Start,
// then the D-pad.
const kPadButtons = [
    [0, 'buttonA'], [1, 'buttonB'], [2, 'button3'], [3, 'button4'], [8, 'select'], [9, 'start'],
    [12, 'up'], [13, 'down'], [14, 'left'], [15, 'right'],
];
// The stick points only when pushed beyond half its travel.
const kStickDeadZone = 0.5;

// The functions a pad holds now (the first connected one).
export function padFunctions(pads) {
    const held = new Set();
    const pad = Array.from(pads || []).find((p) => p && p.connected);
    if (!pad) return held;
    for (const [index, name] of kPadButtons) if (pad.buttons[index] && pad.buttons[index].pressed) held.add(name);
    const [x = 0, y = 0] = pad.axes;
    if (x < -kStickDeadZone) held.add('left');
    if (x > kStickDeadZone) held.add('right');
    if (y < -kStickDeadZone) held.add('up');  // y grows downwards
    if (y > kStickDeadZone) held.add('down');
    return held;
}

// The functions the keys in `codes` (KeyboardEvent.code values) hold,
// through `table` (code -> function: the defaults, or a player's choice).
export function keyFunctions(codes, table = kKeyFunctions) {
    const held = new Set();
    for (const code of codes) if (table[code]) held.add(table[code]);
    return held;
}

// The inputs a player binds keys to, as the window's Configure dialog names
// them, each taking up to two keys.
export const kInputs = [
    ['up', 'Up'], ['down', 'Down'], ['left', 'Left'], ['right', 'Right'], ['start', 'Start'], ['select', 'Select'],
    ['buttonA', 'Button A'], ['buttonB', 'Button B'], ['button3', 'Button 3'], ['button4', 'Button 4'],
];
export const kKeysPerInput = 2;

// A table of bindings (function -> [code or '', ...]) as code -> function.
export function keyTable(bindings) {
    const table = {};
    for (const [name, codes] of Object.entries(bindings)) for (const code of codes) if (code) table[code] = name;
    return table;
}

// The default keys as bindings.
export function defaultBindings() {
    const bindings = Object.fromEntries(kInputs.map(([name]) => [name, Array(kKeysPerInput).fill('')]));
    for (const [code, name] of Object.entries(kKeyFunctions)) {
        const free = bindings[name].indexOf('');
        if (free >= 0) bindings[name][free] = code;
    }
    return bindings;
}

// The keys bound to more than one input.
export function clashes(bindings) {
    const seen = new Map();
    for (const codes of Object.values(bindings)) for (const code of codes) if (code) seen.set(code, (seen.get(code) || 0) + 1);
    return new Set([...seen].filter(([, count]) => count > 1).map(([code]) => code));
}

// The port values of a set of held functions.
export function portValues(held) {
    const ports = { f801: 0, f803: 0, f805: 0 };
    const press = (name) => {
        const [port, bit] = kPort[name];
        ports[port] |= bit;
    };
    if (held.has('right')) press('right');
    else if (held.has('left')) press('left');
    if (held.has('down')) press('down');
    else if (held.has('up')) press('up');
    for (const name of ['buttonA', 'buttonB', 'start', 'select', 'button3', 'button4']) if (held.has(name)) press(name);
    return ports;
}
