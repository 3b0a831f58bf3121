/*
 * Goes from raw key to evdev position to X keycode and asks XKB for the symbol there in the
 * current layout group.
 */
#include "input_dialog_qt/layout_keysym.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include "toolkit/raw_keys.h"

// After Qt's headers: Xlib's macros would rename parts of them.
#include <X11/XKBlib.h>

namespace quelvan {
uint32_t layoutKeysym(uint8_t rawKey) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    const uint32_t evdev = evdev_for_raw_key(rawKey);
    if (!display || evdev == 0) return 0;
    XkbStateRec state{};
    // If the state cannot be read, the first group stands in, so a key still gets a name.
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) state.group = 0;
    return uint32_t(XkbKeycodeToKeysym(display, KeyCode(evdev + kX11KeycodeOffset), state.group, 0));
}

}  // namespace quelvan
