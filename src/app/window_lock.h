// Letting go of the window's lock around what waits for the emulation
// thread or for the user: a frame boundary, an alert. Waiting for a
// boundary with the lock held could deadlock (a frame may need the lock:
// the console monitor tells the window that it waits), and an alert shown
// without it lets the emulation thread go on drawing while it is read.
#pragma once

#include <string>

#include "toolkit/window.h"

// The lock let go for as long as this lives, then taken again as often as
// it was held.
class WindowLockReleased {
public:
    explicit WindowLockReleased(BWindow* window) : window_(window) {
        while (window_->IsLocked()) {
            window_->Unlock();
            ++locks_;
        }
    }
    ~WindowLockReleased() {
        for (int i = 0; i < locks_; ++i) window_->Lock();
    }
    WindowLockReleased(const WindowLockReleased&) = delete;
    WindowLockReleased& operator=(const WindowLockReleased&) = delete;

private:
    BWindow* window_;
    int locks_ = 0;
};

// A warning alert with one Ok button, shown with the lock let go.
void showWarning(BWindow* window, const std::string& title, const std::string& text);
