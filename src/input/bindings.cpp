/*
 * Translates held keys and pad buttons into the board's port bytes, and turns bindings into text,
 * a list of conflicts or a cleaned copy. Two constant tables carry the facts: kInputs says which
 * port bit each board input drives, kPadButtons which pad bits can be bound and what they are
 * called. Text goes through parseBindingText() to parseToken() entry by entry and ends in
 * normalised(), so a parsed binding has its entries first and without repeats. Nothing here keeps
 * state between calls.
 */
#include "input/bindings.h"

#include <charconv>
#include <utility>

#include "host/gamepad.h"

namespace quelvan {
namespace {

// What each input is called and which port bit it drives; the fixed key
// (raw code) and pad button it starts with.
struct InputInfo {
    const char* label;
    const char* settingName;
    // A pointer to member picks the port byte, so one loop can serve inputs that sit in different
    // ports.
    uint8_t PortValues::*port;
    uint8_t bit;
    uint8_t fixedKey;
    uint16_t fixedPad;
};
// clang-format off
constexpr InputInfo kInputs[kBoardInputs] = {
    {"Start",    "start",    &PortValues::f805, kPortStart,   0x12, platform::kPadStart},  // 1 of the top row
    {"Select",   "select",   &PortValues::f805, kPortSelect,  0x13, platform::kPadBack},   // 2
    {"Button A", "button_a", &PortValues::f801, kPortButtonA, 0x5E, platform::kPadSouth},  // Space
    {"Button B", "button_b", &PortValues::f801, kPortButtonB, 0x5D, platform::kPadEast},   // Left alt
    {"Button 3", "button_3", &PortValues::f805, kPortButton3, 0x14, platform::kPadWest},   // 3
    {"Button 4", "button_4", &PortValues::f805, kPortButton4, 0x15, platform::kPadNorth},  // 4
    {"Up",       "up",       &PortValues::f803, kPortUp,      0x57, platform::kPadUp},
    {"Down",     "down",     &PortValues::f803, kPortDown,    0x62, platform::kPadDown},
    {"Left",     "left",     &PortValues::f803, kPortLeft,    0x61, platform::kPadLeft},
    {"Right",    "right",    &PortValues::f803, kPortRight,   0x63, platform::kPadRight},
};
// clang-format on

struct PadButton {
    uint16_t bit;
    const char* label;
    // Binding text refers to the button by this name, so after a rename parseBindingText() refuses
    // text written with the old one.
    const char* settingName;
};
constexpr PadButton kPadButtons[] = {
    {platform::kPadLeft, "Left", "left"},
    {platform::kPadRight, "Right", "right"},
    {platform::kPadUp, "Up", "up"},
    {platform::kPadDown, "Down", "down"},
    {platform::kPadStart, "Start", "start"},
    {platform::kPadBack, "Back", "back"},
    {platform::kPadSouth, "South (A)", "south"},
    {platform::kPadEast, "East (B)", "east"},
    {platform::kPadWest, "West (X)", "west"},
    {platform::kPadNorth, "North (Y)", "north"},
};

constexpr std::string_view kKeyPrefix = "key:", kPadPrefix = "pad:";
constexpr uint8_t kRawKeys = 128;

// Matches the whole value: 0, or two bits together, finds nothing, which is how normalised() tells
// a single button from anything else.
const PadButton* padButtonOf(uint16_t bit) {
    for (const PadButton& button : kPadButtons)
        if (button.bit == bit) return &button;
    return nullptr;
}

const PadButton* padButtonNamed(std::string_view name) {
    for (const PadButton& button : kPadButtons)
        if (name == button.settingName) return &button;
    return nullptr;
}

// An empty pad slot needs no test, as a mask of 0 matches nothing; an empty key slot does, or raw
// code 0 would be looked up as a key.
bool held(const InputBinding& binding, const key_info& keys, uint16_t pad) {
    for (int slot = 0; slot < kBindingSlots; ++slot) {
        if (binding.keys[slot] != kNoKey && keyIsDown(keys, binding.keys[slot])) return true;
        if (pad & binding.pads[slot]) return true;
    }
    return false;
}

// Keeps the first of two equal entries, and only valid ones, first.
template <typename T, typename Valid>
void dropRepeats(T (&codes)[kBindingSlots], Valid valid) {
    // Clearing comes first and the swap last, because clearing can leave slot 0 empty: keys {0x90,
    // 0x12} become {0, 0x12}, then {0x12, 0}.
    for (T& code : codes)
        if (!valid(code)) code = 0;
    if (codes[1] == codes[0]) codes[1] = 0;
    if (codes[0] == 0) std::swap(codes[0], codes[1]);
}

// `keys` and `pads` count the slots filled so far and so give the next free index; a third entry
// of either kind is refused.
bool parseToken(std::string_view token, InputBinding& binding, int& keys, int& pads) {
    if (token.starts_with(kKeyPrefix)) {
        token.remove_prefix(kKeyPrefix.size());
        unsigned value = 0;
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value, 16);
        // The whole rest of the token must be a hex number from 1 to 7F: "key:12" gives 0x12,
        // while "key:", "key:1G", "key:0" and "key:80" are refused.
        if (error != std::errc() || end != token.data() + token.size() || value == 0 || value >= kRawKeys ||
            keys == kBindingSlots)
            return false;
        binding.keys[keys++] = uint8_t(value);
        return true;
    }
    if (!token.starts_with(kPadPrefix) || pads == kBindingSlots) return false;
    const PadButton* button = padButtonNamed(token.substr(kPadPrefix.size()));
    if (!button) return false;
    binding.pads[pads++] = button->bit;
    return true;
}

// Between two entries: one space, a comma, or a comma and a space (a list
// in the settings file written without quotes comes back joined so).
constexpr std::string_view kSeparators = " ,";

// The separator's length at `at`, which holds one of kSeparators.
size_t separatorLength(std::string_view text, size_t at) {
    const bool commaAndSpace = text[at] == ',' && at + 1 < text.size() && text[at + 1] == ' ';
    return commaAndSpace ? 2 : 1;
}

// Every pair of inputs that share a key (or a pad button).
template <typename T>
void addConflicts(const Bindings& bindings, T (InputBinding::*codes)[kBindingSlots], bool pad,
                  std::vector<Conflict>& out) {
    // `second` starts after `first`, so an input is never compared with itself and a pair is not
    // listed again in reverse. One key on three inputs gives three entries. A repeat within one
    // input would list its pair twice, so the bindings should be normalised.
    for (int first = 0; first < kBoardInputs; ++first)
        for (int second = first + 1; second < kBoardInputs; ++second)
            for (T code : bindings.inputs[first].*codes)
                for (T other : bindings.inputs[second].*codes)
                    if (code != 0 && code == other) out.push_back({first, second, pad, code});
}

}  // namespace

Bindings fixedBindings() {
    Bindings bindings;
    for (int input = 0; input < kBoardInputs; ++input) {
        // The index is the BoardInput value, so the rows of kInputs must stay in the enum's order.
        bindings.inputs[input].keys[0] = kInputs[input].fixedKey;
        bindings.inputs[input].pads[0] = kInputs[input].fixedPad;
    }
    return bindings;
}

const char* inputLabel(int input) { return input >= 0 && input < kBoardInputs ? kInputs[input].label : ""; }

const char* inputSettingName(int input) { return input >= 0 && input < kBoardInputs ? kInputs[input].settingName : ""; }

const char* padButtonLabel(uint16_t bit) {
    const PadButton* button = padButtonOf(bit);
    return button ? button->label : nullptr;
}

InputBinding normalised(InputBinding binding) {
    // Key 0 passes the test, but it already means an empty slot and needs no case of its own.
    dropRepeats(binding.keys, [](uint8_t key) { return key < kRawKeys; });
    dropRepeats(binding.pads, [](uint16_t bit) { return padButtonOf(bit) != nullptr; });
    return binding;
}

std::vector<Conflict> conflictsOf(const Bindings& bindings) {
    std::vector<Conflict> conflicts;
    addConflicts(bindings, &InputBinding::keys, false, conflicts);
    addConflicts(bindings, &InputBinding::pads, true, conflicts);
    return conflicts;
}

bool inConflict(const Bindings& bindings, int input, bool pad, int slot) {
    const InputBinding& binding = bindings.inputs[input];
    // An empty slot yields 0, which conflictsOf() never lists, so it is never in conflict. `input`
    // and `slot` are not checked and must be in range.
    const uint16_t code = pad ? binding.pads[slot] : binding.keys[slot];
    for (const Conflict& conflict : conflictsOf(bindings))
        if (conflict.pad == pad && conflict.code == code && (conflict.first == input || conflict.second == input))
            return true;
    return false;
}

std::string bindingText(const InputBinding& binding) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    auto add = [&text](std::string_view token) {
        if (!text.empty()) text += ' ';
        text += token;
    };
    // Both hex digits are written, high half first, so 0x05 gives "key:05". Keys are not checked
    // here: one of 0x80 or more would be written, but parseBindingText() would not take it back.
    for (uint8_t key : binding.keys)
        if (key != kNoKey) add(std::string(kKeyPrefix) + kHex[key >> 4] + kHex[key & 0xF]);
    for (uint16_t bit : binding.pads)
        if (const PadButton* button = padButtonOf(bit)) add(std::string(kPadPrefix) + button->settingName);
    return text;
}

std::optional<InputBinding> parseBindingText(std::string_view text) {
    InputBinding binding;
    // Empty text is a valid binding with nothing bound; null is kept for text that is refused.
    if (text.empty()) return binding;
    int keys = 0, pads = 0;
    for (size_t start = 0;;) {
        const size_t end = text.find_first_of(kSeparators, start);
        // For the last entry `end` is npos and substr() stops at the end of the text. A doubled or
        // trailing separator leaves an empty token, which parseToken() refuses.
        if (!parseToken(text.substr(start, end - start), binding, keys, pads)) return std::nullopt;
        if (end == std::string_view::npos) break;
        start = end + separatorLength(text, end);
    }
    return normalised(binding);
}

PortValues portValuesOf(const Bindings& bindings, const key_info& keys, uint16_t pad) {
    PortValues ports;
    // Bits are added with |= because several inputs share a port byte. Conflicts are not looked
    // for: a key bound to two inputs sets both bits.
    for (int input = 0; input < kBoardInputs; ++input)
        if (held(bindings.inputs[input], keys, pad)) ports.*kInputs[input].port |= kInputs[input].bit;
    // One way on each axis, as the stick can only point one way.
    if (ports.f803 & kPortRight) ports.f803 &= uint8_t(~kPortLeft);
    if (ports.f803 & kPortDown) ports.f803 &= uint8_t(~kPortUp);
    return ports;
}

bool holds(const PortValues& ports, int input) {
    // The range test must come first, as `input` then indexes the table.
    return input >= 0 && input < kBoardInputs && (ports.*kInputs[input].port & kInputs[input].bit) != 0;
}

}  // namespace quelvan
