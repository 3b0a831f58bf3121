/*
 * Holds the one active binding set and maps the keyboard snapshot and the pad through it.
 * setActiveBindings() cleans a set and stores it entry by entry into atomics; a poll loads them
 * back into a plain Bindings and hands that to the three-argument portValuesOf(), so neither
 * thread takes a lock for it. The set is built on first use and starts with the fixed bindings.
 */
#include "input/input.h"

#include <atomic>

#include "host/gamepad.h"

namespace quelvan {
namespace {

// Written by the application's thread, read by the poll on the emulation
// thread: each entry on its own, so neither waits for the other.
struct ActiveBinding {
    std::atomic<uint8_t> keys[kBindingSlots];
    std::atomic<uint16_t> pads[kBindingSlots];
};

struct ActiveSet {
    ActiveSet() { store(fixedBindings()); }
    void store(const Bindings& bindings) {
        for (int input = 0; input < kBoardInputs; ++input)
            for (int slot = 0; slot < kBindingSlots; ++slot) {
                // Relaxed order is enough because no entry guards another; a reader may get old
                // and new entries mixed, but each one whole.
                inputs[input].keys[slot].store(bindings.inputs[input].keys[slot], std::memory_order_relaxed);
                inputs[input].pads[slot].store(bindings.inputs[input].pads[slot], std::memory_order_relaxed);
            }
    }
    Bindings load() const {
        Bindings bindings;
        for (int input = 0; input < kBoardInputs; ++input)
            for (int slot = 0; slot < kBindingSlots; ++slot) {
                bindings.inputs[input].keys[slot] = inputs[input].keys[slot].load(std::memory_order_relaxed);
                bindings.inputs[input].pads[slot] = inputs[input].pads[slot].load(std::memory_order_relaxed);
            }
        return bindings;
    }
    ActiveBinding inputs[kBoardInputs];
};

ActiveSet& activeSet() {
    static ActiveSet set;
    return set;
}

}  // namespace

void setActiveBindings(const Bindings& bindings) {
    Bindings checked = bindings;
    for (InputBinding& binding : checked.inputs) binding = normalised(binding);
    activeSet().store(checked);
}

Bindings activeBindings() { return activeSet().load(); }

void setFunctionKey(int function, uint8_t rawKey) {
    if (function < 0 || function >= kBoardFunctions || rawKey >= 128) return;
    Bindings bindings = activeBindings();
    // Slot 1 may not be where the key ends up: setActiveBindings() moves it to slot 0 if that is
    // empty, and drops it if slot 0 already holds it.
    bindings.inputs[function].keys[1] = rawKey;
    setActiveBindings(bindings);
}

PortValues portValuesOf(const key_info& keys, uint16_t pad) { return portValuesOf(activeBindings(), keys, pad); }

PortValues pollInputPorts() {
    key_info keys;
    get_key_info(&keys);
    return portValuesOf(keys, platform::pollGamepad());
}

}  // namespace quelvan
