#include "app/stored_bindings.h"

#include <cstdio>
#include <optional>
#include <string>

#include "host/settings.h"
#include "host/shown_text.h"
#include "toolkit/key_names.h"
#include "toolkit/raw_keys.h"
#include "toolkit/window_keys.h"

namespace quelvan {

namespace {

// Of an entry a message quotes this much: a binding is a few dozen bytes,
// a longer one is no binding.
constexpr size_t kQuotedBytes = 64;

std::string bindingsKey(int input) { return std::string("bindings/") + inputSettingName(input); }

// Why a key of a binding could never be pressed for the board; empty when
// every key can.
std::string deadKeyOf(const InputBinding& binding) {
    for (const uint8_t key : binding.keys) {
        if (key == kNoKey) continue;
        const uint32_t position = evdev_for_raw_key(key);
        const InputBinding alone{{key}};  // its text as the entry writes it: key:7F
        if (position == 0) return "binds " + bindingText(alone) + ", a code no key has";
        if (isWindowOwnKey(position)) return "binds " + keyName(key, 0) + ", the window's own key";
    }
    return {};
}

// Why the entry's text is not taken; empty when `stored` holds what it says.
std::string refusalOf(const std::string& text, std::optional<InputBinding>& stored) {
    stored = parseBindingText(text);
    return stored ? deadKeyOf(*stored) : "is not a list of keys and pad buttons";
}

}  // namespace

bool readStoredBinding(int input, InputBinding& binding) {
    const std::optional<std::string> text = platform::readSetting(bindingsKey(input));
    if (!text) return false;
    std::optional<InputBinding> stored;
    if (const std::string why = refusalOf(*text, stored); !why.empty()) {
        const std::string kept = bindingText(binding);
        std::fprintf(stderr, "quelvan: the setting %s (%s) %s; %s keeps %s\n", bindingsKey(input).c_str(),
                     quotedText(*text, kQuotedBytes).c_str(), why.c_str(), inputLabel(input),
                     kept.empty() ? "nothing" : kept.c_str());
        return false;
    }
    binding = *stored;
    return true;
}

bool hasStoredBinding(int input) { return platform::readSetting(bindingsKey(input)).has_value(); }

void storeBinding(int input, const InputBinding& binding) {
    const std::string error = platform::writeSetting(bindingsKey(input), bindingText(binding));
    if (!error.empty()) std::fprintf(stderr, "quelvan: %s\n", error.c_str());
}

}  // namespace quelvan
