// The keyboard configuration submenus: their items, their start marks, and
// how a choice updates the record and moves the mark.
#include <gtest/gtest.h>

#include "app/keyboard_config.h"
#include "board/board.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "window_fixture.h"

namespace {

const char* markedLabel(int function) {
    BMenuItem* marked = menus[function + 1]->FindMarked();
    return marked ? marked->Label() : "";
}

int countMarked(BMenu* menu) {
    int marked = 0;
    for (int32_t i = 0; i < menu->CountItems(); ++i) marked += menu->ItemAt(i)->IsMarked();
    return marked;
}

}  // namespace

TEST_F(WindowTest, KeyboardConfigurationSubmenusHoldTheSameKeys) {
    const char* const names[] = {"Start", "Select", "Button A", "Button B"};
    ASSERT_STREQ(menus[0]->Name(), "Keyboard configuration");
    ASSERT_EQ(menus[0]->CountItems(), 4);
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(names[f]);
        BMenu* submenu = menus[f + 1];
        EXPECT_EQ(menus[0]->ItemAt(f)->Submenu(), submenu);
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
        EXPECT_EQ(keyboardConfig[f], config[f]);
        EXPECT_EQ(keyboardMenu[f], chosen[f]);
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
        {4016, 0, 0x3C, "Q"},         {4116, 1, 0x3C, "Q"},     {4216, 2, 0x3C, "Q"},
        {4316, 3, 0x3C, "Q"},         {4227, 2, 0x5C, "Left ctrl"}, {4000, 0, 0x27, "A"},
        {4033, 0, 0x47, "Enter"},     {4325, 3, 0x28, "Z"},     {4122, 1, 0x4C, "W"},
        {4212, 2, 0x45, "M"},         {4330, 3, 0x5F, "Right alt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const uint8_t others[4] = {keyboardConfig[0], keyboardConfig[1], keyboardConfig[2], keyboardConfig[3]};
        post(c.code);
        EXPECT_EQ(keyboardMenu[c.function], int32_t(c.code));
        EXPECT_EQ(keyboardConfig[c.function], c.rawKey);
        EXPECT_STREQ(markedLabel(c.function), c.label);
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(countMarked(menus[f + 1]), 1);
            if (f != c.function) {
                EXPECT_EQ(keyboardConfig[f], others[f]);
            }
        }
    }
}

TEST_F(WindowTest, ChoosingTheMarkedKeyAgainKeepsItMarked) {
    post(4018);
    EXPECT_STREQ(markedLabel(0), "S");
    EXPECT_EQ(countMarked(menus[1]), 1);
    EXPECT_EQ(keyboardMenu[0], 4018);
    EXPECT_EQ(keyboardConfig[0], 0x3D);
}

TEST_F(WindowTest, CodesOutsideTheRangesLeaveTheRecord) {
    for (uint32_t code : {3999u, 4034u, 4099u, 4134u, 4334u, 4400u}) post(code);
    const int32_t chosen[] = {4018, 4003, 4027, 4028};
    for (int f = 0; f < 4; ++f) EXPECT_EQ(keyboardMenu[f], chosen[f]);
}

TEST_F(WindowTest, KeyboardChoiceDoesNotChangeTheBoardKeys) {
    post(4128);  // "Left alt" for Select
    release_all_keys();
    set_key_state(0x5D, true);  // Left alt drives F801 bit 0 whatever is chosen
    acquire_keyboard();
    EXPECT_EQ(IOBuffer[1], 0xF1);
    set_key_state(0x5D, false);
    set_key_state(0x3E, true);  // "D", chosen for Select by default: no port reads it
    acquire_keyboard();
    EXPECT_EQ(IOBuffer[1], 0xF0);
    EXPECT_EQ(IOBuffer[3], 0xF0);
    EXPECT_EQ(IOBuffer[5], 0xF0);
    release_all_keys();
}
