// The command codes: the `what` of each menu item's message, which the
// window's MessageReceived acts on. The original program's numbers follow
// its menus rather than a scheme; the items added since take free numbers
// beside them:
//   0x8001-0x8040  the original File and Emulation items and About (hexadecimal)
//   0x8050-0x8052  File > Record input..., Stop recording, Play input...
//   0x8060         Emulation > Debugger
//   0x8070-0x8073  Emulation > Run-ahead: 0x8070 plus the frames (Off is 0)
//   0x8080-0x8089  quick states and undos (F1-F4), File > Open ROM set...
//                  and its panel's answer, Pause in background, Show speed
//   0x808A-0x808B  File > Save state to file..., Load state from file...
//   0x8090-0x8097  File > Recent sets: 0x8090 plus the place in the list
//   0x80A1-0x80A8  Emulation > Window size: 0x80A0 plus the scale
//   0x80B0-0x80B1  Emulation > Picture > Upright, Turned
//   0x80B2-0x80B3  Emulation > Scaling > Integer, Fit (sharp)
//   0x80D0-0x80D4  Emulation > Fast-forward speed: 0x80D0 plus the times
//                  (Unlimited is 0)
//   0x8100-0x8101  messages the emulation thread sends the window
//   0x8102         the window's own queued tasks (window_tasks.h)
//   0x8110-0x8112  the movie file panels' answers to the window
//   0x8113-0x8114  the state file panels' answers to the window
//   0x8120         Controller > Configure... (the input dialog)
//   0x9000-0x9001  Controller > Keyboard / Joystick
//   9001-9008      Load state 0-7 and 9101-9108 Save state 0-7 (decimal:
//                  the first code plus the slot)
//   4000-4333      the keyboard configuration items (decimal): four ranges
//                  of 34 codes, 4000 + 100 x function + item (keyboard_config.h)
#pragma once

#include <cstdint>

#include "loop/state_storage.h"  // kStateSlots
#include "toolkit/message.h"

constexpr uint32_t kCmdFreeRom = 0x8001;  // also the file message at the application
constexpr uint32_t kCmdServiceMode = 0x8004;
constexpr uint32_t kCmdPause = 0x8005;
constexpr uint32_t kCmdReset = 0x8006;
constexpr uint32_t kCmdAbout = 0x8007;
constexpr uint32_t kCmdDebug = 0x8009;
constexpr uint32_t kCmdDebugger = 0x8060;  // opens the debugger window
constexpr uint32_t kCmdSpeed30 = 0x8011;
constexpr uint32_t kCmdSpeed60 = 0x8012;
constexpr uint32_t kCmdSpeedUnlimited = 0x8013;
constexpr uint32_t kCmdRomInfo = 0x8022;
constexpr uint32_t kCmdPlaySample = 0x8033;
constexpr uint32_t kCmdBoot = 0x8040;
constexpr uint32_t kCmdKeyboard = 0x9000;
constexpr uint32_t kCmdJoystick = 0x9001;
constexpr uint32_t kCmdConfigureInput = 0x8120;
constexpr uint32_t kCmdQuit = B_QUIT_REQUESTED;

// The quick states (F1-F4 and their File menu items) and the undos.
constexpr uint32_t kCmdQuickLoad = 0x8080;
constexpr uint32_t kCmdQuickSave = 0x8081;
constexpr uint32_t kCmdPreviousSlot = 0x8082;
constexpr uint32_t kCmdNextSlot = 0x8083;
constexpr uint32_t kCmdUndoLoadState = 0x8084;
constexpr uint32_t kCmdUndoSaveState = 0x8085;

// States in a file the user names, and the file panels' answers.
constexpr uint32_t kCmdSaveStateToFile = 0x808A;
constexpr uint32_t kCmdLoadStateFromFile = 0x808B;
constexpr uint32_t kMsgSaveStateFile = 0x8113;
constexpr uint32_t kMsgLoadStateFile = 0x8114;

// Opening sets: File > Open ROM set... and the eight Recent sets items.
constexpr uint32_t kCmdOpenRomSet = 0x8086;
constexpr uint32_t kCmdRecentSetFirst = 0x8090;
// Emulation > Pause in background.
constexpr uint32_t kCmdPauseInBackground = 0x8088;
// Emulation > Show speed.
constexpr uint32_t kCmdShowSpeed = 0x8089;
// Emulation > Window size 1x-8x: the base plus the scale.
constexpr uint32_t kCmdWindowSizeBase = 0x80A0;
// Emulation > Picture: upright, or turned a quarter for a monitor on its side.
constexpr uint32_t kCmdPictureUpright = 0x80B0;
constexpr uint32_t kCmdPictureTurned = 0x80B1;
// Emulation > Scaling: whole multiples, or the largest size that fits.
constexpr uint32_t kCmdScalingInteger = 0x80B2;
constexpr uint32_t kCmdScalingFit = 0x80B3;

// Emulation > Fast-forward speed 2x, 3x, 4x and Unlimited (0): the first
// code plus the times.
constexpr uint32_t kCmdFastForwardSpeedFirst = 0x80D0;

// Sent by the emulation thread while the console monitor waits / after it.
constexpr uint32_t kMsgMonitorWaiting = 0x8100;
constexpr uint32_t kMsgMonitorDone = 0x8101;

// The application's file message, which names a ROM set under "refs".
constexpr uint32_t kMsgOpenFile = 0x8001;
// The Open ROM set panel's message to the application: the set under "refs".
constexpr uint32_t kMsgOpenRomSet = 0x8087;

// Load state 0-7 and Save state 0-7 (kStateSlots codes each).
constexpr uint32_t kCmdLoadStateFirst = 9001;
constexpr uint32_t kCmdSaveStateFirst = 9101;

// Input movies (app/movie_controls.h).
constexpr uint32_t kCmdRecordInput = 0x8050;
constexpr uint32_t kCmdStopRecording = 0x8051;
constexpr uint32_t kCmdPlayInput = 0x8052;
// Run-ahead Off, 1, 2 and 3 frames: the first code plus the frames.
constexpr uint32_t kCmdRunAheadFirst = 0x8070;
// The save panel's file for the recorded movie, the open panel's movie to
// play, and the file a recording is written to as it goes.
constexpr uint32_t kMsgSaveMovieFile = 0x8110;
constexpr uint32_t kMsgPlayMovieFile = 0x8111;
constexpr uint32_t kMsgRecordMovieFile = 0x8112;
