// The save states of the window: the File menu's "Save state" and "Load
// state" slots, the quick-state keys (F1 loads the selected slot, F2 saves
// it, F3 and F4 select the previous and next one, slot 0 at start) and
// their menu items, "Undo load state" (the machine as it was before the
// last load) and "Undo save state" (the slot's previous file, its .bak);
// and "Save state to file..." / "Load state from file...", any file the
// user names in a dialog, saved, loaded and undone as a slot is.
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

class BFilePanel;
class BMessage;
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
    // The same for a message: the file panels' answers carry the file.
    void run(const BMessage& message);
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

    const BFilePanel& savePanel() const { return *savePanel_; }
    const BFilePanel& openPanel() const { return *openPanel_; }

private:
    // Where the last save went, for its undo: a slot of the loaded set, or
    // a file the user named (slot -1).
    struct SaveTarget {
        int slot = -1;
        std::string path;
        std::string title;  // the alert's title: "Save state 3"
        std::string name;   // what the messages call it: "State 3", "mine.state"
    };

    bool canSave();
    void save(int slot);
    void load(int slot);
    void saveTo(const SaveTarget& target);
    void loadFrom(const std::string& path, const std::string& title, const std::string& name);
    void offerStateFile(BFilePanel& panel);
    void undoLoad();
    void undoSave();
    void select(int step);
    void finishSave(const SaveTarget& target, const std::string& identity, const StateSnapshot& snapshot);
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
    bool saved_ = false;  // whether lastSaved_ names a save to undo
    SaveTarget lastSaved_;
    std::unique_ptr<BFilePanel> savePanel_, openPanel_;
};

}  // namespace quelvan
