/*
 * Holds a window's state and passes its changes on to the backend, which does the showing. Most
 * setters store the new value first and notify afterwards, so the backend can read it back from
 * the window, and several return early when nothing changed. Input comes the other way: the
 * backend reports resizes and exposure, and DispatchMessage routes posted messages to the hooks.
 * Quit closes the window without deleting it, after which Show, PostMessage and DispatchMessage
 * refuse to act.
 */
#include "toolkit/window.h"

#include "toolkit/application.h"
#include "toolkit/backend.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/view.h"

BWindow::BWindow(BRect frame, const char* title, window_type type, uint32_t flags, uint32_t)
    : frame_(frame), title_(title ? title : ""), type_(type), flags_(flags) {
    if (be_app) be_app->windowCreated(this);
    platform::backend().windowCreated(this);
}

BWindow::~BWindow() {
    // The backend hears of it while the views and the menu bar still exist; the application is
    // told last.
    platform::backend().windowDeleted(this);
    for (BView* view : views_) delete view;
    delete menuBar_;
    if (be_app) be_app->windowDeleted(this);
}

void BWindow::SetTitle(const char* title) {
    title_ = title ? title : "";
    platform::backend().windowTitleChanged(this);
}

void BWindow::ShowOnScreenMessage(const std::string& text) {
    onScreenMessage_ = text;
    // Counted even when the text is the same as before, so a repeated message can be told from one
    // already shown.
    ++onScreenMessages_;
    platform::backend().windowOverlayChanged(this);
}

void BWindow::SetOverlayText(const std::string& text) {
    if (text == overlayText_) return;
    overlayText_ = text;
    platform::backend().windowOverlayChanged(this);
}

void BWindow::SetPlaceholderText(const std::string& text) {
    if (text == placeholderText_) return;
    placeholderText_ = text;
    platform::backend().windowOverlayChanged(this);
}

void BWindow::ResizeTo(float width, float height) {
    // Both differences are taken before the frame changes, since the children need the growth and
    // not the new size: from width 224 to 448 they get dx 224.
    const float dx = width - frame_.Width();
    const float dy = height - frame_.Height();
    frame_.right = frame_.left + width;
    frame_.bottom = frame_.top + height;
    for (BView* view : views_) view->followParent(dx, dy);
    if (menuBar_) menuBar_->followParent(dx);
    platform::backend().windowLayoutChanged(this);
}

void BWindow::resizedByUser(float width, float height) {
    // A report that matches the present frame, such as the echo of a ResizeTo, ends here and does
    // not reach FrameResized.
    if (width == frame_.Width() && height == frame_.Height()) return;
    ResizeTo(width, height);
    FrameResized(width, height);
}

void BWindow::SetFullScreen(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    platform::backend().windowFullScreenChanged(this);
    FullScreenChanged(on);
}

void BWindow::SetPulseRate(bigtime_t rate) {
    // Clamped before the comparison, so a negative rate on a window without a pulse changes
    // nothing.
    if (rate < 0) rate = 0;
    if (rate == pulseRate_) return;
    pulseRate_ = rate;
    platform::backend().windowPulseRateChanged(this);
}

void BWindow::FrameResized(float, float) {}

void BWindow::FullScreenChanged(bool) {}

void BWindow::WindowActivated(bool) {}

void BWindow::MenusBeginning() {}
void BWindow::ProgramActivated(bool) {}

void BWindow::ExposureChanged(bool) {}

void BWindow::exposureReported(bool exposed) {
    if (exposed == exposed_) return;
    exposed_ = exposed;
    ExposureChanged(exposed);
}

void BWindow::Show() {
    if (closed_) return;
    hidden_ = false;
    platform::backend().windowShown(this);
}

void BWindow::Hide() {
    hidden_ = true;
    platform::backend().windowHidden(this);
}

void BWindow::Quit() {
    if (closed_) return;
    Hide();
    closed_ = true;
    if (be_app) be_app->windowClosed(this);
}

void BWindow::AddChild(BView* view) {
    // A view already in a window is refused, and ownership then stays with the caller; an accepted
    // one is deleted by this window's destructor.
    if (!view || view->Window()) return;
    views_.push_back(view);
    view->attachTo(this);
    platform::backend().windowLayoutChanged(this);
}

void BWindow::AddChild(BMenuBar* menuBar) {
    if (!menuBar || menuBar_) return;
    menuBar_ = menuBar;
    menuBar->attachTo(this);
    platform::backend().windowLayoutChanged(this);
}

BView* BWindow::ChildAt(int32_t index) const {
    return index >= 0 && index < CountChildren() ? views_[size_t(index)] : nullptr;
}

void BWindow::MessageReceived(BMessage* message) { BLooper::MessageReceived(message); }

bool BWindow::QuitRequested() { return true; }

status_t BWindow::PostMessage(const BMessage* message) {
    if (!message || closed_) return B_ERROR;
    // The backend takes ownership of this copy; the caller keeps its own message.
    platform::backend().postToWindow(this, new BMessage(*message));
    return B_OK;
}

void BWindow::DispatchMessage(BMessage* message) {
    if (closed_) return;
    if (message->what == B_QUIT_REQUESTED) {
        // A false answer from QuitRequested leaves the window open, and the request goes no
        // further.
        if (QuitRequested()) Quit();
        return;
    }
    MessageReceived(message);
}
