/*
 * Each call opens its own connection to the named X display, makes one request and closes it,
 * keeping nothing between calls.
 */
#include "close_request.h"

#include <X11/Xlib.h>

bool requestClose(const std::string& display, const std::string& window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(window);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    const bool sent = XSendEvent(x, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(x);
    return sent;
}

bool takeFocusAway(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XSetInputFocus(x, None, RevertToNone, CurrentTime);
    // Returns only once the server has processed the focus change.
    XSync(x, False);
    XCloseDisplay(x);
    return true;
}
