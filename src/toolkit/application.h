// The application object: one per program, reachable as be_app. Run()
// calls ReadyToRun once the message loop runs and returns when the
// application quits; messages posted to it reach MessageReceived on the
// application's thread. B_QUIT_REQUESTED asks every open window to quit and
// then ends Run().
//
// The application owns its windows: a window that closes is hidden, and
// every window is deleted with the application.
#pragma once

#include <string>
#include <vector>

#include "toolkit/looper.h"

class BWindow;

class BApplication : public BLooper {
public:
    explicit BApplication(const char* signature);
    ~BApplication() override;

    const char* Signature() const { return signature_.c_str(); }

    // Returns once the application has quit.
    void Run();
    // Ends Run() without asking the windows.
    void Quit();

    virtual void ReadyToRun();
    bool QuitRequested() override;
    void MessageReceived(BMessage* message) override;

    using BLooper::PostMessage;
    status_t PostMessage(const BMessage* message) override;
    void DispatchMessage(BMessage* message) override;

    int32_t CountWindows() const;
    BWindow* WindowAt(int32_t index) const;

    // Window bookkeeping, called by BWindow.
    void windowCreated(BWindow* window);
    void windowClosed(BWindow* window);
    void windowDeleted(BWindow* window);

private:
    std::string signature_;
    std::vector<BWindow*> windows_;  // open and closed, all owned
    std::vector<BWindow*> open_;
    bool deleting_ = false;
};

extern BApplication* be_app;

namespace platform {
// The program's command line, for the backend's own options (Qt's -platform,
// -display and the like). Set it before the application is made; without
// it the backend sees the program's name alone.
void setCommandLine(int argc, char** argv);
int commandLineCount();
char** commandLineArguments();
}  // namespace platform
