// The application object of Quelvan. Once it runs it builds and shows the
// main window (full screen if asked for or remembered, booting at once with
// --boot); a file message (code 0x8001, the file under "refs") boots
// emulation as Boot does, recording that file's path.
#pragma once

#include <string>

#include "app/options.h"
#include "toolkit/application.h"

class TarnixWindow;

class TarnixApp : public BApplication {
public:
    // What the program was started with, and its path (argv[0]), for the
    // window it builds.
    TarnixApp(const LaunchOptions& options, std::string programPath);
    ~TarnixApp() override;

    void MessageReceived(BMessage* message) override;
    void ReadyToRun() override;

    TarnixWindow* mWindow = nullptr;

private:
    void openRomSet(const BMessage& message);
    const LaunchOptions options_;
    const std::string programPath_;
};
