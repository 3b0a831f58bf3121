#include "app/state_slots.h"

#include <string>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/window.h"
#include "board/rom_info.h"
#include "driver/save_state.h"
#include "driver/state_storage.h"
#include "platform/alert.h"
#include "platform/menu.h"

namespace {

int slotOf(uint32_t what, uint32_t first) { return int(what - first); }
bool inRange(uint32_t what, uint32_t first) { return what >= first && what < first + uint32_t(kStateSlots); }

// The window's lock let go for as long as it lives, then taken again as
// often as it was held. Waiting for a frame boundary with the lock held
// could deadlock: a frame may need the lock (the console monitor tells the
// window that it waits). An alert shown without it lets the emulation
// thread go on drawing while the user reads it.
class WindowLockReleased {
public:
    explicit WindowLockReleased(TarnixWindow* window) : window_(window) {
        while (window_->IsLocked()) {
            window_->Unlock();
            ++locks_;
        }
    }
    ~WindowLockReleased() {
        for (int i = 0; i < locks_; ++i)
            window_->Lock();
    }
    WindowLockReleased(const WindowLockReleased&) = delete;
    WindowLockReleased& operator=(const WindowLockReleased&) = delete;

private:
    TarnixWindow* window_;
    int locks_ = 0;
};

void showFailure(TarnixWindow* window, const std::string& title, const std::string& why) {
    const WindowLockReleased released(window);
    (new BAlert(title.c_str(), why.c_str(), "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}

std::string saveSlot(TarnixWindow* window, int slot) {
    const std::string& identity = romSetIdentity();
    std::string path;
    if (std::string why = stateSlotPath(identity, slot, path); !why.empty()) return why;
    const WindowLockReleased released(window);
    return saveState(path, identity);
}

std::string loadSlot(TarnixWindow* window, int slot) {
    const std::string& identity = romSetIdentity();
    std::string path;
    if (std::string why = stateSlotPath(identity, slot, path); !why.empty()) return why;
    const WindowLockReleased released(window);
    return loadState(path, identity);
}

void setLabels(BMenu* menu, uint32_t first) {
    for (int slot = 0; slot < kStateSlots; ++slot)
        if (BMenuItem* item = menu ? menu->FindItem(first + uint32_t(slot)) : nullptr)
            item->SetLabel(stateSlotLabel(romSetIdentity(), slot).c_str());
}

}  // namespace

bool isStateSlotCommand(uint32_t what) {
    return inRange(what, kCmdSaveStateFirst) || inRange(what, kCmdLoadStateFirst);
}

void runStateSlotCommand(TarnixWindow* window, uint32_t what) {
    if (romPath[0] == 0) return;
    if (inRange(what, kCmdSaveStateFirst)) {
        const int slot = slotOf(what, kCmdSaveStateFirst);
        if (std::string why = saveSlot(window, slot); !why.empty())
            showFailure(window, "Save state " + std::to_string(slot), "The state was not saved. " + why);
        refreshStateSlotLabels();
        return;
    }
    const int slot = slotOf(what, kCmdLoadStateFirst);
    if (std::string why = loadSlot(window, slot); !why.empty()) {
        showFailure(window, "Load state " + std::to_string(slot), "The state was not loaded. " + why);
        return;
    }
    // After "free ROM" the machine was kept but nothing runs it: start it
    // from the loaded state, as Boot would but without its reset.
    if (!emulationRunning()) window->startFromLoadedState();
}

void refreshStateSlotLabels() {
    setLabels(tmpMenu, kCmdLoadStateFirst);
    setLabels(tmpMenu2, kCmdSaveStateFirst);
}
