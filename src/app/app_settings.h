// What the program remembers between runs, by name, on the platform's
// settings store (host/settings.h): each entry has a range, and a value
// that is missing or out of it reads as the entry's default. A failed write
// is reported on standard error with the file and the reason; the program
// goes on with the value it has.
#pragma once

#include <string_view>

#include "app/keyboard_config.h"
#include "app/options.h"

struct IntegerSetting {
    const char* key;
    int minimum, maximum, fallback;
};

// The window's scale is 0 until one has been stored: the window then picks
// one that fits the screen.
constexpr IntegerSetting kScaleSetting{"window/scale", kMinScale, kMaxScale, 0};
constexpr IntegerSetting kFullscreenSetting{"window/fullscreen", 0, 1, 0};
// Emulation > Picture: 1 turned a quarter, for a monitor on its side.
constexpr IntegerSetting kTurnedSetting{"window/turned", 0, 1, 0};
// Emulation > Scaling: 0 whole multiples, 1 fit (sharp bilinear).
constexpr IntegerSetting kScalingSetting{"window/scaling", 0, 1, 0};
// Emulation > Pause in background: 1 pauses while the window has no focus.
constexpr IntegerSetting kPauseInBackgroundSetting{"emulation/pause_in_background", 0, 1, 0};
// Emulation > Show speed: 1 shows the frame rate and speed over the picture.
constexpr IntegerSetting kShowSpeedSetting{"emulation/show_speed", 0, 1, 0};
// Controller: 0 keyboard, 1 joystick.
constexpr IntegerSetting kControllerSetting{"controller/type", 0, 1, 0};
// The item chosen in each keyboard configuration submenu, 0 ("A") to 33
// ("Enter"), by function; -1 while none is stored, which leaves that
// submenu as it starts.
constexpr IntegerSetting kKeyChoiceSettings[kKeyFunctions] = {
    {"controller/start", 0, kKeyChoices - 1, -1},
    {"controller/select", 0, kKeyChoices - 1, -1},
    {"controller/button_a", 0, kKeyChoices - 1, -1},
    {"controller/button_b", 0, kKeyChoices - 1, -1},
};

// Run-ahead: frames looked ahead after each frame, 0 (off) to 3.
constexpr IntegerSetting kRunAheadSetting{"emulation/run_ahead", 0, 3, 0};

// Fast-forward: times the chosen speed, 2 to 4, or 0 for unlimited.
constexpr IntegerSetting kFastForwardSpeedSetting{"emulation/fast_forward_speed", 0, 4, 0};

int storedInteger(const IntegerSetting& setting);
// The whole text as a decimal integer within [minimum, maximum].
bool parseIntegerIn(std::string_view text, int minimum, int maximum, int& value);
void storeInteger(const IntegerSetting& setting, int value);
