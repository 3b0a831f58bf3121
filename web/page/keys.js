// Choosing keys, as the window's Controller > Configure dialog does: each
// of the ten inputs takes up to two keys; click a binding, then press the
// key to put there (Esc gives up, Delete empties it; the page's own keys
// cannot be bound). A key bound to two inputs shows in red and must be
// changed before Ok takes the set; Reset to defaults brings the defaults
// back. The choice is kept in the browser.
import { clashes, defaultBindings, kInputs, kKeysPerInput } from './input.js';

const kStorageKey = 'quelvan.keys';

// A key's position's name without the "Key" and "Digit" prefixes.
function nameOf(code) {
    if (!code) return '—';
    return code.replace(/^Key/, '').replace(/^Digit/, '');
}

// The bindings kept, or the defaults when none (or none readable) are.
export function keptBindings() {
    const bindings = defaultBindings();
    try {
        const kept = JSON.parse(localStorage.getItem(kStorageKey) || 'null');
        for (const [name] of kInputs) {
            const codes = kept?.[name];
            if (Array.isArray(codes) && codes.length === kKeysPerInput && codes.every((c) => typeof c === 'string')) bindings[name] = codes;
        }
    } catch {
        // nothing kept, or not ours: the defaults
    }
    return bindings;
}

function keep(bindings) {
    try {
        localStorage.setItem(kStorageKey, JSON.stringify(bindings));
    } catch {
        // a browser that keeps nothing: the choice lasts as long as the page
    }
}

export class KeyChooser {
    // `dialog` holds a tbody, and buttons .reset, .ok and .cancel;
    // `pageKeys` are the page's own; `onChosen(bindings)` takes a set.
    constructor(dialog, pageKeys, onChosen) {
        this.dialog = dialog;
        this.pageKeys = pageKeys;
        this.onChosen = onChosen;
        this.waiting = null;  // [input, index] of the binding a key goes to
        dialog.querySelector('.reset').addEventListener('click', () => this.show(defaultBindings()));
        dialog.querySelector('.ok').addEventListener('click', () => this.take());
        dialog.querySelector('.cancel').addEventListener('click', () => dialog.close());
        dialog.addEventListener('cancel', (event) => { if (this.waiting) event.preventDefault(); });
    }

    open(bindings) {
        this.show(structuredClone(bindings));
        this.dialog.showModal();
    }

    show(bindings) {
        this.bindings = bindings;
        this.waiting = null;
        const clash = clashes(bindings);
        const rows = kInputs.map(([name, label]) => {
            const row = document.createElement('tr');
            const head = document.createElement('th');
            head.textContent = label;
            row.append(head);
            bindings[name].forEach((code, index) => {
                const button = document.createElement('button');
                button.type = 'button';
                button.textContent = nameOf(code);
                button.setAttribute('aria-label', `${label} key ${index + 1}: ${nameOf(code)}`);
                button.classList.toggle('clash', clash.has(code));
                button.addEventListener('click', () => this.wait(button, name, index));
                const cell = document.createElement('td');
                cell.append(button);
                row.append(cell);
            });
            return row;
        });
        this.dialog.querySelector('tbody').replaceChildren(...rows);
        this.dialog.querySelector('.ok').disabled = clash.size > 0;
    }

    wait(button, name, index) {
        this.waiting = [name, index];
        button.textContent = 'press a key…';
    }

    // A key while the dialog is open: true when the dialog took it.
    key(event) {
        if (!this.dialog.open) return false;
        if (!this.waiting) return false;
        event.preventDefault();
        const [name, index] = this.waiting;
        if (event.code === 'Escape') return this.show(this.bindings), true;
        if (this.pageKeys.has(event.code)) return true;  // still waiting for another
        this.bindings[name][index] = event.code === 'Delete' ? '' : event.code;
        this.show(this.bindings);
        return true;
    }

    take() {
        if (clashes(this.bindings).size) return;
        keep(this.bindings);
        this.onChosen(this.bindings);
        this.dialog.close();
    }
}
