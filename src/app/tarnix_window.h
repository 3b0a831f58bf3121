// The main window: its menu bar, the view that shows the emulated screen,
// the 16-bit off-screen bitmap the emulation thread fills, and the command
// dispatch of the menus.
//
// The window is the one owner of what it shows and runs: the menu bar and
// the view (as the toolkit's window owns its children), the picture's
// bitmap and screen (WindowPicture), the menu objects its commands change
// (WindowMenus, app/menus.h), the keyboard configuration
// (app/keyboard_config.h), the program's directory, the controller choice,
// and the emulation control (app/emulation_control.h) with the core, the
// loop, the emulation thread and the booted-set marker. The units that act
// for it (menus, state slots, play controls) are handed what they need.
//
// The constructor builds everything, creates (but does not start) the
// emulation thread and sets up the board from the directory of the program
// file. Commands arrive in MessageReceived with the window locked; Boot,
// Reset, Service mode and free ROM stop and restart the emulation thread,
// the others change settings it reads once per frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/emulation_control.h"
#include "app/input_dialog_seam.h"
#include "app/keyboard_config.h"
#include "app/menus.h"
#include "app/state_slots.h"
#include "host/kernel.h"
#include "toolkit/interface.h"
#include "toolkit/window.h"

class BFilePanel;
struct LaunchOptions;

namespace quelvan {
class MovieControls;
}

// The window's first frame and its title.
constexpr BRect kWindowFrame(100, 100, 323, 373);  // scale 1: the bar's row and the picture
extern const char* const kWindowName;

constexpr int kPathSize = 1024;

class TarnixWindow : public BWindow {
public:
    // `programPath` is argv[0]: the ROM set is looked for beside it unless
    // the options name one.
    TarnixWindow(const LaunchOptions& options, const char* programPath);
    ~TarnixWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    // The user's size and full screen choice are remembered for the next run.
    void FrameResized(float width, float height) override;
    void FullScreenChanged(bool on) override;
    // With Emulation > Pause in background on, the emulation pauses while
    // none of the program's windows has the focus, and plays again once one
    // has it back (unless paused by hand meanwhile).
    void ProgramActivated(bool active) override;
    // The slot items from their files, also those put there by hand.
    void MenusBeginning() override;
    // With Emulation > Show speed on: the readout over the picture anew, on
    // each B_PULSE.
    void Pulse();
    // Minimised or hidden, the window shows no frames.
    void ExposureChanged(bool exposed) override;

    // A pad plugged in or out (host/gamepad.h): its name on screen while
    // Joystick is chosen.
    void padChanged(const std::string& name, bool connected);

    // Records `path` as the booted ROM set and starts emulation.
    void loadRom(const char* path);
    // Loads the set the user chose (a zip, a folder, roms/ or a file in
    // it) in place of the one loaded and boots it; a set that does not load
    // is named in the load alert, and nothing runs then.
    void openRomSet(const std::string& chosen);
    // Applies the stored controller choice and keyboard configuration; what
    // is not stored (or not valid) keeps its start value.
    void loadKeyboardConfiguration();

    // What the window holds, for the application and the tests.
    EmulationControl& emulation() { return *emulation_; }
    quelvan::MovieControls& movieControls() { return *movies_; }
    const WindowPicture& picture() const { return picture_; }
    const WindowMenus& windowMenus() const { return menus_; }
    const KeyboardConfiguration& keyboardConfiguration() const { return keyboard_; }
    const quelvan::StateSlotControl& stateSlots() const { return *slots_; }
    const BFilePanel& openSetPanel() const { return *openSetPanel_; }
    // The program's directory with a trailing '/' (empty for a bare name
    // or a path too long to keep).
    const char* execPath() const { return execPath_; }
    // 0 keyboard, 1 joystick (the pad as well as the keyboard).
    uint8_t controlType() const { return controlType_; }
    // Set when the window quits; kept from the original window, nothing
    // else reads it.
    bool quitFlag() const { return quitFlag_; }

private:
    void buildPicture();
    void loadRomSet(const LaunchOptions& options, bool pathFits);
    bool emulationCommand(uint32_t what);
    bool windowCommand(uint32_t what);
    bool setCommand(const BMessage& message);
    void resetShowingThePicture();
    void choosePauseInBackground(bool on);
    void chooseShowSpeed(bool on);
    void refreshRecentSets();
    void showSetTitle();
    void showPlaceholder();
    // Both, after what may have started or stopped the machine.
    void showWhatRuns();
    // The window resized to the scale's size, the scale marked.
    void showScale(int scale);
    void chooseScale(int scale);
    void chooseTurned(bool turned);
    void chooseSharpFit(bool fit);
    void showController(uint8_t type);
    void chooseController(uint8_t type);
    void sayPadStatus();
    void openDebugger();
    void openInputDialog();
    // Input movies and run-ahead (app/movie_controls.h).
    void buildMovieControls();
    bool movieCommand(const BMessage& message);
    // The title: its text of the moment (the program's name, or that the
    // monitor waits) with the movie's mark beside it.
    void setBaseTitle(const char* title);
    void refreshTitle();

    char execPath_[kPathSize] = {};
    uint8_t controlType_ = 0;
    bool quitFlag_ = false;
    std::unique_ptr<BFilePanel> Load;
    std::unique_ptr<BFilePanel> openSetPanel_;
    std::string setBase_;  // what the loaded set was loaded from
    bool pauseInBackground_ = false;
    bool pausedInBackground_ = false;  // paused by a focus loss, not by hand
    bool monitorWaiting_ = false;      // the console monitor waits for a line
    bool showSpeed_ = false;
    uint32_t speedFrames_ = 0;  // the frame count and time the readout counts from
    bigtime_t speedSince_ = 0;
    KeyboardConfiguration keyboard_;
    WindowMenus menus_;
    WindowPicture picture_;
    // Goes after the emulation, once nothing can hand it back a request.
    std::unique_ptr<quelvan::StateSlotControl> slots_;
    // Before the control, so that it goes after the emulation thread has
    // stopped: a stop inside a frame waits in it.
    std::unique_ptr<quelvan::DebuggerWindow> debugger_;
    std::unique_ptr<quelvan::InputDialog> inputDialog_;
    // Last, so that it goes first: its thread draws into the picture.
    std::unique_ptr<EmulationControl> emulation_;
    // After the emulation, which it acts on; it goes before it.
    std::unique_ptr<quelvan::MovieControls> movies_;
    std::string baseTitle_ = kWindowName;  // the title without the movie's mark
};

// Copies the program path (argv[0]) into `execPath`. A path that does not
// fit is refused (execPath left empty, false returned): the program then
// finds no ROM set.
bool copyProgramPath(char (&execPath)[kPathSize], const char* programPath);
// Cuts a path after its last '/'; a path without '/' becomes empty.
void cutToDirectory(char* path);
