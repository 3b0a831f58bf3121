// What the platform classes ask of the window system. The classes keep all
// their state themselves (plain C++, testable without a display) and tell
// the backend what it must show or deliver; exactly one backend is linked
// into a program: quelvan_toolkit_console (no display: messages are dispatched at
// once on the posting thread, windows are never shown) or quelvan_qt (the
// real window, menus and dialogs).
//
// Calls that deliver a message hand over ownership of it.
#pragma once

#include <vector>

#include "toolkit/interface.h"

class BApplication;
class BFilePanel;
class BMenu;
class BMenuItem;
class BMessage;
class BView;
class BWindow;

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;

    virtual void applicationCreated(BApplication* app) = 0;
    virtual void applicationDeleted(BApplication* app) = 0;
    // Calls ReadyToRun, then delivers messages until quitApplication.
    virtual void runApplication(BApplication* app) = 0;
    virtual void quitApplication(BApplication* app) = 0;
    virtual void postToApplication(BApplication* app, BMessage* message) = 0;

    virtual void windowCreated(BWindow* window) = 0;
    virtual void windowDeleted(BWindow* window) = 0;
    virtual void windowShown(BWindow* window) = 0;
    virtual void windowHidden(BWindow* window) = 0;
    virtual void postToWindow(BWindow* window, BMessage* message) = 0;
    // A view or the menu bar was attached, moved or recoloured, or the
    // window was resized.
    virtual void windowLayoutChanged(BWindow* window) = 0;
    virtual void windowTitleChanged(BWindow* window) = 0;
    virtual void windowFullScreenChanged(BWindow* window) = 0;
    // The window's pulse rate changed (BWindow::PulseRate, 0 for none).
    virtual void windowPulseRateChanged(BWindow* window) = 0;
    // An on-screen message was shown, or the overlay or placeholder text
    // changed (BWindow keeps them).
    virtual void windowOverlayChanged(BWindow* window) = 0;
    // The screen's area that windows may take (without panels and docks).
    virtual BRect screenFrame() = 0;

    // Called by the drawing thread, with the window locked, after a draw
    // changed the view's content: `changed` says where, in the content's
    // pixels (never empty).
    virtual void viewDrawn(BView* view, const std::vector<BRect>& changed) = 0;

    // A mark, enabled state or label changed, or items were added.
    virtual void menuItemChanged(BMenuItem* item) = 0;
    virtual void menuTreeChanged(BMenu* menu) = 0;

    virtual void showFilePanel(BFilePanel* panel) = 0;
};

// The linked backend.
Backend& backend();

}  // namespace platform
