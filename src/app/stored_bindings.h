// The binding set's entries in the settings (host/settings.h): each board
// input's keys and pad buttons under bindings/<input> as binding text
// (input/bindings.h), written by the input dialog or by hand. The keyboard
// configuration (app/keyboard_config.h) reads them at start and writes the
// inputs the dialog changes.
//
// An entry is taken as written or refused with one line on standard error
// that quotes it (escaped and cut short, host/shown_text.h) and says what
// the input keeps. Refused are text that is no binding and a binding of a
// key that could never reach the board: one the window keeps for itself,
// as the input dialog refuses it (toolkit/window_keys.h), or a code no key
// has.
#pragma once

#include "input/bindings.h"

namespace quelvan {

// Replaces `binding` by the input's entry when there is one and it is
// taken; false, `binding` as it was, otherwise.
bool readStoredBinding(int input, InputBinding& binding);
// Whether the input has an entry at all, taken or not.
bool hasStoredBinding(int input);
// Stores the input's entry; a failed write is said on standard error.
void storeBinding(int input, const InputBinding& binding);

}  // namespace quelvan
