#include "app/tarnix_app.h"

#include <utility>
#include "app/commands.h"

#include "app/app_settings.h"
#include "app/tarnix_window.h"
#include "core/core.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"

TarnixApp::TarnixApp(const LaunchOptions& options, std::string programPath)
    : BApplication("application/x-wnd.Tarnix"), options_(options), programPath_(std::move(programPath)) {}

TarnixApp::~TarnixApp() = default;

// The Open ROM set panel's choice, for the window.
void TarnixApp::openRomSet(const BMessage& message) {
    const std::string path = firstRefPath(message);
    if (path.empty() || !mWindow) return;
    if (!mWindow->Lock()) return;
    mWindow->openRomSet(path);
    mWindow->Unlock();
}

void TarnixApp::ReadyToRun() {
    mWindow = new TarnixWindow(options_, programPath_.c_str());
    if (options_.fullScreen || storedInteger(kFullscreenSetting) != 0) mWindow->SetFullScreen(true);
    mWindow->Show();
    // A set that did not load has said so once already: booting it would
    // only say it again.
    if (options_.boot && mWindow->emulation().core().romSetLoaded()) mWindow->PostMessage(kCmdBoot);
}

void TarnixApp::MessageReceived(BMessage* message) {
    if (message->what == kMsgOpenRomSet) {
        openRomSet(*message);
        return;
    }
    if (message->what != kMsgOpenFile) {
        BApplication::MessageReceived(message);
        return;
    }
    // A message without a usable file is ignored.
    entry_ref ref;
    if (message->FindRef("refs", &ref) != B_OK) return;
    BEntry entry(&ref, false);
    BPath path;
    if (entry.GetPath(&path) != B_OK || !path.Path() || !mWindow) return;
    if (!mWindow->Lock()) return;
    mWindow->loadRom(path.Path());
    mWindow->Unlock();
}
