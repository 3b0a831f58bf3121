// The save states of the window: the File menu's "Save state" and "Load
// state" slots, the quick-state keys (F1 loads the selected slot, F2 saves
// it, F3 and F4 select the previous and next one, slot 0 at start) and
// their menu items, "Undo load state" (the machine as it was before the
// last load) and "Undo save state" (the slot's previous file, its .bak).
//
// Slot N of the loaded set is the file stateSlotPath gives
// (loop/state_storage.h). The window's thread never waits for the
// emulation's: a save or load is queued to the next frame boundary
// (loop/save_state.h) and finished on the window's thread once the
// boundary hands it back (app/window_tasks.h), however long the frame
// takes (the console monitor's prompt holds one for as long as it waits).
// What went well is said by an on-screen message ("State 3 saved"); a
// failure by an alert naming the file and the reason, the machine and the
// slot's file left as they were. Before Boot the codes do nothing, like the
// disabled menus; while nothing runs (after "free ROM") nothing can be
// saved.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "core/machine_state.h"
#include "toolkit/window_keys.h"

class BWindow;
class EmulationControl;
struct StateSnapshot;
struct WindowMenus;

namespace quelvan {

class StateSlotControl {
public:
    StateSlotControl(BWindow& window, EmulationControl& emulation, const WindowMenus& menus);
    ~StateSlotControl();
    StateSlotControl(const StateSlotControl&) = delete;
    StateSlotControl& operator=(const StateSlotControl&) = delete;

    // Whether `what` is a code of the slots, the quick states or the undos.
    static bool handles(uint32_t what);
    // Acts on it, with the window locked.
    void run(uint32_t what);
    // F1-F4; false for any other key.
    bool keyDown(WindowKey key);

    // Every slot item from its file: the label with the save time to the
    // second, the thumbnail, greyed when empty, a slot of another set said
    // so; and the menus enabled as far as what runs allows.
    void refresh();

    int selectedSlot() const { return selected_; }
    // Requests sent to a frame boundary and not yet finished.
    // Any thread.
    int pending() const { return pending_.load(); }

private:
    void save(int slot);
    void load(int slot);
    void undoLoad();
    void undoSave();
    void select(int step);
    void finishSave(int slot, const std::string& path, const std::string& identity, const StateSnapshot& snapshot);
    void finishLoad(const std::string& title, const std::string& message, const std::string& why);
    void say(const std::string& text);
    void refreshSlot(int slot);

    BWindow& window_;
    EmulationControl& emulation_;
    const WindowMenus& menus_;
    int selected_ = 0;
    std::atomic<int> pending_{0};
    // The machine before the last load, and a spare for the one it replaces.
    std::shared_ptr<MachineState> beforeLoad_;
    bool canUndoLoad_ = false;
    int lastSaved_ = -1;  // the slot the last save went to, for its undo
};

}  // namespace quelvan
