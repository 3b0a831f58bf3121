// What a window manager's close box sends a window (WM_DELETE_WINDOW), for
// the window tests, which run without a window manager. Apart from the
// tests' other units because Xlib's macros clash with GoogleTest's names.
#pragma once

#include <string>

// False if the display cannot be opened or the event not sent.
bool requestClose(const std::string& display, const std::string& window);

// Takes the keyboard focus from every window, as a click on another
// program's window would; false if the display cannot be opened.
bool takeFocusAway(const std::string& display);
