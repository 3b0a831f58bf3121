/*
 * Key state lives in sixteen atomic bytes shared without a lock, so a snapshot is consistent
 * within each byte but not across them.
 */
#include "host/keyboard.h"

#include <atomic>

namespace {
std::atomic<uint8_t> keyStates[16];
}

status_t get_key_info(key_info* info) {
    info->modifiers = 0;
    for (int i = 0; i < 16; ++i) info->key_states[i] = keyStates[i].load(std::memory_order_relaxed);
    return B_OK;
}

void set_key_state(uint8_t rawKey, bool down) {
    if (rawKey >= 128) return;
    // Key 10 lands in byte 1 with mask 0x80 >> 2 = 0x20.
    const uint8_t bit = uint8_t(0x80 >> (rawKey % 8));
    if (down)
        keyStates[rawKey / 8].fetch_or(bit, std::memory_order_relaxed);
    else
        keyStates[rawKey / 8].fetch_and(uint8_t(~bit), std::memory_order_relaxed);
}

void release_all_keys() {
    for (auto& byte : keyStates) byte.store(0, std::memory_order_relaxed);
}
