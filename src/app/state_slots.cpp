#include "app/state_slots.h"

#include <string>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/tarnix_window.h"
#include "app/window_lock.h"
#include "core/core.h"
#include "loop/save_state.h"
#include "loop/state_storage.h"
#include "toolkit/menu.h"

namespace {

int slotOf(uint32_t what, uint32_t first) { return int(what - first); }
bool inRange(uint32_t what, uint32_t first) { return what >= first && what < first + uint32_t(kStateSlots); }

// Saving or loading: both take the slot's file and the set's identity.
using SlotAction = std::string (*)(const std::string& path, const std::string& setIdentity);

std::string actOnSlot(TarnixWindow* window, int slot, SlotAction action) {
    const std::string& identity = emulationCore().romSetIdentity();
    std::string path;
    if (std::string why = stateSlotPath(identity, slot, path); !why.empty()) return why;
    const WindowLockReleased released(window);
    return action(path, identity);
}

void setLabels(BMenu* menu, uint32_t first) {
    for (int slot = 0; slot < kStateSlots; ++slot)
        if (BMenuItem* item = menu ? menu->FindItem(first + uint32_t(slot)) : nullptr)
            item->SetLabel(stateSlotLabel(emulationCore().romSetIdentity(), slot).c_str());
}

}  // namespace

bool isStateSlotCommand(uint32_t what) {
    return inRange(what, kCmdSaveStateFirst) || inRange(what, kCmdLoadStateFirst);
}

void runStateSlotCommand(TarnixWindow* window, uint32_t what) {
    if (romPath[0] == 0) return;
    if (inRange(what, kCmdSaveStateFirst)) {
        const int slot = slotOf(what, kCmdSaveStateFirst);
        if (std::string why = actOnSlot(window, slot, saveState); !why.empty())
            showWarning(window, "Save state " + std::to_string(slot), "The state was not saved. " + why);
        refreshStateSlotLabels();
        return;
    }
    const int slot = slotOf(what, kCmdLoadStateFirst);
    if (std::string why = actOnSlot(window, slot, loadState); !why.empty()) {
        showWarning(window, "Load state " + std::to_string(slot), "The state was not loaded. " + why);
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
