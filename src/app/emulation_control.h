// Emulation control: what the main window owns to run the board. One
// EmulationControl holds the program's handle on the core (core/core.h),
// the emulation loop (loop/emulation_loop.h), the emulation thread that
// runs it (cpuThread, its id cpuThreadId) and the booted-set marker
// romPath, for the window's whole life. It starts, restarts and stops that
// thread for the window's commands and blanks the picture they blank.
//
// The picture objects (the view, the bitmap the thread fills, the screen)
// are the window's: the control is handed them and draws into them, taking
// the window's lock to show a frame. It knows nothing of the menus. All its
// calls belong to the window's thread, with the window locked, except the
// thread entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/debugger_seam.h"
#include "host/kernel.h"
#include "loop/emulation_loop.h"

class BBitmap;
class BScreen;
class BView;
class BWindow;

constexpr int kRomPathSize = 1024;

// The window's picture: the view that shows the emulated screen, the
// off-screen bitmap the emulation thread fills (owned here), its first
// pixel and row length, and the screen whose black blanks it.
struct WindowPicture {
    BView* mView = nullptr;  // a child of the window, which deletes it
    std::unique_ptr<BBitmap> mOffscreen;
    uint16_t* mBits = nullptr;
    int32_t mBytesPerRow = 0;
    std::unique_ptr<BScreen> screen;

    WindowPicture();
    ~WindowPicture();
};

class EmulationControl {
public:
    // Takes the core, blanks the picture and creates (without starting) the
    // emulation thread. `window` and `picture` must outlive the control.
    EmulationControl(BWindow& window, WindowPicture& picture);
    // Stops the thread and gives the core back.
    ~EmulationControl();
    EmulationControl(const EmulationControl&) = delete;
    EmulationControl& operator=(const EmulationControl&) = delete;

    quelvan::Core& core() { return *core_; }
    quelvan::EmulationLoop& loop() { return loop_; }
    thread_id cpuThreadId() const { return cpuThreadId_; }
    // Empty until a ROM set has been booted; then its path, or "po" for Boot.
    const char* romPath() const { return romPath_; }
    bool booted() const { return romPath_[0] != 0; }
    // Whether the thread was started (by Boot, Reset or a load) rather than
    // only created (at start-up and by "free ROM").
    bool running() const { return started_; }
    // Any thread: whether the console monitor waits for a command now.
    static bool monitorWaits();

    // Records `path` as the booted set (cut to the record's size) and
    // resets. Without a loaded set it only shows the load alert again and
    // returns false.
    bool boot(const char* path);
    // Resets the board and, once booted, restarts the thread from it.
    void Reset();
    // Starts emulation from the machine as it is (a state just loaded while
    // none ran), without a reset.
    void startFromLoadedState();
    // Once booted: stops the thread, drops the set's labels, blacks the
    // picture and shows it, and creates a new thread without starting it.
    void freeRom();
    // Stores a speed (loop/emulation_loop.h) for the thread.
    void setSpeed(int32_t cyclesByFrame, int32_t period);
    // Whether the window can be seen: while not, frames run but are not
    // shown; once it can again, the picture is brought up to date at once.
    void setShown(bool shown);
    // Stops the thread for good and prints the average frame rate of the
    // frames it ran, if any.
    void quit();
    // Told of every frame presented from now on, whether or not it changed
    // the picture (null: nobody); it must live until it is replaced or the
    // control stops its thread for good.
    void setFrameObserver(quelvan::FrameObserver* observer) { frameObserver_.store(observer); }

    // The emulation thread's entry; its argument is the control.
    static int32_t cpuThread(void* control);

private:
    void createThread();
    void startThread();
    void blankBitmap();
    void clearBitmap();
    void fillPicture(uint8_t byte);

    BWindow& window_;
    WindowPicture& picture_;
    std::unique_ptr<quelvan::Core> core_;
    quelvan::EmulationLoop loop_;
    thread_id cpuThreadId_ = -1;
    bool started_ = false;
    std::atomic<quelvan::FrameObserver*> frameObserver_{nullptr};
    std::atomic<bool> shown_{true};  // read by the emulation thread
    char romPath_[kRomPathSize] = {};
};
