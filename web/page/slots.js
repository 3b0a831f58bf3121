// The eight save-state slots of each ROM set, kept in the browser's
// IndexedDB as state files' bytes (the desktop's format), under the set's
// identity as the window program keeps them under its folder.

const kDatabase = 'quelvan';
const kStore = 'states';
export const kSlots = 8;

function open() {
    return new Promise((resolve, reject) => {
        const request = indexedDB.open(kDatabase, 1);
        request.onupgradeneeded = () => request.result.createObjectStore(kStore);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });
}

async function transact(mode, work) {
    const db = await open();
    try {
        return await new Promise((resolve, reject) => {
            const transaction = db.transaction(kStore, mode);
            const request = work(transaction.objectStore(kStore));
            transaction.oncomplete = () => resolve(request.result);
            transaction.onerror = () => reject(transaction.error);
            transaction.onabort = () => reject(transaction.error || new Error('the browser refused to keep it'));
        });
    } finally {
        db.close();
    }
}

const keyOf = (identity, slot) => `${identity}/slot-${slot}.state`;

const backupOf = (identity, slot) => `${keyOf(identity, slot)}.bak`;

// The slot's state before is kept as its backup (an empty slot's as
// none), which undoSlotSave puts back, as the window keeps a `.bak`.
export function writeSlot(identity, slot, bytes) {
    return transact('readwrite', (store) => {
        const key = keyOf(identity, slot);
        const old = store.get(key);
        old.onsuccess = () => store.put(old.result ?? null, backupOf(identity, slot));
        return store.put({ bytes, savedAt: Date.now() }, key);
    });
}

// Puts the slot's backup back; false when there was none.
export function undoSlotSave(identity, slot) {
    return transact('readwrite', (store) => {
        const key = keyOf(identity, slot);
        const backup = store.get(backupOf(identity, slot));
        backup.onsuccess = () => {
            if (backup.result === undefined) return;
            if (backup.result === null) store.delete(key);
            else store.put(backup.result, key);
            store.delete(backupOf(identity, slot));
        };
        return backup;
    }).then((kept) => kept !== undefined);
}

// { bytes, savedAt } or undefined for an empty slot.
export function readSlot(identity, slot) {
    return transact('readonly', (store) => store.get(keyOf(identity, slot)));
}
