// The Controller menu's effect on the board: Joystick adds the game
// controller (an SDL virtual pad here) to the keyboard, Keyboard leaves the
// pad out; the controller choice and the four chosen keys are stored, and a
// new run applies them, each bad stored entry falling back on its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/commands.h"
#include "app/keyboard_config.h"
#include "app/tarnix_window.h"
#include "board/board.h"
#include "host/keyboard.h"
#include "host/settings.h"
#include "toolkit/menu.h"
#include "virtual_pad.h"
#include "window_fixture.h"

namespace {

constexpr uint8_t kSpaceKey = 0x5E, kLeftAltKey = 0x5D, kQKey = 0x3C;

class ControllerTest : public WindowTest {
protected:
    void TearDown() override {
        release_all_keys();
        WindowTest::TearDown();
    }

    // What function f's submenu and record show.
    void expectFunction(int f, const char* label, uint8_t rawKey, int32_t code) {
        SCOPED_TRACE(testing::Message() << "function " << f);
        EXPECT_STREQ(markedLabel(f), label);
        EXPECT_EQ(keyboard().keyboardConfig[f], rawKey);
        EXPECT_EQ(keyboard().keyboardMenu[f], code);
    }

    void expectController(uint8_t type) {
        EXPECT_EQ(window->controlType(), type);
        EXPECT_EQ(menus().fController[0]->IsMarked(), type == 0);
        EXPECT_EQ(menus().fController[1]->IsMarked(), type == 1);
    }
};

std::optional<std::string> stored(const char* key) { return platform::readSetting(key); }

}  // namespace

TEST_F(ControllerTest, JoystickAddsThePadAndKeyboardLeavesItOut) {
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged());
    pad.press(SDL_CONTROLLER_BUTTON_A);  // south: Button A
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    post(kCmdKeyboard);
    EXPECT_EQ(pollPorts(), kIdlePorts) << "the pad with Keyboard chosen";
    set_key_state(kLeftAltKey, true);
    EXPECT_EQ(pollPorts(), (Ports{0xF1, 0xF0, 0xF0})) << "the keys with Keyboard chosen";

    post(kCmdJoystick);
    EXPECT_EQ(pollPorts(), (Ports{0xF3, 0xF4, 0xF0})) << "pad and keys with Joystick chosen";
    release_all_keys();
    EXPECT_EQ(pollPorts(), (Ports{0xF2, 0xF4, 0xF0})) << "the pad alone with Joystick chosen";

    post(kCmdKeyboard);
    EXPECT_EQ(pollPorts(), kIdlePorts) << "the pad after going back to Keyboard";
}

TEST_F(ControllerTest, ChoicesAreStoredAndTheNextRunAppliesThem) {
    EXPECT_FALSE(stored("controller/type"));
    post(kCmdJoystick);
    post(4016);  // "Q" for Start
    post(4227);  // "Left ctrl" for Button A
    EXPECT_EQ(stored("controller/type"), "1");
    EXPECT_EQ(stored("controller/start"), "16");
    EXPECT_EQ(stored("controller/button_a"), "27");
    EXPECT_FALSE(stored("controller/select")) << "a function never chosen stores nothing";
    EXPECT_FALSE(stored("controller/button_b"));

    restart();
    expectController(1);
    expectFunction(0, "Q", kQKey, 4016);
    expectFunction(1, "D", 0x3E, 4003);
    expectFunction(2, "Left ctrl", 0x5C, 4227);
    expectFunction(3, "B", 0x5D, 4028);
    set_key_state(kQKey, true);
    EXPECT_EQ(pollPorts().f805, 0xF1) << "the stored key drives Start";
    release_all_keys();
    VirtualPad pad;
    pad.press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(pollPorts().f805, 0xF2) << "the stored Joystick choice lets the pad drive";

    post(kCmdKeyboard);
    EXPECT_EQ(stored("controller/type"), "0");
    restart();
    expectController(0);
    pad.press(SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(pollPorts(), kIdlePorts) << "the stored Keyboard choice leaves the pad out";
}

TEST_F(ControllerTest, EachBadStoredEntryFallsBackOnItsOwn) {
    struct Entry {
        const char *key, *text;
    };
    struct Case {
        Entry entries[5];
        uint8_t controller;
        const char* labels[kKeyFunctions];
        uint8_t rawKeys[kKeyFunctions];
        int32_t codes[kKeyFunctions];
    };
    const Case cases[] = {
        {{{"controller/type", "2"},
          {"controller/start", "16"},
          {"controller/select", "abc"},
          {"controller/button_a", "34"},
          {"controller/button_b", "-1"}},
         0,
         {"Q", "D", "A", "B"},
         {0x3C, 0x3E, 0x5C, 0x5D},
         {4016, 4003, 4027, 4028}},
        {{{"controller/type", "1"},
          {"controller/start", ""},
          {"controller/select", "12"},
          {"controller/button_a", "0"},
          {"controller/button_b", "29"}},
         1,
         {"S", "M", "A", "Space"},
         {0x3D, 0x45, 0x27, 0x5E},
         {4018, 4112, 4200, 4329}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries[0].text);
        for (const Entry& e : c.entries) ASSERT_EQ(platform::writeSetting(e.key, e.text), "");
        restart();
        expectController(c.controller);
        for (int f = 0; f < kKeyFunctions; ++f) expectFunction(f, c.labels[f], c.rawKeys[f], c.codes[f]);
    }
    set_key_state(kSpaceKey, true);
    EXPECT_EQ(pollPorts(), (Ports{0xF3, 0xF0, 0xF0})) << "Space: its fixed bit and, stored for Button B, that one";
}
