/*
 * Holds the lock guard across the modal Go call, so relocking waits for the user's answer.
 */
#include "app/window_lock.h"

#include "host/alert.h"

void showWarning(BWindow* window, const std::string& title, const std::string& text) {
    const WindowLockReleased released(window);
    (new BAlert(title.c_str(), text.c_str(), "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))->Go();
}
