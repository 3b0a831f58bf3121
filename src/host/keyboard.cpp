#include "host/keyboard.h"

#include <atomic>
#include <mutex>

namespace {

constexpr int kStateBytes = 16;

std::atomic<uint8_t> keyStates[kStateBytes];

// The tentative marks and the take-backs change with the keys they concern
// under this mutex, and pollKeyboard reads them under it: a poll never sees
// a key taken back but the take-back not yet counted, or the other way.
std::mutex tentativeMutex;
uint8_t tentativeStates[kStateBytes];  // guarded by tentativeMutex
uint32_t takeBacks = 0;                // guarded by tentativeMutex

uint8_t bitOf(uint8_t rawKey) { return uint8_t(0x80 >> (rawKey % 8)); }

void setDown(uint8_t rawKey, bool down) {
    const uint8_t bit = bitOf(rawKey);
    if (down)
        keyStates[rawKey / 8].fetch_or(bit, std::memory_order_relaxed);
    else
        keyStates[rawKey / 8].fetch_and(uint8_t(~bit), std::memory_order_relaxed);
}

}  // namespace

status_t get_key_info(key_info* info) {
    info->modifiers = 0;
    for (int i = 0; i < kStateBytes; ++i) info->key_states[i] = keyStates[i].load(std::memory_order_relaxed);
    return B_OK;
}

void set_key_state(uint8_t rawKey, bool down) {
    if (rawKey >= 128) return;
    std::lock_guard lock(tentativeMutex);
    setDown(rawKey, down);
    if (!down) tentativeStates[rawKey / 8] &= uint8_t(~bitOf(rawKey));
}

void release_all_keys() {
    std::lock_guard lock(tentativeMutex);
    for (auto& byte : keyStates) byte.store(0, std::memory_order_relaxed);
    for (uint8_t& byte : tentativeStates) byte = 0;
}

namespace quelvan {

void pressKeyTentatively(uint8_t rawKey) {
    if (rawKey >= 128) return;
    std::lock_guard lock(tentativeMutex);
    setDown(rawKey, true);
    tentativeStates[rawKey / 8] |= bitOf(rawKey);
}

void takeBackTentativeKeys() {
    std::lock_guard lock(tentativeMutex);
    bool held = false;
    for (int i = 0; i < kStateBytes; ++i) {
        held = held || tentativeStates[i] != 0;
        keyStates[i].fetch_and(uint8_t(~tentativeStates[i]), std::memory_order_relaxed);
        tentativeStates[i] = 0;
    }
    if (held) ++takeBacks;
}

KeyboardPoll pollKeyboard() {
    KeyboardPoll poll;
    std::lock_guard lock(tentativeMutex);
    get_key_info(&poll.keys);
    poll.sure = poll.keys;
    for (int i = 0; i < kStateBytes; ++i) {
        poll.sure.key_states[i] &= uint8_t(~tentativeStates[i]);
        poll.tentativeHeld = poll.tentativeHeld || tentativeStates[i] != 0;
    }
    poll.takeBacks = takeBacks;
    return poll;
}

}  // namespace quelvan
