#include "app/tarnix_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/keyboard_config.h"
#include "app/menus.h"
#include "app/options.h"
#include "app/play_controls.h"
#include "app/app_settings.h"
#include "app/state_slots.h"
#include "app/window_size.h"
#include "core/core.h"
#include "core/version.h"
#include "files/rom_location.h"
#include "loop/emulation_loop.h"
#include "host/alert.h"
#include "host/gamepad.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/text_dialog.h"
#include "toolkit/view.h"

BRect kWindowFrame(100, 100, 323, 373);  // scale 1: the bar's row and the picture
const char* kWindowName = "Quelvan v" QUELVAN_VERSION;

BMenuBar* menuBar = nullptr;
BView* mView = nullptr;
BBitmap* mOffscreen = nullptr;
uint16_t* mBits = nullptr;
int32_t mBytesPerRow = 0;
BScreen* screen = nullptr;
BFilePanel* Load = nullptr;
char execPath[kPathSize];

BMenu* tmpMenu = nullptr;
BMenu* tmpMenu2 = nullptr;
BMenuItem* romInfoItem = nullptr;
BMenuItem* fSkip[4] = {};
BMenuItem* fController[2] = {};
BMenu* menus[10] = {};
uint8_t controlType = 0;

namespace {

bool pathFits = true;

const char kAboutText[] =
    "Quelvan v" QUELVAN_VERSION " (22.05.2000)\n"
    "Main programming by the Quelvan authors\n"
    "Z80 CPU emulator by the Quelvan authors\n"
    "\n"
    "\tZ80\t7.6 Mhz\n"
    "\t\n";

// Shown in the title while the console monitor holds the picture.
const char kDebugWaitTitle[] = "Quelvan v" QUELVAN_VERSION " - waiting for the console monitor";

// The share of the screen's height a window picked to fit may take.
constexpr float kFitShare = 0.85f;

// The path the core loads the set from: the directory that holds roms/, with its
// trailing '/', or what --roms names.
std::string romBase;

void showAbout() {
    (new BAlert("About Tarnix", kAboutText, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

// What the load at start found: where the set came from, its files and
// whether it is one we know.
void showRomInfo() { platform::showTextDialog("Rom info", emulationCore().romInfoLines()); }

// Joystick adds the pad to the keyboard, which drives the board either way.
void showController(uint8_t type) {
    fController[0]->SetMarked(type == 0);
    fController[1]->SetMarked(type == 1);
    controlType = type;
    platform::setGamepadEnabled(type == 1);
}

void chooseController(uint8_t type) {
    showController(type);
    storeInteger(kControllerSetting, type);
}

void markSpeed(int chosen) {
    for (int i = 0; i < 3; ++i) fSkip[i]->SetMarked(i == chosen);
}

void markFlag(uint32_t command, const std::atomic<uint8_t>& flag) {
    if (BMenuItem* item = menuBar->FindItem(command)) item->SetMarked(flag.load() != 0);
}

// The emulation thread tells the window when the monitor waits; the title
// changes on the window's thread.
void monitorWaiting(bool waiting) {
    if (BWindow* window = menuBar ? menuBar->Window() : nullptr)
        window->PostMessage(waiting ? kMsgMonitorWaiting : kMsgMonitorDone);
}

// A scale given or stored is brought down to what the screen has room
// for: a window larger than the screen could never be seen whole, nor
// resized back by the user.
int initialScale() {
    const BRect available = BScreen().Frame();
    if (launchOptions.scale != 0) return clampScaleToArea(launchOptions.scale, available);
    const int stored = storedInteger(kScaleSetting);
    return stored != 0 ? clampScaleToArea(stored, available) : largestScaleFitting(available, kFitShare);
}

// What the window's view shows the picture at.
int currentScale() {
    const BRect view = mView->Frame();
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

bool setProgramPath(const char* programPath) {
    const size_t length = programPath ? std::strlen(programPath) : 0;
    pathFits = length < sizeof execPath;
    if (!pathFits) {
        execPath[0] = 0;
        return false;
    }
    std::memcpy(execPath, programPath ? programPath : "", length + 1);
    return true;
}

bool programPathFits() { return pathFits; }

void cutToDirectory(char* path) {
    char* slash = std::strrchr(path, '/');
    if (slash)
        slash[1] = 0;
    else
        path[0] = 0;
}

TarnixWindow::TarnixWindow()
    : BWindow(kWindowFrame, kWindowName, B_TITLED_WINDOW, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE) {
    menuBar = new BMenuBar(BRect(0, 0, 224, 20), "main", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    cutToDirectory(execPath);
    mBits = nullptr;

    Load = new BFilePanel(B_OPEN_PANEL);
    BMessage openFile(kMsgOpenFile);
    Load->SetMessage(&openFile);

    Lock();
    buildMenus(menuBar);
    AddChild(menuBar);
    Unlock();

    Lock();
    mView = new BView(BRect(0, 0, kPictureWidth - 1, kPictureHeight - 1), nullptr, B_FOLLOW_ALL_SIDES, 0);
    AddChild(mView);
    mView->MoveBy(0, kMenuBarRows);
    mView->SetViewColor(0, 0, 0, 255);
    mView->SetIntegerScaling(kPictureWidth, kPictureHeight);

    mOffscreen = new BBitmap(BRect(0, 0, 224, 256), B_RGB15);
    mBits = static_cast<uint16_t*>(mOffscreen->Bits());
    mBytesPerRow = mOffscreen->BytesPerRow();
    screen = new BScreen(this);
    blankBitmap();

    cpuThreadId = createEmulationThread(this);
    quitFlag = false;
    Unlock();

    emulationCore().setMonitorWaitObserver(monitorWaiting);
    const int scale = initialScale();
    ResizeTo(float(windowWidth(scale) - 1), float(windowHeight(scale) - 1));
    // A scale the user asked for is the last size used; one picked to fit
    // the screen is not, so that it is picked anew on another screen.
    if (launchOptions.scale != 0) storeInteger(kScaleSetting, scale);

    // A program path too long to keep names no directory: no ROM set.
    romBase = launchOptions.roms.empty() ? quelvan::findRomSet(quelvan::romSearchPlaces(execPath)).path
                                         : romBaseFor(launchOptions.roms);
    // A failed load shows its alert itself; the commands that start emulation
    // show it again.
    if (programPathFits() || !launchOptions.roms.empty())
        (void)emulationCore().loadRomSet(romBase);
    else
        emulationCore().showRomLoadFailure();
    loadKeyboardConfiguration();
}

void TarnixWindow::FrameResized(float, float) {
    if (!IsFullScreen()) storeInteger(kScaleSetting, currentScale());
}

void TarnixWindow::FullScreenChanged(bool on) { storeInteger(kFullscreenSetting, on ? 1 : 0); }

TarnixWindow::~TarnixWindow() = default;

void TarnixWindow::loadKeyboardConfiguration() {
    showController(uint8_t(storedInteger(kControllerSetting)));
    loadKeyboardChoices();
}

void TarnixWindow::MessageReceived(BMessage* message) {
    if (handlePlayControl(this, message->what)) return;
    if (isStateSlotCommand(message->what)) {
        runStateSlotCommand(this, message->what);
        return;
    }
    switch (message->what) {
    case kCmdFreeRom:
        if (romPath[0] != 0) {
            emulationLoop().stop(cpuThreadId);
            clearBitmap();
            // No frame will draw it now: the window shows the black itself.
            mView->DrawBitmap(mOffscreen);
            cpuThreadId = createEmulationThread(this);
        }
        break;
    case kCmdServiceMode:
        Reset();
        break;
    case kCmdPause:
        if (romPath[0] != 0) quelvan::toggleFlag(emulationLoop().wpaused);
        markFlag(kCmdPause, emulationLoop().wpaused);
        break;
    case kCmdReset:
        // Nothing while no set is booted, even after a failed load: only the
        // commands that start emulation say again that it cannot start.
        if (romPath[0] != 0) Reset();
        break;
    case kCmdAbout:
        showAbout();
        break;
    case kCmdDebug:
        quelvan::toggleFlag(emulationLoop().debugOn);
        markFlag(kCmdDebug, emulationLoop().debugOn);
        break;
    case kCmdSpeed30:
        emulationLoop().setSpeed(cpuThreadId, quelvan::kCyclesAt30, quelvan::kPeriodAt30);
        markSpeed(0);
        break;
    case kCmdSpeed60:
        emulationLoop().setSpeed(cpuThreadId, quelvan::kCyclesAt60, quelvan::kPeriodAt60);
        markSpeed(1);
        break;
    case kCmdSpeedUnlimited:
        emulationLoop().setSpeed(cpuThreadId, quelvan::kCyclesAt60, 0);
        markSpeed(2);
        break;
    case kMsgMonitorWaiting:
        SetTitle(kDebugWaitTitle);
        break;
    case kMsgMonitorDone:
        SetTitle(kWindowName);
        break;
    case kCmdRomInfo:
        showRomInfo();
        break;
    case kCmdBoot:
        loadRom("po");
        break;
    case kCmdKeyboard:
        chooseController(0);
        break;
    case kCmdJoystick:
        chooseController(1);
        break;
    default:
        BWindow::MessageReceived(message);
        break;
    }
    // The keyboard configuration codes reach the platform's default handling
    // above, then their own update here.
    if (keyFunctionForCode(message->what) >= 0) applyKeyboardChoice(message->what);
}
