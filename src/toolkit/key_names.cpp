#include "toolkit/key_names.h"

#include <utility>

namespace {

// Names by raw code, as a US keyboard has them; the keys that type a
// character give the layout's character instead when it is known.
// clang-format off
constexpr std::pair<uint8_t, const char*> kNames[] = {
    {0x01, "Esc"}, {0x02, "F1"}, {0x03, "F2"}, {0x04, "F3"}, {0x05, "F4"}, {0x06, "F5"}, {0x07, "F6"},
    {0x08, "F7"}, {0x09, "F8"}, {0x0A, "F9"}, {0x0B, "F10"}, {0x0C, "F11"}, {0x0D, "F12"},
    {0x0E, "Print"}, {0x0F, "Scroll lock"}, {0x10, "Pause"},
    {0x11, "`"}, {0x12, "1"}, {0x13, "2"}, {0x14, "3"}, {0x15, "4"}, {0x16, "5"}, {0x17, "6"},
    {0x18, "7"}, {0x19, "8"}, {0x1A, "9"}, {0x1B, "0"}, {0x1C, "-"}, {0x1D, "="}, {0x1E, "Backspace"},
    {0x1F, "Insert"}, {0x20, "Home"}, {0x21, "Page up"}, {0x22, "Num lock"}, {0x23, "Keypad /"},
    {0x24, "Keypad *"}, {0x25, "Keypad -"},
    {0x26, "Tab"}, {0x27, "Q"}, {0x28, "W"}, {0x29, "E"}, {0x2A, "R"}, {0x2B, "T"}, {0x2C, "Y"},
    {0x2D, "U"}, {0x2E, "I"}, {0x2F, "O"}, {0x30, "P"}, {0x31, "["}, {0x32, "]"}, {0x33, "\\"},
    {0x34, "Delete"}, {0x35, "End"}, {0x36, "Page down"}, {0x37, "Keypad 7"}, {0x38, "Keypad 8"},
    {0x39, "Keypad 9"}, {0x3A, "Keypad +"},
    {0x3B, "Caps lock"}, {0x3C, "A"}, {0x3D, "S"}, {0x3E, "D"}, {0x3F, "F"}, {0x40, "G"}, {0x41, "H"},
    {0x42, "J"}, {0x43, "K"}, {0x44, "L"}, {0x45, ";"}, {0x46, "'"}, {0x47, "Enter"},
    {0x48, "Keypad 4"}, {0x49, "Keypad 5"}, {0x4A, "Keypad 6"},
    {0x4B, "Left shift"}, {0x4C, "Z"}, {0x4D, "X"}, {0x4E, "C"}, {0x4F, "V"}, {0x50, "B"}, {0x51, "N"},
    {0x52, "M"}, {0x53, ","}, {0x54, "."}, {0x55, "/"}, {0x56, "Right shift"}, {0x57, "Up"},
    {0x58, "Keypad 1"}, {0x59, "Keypad 2"}, {0x5A, "Keypad 3"}, {0x5B, "Keypad Enter"},
    {0x5C, "Left ctrl"}, {0x5D, "Left alt"}, {0x5E, "Space"}, {0x5F, "Right alt"}, {0x60, "Right ctrl"},
    {0x61, "Left"}, {0x62, "Down"}, {0x63, "Right"}, {0x64, "Keypad 0"}, {0x65, "Keypad ."},
    {0x66, "Left super"}, {0x67, "Right super"}, {0x68, "Menu"}, {0x69, "<"},
};
// clang-format on

// X's keysyms: Latin-1 characters are their own code points, any other
// character is 0x01000000 plus its code point, and the dead keys (accents
// typed before a letter) have codes of their own.
constexpr uint32_t kUnicodeKeysyms = 0x01000000, kLastCodePoint = 0x10FFFF;
constexpr std::pair<uint32_t, char32_t> kDeadKeys[] = {
    {0xFE50, U'`'}, {0xFE51, U'\u00B4'}, {0xFE52, U'^'}, {0xFE53, U'~'}, {0xFE57, U'\u00A8'}, {0xFE58, U'\u00B0'},
};

const char* fixedName(uint8_t rawKey) {
    for (auto [raw, name] : kNames)
        if (raw == rawKey) return name;
    return nullptr;
}

// The character the keysym types; 0 for none (a modifier, an arrow, Space).
char32_t characterOf(uint32_t keysym) {
    if ((keysym > 0x20 && keysym < 0x7F) || (keysym >= 0xA1 && keysym <= 0xFF)) return keysym;
    if (keysym > kUnicodeKeysyms && keysym - kUnicodeKeysyms <= kLastCodePoint) return keysym - kUnicodeKeysyms;
    for (auto [dead, character] : kDeadKeys)
        if (dead == keysym) return character;
    return 0;
}

// Capitals for the Latin letters; other scripts are shown as typed.
char32_t capitalOf(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - (U'a' - U'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    return c;
}

std::string utf8Of(char32_t c) {
    std::string text;
    if (c < 0x80) {
        text += char(c);
    } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6));
        text += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    } else {
        text += char(0xF0 | (c >> 18));
        text += char(0x80 | ((c >> 12) & 0x3F));
        text += char(0x80 | ((c >> 6) & 0x3F));
        text += char(0x80 | (c & 0x3F));
    }
    return text;
}

}  // namespace

std::string keyName(uint8_t rawKey, uint32_t keysym) {
    const char* fixed = fixedName(rawKey);
    if (!fixed) return {};
    const char32_t character = characterOf(keysym);
    return character != 0 ? utf8Of(capitalOf(character)) : fixed;
}
