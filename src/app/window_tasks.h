// Work handed to the window's thread from another one: what a frame
// boundary hands back (a snapshot to write, a load's result) is finished on
// the window's thread, with the window locked, where the menus, messages
// and alerts are. postWindowTask queues the work and posts the window
// kMsgRunWindowTasks; the window's MessageReceived hands that code to
// runWindowTasks. Tasks run in the order they were posted.
#pragma once

#include <cstdint>
#include <functional>

class BWindow;

namespace quelvan {

constexpr uint32_t kMsgRunWindowTasks = 0x8102;

// Any thread.
void postWindowTask(BWindow& window, std::function<void()> task);
// Runs what was posted so far for `window`; false (nothing done) for
// another code.
bool runWindowTasks(const BWindow& window, uint32_t what);
// Drops what is still queued for `window` (it is going away).
void dropWindowTasks(const BWindow& window);

}  // namespace quelvan
