#include "toolkit/window_keys.h"

namespace {

// By key: the evdev positions of Tab, Backspace, F6 and F12.
constexpr uint32_t kEvdevCodes[kWindowKeys] = {15, 14, 64, 88};

}  // namespace

WindowKey windowKeyForEvdev(uint32_t evdevCode) {
    for (uint32_t key = 0; key < kWindowKeys; ++key)
        if (kEvdevCodes[key] == evdevCode) return WindowKey(key);
    return kWindowKeys;
}
