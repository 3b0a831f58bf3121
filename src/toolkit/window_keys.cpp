#include "toolkit/window_keys.h"

namespace {

// By key: the evdev positions of Tab, Backspace, F6, F12, F1-F4 and `.
constexpr uint32_t kEvdevCodes[kWindowKeys] = {15, 14, 64, 88, 59, 60, 61, 62, 41};

}  // namespace

WindowKey windowKeyForEvdev(uint32_t evdevCode) {
    for (uint32_t key = 0; key < kWindowKeys; ++key)
        if (kEvdevCodes[key] == evdevCode) return WindowKey(key);
    return kWindowKeys;
}

bool isFullScreenKey(uint32_t evdevCode) { return evdevCode == kEvdevF11 || evdevCode == kEvdevEscape; }

bool isWindowOwnKey(uint32_t evdevCode) {
    return windowKeyForEvdev(evdevCode) != kWindowKeys || isFullScreenKey(evdevCode);
}
