// The input dialog itself on Qt's offscreen platform, fed Qt's own key
// events (with the X key codes a keyboard would give) and an SDL virtual
// pad: a binding is made by pressing what it should be, the readout
// follows the edited set, a conflict holds Ok back until it is resolved,
// Reset brings the defaults back, the window's own keys are refused, and
// Ok hands the set to the window. Without X the keys have their US names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "gamepad_sdl/gamepad_sdl.h"
#include "host/gamepad.h"
#include "input_dialog_qt/input_dialog_qt.h"
#include "toolkit/application.h"
#include "virtual_pad.h"

namespace {

using quelvan::Bindings;

// X key codes: the evdev position plus 8.
constexpr uint32_t kXK = 45, kXSpace = 65, kXF2 = 68, kXEscape = 9, kXDelete = 119, kXTop1 = 10;
// The code the edited set stores for the key at kXK: the two number the same key differently, so a
// test presses kXK and compares the set with kRawK.
constexpr uint8_t kRawK = 0x43;

// Each test has its own application and an open dialog. Keys go in as events sent straight to the
// window, pad input comes through the dialog's timer, and what Ok hands over lands in `taken`,
// which stays empty until then.
class InputDialogQt : public testing::Test {
protected:
    // Runs before the fixture is constructed, and so before `app`: Qt chooses its platform when
    // the application object is created, and setting this in SetUp would be too late.
    static void SetUpTestSuite() { setenv("QT_QPA_PLATFORM", "offscreen", 1); }

    void SetUp() override {
        dialog = quelvan::makeQtInputDialog();
        defaults = quelvan::fixedBindings();
        // One key more than the set the dialog opens with, so that a reset to the defaults can be
        // told from a return to the current set.
        defaults.inputs[quelvan::kInputStart].keys[1] = 0x3D;  // S
        open(quelvan::fixedBindings(), false);
    }
    void TearDown() override { dialog.reset(); }

    void open(const Bindings& current, bool padChosen) {
        quelvan::InputDialogRequest request;
        request.current = current;
        request.defaults = defaults;
        request.padChosen = padChosen;
        request.taken = [this](const Bindings& chosen) { taken = chosen; };
        dialog->open(request);
        // Cleared first, so that a window found by an earlier open() can't stand in for one that
        // did not appear this time.
        window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowTitle() == "Controller configuration" && top->isVisible()) window = top;
        ASSERT_NE(window, nullptr);
    }

    QPushButton* binding(int input, bool pad, int slot) {
        // Looked up by object name in the window found last; after another open(), ask again
        // rather than keep the pointer.
        auto* button =
            window->findChild<QPushButton*>(QString::fromStdString(quelvan::bindingButtonName(input, pad, slot)));
        EXPECT_NE(button, nullptr);
        return button;
    }
    QString text(const char* label) { return window->findChild<QLabel*>(label)->text(); }
    QPushButton* ok() { return window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); }

    // A key as X reports it, to whatever has the focus in the dialog.
    void key(QEvent::Type type, uint32_t xKeycode, QWidget* target = nullptr) {
        // The key is Key_unknown and there is no text, so the native scan code is all that tells
        // the dialog which key it was. K, for instance, comes as 45, evdev position 37 plus 8.
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, xKeycode, 0, 0);
        QApplication::sendEvent(target ? target : window, &event);
    }
    // The release matters: a key left down would go on counting as held in the readout.
    void press(uint32_t xKeycode) {
        key(QEvent::KeyPress, xKeycode);
        key(QEvent::KeyRelease, xKeycode);
    }
    // The dialog reads the pad on a timer: its events are run until `done`.
    static bool waitFor(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            // No event loop runs in a test, so the dialog's timer fires only while events are
            // processed here.
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more, so a condition met in the last round before the limit still counts.
        return done();
    }

    // Declared before `dialog`, so it is constructed first and destroyed last: widgets need a
    // living application.
    BApplication app{"application/x-vnd.quelvan-test"};
    std::unique_ptr<quelvan::InputDialog> dialog;
    QWidget* window = nullptr;
    Bindings defaults;
    std::optional<Bindings> taken;
};

TEST_F(InputDialogQt, APressedKeyBecomesTheBindingAndTheReadoutFollowsIt) {
    EXPECT_EQ(binding(quelvan::kInputStart, false, 0)->text(), "1");
    EXPECT_EQ(binding(quelvan::kInputButtonA, false, 0)->text(), "Space");
    EXPECT_EQ(binding(quelvan::kInputButtonA, true, 0)->text(), "South (A)");
    binding(quelvan::kInputStart, false, 0)->click();
    EXPECT_EQ(binding(quelvan::kInputStart, false, 0)->text(), "Press...");
    press(kXK);
    EXPECT_EQ(binding(quelvan::kInputStart, false, 0)->text(), "K");

    // Held down without a release this time, since the readout shows what is pressed at the
    // moment.
    key(QEvent::KeyPress, kXK);
    EXPECT_TRUE(text("readout").startsWith("The board reads: Start (F801 00, F803 00, F805 01)"))
        << text("readout").toStdString();
    key(QEvent::KeyRelease, kXK);
    EXPECT_TRUE(text("readout").startsWith("The board reads: nothing")) << text("readout").toStdString();
    key(QEvent::KeyPress, kXTop1);
    EXPECT_TRUE(text("readout").startsWith("The board reads: nothing")) << "1 is no longer Start's";
    key(QEvent::KeyRelease, kXTop1);

    ok()->click();
    ASSERT_TRUE(taken);
    // Built from the set the dialog was opened with, not from `defaults`: one slot may differ and
    // nothing else.
    Bindings expected = quelvan::fixedBindings();
    expected.inputs[quelvan::kInputStart].keys[0] = kRawK;
    EXPECT_EQ(*taken, expected);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(InputDialogQt, AConflictHoldsOkBackUntilItIsResolvedAndResetBringsTheDefaults) {
    // The second slot, so that Space stays in the first and shows that the clash marks single
    // buttons, not the whole row.
    binding(quelvan::kInputButtonA, false, 1)->click();
    press(kXTop1);  // Start's key
    EXPECT_TRUE(text("conflicts").contains("1 is bound to both Start and Button A")) << text("conflicts").toStdString();
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_FALSE(binding(quelvan::kInputStart, false, 0)->styleSheet().isEmpty()) << "the clash is marked on both";
    EXPECT_FALSE(binding(quelvan::kInputButtonA, false, 1)->styleSheet().isEmpty());
    EXPECT_TRUE(binding(quelvan::kInputButtonA, false, 0)->styleSheet().isEmpty());
    ok()->click();
    EXPECT_FALSE(taken) << "a set with a conflict is not taken";

    // Found by its text, with the mnemonic's ampersand taken out, as that may be part of the
    // label.
    for (QAbstractButton* button : window->findChild<QDialogButtonBox*>()->buttons())
        if (button->text().remove('&') == "Reset to defaults") button->click();
    EXPECT_TRUE(text("conflicts").isEmpty());
    EXPECT_TRUE(ok()->isEnabled());
    EXPECT_EQ(binding(quelvan::kInputStart, false, 1)->text(), "S");
    ok()->click();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, defaults);
}

TEST_F(InputDialogQt, TheWindowsKeysAreRefusedEscGivesUpAndDeleteEmpties) {
    QPushButton* start = binding(quelvan::kInputStart, false, 0);
    start->click();
    press(kXF2);
    EXPECT_EQ(start->text(), "Press...") << "still waiting for a key";
    EXPECT_TRUE(text("hint").contains("F2 is the window's own key")) << text("hint").toStdString();
    // While a binding waits, Esc ends the wait and does not reach the dialog as a Cancel.
    press(kXEscape);
    EXPECT_EQ(start->text(), "1") << "Esc leaves it as it was";
    EXPECT_TRUE(window->isVisible()) << "and the dialog open";
    start->click();
    press(kXDelete);
    // An em dash stands for an empty slot.
    EXPECT_EQ(start->text(), QString::fromUtf8("\u2014"));
    ok()->click();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->inputs[quelvan::kInputStart].keys[0], quelvan::kNoKey);
}

TEST_F(InputDialogQt, CancelHandsNothingBack) {
    binding(quelvan::kInputStart, false, 0)->click();
    press(kXSpace);
    window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    EXPECT_FALSE(taken);
    open(quelvan::fixedBindings(), false);
    EXPECT_EQ(binding(quelvan::kInputStart, false, 0)->text(), "1") << "opened again, it shows the set in use";
}

TEST_F(InputDialogQt, APadButtonIsBoundByPressingItAndThePadIsNamed) {
    // This reader is global, not the fixture's, so the test takes it out again at its end.
    platform::setGamepadNameReader(platform::sdlGamepadName);
    VirtualPad pad;
    ASSERT_TRUE(pad.plugged());
    // SetUp opened the dialog with no pad chosen; this opens it again with one.
    open(quelvan::fixedBindings(), true);
    const std::string name = platform::gamepadName();
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(waitFor([&] { return text("pad") == QString::fromStdString("Pad: " + name); }))
        << text("pad").toStdString();

    // Left bound, North would clash with Start's new binding, Ok would be disabled and `taken`
    // would stay empty.
    binding(quelvan::kInputButton4, true, 0)->click();
    press(kXDelete);  // North is Button 4's: free it first
    binding(quelvan::kInputStart, true, 1)->click();
    // Stays down until releaseAll(), so one press both makes the binding and then shows in the
    // readout.
    pad.press(SDL_CONTROLLER_BUTTON_Y);  // north
    EXPECT_TRUE(waitFor([&] { return binding(quelvan::kInputStart, true, 1)->text() == "North (Y)"; }));
    EXPECT_TRUE(waitFor([&] { return text("readout").startsWith("The board reads: Start ("); }))
        << text("readout").toStdString();
    pad.releaseAll();
    EXPECT_TRUE(waitFor([&] { return text("readout").startsWith("The board reads: nothing"); }));
    ok()->click();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->inputs[quelvan::kInputStart].pads[1], platform::kPadNorth);
    EXPECT_EQ(taken->inputs[quelvan::kInputButton4].pads[0], quelvan::kNoPadButton);

    // With the pad gone but still chosen, the label must ask for one instead of giving a name.
    pad.unplug();
    open(quelvan::fixedBindings(), true);
    EXPECT_TRUE(waitFor([&] { return text("pad").contains("Joystick is chosen: connect a pad"); }))
        << text("pad").toStdString();
    platform::setGamepadNameReader(nullptr);
}

}  // namespace
