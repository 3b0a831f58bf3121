// The File menu's "Save state" and "Load state" slots: what choosing one
// does, and the labels that say which slots hold a state. The window's
// MessageReceived hands the slot codes here, with the window locked.
//
// Slot N of the loaded set is the file stateSlotPath gives
// (loop/state_storage.h). A save or load acts at the emulation's next
// frame boundary (loop/save_state.h); a failure shows an alert naming the
// file and the reason, and leaves the machine and the slot's file as they
// were. Before Boot the codes do nothing, like the disabled menus.
#pragma once

#include <cstdint>
#include <string>

class BWindow;
class EmulationControl;
struct WindowMenus;

namespace quelvan {
class Core;
}

// Whether `what` is one of the sixteen slot codes.
bool isStateSlotCommand(uint32_t what);
// Acts on a slot code for the window's emulation; the window's lock is let
// go of while the slot waits for a frame boundary or an alert is shown.
void runStateSlotCommand(BWindow& window, EmulationControl& emulation, const WindowMenus& menus, uint32_t what);

// Every slot item's label in the Load state and Save state menus from its
// file for the core's set ("3   22 Dec 14:05", or "3" when the slot is empty
// or unreadable).
void refreshStateSlotLabels(const quelvan::Core& core, const WindowMenus& menus);
