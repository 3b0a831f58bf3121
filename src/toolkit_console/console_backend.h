// The console backend: windows without a display, for tests and tools.
// A message posted to a window is dispatched at once, on the posting
// thread, with the window locked; messages posted to the application wait
// in a queue that Run() serves. Views keep what is drawn into them, and a
// test can watch every draw that changes them. Settings live in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "toolkit/interface.h"

class BView;

namespace platform::console {

// Called after every DrawBitmap that changed the view's content, with what
// it changed (toolkit/backend.h), on the drawing thread, window locked.
using DrawObserver = void (*)(BView* view, const std::vector<BRect>& changed);
void setDrawObserver(DrawObserver observer);

// Messages posted to the application and not yet served, by code.
size_t countApplicationMessages(uint32_t what);
void clearApplicationMessages();

// The screen's available area BScreen reports; 640x480 until set.
void setScreenFrame(const BRect& frame);

// Forgets every setting (host/settings.h keeps them in memory here).
void clearSettings();

}  // namespace platform::console
