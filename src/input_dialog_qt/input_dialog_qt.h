// The window program's input dialog on Qt Widgets (Controller >
// Configure...): a row for each board input with its two keys and its two
// pad buttons. Clicking a binding (or Space on it) waits for the key or pad
// button to put there: Esc gives up, Delete empties it; the window's own
// keys (Tab, Backspace, F1-F4, F6, F11, F12) are refused with the reason.
// Keys are named as the user's keyboard layout labels them
// (toolkit/key_names.h). A conflict is shown on both bindings and in words,
// and Ok stays disabled until it is resolved. Below the rows the pad in use
// is named (with a note when Joystick is chosen but none is connected), and
// a readout shows what the board would read from what is held now in the
// dialog, under the set as edited.
//
// Keys pressed in the dialog never reach the board (toolkit/raw_keys.h and
// the Qt backend count presses only in the program's windows).
#pragma once

#include <memory>
#include <string>

#include "app/input_dialog_seam.h"

namespace quelvan {

// For setInputDialogMaker (app/input_dialog_seam.h).
std::unique_ptr<InputDialog> makeQtInputDialog();

// What the tests find in the dialog by object name: the binding buttons
// "<input>-key-<slot>" and "<input>-pad-<slot>" (inputSettingName, slot 0
// or 1), and the labels "hint", "conflicts", "readout" and "pad".
std::string bindingButtonName(int input, bool pad, int slot);

}  // namespace quelvan
