// The menus and the commands of the main window, dispatched through the
// window's message handling and checked on the state they change.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/rom_sets.h"
#include "app/window_size.h"
#include "board/board.h"
#include "board/rom_info.h"
#include "core/frame_rotate.h"
#include "host/gamepad.h"
#include "loop/emulation_loop.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/view.h"
#include "toolkit_console/console_backend.h"
#include "video/video.h"
#include "window_fixture.h"

namespace {

struct ExpectedItem {
    const char* label;  // null: a separator
    uint32_t code;      // 0: opens a submenu
    bool enabled;
    bool marked;
};

void expectItems(BMenu* menu, const std::vector<ExpectedItem>& expected) {
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Layout(), B_ITEMS_IN_COLUMN) << menu->Name();
    ASSERT_EQ(menu->CountItems(), int32_t(expected.size())) << menu->Name();
    for (size_t i = 0; i < expected.size(); ++i) {
        BMenuItem* item = menu->ItemAt(int32_t(i));
        const ExpectedItem& want = expected[i];
        SCOPED_TRACE(std::string(menu->Name()) + " item " + std::to_string(i));
        if (!want.label) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_STREQ(item->Label(), want.label);
        EXPECT_EQ(item->Command(), want.code);
        EXPECT_EQ(item->Submenu() != nullptr, want.code == 0);
        EXPECT_EQ(item->IsEnabled(), want.enabled);
        EXPECT_EQ(item->IsMarked(), want.marked);
        uint32_t modifiers = 1;
        EXPECT_EQ(item->Shortcut(&modifiers), 0);
        EXPECT_EQ(modifiers, 0u);
    }
}

uint16_t pixelAt(const BView::Content& content, int x, int y) {
    uint16_t pixel;
    std::memcpy(&pixel, content.bits.data() + size_t(y * content.bytesPerRow + 2 * x), sizeof pixel);
    return pixel;
}

BMenu* submenuOf(BMenu* menu, const char* label) {
    BMenuItem* item = menu->FindItem(label);
    return item ? item->Submenu() : nullptr;
}

std::vector<ExpectedItem> slots(uint32_t first) {
    static const char* const labels[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    std::vector<ExpectedItem> items;
    for (int i = 0; i < 8; ++i) items.push_back({labels[i], first + uint32_t(i), true, false});
    return items;
}

}  // namespace

TEST_F(WindowTest, WindowViewAndBitmapAreBuiltAsTheProgramShowsThem) {
    EXPECT_STREQ(window->Title(), "Quelvan v0.80");
    EXPECT_EQ(window->Type(), B_TITLED_WINDOW);
    // Resizable, so that the picture can be shown larger; at scale 1 (the
    // console backend's small screen) the frame is that of the original.
    EXPECT_EQ(window->Flags(), uint32_t(B_NOT_ZOOMABLE));
    const BRect frame = window->Frame();
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 100);
    EXPECT_EQ(frame.right, 323);  // the bar's 18 rows and the picture, nothing more
    EXPECT_EQ(frame.bottom, 373);
    EXPECT_FALSE(window->IsHidden());

    ASSERT_EQ(window->KeyMenuBar(), menus().menuBar);
    EXPECT_STREQ(menus().menuBar->Name(), "main");
    EXPECT_EQ(menus().menuBar->Layout(), B_ITEMS_IN_ROW);

    ASSERT_EQ(window->CountChildren(), 1);
    ASSERT_EQ(window->ChildAt(0), picture().mView);
    EXPECT_EQ(picture().mView->Frame().top, 18);
    EXPECT_EQ(picture().mView->Frame().bottom, 273);
    EXPECT_EQ(picture().mView->Frame().right, 223);
    EXPECT_EQ(picture().mView->ResizingMode(), uint32_t(B_FOLLOW_ALL_SIDES));
    const rgb_color color = picture().mView->ViewColor();
    EXPECT_EQ(color.red | color.green | color.blue, 0);
    EXPECT_EQ(color.alpha, 255);

    EXPECT_EQ(picture().mOffscreen->ColorSpace(), B_RGB15);
    EXPECT_EQ(picture().mOffscreen->Width(), 225);
    EXPECT_EQ(picture().mOffscreen->Height(), 257);
    EXPECT_EQ(picture().mBits, picture().mOffscreen->Bits());
    EXPECT_EQ(picture().mBytesPerRow, picture().mOffscreen->BytesPerRow());
    EXPECT_TRUE(pictureIsBlack());

    EXPECT_EQ(std::string(window->execPath()), romDir + "/");
    EXPECT_TRUE(isSuspended(cpuThreadId()));
    EXPECT_FALSE(window->quitFlag());
    EXPECT_STREQ(romPath(), "");
}

TEST_F(WindowTest, MenusHoldEveryItemWithItsCodeAndState) {
    ASSERT_EQ(menus().menuBar->CountItems(), 4);
    const char* const titles[] = {"File", "Emulation", "Controller", "About..."};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(menus().menuBar->ItemAt(i)->Label(), titles[i]);

    BMenu* file = menus().menuBar->ItemAt(0)->Submenu();
    expectItems(file, {{"Boot", 0x8040, true, false},
                       {"Open ROM set...", 0x8086, true, false},
                       {"Recent sets", 0, false, false},
                       {"Play ADPCM sample", 0x8033, true, false},
                       {"Load state", 0, false, false},
                       {"Save state", 0, false, false},
                       {nullptr, 0, true, false},
                       {"Record input...", 0x8050, true, false},
                       {"Stop recording", 0x8051, false, false},
                       {"Play input...", 0x8052, true, false},
                       {nullptr, 0, true, false},
                       {"Load selected slot\tF1", 0x8080, false, false},
                       {"Save selected slot\tF2", 0x8081, false, false},
                       {"Previous slot\tF3", 0x8082, false, false},
                       {"Next slot\tF4", 0x8083, false, false},
                       {"Undo load state", 0x8084, false, false},
                       {"Undo save state", 0x8085, false, false},
                       {"Save state to file...", 0x808A, false, false},
                       {"Load state from file...", 0x808B, false, false},
                       {"free ROM", 0x8001, true, false},
                       {"Rom info", 0x8022, false, false},
                       {nullptr, 0, true, false},
                       {"Quit        Alt-Q", B_QUIT_REQUESTED, true, false}});
    EXPECT_EQ(menus().tmpMenu, submenuOf(file, "Load state"));
    EXPECT_EQ(menus().tmpMenu2, submenuOf(file, "Save state"));
    EXPECT_EQ(menus().romInfoItem, file->FindItem("Rom info"));
    expectItems(menus().tmpMenu, slots(9001));
    expectItems(menus().tmpMenu2, slots(9101));

    BMenu* emulation = menus().menuBar->ItemAt(1)->Submenu();
    expectItems(emulation, {{"Service mode", 0x8004, true, false},
                            {"Pause", 0x8005, true, false},
                            {"Reset", 0x8006, true, false},
                            {"Pause in background", 0x8088, true, false},
                            {"Show speed", 0x8089, true, false},
                            {nullptr, 0, true, false},
                            {"Run-ahead", 0, true, false},
                            {nullptr, 0, true, false},
                            {"Debugger", 0x8060, true, false},
                            {"Debug", 0x8009, true, false},
                            {nullptr, 0, true, false},
                            {"Speed", 0, true, false},
                            {nullptr, 0, true, false},
                            {"Window size", 0, true, false},
                            {nullptr, 0, true, false},
                            {"Picture", 0, true, false},
                            {"Scaling", 0, true, false},
                            {nullptr, 0, true, false},
                            {"Fast-forward speed", 0, true, false}});
    expectItems(submenuOf(emulation, "Picture"), {{"Upright", 0x80B0, true, true}, {"Turned", 0x80B1, true, false}});
    EXPECT_EQ(menus().picture, submenuOf(emulation, "Picture"));
    expectItems(submenuOf(emulation, "Scaling"),
                {{"Integer", 0x80B2, true, true}, {"Fit (sharp)", 0x80B3, true, false}});
    EXPECT_EQ(menus().scaling, submenuOf(emulation, "Scaling"));
    // The console backend's screen has room for scale 1 only.
    expectItems(submenuOf(emulation, "Window size"), {{"1x", 0x80A1, true, true},
                                                      {"2x", 0x80A2, true, false},
                                                      {"3x", 0x80A3, true, false},
                                                      {"4x", 0x80A4, true, false},
                                                      {"5x", 0x80A5, true, false},
                                                      {"6x", 0x80A6, true, false},
                                                      {"7x", 0x80A7, true, false},
                                                      {"8x", 0x80A8, true, false}});
    EXPECT_EQ(menus().windowSize, submenuOf(emulation, "Window size"));
    BMenu* speed = submenuOf(emulation, "Speed");
    expectItems(speed, {{"30 fps", 0x8011, true, false},
                        {"60 fps", 0x8012, true, true},
                        {"Unlimited fps", 0x8013, true, false}});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(menus().fSkip[i], speed->ItemAt(i));
    expectItems(submenuOf(emulation, "Run-ahead"), {{"Off", 0x8070, true, true},
                                                    {"1 frame", 0x8071, true, false},
                                                    {"2 frames", 0x8072, true, false},
                                                    {"3 frames", 0x8073, true, false}});
    expectItems(submenuOf(emulation, "Fast-forward speed"), {{"2x", 0x80D2, true, false},
                                                             {"3x", 0x80D3, true, false},
                                                             {"4x", 0x80D4, true, false},
                                                             {"Unlimited", 0x80D0, true, true}});
    EXPECT_EQ(menus().fSkip[3], nullptr);

    BMenu* controller = menus().menuBar->ItemAt(2)->Submenu();
    expectItems(controller, {{"Keyboard", 0x9000, true, true},
                             {"Joystick", 0x9001, true, false},
                             {"Keyboard configuration", 0, true, false},
                             {nullptr, 0, true, false},
                             {"Configure...", 0x8120, true, false}});
    EXPECT_EQ(menus().fController[0], controller->ItemAt(0));
    EXPECT_EQ(menus().fController[1], controller->ItemAt(1));
    EXPECT_EQ(keyboard().menus[0], controller->ItemAt(2)->Submenu());
    for (int i = 5; i < 10; ++i) EXPECT_EQ(keyboard().menus[i], nullptr);

    expectItems(menus().menuBar->ItemAt(3)->Submenu(), {{"...Quelvan", 0x8007, true, false}});
}

// Every menu below `menu` (itself included) checked: each item but the
// separators has a key of its own in its menu, shown at a place of its
// label that holds it. The menus walked are counted.
void expectOwnMnemonics(const BMenu* menu, int& walked) {
    ++walked;
    const std::vector<Mnemonic> mnemonics = menuMnemonics(*menu);
    ASSERT_EQ(mnemonics.size(), size_t(menu->CountItems()));
    std::set<char> keys;
    for (int32_t i = 0; i < menu->CountItems(); ++i) {
        const BMenuItem* item = menu->ItemAt(i);
        if (item->IsSeparator()) continue;
        const std::string label = item->Label();
        const Mnemonic& mnemonic = mnemonics[size_t(i)];
        SCOPED_TRACE(std::string(menu->Name()) + " > " + label);
        EXPECT_NE(mnemonic.key, 0) << "no key";
        EXPECT_TRUE(keys.insert(mnemonic.key).second) << "key " << mnemonic.key << " taken twice";
        if (mnemonic.at >= 0) {
            ASSERT_LT(size_t(mnemonic.at), label.find('\t'));
            EXPECT_EQ(std::tolower(static_cast<unsigned char>(label[size_t(mnemonic.at)])), mnemonic.key);
        }
        if (item->Submenu()) expectOwnMnemonics(item->Submenu(), walked);
    }
}

char mnemonicOf(const BMenu* menu, const char* label) {
    const std::vector<Mnemonic> mnemonics = menuMnemonics(*menu);
    for (int32_t i = 0; i < menu->CountItems(); ++i)
        if (std::strcmp(menu->ItemAt(i)->Label(), label) == 0) return mnemonics[size_t(i)].key;
    return 0;
}

// With the menus filled as the program fills them (eight recent sets, every
// slot saved), every item of every menu has its letter; Emulation > Speed
// is S, since Service mode (which resets the board) keeps off it.
TEST_F(WindowTest, EveryItemOfEveryMenuHasALetterOfItsOwn) {
    for (int i = 0; i < quelvan::kRecentSets; ++i)
        quelvan::rememberRecentSet(romDir + "/set " + std::to_string(i) + "/");
    restart();
    post(kCmdBoot);
    for (int slot = 0; slot < kStateSlots; ++slot) post(kCmdSaveStateFirst + uint32_t(slot));
    waitForStateRequests();
    ASSERT_EQ(menus().recentSets->CountItems(), quelvan::kRecentSets);
    ASSERT_STRNE(menus().tmpMenu->ItemAt(kStateSlots - 1)->Label(), "7") << "the slots were not saved";

    int walked = 0;
    expectOwnMnemonics(menus().menuBar, walked);
    // The bar, its four menus, Recent sets, Load and Save state, Run-ahead,
    // Speed, Window size, Picture, Scaling, Fast-forward speed, Keyboard
    // configuration and its four.
    EXPECT_EQ(walked, 19);
    const BMenu* emulation = menus().menuBar->ItemAt(1)->Submenu();
    EXPECT_EQ(mnemonicOf(emulation, "Speed"), 's');
    EXPECT_EQ(mnemonicOf(emulation, "Service mode"), 'm');
}

// The scale marked in Emulation > Window size, or 0 when none or more than
// one is.
int markedScale(const WindowMenus& menus) {
    int marked = 0;
    for (int32_t i = 0; i < menus.windowSize->CountItems(); ++i) {
        if (!menus.windowSize->ItemAt(i)->IsMarked()) continue;
        if (marked != 0) return 0;
        marked = i + 1;
    }
    return marked;
}

// Each size resizes the window to its scale's, brought down to what a
// 1920x1080 screen has room for (scale 4: 18 + 4 x 256 rows), marks it and
// keeps it for the next run.
TEST_F(WindowTest, WindowSizeResizesToTheScaleThatFitsAndMarksIt) {
    platform::console::setScreenFrame(BRect(0, 0, 1919, 1079));
    const struct { int chosen, shown; } cases[] = {{2, 2}, {4, 4}, {1, 1}, {8, 4}, {5, 4}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE("chosen " + std::to_string(c.chosen) + "x");
        post(kCmdWindowSizeBase + uint32_t(c.chosen));
        EXPECT_EQ(window->Frame().Width() + 1, float(quelvan::windowWidth(c.shown)));
        EXPECT_EQ(window->Frame().Height() + 1, float(quelvan::windowHeight(c.shown)));
        EXPECT_EQ(picture().mView->Frame().Height() + 1, float(c.shown * kPictureHeight));
        EXPECT_EQ(markedScale(menus()), c.shown);
        EXPECT_EQ(storedInteger(kScaleSetting), c.shown);
    }
    restart();
    EXPECT_EQ(window->Frame().Width() + 1, float(quelvan::windowWidth(3)));
    EXPECT_EQ(markedScale(menus()), 3);
}

// Before Boot, Pause, Reset and free ROM change nothing; Debug and the
// speeds only change their settings; the inert items do nothing at all.
TEST_F(WindowTest, CommandsBeforeBootLeaveTheThreadUnstarted) {
    struct Case {
        uint32_t code;
        uint8_t debugAfter;
    };
    const Case cases[] = {{0x8005, 0}, {0x8006, 0}, {0x8001, 0}, {0x8004, 0}, {0x8033, 0},   {0x8022, 0},
                          {9001, 0},   {9108, 0},   {9105, 0},   {0x1234, 0}, {0x8009, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        loop().debugOn = 0;
        const thread_id before = cpuThreadId();
        post(c.code);
        EXPECT_EQ(cpuThreadId(), before);
        EXPECT_TRUE(isSuspended(before));
        EXPECT_EQ(loop().wpaused.load(), 0);
        EXPECT_EQ(loop().debugOn.load(), c.debugAfter);
        EXPECT_STREQ(romPath(), "");
        EXPECT_FALSE(menus().romInfoItem->IsEnabled());
        EXPECT_FALSE(menus().tmpMenu->IsEnabled());
    }
}

TEST_F(WindowTest, BootStartsANewThreadAndEnablesTheRomEntries) {
    const thread_id first = cpuThreadId();
    post(kCmdBoot);
    EXPECT_STREQ(romPath(), "po");
    EXPECT_NE(cpuThreadId(), first);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(isRunning(cpuThreadId()));
    EXPECT_TRUE(menus().romInfoItem->IsEnabled());
    EXPECT_TRUE(menus().tmpMenu->IsEnabled());
    EXPECT_TRUE(menus().tmpMenu2->IsEnabled());
    EXPECT_FALSE(menus().tmpMenu->ItemAt(0)->IsEnabled()) << "an empty slot offers no load";

    // Rom info and the sample player do nothing once enabled (the state
    // slots act: state_slots_test.cpp).
    const thread_id booted = cpuThreadId();
    for (uint32_t code : {0x8022u, 0x8033u}) post(code);
    EXPECT_EQ(cpuThreadId(), booted);
    EXPECT_TRUE(isRunning(booted));
}

TEST_F(WindowTest, BootTwiceRestartsFromAResetBoard) {
    post(kCmdBoot);
    const thread_id first = cpuThreadId();
    post(kCmdBoot);
    EXPECT_NE(cpuThreadId(), first);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(isRunning(cpuThreadId()));

    // The board is reset while no thread runs: a scroll register set while
    // emulation is stopped reads 0 once Boot has returned.
    post(kCmdFreeRom);
    WrIOBuffer[0] = 0x55;
    post(kCmdBoot);
    EXPECT_TRUE(isRunning(cpuThreadId()));
    EXPECT_EQ(WrIOBuffer[0], 0);
}

TEST_F(WindowTest, PauseTurnsTheFlagOverAndSurvivesReset) {
    post(kCmdBoot);
    post(kCmdPause);
    EXPECT_EQ(loop().wpaused.load(), 0xFF);
    post(kCmdPause);
    EXPECT_EQ(loop().wpaused.load(), 0x00);
    post(kCmdPause);
    const thread_id before = cpuThreadId();
    post(kCmdReset);
    EXPECT_NE(cpuThreadId(), before);
    EXPECT_TRUE(isRunning(cpuThreadId()));
    EXPECT_EQ(loop().wpaused.load(), 0xFF);  // the new thread starts paused
}

TEST_F(WindowTest, FreeRomStopsEmulationAndBlacksTheBitmap) {
    post(kCmdBoot);
    const thread_id booted = cpuThreadId();
    while (loop().cpuTotalFrames.load() < 2) snooze(1000);  // the bitmap and the view hold a frame
    post(kCmdFreeRom);
    EXPECT_FALSE(exists(booted));
    EXPECT_TRUE(isSuspended(cpuThreadId()));
    EXPECT_TRUE(pictureIsBlack());
    // What the window shows, too: not the last frame.
    int lit = 0;
    picture().mView->ReadContent([&](const BView::Content& content) {
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) lit += pixelAt(content, x, y) != 0;
    });
    EXPECT_EQ(lit, 0);
    EXPECT_STREQ(romPath(), "po");
    EXPECT_TRUE(menus().romInfoItem->IsEnabled());

    // Pause still turns over, and Reset starts a paused emulation again.
    post(kCmdPause);
    EXPECT_EQ(loop().wpaused.load(), 0xFF);
    const thread_id freed = cpuThreadId();
    post(kCmdReset);
    EXPECT_FALSE(exists(freed));
    EXPECT_TRUE(isRunning(cpuThreadId()));
    EXPECT_EQ(loop().wpaused.load(), 0xFF);
}

TEST_F(WindowTest, ServiceModeRestartsOnlyOnceBooted) {
    const thread_id unbooted = cpuThreadId();
    post(kCmdServiceMode);
    EXPECT_EQ(cpuThreadId(), unbooted);
    EXPECT_TRUE(isSuspended(unbooted));

    post(kCmdBoot);
    const thread_id booted = cpuThreadId();
    post(kCmdServiceMode);
    EXPECT_FALSE(exists(booted));
    EXPECT_TRUE(isRunning(cpuThreadId()));
}

std::string testPadName() { return "Test Pad"; }

// Choosing Joystick says once whether a pad is there, and which: again
// only after Keyboard was chosen between, and at a start with Joystick kept.
TEST_F(WindowTest, ChoosingJoystickSaysWhetherAPadIsConnected) {
    const struct {
        platform::GamepadNameReader reader;
        const char* said;
    } cases[] = {{nullptr, "No game controller connected"}, {testPadName, "Test Pad connected"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        platform::setGamepadNameReader(c.reader);
        const uint64_t before = window->OnScreenMessageCount();
        post(kCmdJoystick);
        EXPECT_EQ(window->OnScreenMessage(), c.said);
        post(kCmdJoystick);
        post(kCmdKeyboard);
        EXPECT_EQ(window->OnScreenMessageCount(), before + 1) << window->OnScreenMessage();
        post(kCmdJoystick);
        restart();
        EXPECT_EQ(window->OnScreenMessage(), c.said);
        EXPECT_EQ(window->OnScreenMessageCount(), 1u);
        post(kCmdKeyboard);
    }
    platform::setGamepadNameReader(nullptr);
}

// A pad plugged in or out says its name while Joystick is chosen, and
// nothing while Keyboard is.
TEST_F(WindowTest, APadPluggedInOrOutSaysItsNameWhileJoystickIsChosen) {
    const uint64_t before = window->OnScreenMessageCount();
    platform::notifyGamepadChanged("Test Pad", true);
    EXPECT_EQ(window->OnScreenMessageCount(), before);
    post(kCmdJoystick);
    const struct {
        bool connected;
        const char* said;
    } cases[] = {{true, "Test Pad connected"}, {false, "Test Pad disconnected"}};
    for (const auto& c : cases) {
        platform::notifyGamepadChanged("Test Pad", c.connected);
        EXPECT_EQ(window->OnScreenMessage(), c.said);
    }
}

TEST_F(WindowTest, DebugBeforeBootIsKeptThroughBoot) {
    post(kCmdDebug);
    EXPECT_EQ(loop().debugOn.load(), 0xFF);
    post(kCmdBoot);
    EXPECT_EQ(loop().debugOn.load(), 0xFF);
    post(kCmdDebug);
    EXPECT_EQ(loop().debugOn.load(), 0x00);
}

TEST_F(WindowTest, SpeedsSetCyclesAndPeriodAndMarkTheChosenOne) {
    struct Case {
        uint32_t code;
        int32_t cycles, period;
        int marked;
    };
    const Case cases[] = {{0x8011, 253333, 33332, 0}, {0x8013, 126666, 0, 2}, {0x8012, 126666, 16666, 1}};
    for (bool booted : {false, true}) {
        if (booted) post(kCmdBoot);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.code);
            post(c.code);
            EXPECT_EQ(loop().newCpucyclesByFrame.load(), c.cycles);
            EXPECT_EQ(loop().newSnoozeTime.load(), c.period);
            if (!booted) {
                EXPECT_EQ(cpucycles_by_frame, c.cycles);
            }
            for (int i = 0; i < 3; ++i) EXPECT_EQ(menus().fSkip[i]->IsMarked(), i == c.marked) << i;
        }
    }
    // A stopped emulation hands the budget over at once.
    post(kCmdSpeed30);
    post(kCmdFreeRom);
    EXPECT_EQ(cpucycles_by_frame, 253333);
}

TEST_F(WindowTest, ControllerChoiceMovesTheMark) {
    post(kCmdJoystick);
    EXPECT_TRUE(menus().fController[1]->IsMarked());
    EXPECT_FALSE(menus().fController[0]->IsMarked());
    EXPECT_EQ(window->controlType(), 1);
    post(kCmdKeyboard);
    EXPECT_TRUE(menus().fController[0]->IsMarked());
    EXPECT_FALSE(menus().fController[1]->IsMarked());
    EXPECT_EQ(window->controlType(), 0);
}

TEST_F(WindowTest, AboutBoxShowsTheCredits) {
    testing::internal::CaptureStderr();
    post(kCmdAbout);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown,
              "About Tarnix Quelvan v0.80 (22.05.2000)\n"
              "Main programming by the Quelvan authors\n"
              "Z80 CPU emulator by the Quelvan authors\n"
              "\n\tZ80\t7.6 Mhz\n\t\n\n");
}

// The table of the set loaded at start; the test set is not our demo set.
TEST_F(WindowTest, RomInfoShowsTheLoadedSetFileByFile) {
    post(kCmdBoot);
    ASSERT_TRUE(menus().romInfoItem->IsEnabled());
    testing::internal::CaptureStdout();
    post(kCmdRomInfo);
    const std::string shown = testing::internal::GetCapturedStdout();
    std::string want = "Rom info\n";
    for (const std::string& line : tn_romInfoLines(tn_romSetRecord())) want += line + "\n";
    EXPECT_EQ(shown, want);
    EXPECT_EQ(shown.find("Rom info\nSource: directory " + romDir), 0u) << shown;
    EXPECT_NE(shown.find("\nroms/QV17-3R.ROM   65536  "), std::string::npos) << shown;
    EXPECT_TRUE(shown.ends_with("\nVerdict: unknown set\n")) << shown;
}

TEST_F(WindowTest, FileMessageBootsAndRecordsThePath) {
    entry_ref ref("/some/where", "set.zip");
    BMessage open(kMsgOpenFile);
    open.AddRef("refs", &ref);
    const thread_id before = cpuThreadId();
    app->MessageReceived(&open);
    EXPECT_STREQ(romPath(), "/some/where/set.zip");
    EXPECT_FALSE(exists(before));
    EXPECT_TRUE(isRunning(cpuThreadId()));
    EXPECT_TRUE(menus().tmpMenu2->IsEnabled());
}

TEST_F(WindowTest, FileMessageWithoutAFileIsIgnored) {
    BMessage bare(kMsgOpenFile);
    app->MessageReceived(&bare);
    BMessage empty(kMsgOpenFile);
    entry_ref nothing;
    empty.AddRef("refs", &nothing);
    app->MessageReceived(&empty);
    EXPECT_STREQ(romPath(), "");
    EXPECT_TRUE(isSuspended(cpuThreadId()));
}

TEST_F(WindowTest, LongFilePathIsCutToTheRecordSize) {
    const std::string dir(1500, 'd');
    entry_ref ref(dir.c_str(), "set");
    BMessage open(kMsgOpenFile);
    open.AddRef("refs", &ref);
    app->MessageReceived(&open);
    EXPECT_EQ(std::strlen(romPath()), size_t(kRomPathSize - 1));
    EXPECT_TRUE(isRunning(cpuThreadId()));
}

// Without the graphics of the ROM set no frame may run: every command that
// would start emulation shows the load alert again instead.
TEST_F(WindowTest, AfterAFailedLoadStartCommandsOnlyShowTheAlert) {
    uint8_t* const loadedTiles = tiles[1];
    tiles[1] = nullptr;
    // Reset does nothing while no set is booted, failed load or not.
    testing::internal::CaptureStderr();
    post(kCmdReset);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (uint32_t code : {kCmdBoot, kCmdServiceMode, kMsgOpenFile + 0u}) {
        SCOPED_TRACE(code);
        const thread_id before = cpuThreadId();
        testing::internal::CaptureStderr();
        if (code == kMsgOpenFile) {
            entry_ref ref("/roms", "set");
            BMessage open(kMsgOpenFile);
            open.AddRef("refs", &ref);
            app->MessageReceived(&open);
        } else {
            post(code);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "FATAL ERROR!!! ROM LOAD ERROR\n");
        EXPECT_EQ(cpuThreadId(), before);
        EXPECT_TRUE(isSuspended(before));
        EXPECT_STREQ(romPath(), "");
        EXPECT_FALSE(menus().romInfoItem->IsEnabled());
    }
    tiles[1] = loadedTiles;
}

TEST_F(WindowTest, QuitBeforeBootPrintsNothingAndAsksTheApplicationToQuit) {
    platform::console::clearApplicationMessages();
    testing::internal::CaptureStdout();
    post(B_QUIT_REQUESTED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(window->quitFlag());
    EXPECT_TRUE(window->IsClosed());
    EXPECT_EQ(platform::console::countApplicationMessages(B_QUIT_REQUESTED), 1u);
}

TEST_F(WindowTest, QuitAfterFramesPrintsTheAverageRate) {
    post(kCmdSpeedUnlimited);
    post(kCmdBoot);
    while (loop().cpuTotalFrames.load() < 3) snooze(1000);
    const thread_id running = cpuThreadId();
    testing::internal::CaptureStdout();
    post(B_QUIT_REQUESTED);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("Average fps : ", 0), 0u) << printed;
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_GT(std::stod(printed.substr(14)), 0.0);
    EXPECT_FALSE(exists(running));
}

TEST_F(WindowTest, QuitAfterFreeRomAveragesTheStoppedThread) {
    post(kCmdSpeedUnlimited);
    post(kCmdBoot);
    while (loop().cpuTotalFrames.load() < 3) snooze(1000);
    post(kCmdFreeRom);
    const uint32_t frames = loop().cpuTotalFrames.load();
    testing::internal::CaptureStdout();
    post(B_QUIT_REQUESTED);
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("Average fps : ", 0), 0u);
    EXPECT_EQ(loop().cpuTotalFrames.load(), frames);
}

TEST_F(WindowTest, FramesReachTheViewRotated) {
    post(kCmdSpeedUnlimited);
    post(kCmdBoot);
    while (loop().cpuTotalFrames.load() < 2) snooze(1000);
    post(kCmdPause);  // hold the picture still while it is read
    while (!loop().waiting()) snooze(1000);
    // Paused, the loop waits and the picture holds still: every pixel of the
    // view is the render turned: (x, y) = image[(239 - x) * 256 + y].
    bool drewNonBlack = false;
    int misplaced = 0;
    picture().mView->ReadContent([&](const BView::Content& content) {
        ASSERT_EQ(content.width, 225);
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                const uint16_t shown = pixelAt(content, x, y);
                if (shown != 0) drewNonBlack = true;
                if (shown != render_offscreen[(239 - x) * 256 + y]) ++misplaced;
            }
    });
    EXPECT_TRUE(drewNonBlack);
    EXPECT_EQ(misplaced, 0);
}

// Pause and Debug carry a mark while on; the speeds mark the chosen one.
TEST_F(WindowTest, PauseAndDebugAreMarkedWhileOn) {
    BMenuItem* pause = menus().menuBar->FindItem(kCmdPause);
    BMenuItem* debug = menus().menuBar->FindItem(kCmdDebug);
    post(kCmdPause);  // before Boot: nothing is paused, nothing marked
    EXPECT_FALSE(pause->IsMarked());
    post(kCmdBoot);
    post(kCmdPause);
    EXPECT_TRUE(pause->IsMarked());
    post(kCmdPause);
    EXPECT_FALSE(pause->IsMarked());
    post(kCmdDebug);
    EXPECT_TRUE(debug->IsMarked());
    post(kCmdDebug);
    EXPECT_FALSE(debug->IsMarked());
}

TEST_F(WindowTest, TheTitleSaysWhenTheMonitorWaits) {
    post(kMsgMonitorWaiting);
    EXPECT_STREQ(window->Title(), "Quelvan v0.80 - waiting for the console monitor");
    post(kMsgMonitorDone);
    EXPECT_STREQ(window->Title(), "Quelvan v0.80");
    // With a set running, its name stays while the monitor waits.
    post(kCmdBoot);
    const std::string booted = window->Title();
    ASSERT_NE(booted, "Quelvan v0.80");
    post(kMsgMonitorWaiting);
    EXPECT_EQ(window->Title(), booted + " - waiting for the console monitor");
    post(kMsgMonitorDone);
    EXPECT_EQ(window->Title(), booted);
}

namespace {
std::atomic<int> viewDraws{0};

// Pixels of the view unlike the machine's picture, read while the loop
// waits and touches nothing.
int viewUnlikeTheMachine(quelvan::Core& core, const BView& view) {
    std::vector<uint16_t> machine(size_t(kPictureWidth) * kPictureHeight);
    core.pictureRgb15(machine.data(), kPictureWidth);
    int unlike = 0;
    view.ReadContent([&](const BView::Content& content) {
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) unlike += pixelAt(content, x, y) != machine[y * kPictureWidth + x];
    });
    return unlike;
}

std::vector<uint8_t> viewBits(const BView& view) {
    std::vector<uint8_t> bits;
    view.ReadContent([&](const BView::Content& content) { bits = content.bits; });
    return bits;
}

void countDraw(BView*, const std::vector<BRect>&) { viewDraws.fetch_add(1); }

// What the last draw changed, for a test that keeps the window from being
// drawn meanwhile.
std::mutex lastChangeMutex;
std::vector<BRect> lastChange;
void keepChange(BView* view, const std::vector<BRect>& changed) {
    countDraw(view, changed);
    std::lock_guard lock(lastChangeMutex);
    lastChange = changed;
}
}  // namespace

// Frames run on over a picture that does not change without drawing it
// again; the first frame that changes it is drawn, and only where it
// changed: one tile of the upper background (the test set's pattern shows
// through none of the lower one) is one square of the view.
TEST_F(WindowTest, AStillPictureIsDrawnOnceAndAChangedTileAgain) {
    viewDraws = 0;
    platform::console::setDrawObserver(keepChange);
    post(kCmdBoot);
    while (viewDraws.load() < 1) snooze(1000);
    // The test set's program sets its colours before the first frame is drawn.
    const uint32_t frames = loop().cpuTotalFrames.load();
    while (loop().cpuTotalFrames.load() < frames + 10) snooze(1000);
    EXPECT_EQ(viewDraws.load(), 1) << "an unchanged picture was drawn again";

    // Cell 5 x 32 + 10 of the upper background to palette 1 (all black):
    // the square at picture x 144, y 112 once turned.
    constexpr uint16_t kUpperAttribute = 0xDA00 + 5 * 32 + 10;
    (void)quelvan::atFrameBoundary([&] {
        emulation().core().writeMemory(kUpperAttribute, 0x01);
        return std::string();
    });
    const uint32_t changedAt = loop().cpuTotalFrames.load();
    while (loop().cpuTotalFrames.load() < changedAt + 10) snooze(1000);
    platform::console::setDrawObserver(nullptr);
    EXPECT_EQ(viewDraws.load(), 2) << "the changed picture was not drawn once";
    std::lock_guard lock(lastChangeMutex);
    ASSERT_EQ(lastChange.size(), 1u);
    EXPECT_EQ(lastChange[0].left, 144);
    EXPECT_EQ(lastChange[0].top, 112);
    EXPECT_EQ(lastChange[0].right, 159);
    EXPECT_EQ(lastChange[0].bottom, 127);
}

// Minimised or hidden, the window's frames run at their pace but nothing is
// drawn; shown again, the view is brought up to the picture at once, paused
// or not.
TEST_F(WindowTest, AHiddenWindowRunsFramesButDrawsNone) {
    viewDraws = 0;
    platform::console::setDrawObserver(countDraw);
    post(kCmdSpeedUnlimited);
    post(kCmdBoot);
    const auto reportExposure = [&](bool exposed) {
        ASSERT_TRUE(window->Lock());
        window->exposureReported(exposed);
        window->Unlock();
    };
    // Shown: frames run and the picture is drawn.
    while (loop().cpuTotalFrames.load() < 2 || viewDraws.load() < 1) snooze(1000);
    reportExposure(false);
    const uint32_t frames = loop().cpuTotalFrames.load();
    while (loop().cpuTotalFrames.load() < frames + 2) snooze(1000);  // a frame may have been drawing
    const int drawn = viewDraws.load();
    // The picture changes while nobody sees it: pen 2 of the test set's
    // palette (E403) from red to blue.
    (void)quelvan::atFrameBoundary([&] {
        emulation().core().writeMemory(0xE403, 0x0F);
        return std::string();
    });
    while (loop().cpuTotalFrames.load() < frames + 20) snooze(1000);
    EXPECT_EQ(viewDraws.load(), drawn) << "a hidden window drew frames";

    post(kCmdPause);
    while (!loop().waiting()) snooze(1000);
    reportExposure(true);
    while (!loop().waiting()) snooze(1000);
    EXPECT_EQ(viewUnlikeTheMachine(emulation().core(), *picture().mView), 0) << "the view does not show the last frame";
    platform::console::setDrawObserver(nullptr);
}

// While paused, a reset and a state loaded reach the view once the loop
// waits again. Before each the picture is made to differ from what it will
// be: the test set's first colour changed, which the program puts back
// after a reset and the saved state holds as it was.
TEST_F(WindowTest, WhilePausedAResetOrALoadedStateReachesTheView) {
    post(kCmdBoot);
    while (loop().cpuTotalFrames.load() < 3) snooze(1000);
    post(kCmdSaveStateFirst + 1);
    waitForStateRequests();
    const struct {
        const char* what;
        uint32_t command;
    } cases[] = {{"a reset", kCmdReset}, {"a state loaded", kCmdLoadStateFirst + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)quelvan::atFrameBoundary([&] {
            emulation().core().writeMemory(0xE403, 0x0F);
            return std::string();
        });
        const uint32_t frames = loop().cpuTotalFrames.load();
        while (loop().cpuTotalFrames.load() < frames + 3) snooze(1000);
        post(kCmdPause);
        while (!loop().waiting()) snooze(1000);
        ASSERT_EQ(viewUnlikeTheMachine(emulation().core(), *picture().mView), 0) << "before";
        const std::vector<uint8_t> before = viewBits(*picture().mView);

        post(c.command);
        waitForStateRequests();
        while (!loop().waiting()) snooze(1000);
        EXPECT_EQ(viewUnlikeTheMachine(emulation().core(), *picture().mView), 0);
        EXPECT_NE(viewBits(*picture().mView), before) << "the picture stayed as it was";
        post(kCmdPause);  // playing again for the next case
    }
}
