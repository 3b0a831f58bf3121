#include "app/state_slots.h"

#include <string>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/menus.h"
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

std::string actOnSlot(BWindow& window, const quelvan::Core& core, int slot, SlotAction action) {
    const std::string& identity = core.romSetIdentity();
    std::string path;
    if (std::string why = stateSlotPath(identity, slot, path); !why.empty()) return why;
    const WindowLockReleased released(&window);
    return action(path, identity);
}

void setLabels(const quelvan::Core& core, BMenu* menu, uint32_t first) {
    for (int slot = 0; slot < kStateSlots; ++slot)
        if (BMenuItem* item = menu ? menu->FindItem(first + uint32_t(slot)) : nullptr)
            item->SetLabel(stateSlotLabel(core.romSetIdentity(), slot).c_str());
}

void saveSlot(BWindow& window, EmulationControl& emulation, const WindowMenus& menus, int slot) {
    if (std::string why = actOnSlot(window, emulation.core(), slot, saveState); !why.empty())
        showWarning(&window, "Save state " + std::to_string(slot), "The state was not saved. " + why);
    refreshStateSlotLabels(emulation.core(), menus);
}

void loadSlot(BWindow& window, EmulationControl& emulation, int slot) {
    if (std::string why = actOnSlot(window, emulation.core(), slot, loadState); !why.empty()) {
        showWarning(&window, "Load state " + std::to_string(slot), "The state was not loaded. " + why);
        return;
    }
    // After "free ROM" the machine was kept but nothing runs it: start it
    // from the loaded state, as Boot would but without its reset.
    if (!emulation.running()) emulation.startFromLoadedState();
}

}  // namespace

bool isStateSlotCommand(uint32_t what) {
    return inRange(what, kCmdSaveStateFirst) || inRange(what, kCmdLoadStateFirst);
}

void runStateSlotCommand(BWindow& window, EmulationControl& emulation, const WindowMenus& menus, uint32_t what) {
    if (!emulation.booted()) return;
    if (inRange(what, kCmdSaveStateFirst))
        saveSlot(window, emulation, menus, slotOf(what, kCmdSaveStateFirst));
    else
        loadSlot(window, emulation, slotOf(what, kCmdLoadStateFirst));
}

void refreshStateSlotLabels(const quelvan::Core& core, const WindowMenus& menus) {
    setLabels(core, menus.tmpMenu, kCmdLoadStateFirst);
    setLabels(core, menus.tmpMenu2, kCmdSaveStateFirst);
}
