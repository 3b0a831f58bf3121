/*
 * Keeps integer settings as decimal text; reads go through parseIntegerIn, so malformed text
 * yields the fallback just as a number out of range does.
 */
#include "app/app_settings.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "host/settings.h"

int storedInteger(const IntegerSetting& setting) {
    const std::optional<std::string> text = platform::readSetting(setting.key);
    int value = 0;
    return text && parseIntegerIn(*text, setting.minimum, setting.maximum, value) ? value : setting.fallback;
}

bool parseIntegerIn(std::string_view text, int minimum, int maximum, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Requiring stop == end rejects trailing characters, as in "12x". A number outside the range
    // has already overwritten value when this returns false.
    return error == std::errc() && stop == end && value >= minimum && value <= maximum;
}

void storeInteger(const IntegerSetting& setting, int value) {
    // Skips the write when the store already holds the same text.
    if (platform::readSetting(setting.key) == std::to_string(value)) return;
    const std::string error = platform::writeSetting(setting.key, std::to_string(value));
    if (!error.empty()) std::fprintf(stderr, "quelvan: %s\n", error.c_str());
}
