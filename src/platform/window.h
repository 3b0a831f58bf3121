// A window: a frame on the screen (content area, inclusive coordinates), a
// title, a menu bar and views. Its lock is the looper's; everything that
// touches its views or menus from another thread takes it first. Messages
// posted to it are dispatched on the window's thread with the lock held:
// B_QUIT_REQUESTED to QuitRequested, which closes the window when it
// returns true; every other one to MessageReceived.
//
// The window belongs to the application, which deletes it; a closed window
// is only hidden until then. It owns its menu bar and views.
#pragma once

#include <string>
#include <vector>

#include "platform/interface.h"
#include "platform/looper.h"

class BMenuBar;
class BView;

class BWindow : public BLooper {
public:
    BWindow(BRect frame, const char* title, window_type type, uint32_t flags,
            uint32_t workspace = B_CURRENT_WORKSPACE);
    ~BWindow() override;

    BRect Frame() const { return frame_; }
    const char* Title() const { return title_.c_str(); }
    window_type Type() const { return type_; }
    uint32_t Flags() const { return flags_; }

    void Show();
    void Hide();
    bool IsHidden() const { return hidden_; }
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
    window_type type_;
    uint32_t flags_;
    bool hidden_ = true;
    bool closed_ = false;
    BMenuBar* menuBar_ = nullptr;
    std::vector<BView*> views_;
};
