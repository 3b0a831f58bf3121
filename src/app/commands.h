// The command codes: the `what` of each menu item's message, which the
// window's MessageReceived acts on. The numbers are the original program's
// and follow its menus rather than a scheme:
//   0x8001-0x8040  File and Emulation items and About (hexadecimal)
//   0x8100-0x8101  messages the emulation thread sends the window
//   0x9000-0x9001  Controller > Keyboard / Joystick
//   9001-9008      Load state 0-7 and 9101-9108 Save state 0-7 (decimal:
//                  the first code plus the slot)
//   4000-4333      the keyboard configuration items (decimal): four ranges
//                  of 34 codes, 4000 + 100 x function + item (keyboard_config.h)
#pragma once

#include <cstdint>

#include "loop/state_storage.h"  // kStateSlots
#include "toolkit/message.h"

constexpr uint32_t kCmdFreeRom = 0x8001;        // also the file message at the application
constexpr uint32_t kCmdServiceMode = 0x8004;
constexpr uint32_t kCmdPause = 0x8005;
constexpr uint32_t kCmdReset = 0x8006;
constexpr uint32_t kCmdAbout = 0x8007;
constexpr uint32_t kCmdDebug = 0x8009;
constexpr uint32_t kCmdSpeed30 = 0x8011;
constexpr uint32_t kCmdSpeed60 = 0x8012;
constexpr uint32_t kCmdSpeedUnlimited = 0x8013;
constexpr uint32_t kCmdRomInfo = 0x8022;
constexpr uint32_t kCmdPlaySample = 0x8033;
constexpr uint32_t kCmdBoot = 0x8040;
constexpr uint32_t kCmdKeyboard = 0x9000;
constexpr uint32_t kCmdJoystick = 0x9001;
constexpr uint32_t kCmdQuit = B_QUIT_REQUESTED;

// The quick states (F1-F4 and their File menu items) and the undos.
constexpr uint32_t kCmdQuickLoad = 0x8050;
constexpr uint32_t kCmdQuickSave = 0x8051;
constexpr uint32_t kCmdPreviousSlot = 0x8052;
constexpr uint32_t kCmdNextSlot = 0x8053;
constexpr uint32_t kCmdUndoLoadState = 0x8054;
constexpr uint32_t kCmdUndoSaveState = 0x8055;

// Opening sets: File > Open ROM set... and the eight Recent sets items.
constexpr uint32_t kCmdOpenRomSet = 0x8056;
constexpr uint32_t kCmdRecentSetFirst = 0x8060;
// Emulation > Pause in background.
constexpr uint32_t kCmdPauseInBackground = 0x8058;
// Emulation > Show speed.
constexpr uint32_t kCmdShowSpeed = 0x8059;

// Sent by the emulation thread while the console monitor waits / after it.
constexpr uint32_t kMsgMonitorWaiting = 0x8100;
constexpr uint32_t kMsgMonitorDone = 0x8101;

// The application's file message, which names a ROM set under "refs".
constexpr uint32_t kMsgOpenFile = 0x8001;
// The Open ROM set panel's message to the application: the set under "refs".
constexpr uint32_t kMsgOpenRomSet = 0x8057;

// Load state 0-7 and Save state 0-7 (kStateSlots codes each).
constexpr uint32_t kCmdLoadStateFirst = 9001;
constexpr uint32_t kCmdSaveStateFirst = 9101;
