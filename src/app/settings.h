// What the program remembers between runs, by name, on the platform's
// settings store (platform/settings.h): each entry has a range, and a value
// that is missing or out of it reads as the entry's default. A failed write
// is reported on standard error with the file and the reason; the program
// goes on with the value it has.
#pragma once

struct IntegerSetting {
    const char* key;
    int minimum, maximum, fallback;
};

// The window's scale is 0 until one has been stored: the window then picks
// one that fits the screen.
constexpr IntegerSetting kScaleSetting{"window/scale", 1, 8, 0};
constexpr IntegerSetting kFullscreenSetting{"window/fullscreen", 0, 1, 0};

int storedInteger(const IntegerSetting& setting);
void storeInteger(const IntegerSetting& setting, int value);
