/*
 * Tracks a program's windows in two lists and leaves running, quitting and message delivery to the
 * linked backend. In DispatchMessage(), B_QUIT_REQUESTED asks the open windows and, if all agree,
 * ends the run; other messages go to MessageReceived(). Closing takes a window off the open list,
 * deletion off both.
 */
#include "toolkit/application.h"

#include <algorithm>

#include "toolkit/backend.h"
#include "toolkit/message.h"
#include "toolkit/window.h"

BApplication* be_app = nullptr;

BApplication::BApplication(const char* signature) : signature_(signature ? signature : "") {
    be_app = this;
    platform::backend().applicationCreated(this);
}

BApplication::~BApplication() {
    // Set before the loop: windowDeleted() would otherwise erase from windows_ while it is being
    // walked.
    deleting_ = true;
    for (BWindow* window : windows_) delete window;
    windows_.clear();
    open_.clear();
    platform::backend().applicationDeleted(this);
    if (be_app == this) be_app = nullptr;
}

void BApplication::Run() { platform::backend().runApplication(this); }

void BApplication::Quit() { platform::backend().quitApplication(this); }

void BApplication::ReadyToRun() {}

bool BApplication::QuitRequested() {
    // Every open window is asked; the first one that refuses keeps us running.
    const std::vector<BWindow*> asked = open_;
    // Walks a copy, since a window that quits may leave open_ through windowClosed(). Windows that
    // agreed before a refusal have already quit.
    for (BWindow* window : asked) {
        if (!window->Lock()) return false;
        const bool agrees = window->QuitRequested();
        if (agrees) window->Quit();
        window->Unlock();
        if (!agrees) return false;
    }
    return true;
}

void BApplication::MessageReceived(BMessage*) {}

status_t BApplication::PostMessage(const BMessage* message) {
    if (!message) return B_ERROR;
    // The backend takes over this copy; the caller keeps its own message.
    platform::backend().postToApplication(this, new BMessage(*message));
    return B_OK;
}

void BApplication::DispatchMessage(BMessage* message) {
    if (message->what == B_QUIT_REQUESTED) {
        if (QuitRequested()) Quit();
        return;
    }
    MessageReceived(message);
}

int32_t BApplication::CountWindows() const { return int32_t(open_.size()); }

// Indexes count open windows, so once window 0 closes, the former window 1 is found at 0. Out of
// range gives null.
BWindow* BApplication::WindowAt(int32_t index) const {
    return index >= 0 && index < CountWindows() ? open_[size_t(index)] : nullptr;
}

void BApplication::windowCreated(BWindow* window) {
    windows_.push_back(window);
    open_.push_back(window);
}

void BApplication::windowClosed(BWindow* window) { std::erase(open_, window); }

void BApplication::windowDeleted(BWindow* window) {
    if (deleting_) return;
    std::erase(windows_, window);
    std::erase(open_, window);
}

namespace {
int savedArgc = 0;
char** savedArgv = nullptr;
}  // namespace

namespace platform {
void setCommandLine(int argc, char** argv) {
    savedArgc = argc;
    // Keeps the pointer, not a copy, so the array must outlive its use.
    savedArgv = argv;
}
int commandLineCount() { return savedArgc; }
char** commandLineArguments() { return savedArgv; }
}  // namespace platform
