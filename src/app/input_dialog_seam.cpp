/*
 * Keeps one process-wide maker pointer, so makeInputDialog gives null until setInputDialogMaker
 * has stored one.
 */
#include "app/input_dialog_seam.h"

namespace quelvan {

namespace {
InputDialogMaker inputDialogMaker = nullptr;
}  // namespace

void setInputDialogMaker(InputDialogMaker maker) { inputDialogMaker = maker; }

std::unique_ptr<InputDialog> makeInputDialog() { return inputDialogMaker ? inputDialogMaker() : nullptr; }

}  // namespace quelvan
