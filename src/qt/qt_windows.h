// What the Qt alerts need of the Qt window backend: the main window they
// open over, and the bookkeeping that keeps its menus closed while an alert
// is open, gives it the focus back afterwards and acts on a close request
// that came in between.
#pragma once

class QWidget;

namespace platform::qt {

// The window shown last, or null before any is shown.
QWidget* alertOwner();
void alertOpened();
void alertClosed();

}  // namespace platform::qt
