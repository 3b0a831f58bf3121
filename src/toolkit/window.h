// A window: a frame on the screen (content area, inclusive coordinates), a
// title, a menu bar and views. Its lock is the looper's; everything that
// touches its views or menus from another thread takes it first. Messages
// posted to it are dispatched on the window's thread with the lock held:
// B_QUIT_REQUESTED to QuitRequested, which closes the window when it
// returns true; every other one to MessageReceived.
//
// The window belongs to the application, which deletes it; a closed window
// is only hidden until then. It owns its menu bar and views.
//
// Size: unless B_NOT_RESIZABLE, the user may resize the window; ResizeTo
// does it from code. Either way each view grows with the edges its resizing
// mode follows, and a user's resize ends in FrameResized. Full screen: the
// backend shows the window over the whole screen without its menu bar; the
// user toggles it with F11 and leaves it with Esc, and every change ends in
// FullScreenChanged.
//
// Pulse: with a pulse rate set, the backend sends the window B_PULSE at that
// interval on the window's thread, until the rate is set back to 0.
//
// Exposure: whether any of the window can be seen. The backend reports it
// (false while the window is minimised or wholly hidden) and every change
// ends in ExposureChanged. A window counts as exposed until told otherwise.
#pragma once

#include <string>
#include <vector>

#include "host/support.h"
#include "toolkit/interface.h"
#include "toolkit/looper.h"

class BMenuBar;
class BView;

constexpr uint32_t B_PULSE = 0x5F50554C;  // '_PUL'

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32_t flags, uint32_t workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    BRect Frame() const { return frame_; }
    const char* Title() const { return title_.c_str(); }
    window_type Type() const { return type_; }
    uint32_t Flags() const { return flags_; }

    void SetTitle(const char* title);

    // A short line shown over the picture's corner for a moment (about two
    // seconds, then it fades), for what went well: never drawn into any
    // bitmap, so screenshots and thumbnails never hold it. A new one
    // replaces the one shown. The last one stays readable here.
    void ShowOnScreenMessage(const std::string& text);
    const std::string& OnScreenMessage() const { return onScreenMessage_; }
    uint64_t OnScreenMessageCount() const { return onScreenMessages_; }
    // A line that stays in another corner of the picture until cleared (empty).
    void SetOverlayText(const std::string& text);
    const std::string& OverlayText() const { return overlayText_; }
    // A hint shown in the middle of the picture's view (what to do while
    // nothing runs); empty for none.
    void SetPlaceholderText(const std::string& text);
    const std::string& PlaceholderText() const { return placeholderText_; }
    // Width and height in the frame's inclusive coordinates (224 is 225 pixels).
    void ResizeTo(float width, float height);
    void SetFullScreen(bool on);
    bool IsFullScreen() const { return fullScreen_; }
    // Microseconds between two B_PULSE messages; 0 sends none.
    void SetPulseRate(bigtime_t rate);
    bigtime_t PulseRate() const { return pulseRate_; }

    // Hooks: after the user resized the window (the new frame's width and
    // height), after full screen was turned on or off.
    virtual void FrameResized(float width, float height);
    virtual void FullScreenChanged(bool on);
    // The window got (true) or lost the keyboard focus; the backend calls
    // it with the window locked.
    virtual void WindowActivated(bool active);
    // One of the menu bar's menus is about to open, so that what it shows
    // can be brought up to date first; the backend calls it with the
    // window locked.
    virtual void MenusBeginning();
    // The program came to the front (one of its windows has the focus: this
    // one, a dialog, the debugger) or went behind another program's (none
    // has); focus moving between its own windows is neither. The backend
    // calls it with the window locked.
    virtual void ProgramActivated(bool active);
    // For the backend: the user resized the window's content to this size.
    void resizedByUser(float width, float height);

    void Show();
    void Hide();
    bool IsHidden() const { return hidden_; }
    bool IsExposed() const { return exposed_; }
    // Hook: after the window became exposed or stopped being.
    virtual void ExposureChanged(bool exposed);
    // For the backend, with the window locked: what the window system says.
    void exposureReported(bool exposed);
    // Closes the window (hides it and takes it from the application's list).
    void Quit();
    bool IsClosed() const { return closed_; }

    void AddChild(BView* view);
    void AddChild(BMenuBar* menuBar);
    BMenuBar* KeyMenuBar() const { return menuBar_; }
    int32_t CountChildren() const { return int32_t(views_.size()); }
    BView* ChildAt(int32_t index) const;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;

    using BLooper::PostMessage;
    status_t PostMessage(const BMessage* message) override;
    void DispatchMessage(BMessage* message) override;

    // For the backend: its own data for this window.
    void* backendData = nullptr;

private:
    BRect frame_;
    std::string title_;
    std::string onScreenMessage_, overlayText_, placeholderText_;
    uint64_t onScreenMessages_ = 0;
    window_type type_;
    uint32_t flags_;
    bool hidden_ = true;
    bool fullScreen_ = false;
    bigtime_t pulseRate_ = 0;
    bool closed_ = false;
    bool exposed_ = true;
    BMenuBar* menuBar_ = nullptr;
    std::vector<BView*> views_;
};
