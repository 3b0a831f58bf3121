/*
 * Reads and writes integers kept as decimal text, where anything but a whole number in range reads
 * as the fallback.
 */
#include "app/settings.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "platform/settings.h"

int storedInteger(const IntegerSetting& setting) {
    const std::optional<std::string> text = platform::readSetting(setting.key);
    if (!text) return setting.fallback;
    int value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // `3x` stops at the x, short of end, and is refused.
    if (error != std::errc() || stop != end) return setting.fallback;
    if (value < setting.minimum || value > setting.maximum) return setting.fallback;
    return value;
}

void storeInteger(const IntegerSetting& setting, int value) {
    // A missing entry reads as its fallback, so equality alone would keep a first choice of that
    // value from being stored.
    if (storedInteger(setting) == value && platform::readSetting(setting.key)) return;
    const std::string error = platform::writeSetting(setting.key, std::to_string(value));
    if (!error.empty()) std::fprintf(stderr, "quelvan: %s\n", error.c_str());
}
