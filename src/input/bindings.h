// Which keys and pad buttons drive each of the board's ten inputs: up to
// two keys (raw codes, host/keyboard.h) and up to two pad buttons
// (platform::GamepadBit, host/gamepad.h) an input. A binding set is plain
// data: the window's input dialog edits a copy, the settings keep it as
// text, and the input unit (input/input.h) maps held keys through the set
// it was last given.
//
// A conflict is one key, or one pad button, bound to two different inputs:
// the dialog shows it and will not take the set until it is resolved. The
// same key twice on one input is no conflict; the second is dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/core.h"
#include "host/keyboard.h"

namespace quelvan {

// The first four are the board functions the keyboard configuration menus
// choose a key for (input/input.h), in the same order.
enum BoardInput : int {
    kInputStart,
    kInputSelect,
    kInputButtonA,
    kInputButtonB,
    kInputButton3,
    kInputButton4,
    kInputUp,
    kInputDown,
    kInputLeft,
    kInputRight,
    kBoardInputs
};

constexpr int kBindingSlots = 2;
constexpr uint8_t kNoKey = 0;
constexpr uint16_t kNoPadButton = 0;

struct InputBinding {
    uint8_t keys[kBindingSlots] = {kNoKey, kNoKey};
    uint16_t pads[kBindingSlots] = {kNoPadButton, kNoPadButton};
    bool operator==(const InputBinding&) const = default;
};

struct Bindings {
    InputBinding inputs[kBoardInputs];
    bool operator==(const Bindings&) const = default;
};

// The fixed keys and pad buttons the board has always had, one key and one
// pad button an input; no second key.
Bindings fixedBindings();

// "Start", "Button A", "Up", ...: what the dialog shows.
const char* inputLabel(int input);
// "start", "button_a", "up", ...: the input's name in the settings.
const char* inputSettingName(int input);
// "Start", "South (A)", "Left", ...: a pad button by position; null when
// `bit` is not exactly one of the pad's buttons.
const char* padButtonLabel(uint16_t bit);

// Drops a key or pad button bound twice to the same input, and anything
// that is not a key below 128 or exactly one pad button; what is left of
// the keys (and of the pad buttons) comes first.
InputBinding normalised(InputBinding binding);

struct Conflict {
    int first, second;  // the inputs, first < second
    bool pad;           // a pad button rather than a key
    uint16_t code;      // the raw key or the pad button
};
std::vector<Conflict> conflictsOf(const Bindings& bindings);
// Whether slot `slot` of the input's keys (or pad buttons) takes part in a
// conflict.
bool inConflict(const Bindings& bindings, int input, bool pad, int slot);

// The settings' text: "key:3D key:12 pad:start", empty for none.
std::string bindingText(const InputBinding& binding);
// Null for text that is not such a list of at most two keys and two pad
// buttons. A comma, or a comma and a space, separates two entries as well
// as a space does ("key:3D, key:12"): the settings file reads a value
// written so without quotes as a list, and joins it back that way.
std::optional<InputBinding> parseBindingText(std::string_view text);

// The port values of the held keys and pad bits under `bindings`. The
// stick cannot point both ways at once: right beats left, down beats up.
PortValues portValuesOf(const Bindings& bindings, const key_info& keys, uint16_t pad);
// Whether the port values have the input's bit set.
bool holds(const PortValues& ports, int input);

}  // namespace quelvan
