// The main window: its menu bar, the view that shows the emulated screen,
// the 16-bit off-screen bitmap the emulation thread fills, and the command
// dispatch of the menus.
//
// The constructor builds everything, creates (but does not start) the
// emulation thread and sets up the board from the directory of the program
// file. Commands arrive in MessageReceived with the window locked; Boot,
// Reset, Service mode and free ROM stop and restart the emulation thread
// (see app/emulation_control.h), the others change settings it reads once
// per frame. The user-interface objects are single file-scope objects,
// created once by the constructor.
#pragma once

#include <cstdint>

#include "toolkit/interface.h"
#include "host/kernel.h"
#include "toolkit/window.h"

class BBitmap;
class BFilePanel;
class BMenu;
class BMenuBar;
class BMenuItem;
class BScreen;
class BView;

class TarnixWindow : public BWindow {
public:
    TarnixWindow();
    ~TarnixWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    // The user's size and full screen choice are remembered for the next run.
    void FrameResized(float width, float height) override;
    void FullScreenChanged(bool on) override;

    // The emulation thread's entry; its argument is the window.
    static int32_t cpuThread(void* window);
    // Resets the board and, once booted, restarts the emulation thread.
    void Reset();
    // Records `path` as the booted ROM set and starts emulation.
    void loadRom(const char* path);
    // Starts emulation from the machine as it is (a state just loaded while
    // none ran), without a reset.
    void startFromLoadedState();
    // Applies the stored controller choice and keyboard configuration; what
    // is not stored (or not valid) keeps its start value.
    void loadKeyboardConfiguration();

    thread_id cpuThreadId = -1;
    bool quitFlag = false;
};

extern BRect kWindowFrame;
extern const char* kWindowName;

extern BMenuBar* menuBar;
extern BView* mView;
extern BBitmap* mOffscreen;
extern uint16_t* mBits;
extern int32_t mBytesPerRow;
extern BScreen* screen;
extern BFilePanel* Load;

constexpr int kPathSize = 1024;
// The program path, then (once the window is built) its directory with a
// trailing '/'.
extern char execPath[kPathSize];

extern BMenu* tmpMenu;   // "Load state"
extern BMenu* tmpMenu2;  // "Save state"
extern BMenuItem* romInfoItem;
extern BMenuItem* fSkip[4];  // the three speeds; entry 3 stays null
extern BMenuItem* fController[2];
extern BMenu* menus[10];     // keyboard configuration menus; entries 5-9 stay null
extern uint8_t controlType;  // 0 keyboard, 1 joystick (the pad as well as the keyboard)

// Copies the program path (argv[0]) into execPath. A path that does not fit
// is refused (execPath left empty, false returned): the program then finds
// no ROM set.
bool setProgramPath(const char* programPath);
// Cuts a path after its last '/'; a path without '/' becomes empty.
void cutToDirectory(char* path);
// Whether the last setProgramPath fitted.
bool programPathFits();
