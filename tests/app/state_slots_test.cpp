// The File menu's state slots against a running emulation: a save and a
// load act between two frames, the labels show what each slot holds, and
// every failure shows an alert naming the file and the reason while the
// machine and the slot's file stay as they were and emulation goes on.
#include <gtest/gtest.h>
#include <zlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/movie_controls.h"
#include "app/state_slots.h"
#include "board/board.h"
#include "board/rom_info.h"
#include "core/machine_state.h"
#include "core/state_file.h"
#include "loop/emulation_loop.h"
#include "loop/state_storage.h"
#include "toolkit/menu.h"
#include "toolkit/storage.h"
#include "toolkit/window_keys.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

uint32_t saveCode(int slot) { return kCmdSaveStateFirst + uint32_t(slot); }
uint32_t loadCode(int slot) { return kCmdLoadStateFirst + uint32_t(slot); }

std::string slotPath(int slot) {
    std::string path;
    EXPECT_EQ(stateSlotPath(romSetIdentity(), slot, path), "");
    return path;
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The CRC at the end made right again after a change to the bytes before.
void resign(std::vector<uint8_t>& bytes) {
    const size_t end = bytes.size() - 4;
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(end)));
    for (int i = 0; i < 4; ++i) bytes[end + size_t(i)] = uint8_t(crc >> (8 * i));
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// The machine as it stands between two frames of whatever thread runs it.
std::unique_ptr<MachineState> machineNow() {
    auto machine = std::make_unique<MachineState>();
    quelvan::atFrameBoundary([&] {
        captureMachineState(*machine);
        return std::string();
    });
    return machine;
}

class StateSlots : public WindowTest {
protected:
    void waitForFrames(uint32_t more) {
        const uint32_t until = loop().cpuTotalFrames.load() + more;
        while (loop().cpuTotalFrames.load() < until) snooze(200);
    }
    // Booted, frames run, then paused so that the machine holds still.
    void bootAndHold() {
        post(kCmdBoot);
        waitForFrames(3);
        post(kCmdPause);
    }
    // Posts `code` and returns what the alert said, once the request it
    // sent to a frame boundary has come back.
    std::string alertFor(uint32_t code) {
        testing::internal::CaptureStderr();
        post(code);
        waitForStateRequests();
        return testing::internal::GetCapturedStderr();
    }
    // A state file dialog's answer naming `path`, and what the alert said
    // once its request has come back.
    std::string alertForAnswer(uint32_t what, const std::string& path) {
        const fs::path file(path);
        BMessage message(what);
        entry_ref ref(file.parent_path().c_str(), file.filename().c_str());
        message.AddRef("refs", &ref);
        testing::internal::CaptureStderr();
        window->PostMessage(&message);
        waitForStateRequests();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(StateSlots, DoNothingBeforeBoot) {
    for (uint32_t code : {saveCode(0), loadCode(0), saveCode(7)}) EXPECT_EQ(alertFor(code), "");
    EXPECT_FALSE(fs::exists(WindowTest::romDir + "/data"));
    EXPECT_TRUE(isSuspended(cpuThreadId()));
}

TEST_F(StateSlots, ASavedSlotLoadsBackTheMachineAndShowsItsTimeInTheLabels) {
    bootAndHold();
    EXPECT_STREQ(menus().tmpMenu->ItemAt(2)->Label(), "2");
    EXPECT_EQ(alertFor(saveCode(2)), "");
    const auto saved = machineNow();
    ASSERT_TRUE(fs::is_regular_file(slotPath(2)));
    const std::string label = stateSlotLabel(romSetIdentity(), 2);
    EXPECT_EQ(label.rfind("2   ", 0), 0u) << label;
    EXPECT_EQ(menus().tmpMenu->ItemAt(2)->Label(), label);
    EXPECT_EQ(menus().tmpMenu2->ItemAt(2)->Label(), label);
    EXPECT_STREQ(menus().tmpMenu->ItemAt(3)->Label(), "3");

    post(kCmdPause);
    waitForFrames(5);
    post(kCmdPause);
    ASSERT_FALSE(sameMachineState(*machineNow(), *saved));
    const thread_id running = cpuThreadId();
    EXPECT_EQ(alertFor(loadCode(2)), "");
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved));
    EXPECT_EQ(cpuThreadId(), running) << "a load while running needs no restart";
    EXPECT_NE(loop().wpaused.load(), 0) << "the pause flag is not part of a state";
}

TEST_F(StateSlots, RefusedLoadsSayWhyAndLeaveTheMachineAsItWas) {
    bootAndHold();
    ASSERT_EQ(alertFor(saveCode(0)), "");
    const std::vector<uint8_t> good = fileBytes(slotPath(0));
    std::vector<uint8_t> damaged = good, newer = good, foreign = good;
    damaged[good.size() / 2] ^= 0x40;
    newer[8] = 9;         // the format version
    foreign[20] ^= 0x01;  // the set identity
    resign(newer);
    resign(foreign);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"zero length", {}, "empty file"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)), "truncated"},
        {"CRC mismatch", damaged, "CRC mismatch"},
        {"newer version", newer, "made by format version 9; this program reads 1 to 1"},
        {"another set", foreign, "saved with ROM set"},
    };
    post(kCmdPause);
    waitForFrames(2);
    post(kCmdPause);
    const auto before = machineNow();
    const std::string path = slotPath(1);
    std::string said;
    for (const Case& c : cases) {
        writeBytes(path, c.bytes);
        said = alertFor(loadCode(1));
        EXPECT_NE(said.find(path), std::string::npos) << c.name << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.name << ": " << said;
        EXPECT_TRUE(sameMachineState(*machineNow(), *before)) << c.name;
        EXPECT_EQ(said.find(path), said.rfind(path)) << c.name << ": the path written twice: " << said;
    }
    // A link that leads nowhere: the slot is not empty, and its file is missing.
    fs::remove(path);
    fs::create_symlink(path + ".gone", path);
    said = alertFor(loadCode(1));
    EXPECT_NE(said.find("nothing saved at " + path), std::string::npos) << said;
    EXPECT_EQ(said.find(path), said.rfind(path)) << "the path written twice: " << said;
    EXPECT_TRUE(isRunning(cpuThreadId()));
}

// A slot whose save time is no date the C library can count was greyed in
// Load state as if empty, yet F1 loaded it. It is a whole state of this
// set: the menu lists it, its time unknown, and loads it as F1 does.
TEST_F(StateSlots, AStateWhoseSaveTimeIsNoDateIsListedAndLoadsFromTheMenu) {
    constexpr size_t kSavedAtField = 36;  // 8 bytes, little-endian
    bootAndHold();
    ASSERT_EQ(alertFor(saveCode(0)), "");
    const auto saved = machineNow();
    std::vector<uint8_t> bytes = fileBytes(slotPath(0));
    for (size_t i = 0; i < 8; ++i) bytes[kSavedAtField + i] = i < 7 ? 0xFF : 0x7F;  // the largest time there is
    resign(bytes);
    writeBytes(slotPath(3), bytes);
    ASSERT_EQ(alertFor(saveCode(1)), "");  // a slot action reads the slots anew
    EXPECT_STREQ(menus().tmpMenu->ItemAt(3)->Label(), "3   save time unknown");
    EXPECT_TRUE(menus().tmpMenu->ItemAt(3)->IsEnabled()) << "greyed as if empty";

    post(kCmdPause);
    waitForFrames(5);
    post(kCmdPause);
    ASSERT_FALSE(sameMachineState(*machineNow(), *saved));
    EXPECT_EQ(alertFor(loadCode(3)), "");
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved));
}

TEST_F(StateSlots, AFailedSaveSaysWhereAndWhyKeepsTheOldSlotAndEmulationGoesOn) {
    post(kCmdBoot);
    ASSERT_EQ(alertFor(saveCode(4)), "");
    const std::string path = slotPath(4);
    const std::vector<uint8_t> old = fileBytes(path);
    // The backup's place taken by a folder: the new file cannot be put in.
    fs::create_directories(path + ".bak");
    std::string said = alertFor(saveCode(4));
    EXPECT_NE(said.find("Save state 4"), std::string::npos) << said;
    EXPECT_NE(said.find(path + ".bak"), std::string::npos) << said;
    EXPECT_NE(said.find("a folder, not a regular file"), std::string::npos) << said;
    EXPECT_EQ(fileBytes(path), old);

    // No folder for the slots at all.
    const std::string states = WindowTest::romDir + "/data/quelvan/states";
    fs::remove_all(states);
    std::ofstream(states) << "in the way";
    said = alertFor(saveCode(5));
    EXPECT_NE(said.find(states), std::string::npos) << said;
    EXPECT_NE(said.find("Not a directory"), std::string::npos) << said;

    EXPECT_TRUE(isRunning(cpuThreadId()));
    waitForFrames(3);
}

TEST_F(StateSlots, LoadingAfterFreeRomStartsFromTheStateWithoutAReset) {
    bootAndHold();
    post(kCmdDebug);  // the monitor reads no input here; the flag alone is what is checked
    post(kCmdDebug);
    ASSERT_EQ(alertFor(saveCode(6)), "");
    const auto saved = machineNow();
    ASSERT_GT(saved->frameNumber, 0u);
    const std::string title = window->Title();
    post(kCmdFreeRom);
    ASSERT_FALSE(emulation().running());
    EXPECT_EQ(window->PlaceholderText(), "File > Boot, or drop a ROM set here");
    EXPECT_STREQ(window->Title(), "Quelvan v0.80") << "the title names a set that does not run";
    const thread_id stopped = cpuThreadId();
    EXPECT_EQ(alertFor(loadCode(6)), "");
    // The machine runs again: the hint goes, the title names the set.
    EXPECT_EQ(window->PlaceholderText(), "");
    EXPECT_EQ(window->Title(), title);
    EXPECT_NE(cpuThreadId(), stopped);
    EXPECT_TRUE(isRunning(cpuThreadId()));
    EXPECT_NE(loop().wpaused.load(), 0);
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved)) << "a reset or a frame came between";
    post(kCmdPause);
    waitForFrames(2);
    EXPECT_GT(machineNow()->frameNumber, saved->frameNumber);
}

}  // namespace

namespace {

uint32_t keyDown(WindowKey key) { return kMsgWindowKeyDown + key; }

// The quick-state keys: F4 and F3 select a slot and say what it holds, F2
// saves it and F1 loads it, each saying so over the picture; the slot's
// menu items show the state's thumbnail and time, greyed while empty.
TEST_F(StateSlots, TheQuickStateKeysSelectSaveAndLoadTheSelectedSlot) {
    bootAndHold();
    EXPECT_EQ(window->stateSlots().selectedSlot(), 0);
    EXPECT_FALSE(menus().tmpMenu->ItemAt(1)->IsEnabled()) << "an empty slot offers a load";
    post(keyDown(kWindowKeyF4));
    EXPECT_EQ(window->OnScreenMessage(), "Slot 1: empty");
    post(keyDown(kWindowKeyF3));
    post(keyDown(kWindowKeyF3));
    EXPECT_EQ(window->stateSlots().selectedSlot(), 7) << "the slots go round";
    post(keyDown(kWindowKeyF4));
    post(keyDown(kWindowKeyF4));
    ASSERT_EQ(window->stateSlots().selectedSlot(), 1);

    EXPECT_EQ(alertFor(keyDown(kWindowKeyF2)), "");
    EXPECT_EQ(window->OnScreenMessage(), "State 1 saved");
    const auto saved = machineNow();
    std::vector<uint8_t> bytes = fileBytes(slotPath(1));
    StateFileHeader header;
    ASSERT_EQ(readStateFileHeader(bytes.data(), bytes.size(), header), "");
    BMenuItem* item = menus().tmpMenu->ItemAt(1);
    EXPECT_TRUE(item->IsEnabled());
    EXPECT_EQ(item->Icon(), header.thumbnailPng) << "the menu's thumbnail is not the state's picture";
    EXPECT_EQ(menus().tmpMenu2->ItemAt(1)->Icon(), header.thumbnailPng);
    post(keyDown(kWindowKeyF3));
    post(keyDown(kWindowKeyF4));
    EXPECT_EQ(window->OnScreenMessage().rfind("Slot 1: ", 0), 0u);
    EXPECT_EQ(window->OnScreenMessage().find("empty"), std::string::npos) << window->OnScreenMessage();

    post(kCmdPause);
    waitForFrames(3);
    post(kCmdPause);
    ASSERT_FALSE(sameMachineState(*machineNow(), *saved));
    EXPECT_EQ(alertFor(keyDown(kWindowKeyF1)), "");
    EXPECT_EQ(window->OnScreenMessage(), "State 1 loaded");
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved));
}

// Undo load state puts back the exact machine the load replaced, and undoing
// again redoes the load; undo save state puts the slot's previous file back.
TEST_F(StateSlots, UndoLoadReturnsTheExactMachineAndUndoSaveTheSlotsPreviousFile) {
    bootAndHold();
    EXPECT_EQ(alertFor(kCmdUndoLoadState), "");
    EXPECT_EQ(window->OnScreenMessage(), "No load to undo");
    ASSERT_EQ(alertFor(saveCode(3)), "");
    const auto saved = machineNow();
    const std::vector<uint8_t> first = fileBytes(slotPath(3));
    post(kCmdPause);
    waitForFrames(4);
    post(kCmdPause);
    const auto beforeLoad = machineNow();
    ASSERT_FALSE(sameMachineState(*beforeLoad, *saved));

    ASSERT_EQ(alertFor(loadCode(3)), "");
    ASSERT_TRUE(sameMachineState(*machineNow(), *saved));
    EXPECT_EQ(alertFor(kCmdUndoLoadState), "");
    EXPECT_EQ(window->OnScreenMessage(), "Load undone");
    EXPECT_TRUE(sameMachineState(*machineNow(), *beforeLoad)) << "not the machine from before the load";
    EXPECT_EQ(alertFor(kCmdUndoLoadState), "");
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved)) << "undoing the undo did not redo the load";

    post(kCmdPause);
    waitForFrames(2);
    ASSERT_EQ(alertFor(saveCode(3)), "");  // the second save, of another machine; the first is its .bak
    ASSERT_TRUE(fileBytes(slotPath(3)) != first);
    EXPECT_EQ(alertFor(kCmdUndoSaveState), "");
    EXPECT_TRUE(fileBytes(slotPath(3)) == first) << "the slot's previous file did not come back";
}

// Ordinary slips are told over the picture, never in an alert: a load of
// an empty slot, an undo of a save with nothing before it, a save after
// free ROM, frame advance while playing.
TEST_F(StateSlots, OrdinarySlipsGetAMessageNotAnAlert) {
    bootAndHold();
    const struct {
        const char* name;
        std::function<void()> before;
        uint32_t code;
        const char* message;
    } cases[] = {
        {"F1 on an empty slot", [] {}, keyDown(kWindowKeyF1), "Slot 0 is empty"},
        {"Load selected slot on an empty one", [] {}, kCmdQuickLoad, "Slot 0 is empty"},
        {"undo save before any save", [] {}, kCmdUndoSaveState, "No save to undo"},
        {"undo the first save of a slot", [&] { ASSERT_EQ(alertFor(saveCode(2)), ""); }, kCmdUndoSaveState,
         "No save to undo: slot 2 held nothing before"},
        {"F6 while playing", [&] { post(kCmdPause); }, keyDown(kWindowKeyF6), "Frame advance works while paused"},
        {"F2 after free ROM", [&] { post(kCmdFreeRom); }, keyDown(kWindowKeyF2),
         "Nothing runs to be saved: File > Boot first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const uint64_t shown = window->OnScreenMessageCount();
        EXPECT_EQ(alertFor(c.code), "");
        EXPECT_EQ(window->OnScreenMessage(), c.message);
        EXPECT_EQ(window->OnScreenMessageCount(), shown + 1);
    }
    EXPECT_TRUE(fs::is_regular_file(slotPath(2))) << "the undo took the only save away";
}

// A slot's file put there by hand shows in the Load state menu the next time
// a menu opens, without a slot action first.
TEST_F(StateSlots, ASlotFilePutThereByHandShowsWhenAMenuOpens) {
    bootAndHold();
    ASSERT_EQ(alertFor(saveCode(1)), "");
    ASSERT_FALSE(menus().tmpMenu->ItemAt(4)->IsEnabled());
    fs::copy_file(slotPath(1), slotPath(4));
    window->Lock();
    window->MenusBeginning();
    window->Unlock();
    EXPECT_TRUE(menus().tmpMenu->ItemAt(4)->IsEnabled());
    EXPECT_EQ(menus().tmpMenu->ItemAt(4)->Label(), stateSlotLabel(romSetIdentity(), 4));
}

// After free ROM the machine is stopped and no longer shown: nothing of it
// can be saved, by menu or key.
TEST_F(StateSlots, AfterFreeRomNothingCanBeSaved) {
    bootAndHold();
    post(kCmdFreeRom);
    EXPECT_FALSE(menus().tmpMenu2->IsEnabled());
    EXPECT_FALSE(menus().menuBar->FindItem(kCmdQuickSave)->IsEnabled());
    for (uint32_t code : {saveCode(0), keyDown(kWindowKeyF2)}) EXPECT_EQ(alertFor(code), "");
    EXPECT_FALSE(fs::exists(slotPath(0)));
    post(kCmdBoot);
    EXPECT_TRUE(menus().tmpMenu2->IsEnabled());
}

}  // namespace

// Save state to file... and Load state from file...: the dialogs open in
// the states folder, the save one offering a dated name with the states'
// extension; the file named is written and read as a slot is, with the
// same checks, messages and undos.
TEST_F(StateSlots, AStateSavedToAFileOfTheUsersLoadsBackWithTheSlotsChecksAndUndos) {
    post(kCmdBoot);
    EXPECT_TRUE(menus().menuBar->FindItem(kCmdSaveStateToFile)->IsEnabled());
    EXPECT_TRUE(menus().menuBar->FindItem(kCmdLoadStateFromFile)->IsEnabled());
    waitForFrames(3);
    post(kCmdPause);
    const std::string folder = romDir + "/data/quelvan/states";
    const std::time_t before = std::time(nullptr);
    post(kCmdSaveStateToFile);
    const std::time_t after = std::time(nullptr);
    const quelvan::StateSlotControl& slots = window->stateSlots();
    EXPECT_EQ(slots.savePanel().PanelDirectory(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    const std::string set = fs::path(romDir).filename().string();
    const std::string offered = slots.savePanel().SaveText();
    EXPECT_TRUE(offered == quelvan::datedFileName(set, before, ".state") ||
                offered == quelvan::datedFileName(set, after, ".state"))
        << offered;
    EXPECT_NE(slots.savePanel().NameFilters().find("*.state"), std::string::npos);

    const std::string path = folder + "/" + offered;
    EXPECT_EQ(alertForAnswer(kMsgSaveStateFile, path), "");
    EXPECT_EQ(window->OnScreenMessage(), offered + " saved");
    const auto saved = machineNow();
    const std::vector<uint8_t> first = fileBytes(path);
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(fileBytes(slotPath(0)).empty()) << "a slot was written as well";

    post(kCmdPause);
    waitForFrames(4);
    post(kCmdPause);
    const auto beforeLoad = machineNow();
    ASSERT_FALSE(sameMachineState(*beforeLoad, *saved));
    post(kCmdLoadStateFromFile);
    EXPECT_EQ(slots.openPanel().PanelDirectory(), folder);
    EXPECT_EQ(alertForAnswer(kMsgLoadStateFile, path), "");
    EXPECT_EQ(window->OnScreenMessage(), offered + " loaded");
    EXPECT_TRUE(sameMachineState(*machineNow(), *saved));
    EXPECT_EQ(alertFor(kCmdUndoLoadState), "");
    EXPECT_TRUE(sameMachineState(*machineNow(), *beforeLoad)) << "the load from a file was not undone";

    // A second save into the same file keeps the first as its backup, which
    // Undo save state puts back.
    EXPECT_EQ(alertForAnswer(kMsgSaveStateFile, path), "");
    ASSERT_TRUE(fileBytes(path) != first);
    EXPECT_EQ(alertFor(kCmdUndoSaveState), "");
    EXPECT_EQ(window->OnScreenMessage(), offered + ": previous save back");
    EXPECT_TRUE(fileBytes(path) == first) << "the file's previous state did not come back";

    // A damaged file is refused with its path and the reason, the machine
    // left as it was; so is a file that is not there.
    std::vector<uint8_t> damaged = first;
    damaged[first.size() / 2] ^= 0x40;
    const std::string bad = romDir + "/bad.state";
    writeBytes(bad, damaged);
    const auto now = machineNow();
    std::string said = alertForAnswer(kMsgLoadStateFile, bad);
    EXPECT_NE(said.find(bad), std::string::npos) << said;
    EXPECT_NE(said.find("CRC mismatch"), std::string::npos) << said;
    said = alertForAnswer(kMsgLoadStateFile, romDir + "/gone.state");
    EXPECT_NE(said.find("nothing saved at " + romDir + "/gone.state"), std::string::npos) << said;
    EXPECT_TRUE(sameMachineState(*machineNow(), *now));
}

// A save into a folder that is not there fails with an alert naming the
// file; after free ROM nothing is saved and no dialog opens.
TEST_F(StateSlots, AFailedSaveToAFileSaysWhyAndAfterFreeRomNoneIsOffered) {
    post(kCmdBoot);
    waitForFrames(2);
    const std::string path = romDir + "/no such folder/mine.state";
    const std::string said = alertForAnswer(kMsgSaveStateFile, path);
    EXPECT_NE(said.find("The state was not saved"), std::string::npos) << said;
    EXPECT_NE(said.find(path), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(path));
    post(kCmdFreeRom);
    EXPECT_FALSE(menus().menuBar->FindItem(kCmdSaveStateToFile)->IsEnabled());
    EXPECT_EQ(alertFor(kCmdSaveStateToFile), "");
    EXPECT_EQ(window->OnScreenMessage(), "Nothing runs to be saved: File > Boot first");
    EXPECT_EQ(alertForAnswer(kMsgSaveStateFile, romDir + "/late.state"), "");
    EXPECT_FALSE(fs::exists(romDir + "/late.state"));
}
