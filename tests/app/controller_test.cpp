// The Controller menu's effect on the board: Joystick adds the game
// controller (an SDL virtual pad here) to the keyboard, Keyboard leaves the
// pad out; the controller choice and the four chosen keys are stored, and a
// new run applies them, each bad stored entry falling back on its own.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/commands.h"
#include "app/input_dialog_seam.h"
#include "app/keyboard_config.h"
#include "app/tarnix_window.h"
#include "board/board.h"
#include "host/keyboard.h"
#include "host/settings.h"
#include "toolkit/menu.h"
#include "virtual_pad.h"
#include "window_fixture.h"

namespace {

// The tests post menu commands or write settings, hold raw keys or virtual pad buttons, and
// compare the polled ports, the marked menu items and the stored text with exact values. A
// restart() between writing and checking is what proves that a value came from the settings and
// not from the running window. ConfigureTest adds a dialog that keeps the window's request in
// static members, so a test can read it and call its callback as a user's Ok would. In the ports a
// pressed input sets a low bit: the first holds the buttons, the second the stick, the third Start
// and Select.
constexpr uint8_t kSpaceKey = 0x5E, kLeftAltKey = 0x5D, kQKey = 0x3C;

class ControllerTest : public WindowTest {
protected:
    // Keys are set through free functions, not through the window, so they are let go here to keep
    // a held key from reaching the next test.
    void TearDown() override {
        release_all_keys();
        WindowTest::TearDown();
    }

    // What function f's submenu and record show.
    void expectFunction(int f, const char* label, uint8_t rawKey, int32_t code) {
        // f is 0 for Start, 1 for Select, 2 for Button A and 3 for Button B. The trace names it,
        // since a failure would otherwise point only at this shared helper.
        SCOPED_TRACE(testing::Message() << "function " << f);
        EXPECT_STREQ(markedLabel(f), label);
        EXPECT_EQ(keyboard().keyboardConfig[f], rawKey);
        EXPECT_EQ(keyboard().keyboardMenu[f], code);
    }

    // Type 0 is Keyboard and 1 is Joystick. Both items are checked, so a mark left behind on the
    // old choice fails too.
    void expectController(uint8_t type) {
        EXPECT_EQ(window->controlType(), type);
        EXPECT_EQ(menus().fController[0]->IsMarked(), type == 0);
        EXPECT_EQ(menus().fController[1]->IsMarked(), type == 1);
    }
};

// Holds no value when there is no entry. A stored "0" still counts as true in EXPECT_FALSE, which
// tests presence and not content.
std::optional<std::string> stored(const char* key) { return platform::readSetting(key); }

}  // namespace

TEST_F(ControllerTest, JoystickAddsThePadAndKeyboardLeavesItOut) {
    VirtualPad pad;
    // Without a plugged pad the idle check below would pass for the wrong reason.
    ASSERT_TRUE(pad.plugged());
    pad.press(SDL_CONTROLLER_BUTTON_A);  // south: Button A
    pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    post(kCmdKeyboard);
    EXPECT_EQ(pollPorts(), kIdlePorts) << "the pad with Keyboard chosen";
    set_key_state(kLeftAltKey, true);
    // Left alt is Button B's key at the start and sets bit 0, hence 0xF1; the pad's held A and
    // down add nothing.
    EXPECT_EQ(pollPorts(), (Ports{0xF1, 0xF0, 0xF0})) << "the keys with Keyboard chosen";

    post(kCmdJoystick);
    // The sources are combined: pad A gives 2 and Left alt gives 1, so 0xF3, while the pad's down
    // gives 0xF4 on the stick port.
    EXPECT_EQ(pollPorts(), (Ports{0xF3, 0xF4, 0xF0})) << "pad and keys with Joystick chosen";
    release_all_keys();
    EXPECT_EQ(pollPorts(), (Ports{0xF2, 0xF4, 0xF0})) << "the pad alone with Joystick chosen";

    post(kCmdKeyboard);
    EXPECT_EQ(pollPorts(), kIdlePorts) << "the pad after going back to Keyboard";
}

TEST_F(ControllerTest, ChoicesAreStoredAndTheNextRunAppliesThem) {
    EXPECT_FALSE(stored("controller/type"));
    post(kCmdJoystick);
    // A submenu command is 4000 + 100 * function + item, and only the item is stored: 4016 becomes
    // "16" and 4227 becomes "27".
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
    // Going back to Keyboard writes "0" over the entry; it does not remove it.
    EXPECT_EQ(stored("controller/type"), "0");
    restart();
    expectController(0);
    // Pressed again in the new run, so that idle ports come from the Keyboard choice and not from
    // an idle pad.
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
    // The label alone can't tell a fallback from a stored choice: Button A shows "A" both for its
    // default (key 0x5C, code 4027) and for a stored "0" (key 0x27, code 4200). That is why key
    // and code are compared as well. Both cases write all five entries, so nothing of the first is
    // left for the second.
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
    // Uses the state the last case left: Space is Button A's fixed key (2) and the stored "29"
    // also gives it to Button B (1), together 0xF3.
    EXPECT_EQ(pollPorts(), (Ports{0xF3, 0xF0, 0xF0})) << "Space: its fixed bit and, stored for Button B, that one";
}

// Controller > Configure...: the window hands the dialog the set in use,
// and applies, stores and restores the set the dialog hands back. The
// dialog here records what it was given, as the window program's Qt one
// would be.
namespace {

// The maker is a plain function and the dialog is handed away as a unique_ptr, so the test keeps
// no pointer to it; the static members are how it sees what happened.
struct RecordingDialog final : quelvan::InputDialog {
    static inline int made = 0;
    static inline std::optional<quelvan::InputDialogRequest> last;
    void open(const quelvan::InputDialogRequest& request) override { last = request; }
    static std::unique_ptr<quelvan::InputDialog> make() {
        ++made;
        return std::make_unique<RecordingDialog>();
    }
};

class ConfigureTest : public ControllerTest {
protected:
    void SetUp() override {
        // The statics outlive a test, so they are cleared before the window of the next one can
        // use them.
        RecordingDialog::made = 0;
        RecordingDialog::last.reset();
        quelvan::setInputDialogMaker(RecordingDialog::make);
        ControllerTest::SetUp();
    }
    void TearDown() override {
        ControllerTest::TearDown();
        // Tests that expect no dialog depend on this: a maker left registered would make them
        // depend on the order they run in.
        quelvan::setInputDialogMaker(nullptr);
    }
    // Opens the dialog and hands back `chosen` as its Ok would.
    void take(const quelvan::Bindings& chosen) {
        post(kCmdConfigureInput);
        // A fatal failure here returns only from this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(RecordingDialog::last && RecordingDialog::last->taken);
        RecordingDialog::last->taken(chosen);
    }
    void expectKeyGives(uint8_t key, Ports ports) {
        release_all_keys();
        set_key_state(key, true);
        // The cast matters: a uint8_t would be printed as a character.
        EXPECT_EQ(pollPorts(), ports) << "key 0x" << std::hex << int(key);
        release_all_keys();
    }
};

constexpr uint8_t kKKey = 0x43, kTop1Key = 0x12, kTop5Key = 0x16, kSKey = 0x3D, kLeftCtrlKey = 0x5C;

}  // namespace

TEST_F(ConfigureTest, TheDialogGetsTheSetInUseTheDefaultsAndThePadChoice) {
    post(4016);  // "Q" for Start
    post(kCmdConfigureInput);
    ASSERT_TRUE(RecordingDialog::last);
    EXPECT_EQ(RecordingDialog::last->current, keyboard().bindings());
    // A submenu choice replaces keys[1]; keys[0] is the input's other key, which the submenus
    // leave alone.
    EXPECT_EQ(RecordingDialog::last->current.inputs[quelvan::kInputStart].keys[1], kQKey);
    EXPECT_EQ(RecordingDialog::last->defaults, KeyboardConfiguration::defaultBindings());
    EXPECT_EQ(RecordingDialog::last->defaults.inputs[quelvan::kInputStart].keys[1], kSKey);
    EXPECT_FALSE(RecordingDialog::last->padChosen);
    post(kCmdJoystick);
    post(kCmdConfigureInput);
    // The request is a copy made at opening, so the dialog has to be opened again to see the
    // Joystick choice.
    EXPECT_TRUE(RecordingDialog::last->padChosen);
    EXPECT_EQ(RecordingDialog::made, 1) << "one dialog, brought forward again";
}

TEST_F(ConfigureTest, ATakenSetDrivesThePortsIsStoredAndComesBackNextRun) {
    // Starting from the set in use leaves the other inputs equal to it, which the check for no
    // stored "bindings/up" needs.
    quelvan::Bindings chosen = keyboard().bindings();
    chosen.inputs[quelvan::kInputStart].keys[0] = kKKey;              // K in place of 1
    chosen.inputs[quelvan::kInputButtonA].keys[0] = quelvan::kNoKey;  // Space no more
    chosen.inputs[quelvan::kInputSelect].keys[1] = kTop5Key;          // none of the submenus' keys
    ASSERT_NO_FATAL_FAILURE(take(chosen));
    quelvan::Bindings expected = chosen;  // Left ctrl moves up to Button A's first key
    expected.inputs[quelvan::kInputButtonA].keys[0] = kLeftCtrlKey;
    expected.inputs[quelvan::kInputButtonA].keys[1] = quelvan::kNoKey;
    EXPECT_EQ(keyboard().bindings(), expected);
    expectKeyGives(kKKey, Ports{0xF0, 0xF0, 0xF1});
    expectKeyGives(kTop1Key, kIdlePorts);
    expectKeyGives(kSpaceKey, kIdlePorts);
    expectKeyGives(kTop5Key, Ports{0xF0, 0xF0, 0xF2});
    expectKeyGives(kLeftCtrlKey, Ports{0xF2, 0xF0, 0xF0});
    // An entry lists the keys in order as hexadecimal raw codes, then the pad button; an empty key
    // slot is left out, as Button A's entry shows.
    EXPECT_EQ(stored("bindings/start"), "key:43 key:3D pad:start");
    EXPECT_EQ(stored("bindings/button_a"), "key:5C pad:south");
    EXPECT_FALSE(stored("bindings/up")) << "an input the dialog left as it was stores nothing";
    // The record and the marks follow each function's second key.
    expectFunction(0, "S", kSKey, 4018);
    // Button A has just one key now, in its first place, and the record shows that one.
    expectFunction(2, "Left ctrl", kLeftCtrlKey, 4227);
    EXPECT_EQ(keyboard().keyboardConfig[1], kTop5Key);
    EXPECT_STREQ(markedLabel(1), "") << "5 is none of the Select submenu's items";

    restart();
    EXPECT_EQ(keyboard().bindings(), expected);
    expectKeyGives(kKKey, Ports{0xF0, 0xF0, 0xF1});
    expectFunction(2, "Left ctrl", kLeftCtrlKey, 4227);
}

TEST_F(ControllerTest, ASubmenuChoiceAfterTheDialogRewritesThatInputsEntry) {
    ASSERT_EQ(platform::writeSetting("bindings/start", "key:43 key:3D pad:start"), "");
    restart();
    post(4016);  // "Q" for Start: its second key
    // Only the second key changes, 3D to 3C; K and the pad button from the written entry are kept.
    EXPECT_EQ(stored("bindings/start"), "key:43 key:3C pad:start");
    EXPECT_EQ(stored("controller/start"), "16");
    restart();
    expectFunction(0, "Q", kQKey, 4016);
    set_key_state(0x43, true);
    EXPECT_EQ(pollPorts().f805, 0xF1) << "K stays Start's first key";
}

TEST_F(ControllerTest, ABadBindingsEntryIsSaidAndLeavesThatInputAsItWas) {
    ASSERT_EQ(platform::writeSetting("bindings/up", "key:zz"), "");
    ASSERT_EQ(platform::writeSetting("bindings/down", "key:43"), "");
    // The complaint is printed while the new run reads its settings, so the capture has to begin
    // before restart().
    testing::internal::CaptureStderr();
    restart();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("bindings/up (\"key:zz\") is not a list of keys and pad buttons; Up keeps key:57 pad:up"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("bindings/down"), std::string::npos) << said;
    set_key_state(0x57, true);
    EXPECT_EQ(pollPorts().f803, 0xF8) << "the up arrow still moves the stick up";
    // Up's bit (8) must be gone before Down's (4) is checked, as the port is compared whole.
    release_all_keys();
    set_key_state(0x43, true);
    EXPECT_EQ(pollPorts().f803, 0xF4) << "the good entry beside it counts";
}

TEST_F(ControllerTest, WithoutADialogConfigureDoesNothing) {
    const quelvan::Bindings before = keyboard().bindings();
    post(kCmdConfigureInput);
    EXPECT_EQ(keyboard().bindings(), before);
}
