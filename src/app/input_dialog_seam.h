// The seam through which the main window opens the input dialog
// (Controller > Configure...) that a front end builds with a window system
// of its own (the window program's is on Qt Widgets, src/input_dialog_qt/).
// The dialog edits a copy of the binding set (input/bindings.h); when the
// user takes it, `taken` is called on the window's thread, which queues the
// set for the window (app/window_tasks.h) to apply and store. A program that
// sets no maker (the shell's tests on the console backend) has no dialog,
// and the item then does nothing.
#pragma once

#include <functional>
#include <memory>

#include "input/bindings.h"

namespace quelvan {

struct InputDialogRequest {
    Bindings current;
    Bindings defaults;       // what "Reset to defaults" brings back
    bool padChosen = false;  // Controller > Joystick: the pad drives the board
    std::function<void(const Bindings&)> taken;
};

class InputDialog {
public:
    virtual ~InputDialog() = default;
    // Window thread: shows the dialog over the window with the request's
    // set, or brings it forward (with its edits) when it is already open.
    virtual void open(const InputDialogRequest& request) = 0;
};

// Made once, on the window's thread; the window owns what it gets.
using InputDialogMaker = std::unique_ptr<InputDialog> (*)();
void setInputDialogMaker(InputDialogMaker maker);
// Null when no maker was set.
std::unique_ptr<InputDialog> makeInputDialog();

}  // namespace quelvan
