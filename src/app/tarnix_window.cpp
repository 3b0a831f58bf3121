#include "app/tarnix_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/options.h"
#include "app/play_controls.h"
#include "app/app_settings.h"
#include "app/state_slots.h"
#include "core/core.h"
#include "core/version.h"
#include "files/rom_location.h"
#include "loop/emulation_loop.h"
#include "host/alert.h"
#include "host/gamepad.h"
#include "toolkit/application.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/text_dialog.h"
#include "toolkit/view.h"

const char* const kWindowName = "Quelvan v" QUELVAN_VERSION;

namespace {

const char kAboutText[] =
    "Quelvan v" QUELVAN_VERSION " (22.05.2000)\n"
    "Main programming by the Quelvan authors\n"
    "Z80 CPU emulator by the Quelvan authors\n"
    "\n"
    "\tZ80\t7.6 Mhz\n"
    "\t\n";

// Shown in the title while the console monitor holds the picture.
const char kDebugWaitTitle[] = "Quelvan v" QUELVAN_VERSION " - waiting for the console monitor";

// The window's size for a picture scale: at scale 1 that of kWindowFrame,
// each step adding one picture's width and height.
constexpr float kBaseWidth = 224;
constexpr float kBaseHeight = 276;
// The share of the screen's height a window picked to fit may take.
constexpr float kFitShare = 0.85f;

void showAbout() {
    (new BAlert("About Tarnix", kAboutText, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

// What the load at start found: where the set came from, its files and
// whether it is one we know.
void showRomInfo(const quelvan::Core& core) { platform::showTextDialog("Rom info", core.romInfoLines()); }

void markSpeed(const WindowMenus& menus, int chosen) {
    for (int i = 0; i < 3; ++i) menus.fSkip[i]->SetMarked(i == chosen);
}

void markFlag(const WindowMenus& menus, uint32_t command, const std::atomic<uint8_t>& flag) {
    if (BMenuItem* item = menus.menuBar->FindItem(command)) item->SetMarked(flag.load() != 0);
}

// Window size in pixels for a picture scale.
float windowWidth(int scale) { return kBaseWidth + 1 + float(scale - 1) * kPictureWidth; }
float windowHeight(int scale) { return kBaseHeight + 1 + float(scale - 1) * kPictureHeight; }

// The largest scale whose window fits the screen's width and the share of
// its height.
int scaleForScreen() {
    const BRect available = BScreen().Frame();
    const auto fits = [&](int scale) {
        return windowWidth(scale) <= available.Width() + 1 &&
               windowHeight(scale) <= kFitShare * (available.Height() + 1);
    };
    int scale = kMinScale;
    while (scale < kMaxScale && fits(scale + 1)) ++scale;
    return scale;
}

int initialScale(const LaunchOptions& options) {
    if (options.scale != 0) return options.scale;
    const int stored = storedInteger(kScaleSetting);
    return stored != 0 ? stored : scaleForScreen();
}

// What the window's view shows the picture at.
int currentScale(const BView& shown) {
    const BRect view = shown.Frame();
    const int across = int(view.Width() + 1) / kPictureWidth;
    const int down = int(view.Height() + 1) / kPictureHeight;
    return std::max(kMinScale, std::min({across, down, kMaxScale}));
}

// A directory named by --roms gets the '/' the loader joins names to.
std::string romBaseFor(const std::string& roms) {
    struct stat info;
    if (!roms.empty() && roms.back() != '/' && stat(roms.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return roms + "/";
    return roms;
}

}  // namespace

bool copyProgramPath(char (&execPath)[kPathSize], const char* programPath) {
    const size_t length = programPath ? std::strlen(programPath) : 0;
    if (length >= kPathSize) {
        execPath[0] = 0;
        return false;
    }
    std::memcpy(execPath, programPath ? programPath : "", length + 1);
    return true;
}

void cutToDirectory(char* path) {
    char* slash = std::strrchr(path, '/');
    if (slash)
        slash[1] = 0;
    else
        path[0] = 0;
}

TarnixWindow::TarnixWindow(const LaunchOptions& options, const char* programPath)
    : BWindow(kWindowFrame, kWindowName, B_TITLED_WINDOW, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE) {
    const bool pathFits = copyProgramPath(execPath_, programPath);
    cutToDirectory(execPath_);

    Load = std::make_unique<BFilePanel>(B_OPEN_PANEL);
    BMessage openFile(kMsgOpenFile);
    Load->SetMessage(&openFile);

    Lock();
    menus_ = buildMenus(keyboard_);
    AddChild(menus_.menuBar);
    Unlock();

    Lock();
    buildPicture();
    emulation_ = std::make_unique<EmulationControl>(*this, picture_);
    quitFlag_ = false;
    Unlock();

    const int scale = initialScale(options);
    ResizeTo(windowWidth(scale) - 1, windowHeight(scale) - 1);
    // A scale the user asked for is the last size used; one picked to fit
    // the screen is not, so that it is picked anew on another screen.
    if (options.scale != 0) storeInteger(kScaleSetting, scale);
    loadRomSet(options, pathFits);
    loadKeyboardConfiguration();
}

// The view, and the bitmap the emulation thread fills.
void TarnixWindow::buildPicture() {
    picture_.mView = new BView(BRect(0, 0, 224, 256), nullptr, B_FOLLOW_ALL_SIDES, 0);
    AddChild(picture_.mView);
    picture_.mView->MoveBy(0, 18);
    picture_.mView->SetViewColor(0, 0, 0, 255);
    picture_.mView->SetIntegerScaling(kPictureWidth, kPictureHeight);

    picture_.mOffscreen = std::make_unique<BBitmap>(BRect(0, 0, 224, 256), B_RGB15);
    picture_.mBits = static_cast<uint16_t*>(picture_.mOffscreen->Bits());
    picture_.mBytesPerRow = picture_.mOffscreen->BytesPerRow();
    picture_.screen = std::make_unique<BScreen>(this);
}

// From what --roms names, or else the first place that holds a set. A
// failed load shows its alert itself; the commands that start emulation
// show it again.
void TarnixWindow::loadRomSet(const LaunchOptions& options, bool pathFits) {
    quelvan::Core& core = emulation_->core();
    // A program path too long to keep names no directory: no ROM set.
    if (!pathFits && options.roms.empty()) {
        core.showRomLoadFailure();
        return;
    }
    // The directory that holds roms/, with its trailing '/', or what --roms names.
    const std::string romBase = options.roms.empty() ? quelvan::findRomSet(quelvan::romSearchPlaces(execPath_)).path
                                                     : romBaseFor(options.roms);
    (void)core.loadRomSet(romBase);
}

void TarnixWindow::FrameResized(float, float) {
    if (!IsFullScreen()) storeInteger(kScaleSetting, currentScale(*picture_.mView));
}

void TarnixWindow::FullScreenChanged(bool on) { storeInteger(kFullscreenSetting, on ? 1 : 0); }

void TarnixWindow::ExposureChanged(bool exposed) {
    if (emulation_) emulation_->setShown(exposed);
}

TarnixWindow::~TarnixWindow() = default;

void TarnixWindow::loadKeyboardConfiguration() {
    showController(uint8_t(storedInteger(kControllerSetting)));
    keyboard_.loadStored();
}

// Joystick adds the pad to the keyboard, which drives the board either way.
void TarnixWindow::showController(uint8_t type) {
    menus_.fController[0]->SetMarked(type == 0);
    menus_.fController[1]->SetMarked(type == 1);
    controlType_ = type;
    platform::setGamepadEnabled(type == 1);
}

void TarnixWindow::chooseController(uint8_t type) {
    showController(type);
    storeInteger(kControllerSetting, type);
}

void TarnixWindow::loadRom(const char* path) {
    if (!emulation_->boot(path)) return;
    menus_.romInfoItem->SetEnabled(true);
    menus_.tmpMenu->SetEnabled(true);
    menus_.tmpMenu2->SetEnabled(true);
    refreshStateSlotLabels(emulation_->core(), menus_);
}

bool TarnixWindow::QuitRequested() {
    emulation_->quit();
    quitFlag_ = true;
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}

void TarnixWindow::MessageReceived(BMessage* message) {
    const uint32_t what = message->what;
    if (handlePlayControl(*this, *emulation_, what)) return;
    if (isStateSlotCommand(what)) {
        runStateSlotCommand(*this, *emulation_, menus_, what);
        return;
    }
    if (!emulationCommand(what) && !windowCommand(what)) BWindow::MessageReceived(message);
    // The keyboard configuration codes reach the platform's default handling
    // above, then their own update here.
    keyboard_.apply(what);
}

// The Emulation menu and free ROM; false for any other code.
bool TarnixWindow::emulationCommand(uint32_t what) {
    quelvan::EmulationLoop& loop = emulation_->loop();
    switch (what) {
    case kCmdFreeRom:
        emulation_->freeRom();
        return true;
    case kCmdServiceMode:
        emulation_->Reset();
        return true;
    case kCmdPause:
        if (emulation_->booted()) quelvan::toggleFlag(loop.wpaused);
        loop.wake();
        markFlag(menus_, kCmdPause, loop.wpaused);
        return true;
    case kCmdReset:
        // Nothing while no set is booted, even after a failed load: only the
        // commands that start emulation say again that it cannot start.
        if (emulation_->booted()) emulation_->Reset();
        return true;
    case kCmdDebug:
        quelvan::toggleFlag(loop.debugOn);
        loop.wake();
        markFlag(menus_, kCmdDebug, loop.debugOn);
        return true;
    case kCmdSpeed30:
        emulation_->setSpeed(quelvan::kCyclesAt30, quelvan::kPeriodAt30);
        markSpeed(menus_, 0);
        return true;
    case kCmdSpeed60:
        emulation_->setSpeed(quelvan::kCyclesAt60, quelvan::kPeriodAt60);
        markSpeed(menus_, 1);
        return true;
    case kCmdSpeedUnlimited:
        emulation_->setSpeed(quelvan::kCyclesAt60, 0);
        markSpeed(menus_, 2);
        return true;
    default:
        return false;
    }
}

// The other menus and the emulation thread's messages; false for any other code.
bool TarnixWindow::windowCommand(uint32_t what) {
    switch (what) {
    case kCmdAbout:
        showAbout();
        return true;
    case kMsgMonitorWaiting:
        SetTitle(kDebugWaitTitle);
        return true;
    case kMsgMonitorDone:
        SetTitle(kWindowName);
        return true;
    case kCmdRomInfo:
        showRomInfo(emulation_->core());
        return true;
    case kCmdBoot:
        loadRom("po");
        return true;
    case kCmdKeyboard:
        chooseController(0);
        return true;
    case kCmdJoystick:
        chooseController(1);
        return true;
    default:
        return false;
    }
}
