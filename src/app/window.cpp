/*
 * Builds the main window's menus, view and 16-bit off-screen bitmap, and turns menu commands into
 * calls that stop, reset or retime the emulation thread. setProgramPath has to run before the
 * window is constructed, since the constructor cuts the stored path to its directory and passes
 * that to tn_init. The widgets, the bitmap's pointer and stride, and the controller choice are
 * globals, so the code here works on one window at a time.
 */
#include "app/window.h"

#include <atomic>
#include <cstring>

#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/keyboard_config.h"
#include "app/menus.h"
#include "board/board.h"
#include "driver/emulation_loop.h"
#include "platform/alert.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/storage.h"
#include "platform/view.h"

BRect kWindowFrame(100, 100, 324, 376);
const char* kWindowName = "Quelvan v0.80";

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

// Starts true, so without a setProgramPath call the constructor still calls tn_init, with an empty
// directory.
bool pathFits = true;

const char kAboutText[] =
    "Quelvan v0.80 (22.05.2000)\n"
    "Main programming by the Quelvan authors\n"
    "Z80 CPU emulator by the Quelvan authors\n"
    "\n"
    "\tZ80\t7.6 Mhz\n"
    "\t\n";

void showAbout() {
    (new BAlert("About Tarnix", kAboutText, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

// Marks one item and unmarks the other, so the two act as a radio pair. Both fController entries
// must already point to menu items.
void chooseController(uint8_t type) {
    fController[0]->SetMarked(type == 0);
    fController[1]->SetMarked(type == 1);
    controlType = type;
}

}  // namespace

// The strict comparison leaves room for the terminating zero, which the copy of length + 1 bytes
// includes. A null path is stored as an empty one and counts as fitting.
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

// The slash itself stays, so a file name can be appended directly: "/games/tn" becomes "/games/",
// while a bare "tn" becomes empty.
void cutToDirectory(char* path) {
    char* slash = std::strrchr(path, '/');
    if (slash)
        slash[1] = 0;
    else
        path[0] = 0;
}

TarnixWindow::TarnixWindow()
    : BWindow(kWindowFrame, kWindowName, B_TITLED_WINDOW, B_NOT_RESIZABLE | B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE) {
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
    mView = new BView(BRect(0, 0, 224, 256), nullptr, B_FOLLOW_ALL_SIDES, 0);
    AddChild(mView);
    mView->MoveBy(0, 18);
    mView->SetViewColor(0, 0, 0, 255);

    // BRect edges are inclusive, so this is 225 by 257 pixels. A row needs 450 bytes but may be
    // padded, which is why the stride is read from the bitmap.
    mOffscreen = new BBitmap(BRect(0, 0, 224, 256), B_RGB15);
    mBits = static_cast<uint16_t*>(mOffscreen->Bits());
    mBytesPerRow = mOffscreen->BytesPerRow();
    screen = new BScreen(this);
    blankBitmap();

    // Created once the bitmap, its pointer and its stride are set, so the thread can't find them
    // unset.
    cpuThreadId = createEmulationThread(this);
    quitFlag = false;
    Unlock();

    // A program path too long to keep names no directory: no ROM set.
    if (programPathFits())
        tn_init(execPath);
    else
        tn_showRomLoadAlert();
    loadKeyboardConfiguration();
}

TarnixWindow::~TarnixWindow() = default;

void TarnixWindow::loadKeyboardConfiguration() {}

void TarnixWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kCmdFreeRom:
        // An empty romPath means nothing was booted, so there is no run to end. The thread stops
        // before the bitmap is cleared, or it could draw over the cleared picture; a new one then
        // takes its place in cpuThreadId.
        if (romPath[0] != 0) {
            stopEmulationThread(cpuThreadId);
            clearBitmap();
            cpuThreadId = createEmulationThread(this);
        }
        break;
    case kCmdServiceMode:
        Reset();
        break;
    case kCmdPause:
        if (romPath[0] != 0) toggleFlag(wpaused);
        break;
    case kCmdReset:
        // With no set loaded the user gets the alert; with a set loaded but nothing booted, the
        // command does nothing.
        if (!tn_romSetLoaded())
            tn_showRomLoadAlert();
        else if (romPath[0] != 0)
            Reset();
        break;
    case kCmdAbout:
        showAbout();
        break;
    case kCmdDebug:
        toggleFlag(debugOn);
        break;
    case kCmdSpeed30:
        setSpeed(cpuThreadId, kCyclesAt30, kPeriodAt30);
        break;
    case kCmdSpeed60:
        setSpeed(cpuThreadId, kCyclesAt60, kPeriodAt60);
        break;
    case kCmdSpeedUnlimited:
        // Keeps the cycle count of the 60 setting and changes just the period, to 0.
        setSpeed(cpuThreadId, kCyclesAt60, 0);
        break;
    case kCmdRomInfo:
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
