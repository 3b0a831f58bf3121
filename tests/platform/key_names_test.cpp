// Key names as the user's layout has them: the keysym each layout puts on a
// position, from xkbcommon's compiled keymaps of the US, French and German
// layouts, named as the input dialog shows it; without a layout, the US
// names. Keys that type no character keep their fixed names in any layout.
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>

#include "toolkit/key_names.h"
#include "toolkit/raw_keys.h"

namespace {

struct Keymap {
    explicit Keymap(const char* layout) {
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        if (context) keymap.reset(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    // The keysym on the position's first level of the first group.
    uint32_t keysym(uint8_t rawKey) const {
        const xkb_keysym_t* syms = nullptr;
        const xkb_keycode_t code = evdev_for_raw_key(rawKey) + kX11KeycodeOffset;
        return xkb_keymap_key_get_syms_by_level(keymap.get(), code, 0, 0, &syms) > 0 ? syms[0] : 0;
    }
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{nullptr, xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, xkb_keymap_unref};
};

struct NameCase {
    uint8_t raw;
    const char *us, *fr, *de;
};

// clang-format off
constexpr NameCase kNames[] = {
    {0x27, "Q", "A", "Q"},             // the top letter row's first key
    {0x2C, "Y", "Y", "Z"},
    {0x4C, "Z", "W", "Y"},
    {0x45, ";", "M", "\u00D6"},         // capital O with diaeresis
    {0x12, "1", "&", "1"},
    {0x13, "2", "\u00C9", "2"},          // capital E with acute
    {0x31, "[", "^", "\u00DC"},          // a dead circumflex on the French key
    {0x3D, "S", "S", "S"},
    {0x5C, "Left ctrl", "Left ctrl", "Left ctrl"},
    {0x5E, "Space", "Space", "Space"},
    {0x57, "Up", "Up", "Up"},
    {0x02, "F1", "F1", "F1"},
    {0x37, "Keypad 7", "Keypad 7", "Keypad 7"},
    {0x5F, "Right alt", "Right alt", "Right alt"},  // AltGr types nothing itself
};
// clang-format on

TEST(KeyNames, EachLayoutNamesThePositionAsItsCapShowsIt) {
    const Keymap us("us"), fr("fr"), de("de");
    ASSERT_TRUE(us.keymap && fr.keymap && de.keymap) << "xkbcommon could not compile the layouts (xkb-data missing?)";
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(testing::Message() << "raw 0x" << std::hex << int(c.raw));
        EXPECT_EQ(keyName(c.raw, us.keysym(c.raw)), c.us);
        EXPECT_EQ(keyName(c.raw, fr.keysym(c.raw)), c.fr);
        EXPECT_EQ(keyName(c.raw, de.keysym(c.raw)), c.de);
        EXPECT_EQ(keyName(c.raw, 0), c.us) << "without a layout";
    }
}

TEST(KeyNames, ARawCodeNoKeyHasHasNoName) {
    EXPECT_EQ(keyName(0, 0), "");
    EXPECT_EQ(keyName(0x6A, 'a'), "");
    EXPECT_EQ(keyName(0x7F, 0), "");
}

TEST(KeyNames, EveryPositionRoundTripsThroughItsRawCode) {
    for (uint32_t evdev = 1; evdev < 128; ++evdev) {
        const uint8_t raw = raw_key_for_evdev(evdev);
        if (raw == 0) continue;
        EXPECT_EQ(evdev_for_raw_key(raw), evdev) << "evdev " << evdev;
        EXPECT_NE(keyName(raw, 0), "") << "raw 0x" << std::hex << int(raw) << " has no name";
    }
    EXPECT_EQ(evdev_for_raw_key(0), 0u);
}

}  // namespace
