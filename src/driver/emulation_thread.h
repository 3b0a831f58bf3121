// The emulation thread and its pacing, and the settings the menu commands
// change for it.
//
// TarnixWindow::cpuThread runs frames (tn_render), turns each 256x256 image
// a quarter turn into the window's 224x256 bitmap, has the view draw it with
// the window locked, keeps the mean frame rate and sleeps to the frame's
// deadline. The window's thread starts, restarts and stops it (Reset,
// loadRom, free ROM, QuitRequested), always holding the window lock when it
// stops it; a stop returns only once the thread has ended.
//
// The flags and settings below are written by the window's thread and read
// by the emulation thread once per frame: relaxed atomics, one writer each.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/kernel.h"

extern std::atomic<int32_t> snoozeTime;     // frame period in force, microseconds
extern std::atomic<int32_t> newSnoozeTime;  // period requested by the speed commands
extern std::atomic<uint8_t> wpaused;        // nonzero: paused (0x00 / 0xFF)
extern std::atomic<uint8_t> debugOn;        // nonzero: the console monitor runs every frame

constexpr int kRomPathSize = 1024;
// Empty until a ROM set has been booted; then its path, or "po" for Boot.
extern char romPath[kRomPathSize];

// The frame-rate figures of the current emulation thread.
extern std::atomic<bigtime_t> cpuTimeStart;
extern std::atomic<bigtime_t> cpuTimeEnd;
extern std::atomic<uint32_t> cpuTotalFrames;

// Frame periods and cycle budgets of the three speeds.
constexpr int32_t kCyclesAt60 = 126666;
constexpr int32_t kCyclesAt30 = 253333;
constexpr int32_t kPeriodAt60 = 16666;
constexpr int32_t kPeriodAt30 = 33332;

// Cycles per frame requested by the speed commands. The frame step reads
// cpucycles_by_frame without synchronisation, so only the emulation thread
// writes it while it runs: it takes this value over before every frame.
extern std::atomic<int32_t> newCpucyclesByFrame;

// Turns a flag over by bitwise NOT.
void toggleFlag(std::atomic<uint8_t>& flag);
// Stores a speed setting: cycles per frame and frame period. `current` is
// the current emulation thread; unless it runs, cpucycles_by_frame is set
// at once too.
void setSpeed(thread_id current, int32_t cyclesByFrame, int32_t period);

// The image (256x256, 256 pixels a row) a quarter turn clockwise into the
// bitmap's 224x256 picture: bitmap (x, y) = image[(239 - x) * 256 + y].
void copyRotated(const uint16_t* image, uint16_t* bits, int32_t bytesPerRow);

// Bitmap picture area to the screen's black / to pixel 0.
void blankBitmap();
void clearBitmap();

// The stop operation: ends the thread's monitor wait, asks the thread to
// stop, waits for it to end. Call with the window locked.
void stopEmulationThread(thread_id thread);
// The create operation: a new emulation thread, not started (a negative id
// when creating it failed).
thread_id createEmulationThread(void* window);
// The start operation: a new thread, started unless creating it failed.
thread_id startEmulationThread(void* window);
