// The application object of Quelvan. Once it runs it builds and shows the
// main window (full screen if asked for or remembered, booting at once with
// --boot); a file message (code 0x8001, the file under "refs") boots
// emulation as Boot does, recording that file's path.
#pragma once

#include "toolkit/application.h"

class TarnixWindow;

class TarnixApp : public BApplication {
public:
    TarnixApp();
    ~TarnixApp() override;

    void MessageReceived(BMessage* message) override;
    void ReadyToRun() override;

    TarnixWindow* mWindow = nullptr;
};
