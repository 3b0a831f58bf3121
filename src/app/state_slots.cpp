/*
 * Carries out the save-state commands of a window, whether they come from menu items, keys or the
 * answers of two file dialogs. Saves, loads and load undos go out as requests with a callback; the
 * callback only posts a task to the window, and that task writes the file or adopts the result,
 * updates the menus and reports. Undoing a save works on files alone and finishes at once. The
 * pending count rises before a request is sent and falls when its task ends, and what an undo
 * needs is replaced only after a success.
 */
#include "app/state_slots.h"

#include <ctime>
#include <filesystem>
#include <string>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/menus.h"
#include "app/movie_controls.h"
#include "app/rom_sets.h"
#include "app/window_lock.h"
#include "app/window_tasks.h"
#include "core/core.h"
#include "loop/save_state.h"
#include "loop/state_storage.h"
#include "toolkit/menu.h"
#include "toolkit/storage.h"
#include "toolkit/window.h"

namespace quelvan {

namespace {

int slotOf(uint32_t what, uint32_t first) { return int(what - first); }
bool inRange(uint32_t what, uint32_t first) { return what >= first && what < first + uint32_t(kStateSlots); }

std::string slotName(int slot) { return "State " + std::to_string(slot); }

// The state files' extension and what their dialogs list.
constexpr const char* kStateExtension = ".state";
constexpr const char* kStateFilters = "Save states (*.state);;All files (*)";
constexpr const char* kSaveToFileTitle = "Save state to file";
constexpr const char* kLoadFromFileTitle = "Load state from file";

// The panel answers by sending `what` to the window, where run(const BMessage&) takes the chosen
// file out of the message.
std::unique_ptr<BFilePanel> statePanel(file_panel_mode mode, uint32_t what, const char* title, BWindow& target) {
    auto made = std::make_unique<BFilePanel>(mode);
    BMessage message(what);
    made->SetMessage(&message);
    made->SetTarget(&target);
    made->SetTitle(title);
    made->SetNameFilters(kStateFilters);
    return made;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// No file (nor link) at `path`: an ordinary slip worth a message, where a
// file that is there and cannot be used gets an alert saying why.
bool nothingAt(const std::string& path) {
    // symlink_status does not follow links, so a link whose target is gone counts as present. A
    // path that cannot be examined does not read as not_found either; both go on to the load,
    // which gives the reason.
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::not_found;
}

// A request counts as pending until what it handed back is finished.
class RequestFinished {
public:
    // Held as the first local of a task, so the count drops on each way out of it, and only after
    // the finishing step, including any alert, has returned.
    explicit RequestFinished(std::atomic<int>& pending) : pending_(pending) {}
    ~RequestFinished() { --pending_; }
    RequestFinished(const RequestFinished&) = delete;
    RequestFinished& operator=(const RequestFinished&) = delete;

private:
    std::atomic<int>& pending_;
};

}  // namespace

// beforeLoad_ starts as a blank machine that is not to be restored; canUndoLoad_ guards it until a
// load has succeeded.
StateSlotControl::StateSlotControl(BWindow& window, EmulationControl& emulation, const WindowMenus& menus)
    : window_(window),
      emulation_(emulation),
      menus_(menus),
      beforeLoad_(std::make_shared<MachineState>()),
      savePanel_(statePanel(B_SAVE_PANEL, kMsgSaveStateFile, kSaveToFileTitle, window)),
      openPanel_(statePanel(B_OPEN_PANEL, kMsgLoadStateFile, kLoadFromFileTitle, window)) {}

// Once the emulation has stopped: what its last boundary handed back is
// never finished.
StateSlotControl::~StateSlotControl() { dropWindowTasks(window_); }

// The middle test takes the whole span from kCmdQuickLoad to kCmdUndoSaveState, so these codes
// must stay consecutive: an unrelated code placed between them would be claimed here and then
// dropped by run.
bool StateSlotControl::handles(uint32_t what) {
    return inRange(what, kCmdSaveStateFirst) || inRange(what, kCmdLoadStateFirst) ||
           (what >= kCmdQuickLoad && what <= kCmdUndoSaveState) || what == kCmdSaveStateToFile ||
           what == kCmdLoadStateFromFile || what == kMsgSaveStateFile || what == kMsgLoadStateFile;
}

void StateSlotControl::run(const BMessage& message) {
    if (!emulation_.booted()) return;
    const std::string path =
        message.what == kMsgSaveStateFile || message.what == kMsgLoadStateFile ? firstRefPath(message) : std::string();
    switch (message.what) {
    case kMsgSaveStateFile:
        // Slot -1 marks a file the user named, which tells undoSave to use the stored path as it
        // is.
        if (!path.empty()) saveTo({-1, path, kSaveToFileTitle, fileName(path)});
        return;
    case kMsgLoadStateFile:
        if (!path.empty()) loadFrom(path, kLoadFromFileTitle, fileName(path));
        return;
    default:
        return run(message.what);
    }
}

// Checks booted() itself because keyDown comes here directly, without passing through the message
// overload.
void StateSlotControl::run(uint32_t what) {
    if (!emulation_.booted()) return;
    if (inRange(what, kCmdSaveStateFirst)) return save(slotOf(what, kCmdSaveStateFirst));
    if (inRange(what, kCmdLoadStateFirst)) return load(slotOf(what, kCmdLoadStateFirst));
    switch (what) {
    case kCmdQuickLoad:
        return load(selected_);
    case kCmdQuickSave:
        return save(selected_);
    case kCmdPreviousSlot:
        return select(-1);
    case kCmdNextSlot:
        return select(+1);
    case kCmdUndoLoadState:
        return undoLoad();
    case kCmdUndoSaveState:
        return undoSave();
    case kCmdSaveStateToFile:
        // Asked before the dialog opens, so the user does not name a file in vain; saveTo asks
        // again, since the machine may have been stopped while the dialog was up.
        if (canSave()) offerStateFile(*savePanel_);
        return;
    case kCmdLoadStateFromFile:
        return offerStateFile(*openPanel_);
    default:
        return;
    }
}

// Returns true for its four keys even when run does nothing before Boot, so the window does not
// pass them on to its other handlers.
bool StateSlotControl::keyDown(WindowKey key) {
    switch (key) {
    case kWindowKeyF1:
        run(kCmdQuickLoad);
        return true;
    case kWindowKeyF2:
        run(kCmdQuickSave);
        return true;
    case kWindowKeyF3:
        run(kCmdPreviousSlot);
        return true;
    case kWindowKeyF4:
        run(kCmdNextSlot);
        return true;
    default:
        return false;
    }
}

// Only a machine that runs can be saved: after "free ROM" it is stopped and
// no longer shown, so its picture would be one the user does not see.
void StateSlotControl::save(int slot) {
    if (!canSave()) return;
    const std::string title = "Save state " + std::to_string(slot);
    std::string path;
    if (std::string why = stateSlotPath(emulation_.core().romSetIdentity(), slot, path); !why.empty()) {
        showWarning(&window_, title, "The state was not saved. " + why);
        return;
    }
    saveTo({slot, path, title, slotName(slot)});
}

// Tells the user why on refusal, so callers just return without a message of their own.
bool StateSlotControl::canSave() {
    if (emulation_.running()) return true;
    say("Nothing runs to be saved: File > Boot first");
    return false;
}

// The identity is read now and travels with the request, so the file is written for the set that
// was loaded when the user asked, even if another is opened before the task runs. The target is
// captured by value because the caller's object is a temporary that is gone by then.
void StateSlotControl::saveTo(const SaveTarget& target) {
    if (!canSave()) return;
    const std::string identity = emulation_.core().romSetIdentity();
    // Counted before the request goes out, so that its task cannot lower the count first.
    ++pending_;
    requestStateSnapshot([this, window = &window_, target, identity](std::shared_ptr<const StateSnapshot> snapshot) {
        postWindowTask(*window, [this, target, identity, snapshot] {
            const RequestFinished finished(pending_);
            finishSave(target, identity, *snapshot);
        });
    });
}

// In the states folder, named after the set and the moment; the open
// dialog in the same folder.
void StateSlotControl::offerStateFile(BFilePanel& panel) {
    std::string folder;
    if (!stateFilesFolder(folder).ok()) folder.clear();  // the dialog then opens in the working folder
    panel.SetPanelDirectory(folder);
    const RomSetRecord& set = emulation_.core().romSet();
    const std::string setName = romSetTitleName(set.path, set.verdict == RomSetVerdict::kOurDemoSet);
    panel.SetSaveText(panel.Mode() == B_SAVE_PANEL ? datedFileName(setName, std::time(nullptr), kStateExtension)
                                                   : std::string());
    panel.Show();
}

// On the window's thread: compressing and writing take a moment, and the
// frames go on meanwhile.
void StateSlotControl::finishSave(const SaveTarget& target, const std::string& identity,
                                  const StateSnapshot& snapshot) {
    if (const std::string why = writeStateSnapshot(snapshot, target.path, identity).message; !why.empty()) {
        refresh();
        showWarning(&window_, target.title, "The state was not saved. " + why);
        return;
    }
    // Set only after the write succeeded: a failed save leaves the previous save as the one to
    // undo.
    saved_ = true;
    lastSaved_ = target;
    refresh();
    say(target.name + " saved");
}

void StateSlotControl::load(int slot) {
    const std::string identity = emulation_.core().romSetIdentity();
    std::string path;
    const std::string title = "Load state " + std::to_string(slot);
    if (std::string why = stateSlotPath(identity, slot, path); !why.empty()) {
        showWarning(&window_, title, "The state was not loaded. " + why);
        return;
    }
    if (nothingAt(path)) {
        say("Slot " + std::to_string(slot) + " is empty");
        return;
    }
    loadFrom(path, title, slotName(slot));
}

// Each load gets a fresh `before` to hold the replaced machine. It becomes beforeLoad_ only when
// the load succeeds, so a failed one leaves the earlier undo usable.
void StateSlotControl::loadFrom(const std::string& path, const std::string& title, const std::string& name) {
    ++pending_;
    auto before = std::make_shared<MachineState>();
    const std::string identity = emulation_.core().romSetIdentity();
    requestStateLoad(path, identity, before, [this, window = &window_, title, name, before](const std::string& why) {
        postWindowTask(*window, [this, title, name, before, why] {
            const RequestFinished finished(pending_);
            if (why.empty()) {
                beforeLoad_ = before;
                canUndoLoad_ = true;
            }
            // An empty `why` is passed on as it is, because finishLoad takes any text in it as a
            // failure.
            finishLoad(title, name + " loaded", why.empty() ? why : "The state was not loaded. " + why);
        });
    });
}

// A load that went well starts a machine that nothing runs (after "free
// ROM") from the loaded state, as Boot would but without its reset.
void StateSlotControl::finishLoad(const std::string& title, const std::string& message, const std::string& why) {
    if (!why.empty()) {
        showWarning(&window_, title, why);
        return;
    }
    // Started before refresh, which enables the save items only while a machine runs.
    if (!emulation_.running()) emulation_.startFromLoadedState();
    refresh();
    say(message);
}

// The machine from before the last load; undoing again redoes the load.
void StateSlotControl::undoLoad() {
    if (!canUndoLoad_) {
        say("No load to undo");
        return;
    }
    // The two states trade places. With machine A running, loading B keeps A; the undo restores A
    // and keeps B, so the next undo brings B back. A failed restore leaves beforeLoad_ alone.
    ++pending_;
    auto replaced = std::make_shared<MachineState>();
    requestMachineRestore(beforeLoad_, replaced, [this, window = &window_, replaced](const std::string& why) {
        postWindowTask(*window, [this, replaced, why] {
            const RequestFinished finished(pending_);
            if (why.empty()) beforeLoad_ = replaced;
            finishLoad("Undo load state", "Load undone", why.empty() ? why : "The load was not undone. " + why);
        });
    });
}

// A slot is the loaded set's slot of that number; a file is the one saved.
void StateSlotControl::undoSave() {
    if (!saved_) {
        say("No save to undo");
        return;
    }
    const SaveTarget& target = lastSaved_;
    std::string path = target.path;
    std::string why;
    // A failure here skips the backup check and the restore below and ends in the warning.
    if (target.slot >= 0) why = stateSlotPath(emulation_.core().romSetIdentity(), target.slot, path);
    if (why.empty() && nothingAt(path + kStateBackupSuffix)) {
        const std::string place = target.slot >= 0 ? "slot " + std::to_string(target.slot) : target.name;
        say("No save to undo: " + place + " held nothing before");
        return;
    }
    // saved_ stays set afterwards, so another undo is tried again and the check for a backup file
    // decides whether it can go ahead.
    if (why.empty()) why = restoreStateBackup(path).message;
    refresh();
    if (!why.empty()) {
        showWarning(&window_, "Undo save state", "The save was not undone. " + why);
        return;
    }
    say(target.name + ": previous save back");
}

void StateSlotControl::select(int step) {
    // kStateSlots is added first because the remainder of a negative number is negative in C++:
    // from slot 0 a step of -1 gives kStateSlots - 1, and from the last slot +1 gives 0.
    selected_ = (selected_ + step + kStateSlots) % kStateSlots;
    const StateSlotInfo info = stateSlotInfo(emulation_.core().romSetIdentity(), selected_);
    std::string text = "Slot " + std::to_string(selected_) + ": ";
    text += info.saved ? info.when : info.otherSet ? "another ROM set" : "empty";
    say(text);
}

void StateSlotControl::say(const std::string& text) { window_.ShowOnScreenMessage(text); }

// Only the load item is greyed for a slot without a usable state; the save item stays enabled,
// since an empty slot or one of another set can be saved to. A menu or item that is not there is
// passed over.
void StateSlotControl::refreshSlot(int slot) {
    const StateSlotInfo info = stateSlotInfo(emulation_.core().romSetIdentity(), slot);
    if (BMenuItem* item = menus_.tmpMenu ? menus_.tmpMenu->FindItem(kCmdLoadStateFirst + uint32_t(slot)) : nullptr) {
        item->SetLabel(info.label.c_str());
        item->SetIcon(info.thumbnailPng);
        item->SetEnabled(info.saved);
    }
    if (BMenuItem* item = menus_.tmpMenu2 ? menus_.tmpMenu2->FindItem(kCmdSaveStateFirst + uint32_t(slot)) : nullptr) {
        item->SetLabel(info.label.c_str());
        item->SetIcon(info.thumbnailPng);
    }
}

void StateSlotControl::refresh() {
    for (int slot = 0; slot < kStateSlots; ++slot) refreshSlot(slot);
    if (menus_.tmpMenu) menus_.tmpMenu->SetEnabled(emulation_.booted());
    if (menus_.tmpMenu2) menus_.tmpMenu2->SetEnabled(emulation_.running());
    // Loading and the undos need only a booted set, because a load can start a stopped machine
    // again; the two saving items below need one that runs. Unlike the two slot menus, menuBar is
    // not checked for null and must exist.
    for (uint32_t code :
         {kCmdQuickLoad, kCmdPreviousSlot, kCmdNextSlot, kCmdUndoLoadState, kCmdUndoSaveState, kCmdLoadStateFromFile})
        if (BMenuItem* item = menus_.menuBar->FindItem(code)) item->SetEnabled(emulation_.booted());
    for (uint32_t code : {kCmdQuickSave, kCmdSaveStateToFile})
        if (BMenuItem* item = menus_.menuBar->FindItem(code)) item->SetEnabled(emulation_.running());
}

}  // namespace quelvan
