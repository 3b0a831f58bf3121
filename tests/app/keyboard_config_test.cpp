// The keyboard configuration submenus: their items, their start marks, how
// a choice updates the record and moves the mark, and the bits the chosen
// keys drive.
#include <gtest/gtest.h>

#include "app/keyboard_config.h"
#include "board/board.h"
#include "host/keyboard.h"
#include "input/input.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "window_fixture.h"

namespace {

int countMarked(BMenu* menu) {
    int marked = 0;
    for (int32_t i = 0; i < menu->CountItems(); ++i) marked += menu->ItemAt(i)->IsMarked();
    return marked;
}

}  // namespace

TEST_F(WindowTest, KeyboardConfigurationSubmenusHoldTheSameKeys) {
    const char* const names[] = {"Start", "Select", "Button A", "Button B"};
    ASSERT_STREQ(keyboard().menus[0]->Name(), "Keyboard configuration");
    ASSERT_EQ(keyboard().menus[0]->CountItems(), 4);
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(names[f]);
        BMenu* submenu = keyboard().menus[f + 1];
        EXPECT_EQ(keyboard().menus[0]->ItemAt(f)->Submenu(), submenu);
        EXPECT_STREQ(submenu->Name(), names[f]);
        EXPECT_EQ(submenu->Layout(), B_ITEMS_IN_COLUMN);
        ASSERT_EQ(submenu->CountItems(), 34);
        for (int i = 0; i < 34; ++i) {
            EXPECT_STREQ(submenu->ItemAt(i)->Label(), keyLabels[i]);
            EXPECT_EQ(submenu->ItemAt(i)->Command(), uint32_t(4000 + 100 * f + i));
            EXPECT_TRUE(submenu->ItemAt(i)->IsEnabled());
        }
        EXPECT_EQ(countMarked(submenu), 1);
    }
}

TEST_F(WindowTest, KeyboardConfigurationStartsFromItsDefaults) {
    // The button submenus show "A" and "B" although the record holds the
    // keys of "Left ctrl" and "Left alt" for them.
    const char* const marked[] = {"S", "D", "A", "B"};
    for (int f = 0; f < 4; ++f) EXPECT_STREQ(markedLabel(f), marked[f]);
    const uint8_t config[] = {0x3D, 0x3E, 0x5C, 0x5D};
    const int32_t chosen[] = {4018, 4003, 4027, 4028};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(keyboard().keyboardConfig[f], config[f]);
        EXPECT_EQ(keyboard().keyboardMenu[f], chosen[f]);
    }
}

TEST_F(WindowTest, KeyboardChoiceUpdatesRecordAndMark) {
    struct Case {
        uint32_t code;
        int function;
        uint8_t rawKey;
        const char* label;
    };
    const Case cases[] = {
        {4016, 0, 0x3C, "Q"},         {4116, 1, 0x3C, "Q"}, {4216, 2, 0x3C, "Q"},         {4316, 3, 0x3C, "Q"},
        {4227, 2, 0x5C, "Left ctrl"}, {4000, 0, 0x27, "A"}, {4033, 0, 0x47, "Enter"},     {4325, 3, 0x28, "Z"},
        {4122, 1, 0x4C, "W"},         {4212, 2, 0x45, "M"}, {4330, 3, 0x5F, "Right alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const uint8_t others[4] = {keyboard().keyboardConfig[0], keyboard().keyboardConfig[1],
                                   keyboard().keyboardConfig[2], keyboard().keyboardConfig[3]};
        post(c.code);
        EXPECT_EQ(keyboard().keyboardMenu[c.function], int32_t(c.code));
        EXPECT_EQ(keyboard().keyboardConfig[c.function], c.rawKey);
        EXPECT_STREQ(markedLabel(c.function), c.label);
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(countMarked(keyboard().menus[f + 1]), 1);
            if (f != c.function) {
                EXPECT_EQ(keyboard().keyboardConfig[f], others[f]);
            }
        }
    }
}

TEST_F(WindowTest, ChoosingTheMarkedKeyAgainKeepsItMarked) {
    post(4018);
    EXPECT_STREQ(markedLabel(0), "S");
    EXPECT_EQ(countMarked(keyboard().menus[1]), 1);
    EXPECT_EQ(keyboard().keyboardMenu[0], 4018);
    EXPECT_EQ(keyboard().keyboardConfig[0], 0x3D);
}

TEST_F(WindowTest, CodesOutsideTheRangesLeaveTheRecord) {
    for (uint32_t code : {3999u, 4034u, 4099u, 4134u, 4334u, 4400u}) post(code);
    const int32_t chosen[] = {4018, 4003, 4027, 4028};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(keyboard().keyboardMenu[f], chosen[f]);
}

namespace {

// Raw codes of the keys below.
constexpr uint8_t kS = 0x3D, kD = 0x3E, kQ = 0x3C, kLeftCtrl = 0x5C, kLeftAlt = 0x5D, kSpace = 0x5E;
constexpr uint8_t kTop1 = 0x12, kTop2 = 0x13;

struct HeldKey {
    uint8_t key;
    uint8_t f801, f805;
};

void expectPorts(const HeldKey& c) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << int(c.key));
    release_all_keys();
    set_key_state(c.key, true);
    acquire_keyboard(quelvan::pollInputPorts());
    EXPECT_EQ(IOBuffer[1], c.f801);
    EXPECT_EQ(IOBuffer[3], 0xF0);
    EXPECT_EQ(IOBuffer[5], c.f805);
    release_all_keys();
}

}  // namespace

// The key chosen for a function drives that function's bit (Start F805
// bit 0, Select F805 bit 1, Button A F801 bit 1, Button B F801 bit 0); the
// fixed keys 1, 2, Space and Left alt keep theirs.
TEST_F(WindowTest, AChosenKeyDrivesItsFunctionBesideTheFixedKeys) {
    const HeldKey defaults[] = {
        {kS, 0xF0, 0xF1},    {kD, 0xF0, 0xF2},    {kLeftCtrl, 0xF2, 0xF0}, {kLeftAlt, 0xF1, 0xF0},
        {kTop1, 0xF0, 0xF1}, {kTop2, 0xF0, 0xF2}, {kSpace, 0xF2, 0xF0},    {kQ, 0xF0, 0xF0},
    };
    for (const HeldKey& c : defaults) expectPorts(c);

    post(4016);  // "Q" for Start
    post(4128);  // "Left alt" for Select
    const HeldKey chosen[] = {
        {kQ, 0xF0, 0xF1},    {kS, 0xF0, 0xF0},    {kLeftAlt, 0xF1, 0xF2},  {kD, 0xF0, 0xF0},
        {kTop1, 0xF0, 0xF1}, {kTop2, 0xF0, 0xF2}, {kLeftCtrl, 0xF2, 0xF0},
    };
    for (const HeldKey& c : chosen) expectPorts(c);
}

namespace {

// A key chosen in a submenu that another input takes as well is said over
// the picture (both inputs then take it, as the dialog shows in red); a key
// of its own is said nothing of.
TEST_F(WindowTest, AKeyAnotherInputTakesToIsSaidSo) {
    const struct {
        uint32_t code;
        const char* said;  // null: no message
    } cases[] = {
        {4100 + 18, "S is Start's key too: both take it"},         // Select takes Start's S
        {4000 + 29, "Space is Button A's key too: both take it"},  // Start takes Button A's fixed Space
        {4100 + 19, nullptr},                                      // Select takes T, no one's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const uint64_t shown = window->OnScreenMessageCount();
        post(c.code);
        if (!c.said) {
            EXPECT_EQ(window->OnScreenMessageCount(), shown) << window->OnScreenMessage();
            continue;
        }
        EXPECT_EQ(window->OnScreenMessageCount(), shown + 1);
        EXPECT_EQ(window->OnScreenMessage(), c.said);
    }
}

}  // namespace
