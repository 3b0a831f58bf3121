#include "app/tarnix_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/app_settings.h"
#include "app/commands.h"
#include "app/movie_controls.h"
#include "app/options.h"
#include "app/play_controls.h"
#include "app/rom_sets.h"
#include "app/state_slots.h"
#include "app/window_lock.h"
#include "app/window_size.h"
#include "app/window_tasks.h"
#include "core/core.h"
#include "core/version.h"
#include "files/rom_location.h"
#include "host/alert.h"
#include "host/gamepad.h"
#include "loop/emulation_loop.h"
#include "toolkit/application.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/text_dialog.h"
#include "toolkit/view.h"

const char* const kWindowName = "Quelvan v" QUELVAN_VERSION;

using quelvan::clampScaleToArea;
using quelvan::kMenuBarRows;
using quelvan::kRecentSets;
using quelvan::largestScaleFitting;
using quelvan::recentSets;
using quelvan::rememberRecentSet;
using quelvan::romSetBaseFor;
using quelvan::romSetTitleName;
using quelvan::runWindowTasks;
using quelvan::StateSlotControl;
using quelvan::windowHeight;
using quelvan::windowWidth;

namespace {

const char kAboutText[] = "Quelvan v" QUELVAN_VERSION
                          " (22.05.2000)\n"
                          "Main programming by the Quelvan authors\n"
                          "Z80 CPU emulator by the Quelvan authors\n"
                          "\n"
                          "\tZ80\t7.6 Mhz\n"
                          "\t\n";

// How often the speed readout is made anew, and the board's frame rate.
constexpr bigtime_t kSpeedReadoutPeriod = 500'000;
constexpr double kBoardFrameRate = 60.0;

// Added to the title while the console monitor holds the picture.
const char kDebugWaitMark[] = " - waiting for the console monitor";

// What choosing Controller > Joystick says, and a pad plugged in or out.
const char kNoPadMessage[] = "No game controller connected";
const char kPadConnected[] = " connected";
const char kPadDisconnected[] = " disconnected";

// The window told of pads plugged in and out. The reader tells on the
// emulation thread: the news goes to the window's thread as a task.
std::atomic<TarnixWindow*> padWindow{nullptr};

void tellPadChanged(const std::string& name, bool connected) {
    TarnixWindow* window = padWindow.load();
    if (!window) return;
    quelvan::postWindowTask(*window, [window, name, connected] { window->padChanged(name, connected); });
}

// The share of the screen's height a window picked to fit may take.
constexpr float kFitShare = 0.85f;

// The boxes wait for the user with the window's lock let go, so that the
// emulation thread goes on showing frames meanwhile.
void showAbout(BWindow* window) {
    const WindowLockReleased unlocked(window);
    (new BAlert("About Tarnix", kAboutText, "Ok", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT))->Go();
}

// What the load at start found: where the set came from, its files and
// whether it is one we know.
void showRomInfo(BWindow* window, const quelvan::Core& core) {
    const std::vector<std::string> lines = core.romInfoLines();
    const WindowLockReleased unlocked(window);
    platform::showTextDialog("Rom info", lines);
}

void markSpeed(const WindowMenus& menus, int chosen) {
    for (int i = 0; i < 3; ++i) menus.fSkip[i]->SetMarked(i == chosen);
}

void markFlag(const WindowMenus& menus, uint32_t command, const std::atomic<uint8_t>& flag) {
    if (BMenuItem* item = menus.menuBar->FindItem(command)) item->SetMarked(flag.load() != 0);
}

// A scale given or stored is brought down to what the screen has room
// for: a window larger than the screen could never be seen whole, nor
// resized back by the user.
int initialScale(const LaunchOptions& options, bool turned) {
    const BRect available = BScreen().Frame();
    if (options.scale != 0) return clampScaleToArea(options.scale, available, turned);
    const int stored = storedInteger(kScaleSetting);
    return stored != 0 ? clampScaleToArea(stored, available, turned)
                       : largestScaleFitting(available, kFitShare, turned);
}

// What the window's view shows the picture at.
int currentScale(const BView& shown) {
    const BRect view = shown.Frame();
    const int across = int(view.Width() + 1) / (shown.Turned() ? kPictureHeight : kPictureWidth);
    const int down = int(view.Height() + 1) / (shown.Turned() ? kPictureWidth : kPictureHeight);
    return std::max(kMinScale, std::min({across, down, kMaxScale}));
}

void markTurned(const WindowMenus& menus, bool turned) {
    menus.picture->ItemAt(0)->SetMarked(!turned);
    menus.picture->ItemAt(1)->SetMarked(turned);
}

void markScale(const WindowMenus& menus, int shown) {
    for (int scale = kMinScale; scale <= kMaxScale; ++scale)
        menus.windowSize->ItemAt(scale - kMinScale)->SetMarked(scale == shown);
}

// A directory named by --roms gets the '/' the loader joins names to.
std::string romBaseFor(const std::string& roms) {
    struct stat info;
    if (!roms.empty() && roms.back() != '/' && stat(roms.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return roms + "/";
    return roms;
}

// The labels the debugger window and the console monitor show: those of
// the symbol file beside the set, if there is one; a broken one is only
// worth a warning.
void loadSymbolsBeside(quelvan::Core& core, const std::string& romBase) {
    if (const quelvan::Result read = core.loadSymbolsBeside(romBase); !read.ok())
        std::fprintf(stderr, "quelvan: warning: %s; no labels\n", read.message.c_str());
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
    openSetPanel_ = std::make_unique<BFilePanel>(B_OPEN_PANEL);
    BMessage openSet(kMsgOpenRomSet);
    openSetPanel_->SetMessage(&openSet);
    openSetPanel_->SetTitle("Open ROM set");
    // A folder set opens through any file of its roms/, so those are listed too.
    openSetPanel_->SetNameFilters("ROM sets (*.zip *.ZIP *.rom *.ROM);;All files (*)");

    Lock();
    menus_ = buildMenus(keyboard_);
    AddChild(menus_.menuBar);
    Unlock();

    Lock();
    buildPicture();
    emulation_ = std::make_unique<EmulationControl>(*this, picture_);
    slots_ = std::make_unique<StateSlotControl>(*this, *emulation_, menus_);
    quitFlag_ = false;
    Unlock();

    const bool turned = options.turned || storedInteger(kTurnedSetting) != 0;
    if (options.turned) storeInteger(kTurnedSetting, 1);
    picture_.mView->SetTurned(turned);
    markTurned(menus_, turned);
    chooseSharpFit(storedInteger(kScalingSetting) != 0);
    const int scale = initialScale(options, turned);
    showScale(scale);
    // A scale the user asked for is the last size used; one picked to fit
    // the screen is not, so that it is picked anew on another screen.
    if (options.scale != 0) storeInteger(kScaleSetting, scale);
    loadRomSet(options, pathFits);
    padWindow.store(this);
    platform::setGamepadChangeListener(tellPadChanged);
    loadKeyboardConfiguration();
    refreshRecentSets();
    showPlaceholder();
    choosePauseInBackground(storedInteger(kPauseInBackgroundSetting) != 0);
    chooseShowSpeed(storedInteger(kShowSpeedSetting) != 0);
    quelvan::chooseFastForwardSpeed(*this, *emulation_, storedInteger(kFastForwardSpeedSetting));
    buildMovieControls();
}

void TarnixWindow::buildMovieControls() {
    movies_ = std::make_unique<quelvan::MovieControls>(*this, *emulation_, menus_);
    movies_->applyStoredRunAhead();
}

bool TarnixWindow::movieCommand(const BMessage& message) {
    if (!movies_->handle(message)) return false;
    showWhatRuns();  // a movie started after free ROM runs the machine again
    // The movie's controls let the pulse go when their movie ends; the speed
    // readout still wants it.
    if (showSpeed_ && PulseRate() == 0) SetPulseRate(kSpeedReadoutPeriod);
    return true;
}

void TarnixWindow::setBaseTitle(const char* title) {
    baseTitle_ = title;
    refreshTitle();
}

void TarnixWindow::refreshTitle() {
    const std::string title = quelvan::titleWithMark(baseTitle_, movies_ ? movies_->titleMark() : std::string());
    if (title != Title()) SetTitle(title.c_str());
}

// The view, and the bitmap the emulation thread fills.
void TarnixWindow::buildPicture() {
    picture_.mView = new BView(BRect(0, 0, kPictureWidth - 1, kPictureHeight - 1), nullptr, B_FOLLOW_ALL_SIDES, 0);
    AddChild(picture_.mView);
    picture_.mView->MoveBy(0, kMenuBarRows);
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
    const std::string romBase =
        options.roms.empty() ? quelvan::findRomSet(quelvan::romSearchPlaces(execPath_)).path : romBaseFor(options.roms);
    setBase_ = romBase;
    (void)core.loadRomSet(romBase);  // a failure has shown its alert
}

void TarnixWindow::choosePauseInBackground(bool on) {
    pauseInBackground_ = on;
    if (BMenuItem* item = menus_.menuBar->FindItem(kCmdPauseInBackground)) item->SetMarked(on);
}

void TarnixWindow::chooseShowSpeed(bool on) {
    showSpeed_ = on;
    if (BMenuItem* item = menus_.menuBar->FindItem(kCmdShowSpeed)) item->SetMarked(on);
    speedFrames_ = emulation_->loop().cpuTotalFrames.load();
    speedSince_ = system_time();
    // A movie's mark keeps the pulse it has.
    const bool movieRuns = emulation_->loop().movieStatus().mode != quelvan::MovieMode::kNone;
    if (on || !movieRuns) SetPulseRate(on ? kSpeedReadoutPeriod : 0);
    SetOverlayText("");
}

// The frames run since the last readout, as a rate and as the board's speed:
// 100 % is 60 frames of 7.6 MHz a second.
void TarnixWindow::Pulse() {
    if (!showSpeed_) return;
    const quelvan::EmulationLoop& loop = emulation_->loop();
    const uint32_t frames = loop.cpuTotalFrames.load();
    const bigtime_t now = system_time();
    const bool counted =
        emulation_->running() && loop.wpaused.load() == 0 && frames >= speedFrames_ && now > speedSince_;
    const double rate = counted ? double(frames - speedFrames_) * 1e6 / double(now - speedSince_) : 0.0;
    const double percent = rate * loop.newCpucyclesByFrame.load() / quelvan::kCyclesAt60 / kBoardFrameRate * 100.0;
    speedFrames_ = frames;
    speedSince_ = now;
    char text[48];
    std::snprintf(text, sizeof text, "%.1f fps  %.0f %%", rate, percent);
    SetOverlayText(emulation_->running() ? text : "");
}

void TarnixWindow::MenusBeginning() {
    slots_->refresh();
    markScale(menus_, currentScale(*picture_.mView));
}

void TarnixWindow::showScale(int scale) {
    const bool turned = picture_.mView->Turned();
    ResizeTo(float(windowWidth(scale, turned) - 1), float(windowHeight(scale, turned) - 1));
    markScale(menus_, scale);
}

// Emulation > Scaling: whole multiples, or the largest size that fits.
void TarnixWindow::chooseSharpFit(bool fit) {
    picture_.mView->SetSharpFit(fit);
    menus_.scaling->ItemAt(0)->SetMarked(!fit);
    menus_.scaling->ItemAt(1)->SetMarked(fit);
}

// Emulation > Picture: the window keeps its scale, turned or not, as far as
// the screen has room for it; full screen stays full screen.
void TarnixWindow::chooseTurned(bool turned) {
    const int scale = currentScale(*picture_.mView);
    picture_.mView->SetTurned(turned);
    markTurned(menus_, turned);
    storeInteger(kTurnedSetting, turned ? 1 : 0);
    if (!IsFullScreen()) showScale(clampScaleToArea(scale, BScreen().Frame(), turned));
}

// Emulation > Window size: brought down to what the screen has room for,
// as --scale is, and kept as the user's size.
void TarnixWindow::chooseScale(int scale) {
    const int fitting = clampScaleToArea(scale, BScreen().Frame(), picture_.mView->Turned());
    showScale(fitting);
    storeInteger(kScaleSetting, fitting);
}

void TarnixWindow::ProgramActivated(bool active) {
    quelvan::EmulationLoop& loop = emulation_->loop();
    if (active) {
        if (!std::exchange(pausedInBackground_, false) || loop.wpaused.load() == 0) return;
        loop.wpaused.store(0);
        loop.wake();  // a paused loop waits for the change
        markFlag(menus_, kCmdPause, loop.wpaused);
        return;
    }
    if (!pauseInBackground_ || !emulation_->booted() || loop.wpaused.load() != 0) return;
    loop.wpaused.store(0xFF);
    loop.wake();
    pausedInBackground_ = true;
    markFlag(menus_, kCmdPause, loop.wpaused);
    ShowOnScreenMessage("Paused");
}

// A paused machine runs no frame that would show the reset one: it is
// given one, as F6 would, so that the old picture does not stay.
void TarnixWindow::resetShowingThePicture() {
    emulation_->Reset();
    if (emulation_->running() && emulation_->loop().wpaused.load() != 0) emulation_->loop().requestFrameAdvance();
}

// Opening sets: the dialog, drops, the recent sets; false for other codes.
bool TarnixWindow::setCommand(const BMessage& message) {
    const uint32_t what = message.what;
    if (what == kCmdOpenRomSet) {
        openSetPanel_->Show();
        return true;
    }
    if (what >= kCmdRecentSetFirst && what < kCmdRecentSetFirst + uint32_t(kRecentSets)) {
        const std::vector<std::string> sets = recentSets();
        if (const size_t index = what - kCmdRecentSetFirst; index < sets.size()) openRomSet(sets[index]);
        return true;
    }
    if (what != B_SIMPLE_DATA) return false;
    if (const std::string path = firstRefPath(message); !path.empty()) openRomSet(path);
    return true;
}

// The set is checked whole first: a set that would not load never replaces
// the one running, which goes on as it was.
void TarnixWindow::openRomSet(const std::string& chosen) {
    const std::string base = romSetBaseFor(chosen);
    if (const std::vector<quelvan::RomSetFault> faults = emulation_->core().checkRomSet(base); !faults.empty()) {
        std::string text = quelvan::romSetFaultsText(base, faults);
        std::fprintf(stderr, "quelvan: %s\n", text.c_str());
        if (emulation_->running()) text += "\nThe set running goes on.";
        showWarning(this, "Open ROM set", text);
        return;
    }
    emulation_->freeRom();
    setBase_ = base;
    if (!emulation_->core().loadRomSet(base).ok()) {  // the core's alert names the file and why
        slots_->refresh();
        showSetTitle();
        showPlaceholder();
        return;
    }
    rememberRecentSet(base);
    refreshRecentSets();
    loadRom(base.c_str());
}

void TarnixWindow::refreshRecentSets() {
    if (!menus_.recentSets) return;
    menus_.recentSets->RemoveItems();
    const std::vector<std::string> sets = recentSets();
    // Numbered, most recent first: a path's letters make poor mnemonics.
    for (size_t i = 0; i < sets.size(); ++i) {
        auto* item = new BMenuItem(sets[i].c_str(), new BMessage(kCmdRecentSetFirst + uint32_t(i)));
        item->SetMnemonic(char('1' + i));
        menus_.recentSets->AddItem(item);
    }
    menus_.recentSets->SetEnabled(!sets.empty());
}

// The running set's name after the program's (none while nothing runs),
// and whether the console monitor waits.
void TarnixWindow::showSetTitle() {
    const quelvan::Core& core = emulation_->core();
    std::string title = kWindowName;
    if (emulation_->running() && core.romSetLoaded())
        title += " - " + romSetTitleName(setBase_, core.romSet().verdict == RomSetVerdict::kOurDemoSet);
    if (monitorWaiting_) title += kDebugWaitMark;
    setBaseTitle(title.c_str());
}

void TarnixWindow::showWhatRuns() {
    showSetTitle();
    showPlaceholder();
}

// What to do while nothing runs, instead of a black picture.
void TarnixWindow::showPlaceholder() {
    const char* hint = emulation_->running() ? "" : "File > Boot, or drop a ROM set here";
    if (PlaceholderText() != hint) SetPlaceholderText(hint);
}

void TarnixWindow::FrameResized(float, float) {
    if (IsFullScreen()) return;
    const int scale = currentScale(*picture_.mView);
    storeInteger(kScaleSetting, scale);
    markScale(menus_, scale);
}

void TarnixWindow::FullScreenChanged(bool on) { storeInteger(kFullscreenSetting, on ? 1 : 0); }

void TarnixWindow::ExposureChanged(bool exposed) {
    if (emulation_) emulation_->setShown(exposed);
}

TarnixWindow::~TarnixWindow() {
    platform::setGamepadChangeListener(nullptr);
    padWindow.store(nullptr);
}

void TarnixWindow::loadKeyboardConfiguration() {
    showController(uint8_t(storedInteger(kControllerSetting)));
    if (controlType_ == 1) sayPadStatus();
    keyboard_.loadStored();
}

// Once, as Joystick is chosen: whether a pad is there to play with, and
// which.
void TarnixWindow::sayPadStatus() {
    const std::string name = platform::gamepadName();
    ShowOnScreenMessage(name.empty() ? kNoPadMessage : name + kPadConnected);
}

void TarnixWindow::padChanged(const std::string& name, bool connected) {
    if (controlType_ == 1) ShowOnScreenMessage(name + (connected ? kPadConnected : kPadDisconnected));
}

// Joystick adds the pad to the keyboard, which drives the board either way.
void TarnixWindow::showController(uint8_t type) {
    menus_.fController[0]->SetMarked(type == 0);
    menus_.fController[1]->SetMarked(type == 1);
    controlType_ = type;
    platform::setGamepadEnabled(type == 1);
}

void TarnixWindow::chooseController(uint8_t type) {
    const bool joystickNow = type == 1 && controlType_ != 1;
    showController(type);
    if (joystickNow) sayPadStatus();
    storeInteger(kControllerSetting, type);
}

// The labels are those of the set that runs: read when it starts, while no
// frame runs (the monitor shows them from the first), and dropped by free
// ROM and by the load of another set.
void TarnixWindow::loadRom(const char* path) {
    quelvan::Core& core = emulation_->core();
    if (!emulation_->running() && core.romSetLoaded()) loadSymbolsBeside(core, setBase_);
    if (!emulation_->boot(path)) return;
    menus_.romInfoItem->SetEnabled(true);
    slots_->refresh();
    showSetTitle();
    showPlaceholder();
}

// Made on first use; later uses bring it forward.
void TarnixWindow::openDebugger() {
    if (!debugger_) debugger_ = quelvan::makeDebuggerWindow(*emulation_);
    if (debugger_) debugger_->open();
}

// The dialog's set comes back through the window's queue, so that it is
// applied with the window locked, in order with the menus' choices.
void TarnixWindow::openInputDialog() {
    if (!inputDialog_) inputDialog_ = quelvan::makeInputDialog();
    if (!inputDialog_) return;
    quelvan::InputDialogRequest request;
    request.current = keyboard_.bindings();
    request.defaults = KeyboardConfiguration::defaultBindings();
    request.padChosen = controlType_ == 1;
    request.taken = [this](const quelvan::Bindings& chosen) {
        quelvan::postWindowTask(*this, [this, chosen] { keyboard_.applyBindings(chosen); });
    };
    inputDialog_->open(request);
}

bool TarnixWindow::QuitRequested() {
    emulation_->quit();
    quitFlag_ = true;
    be_app->PostMessage(B_QUIT_REQUESTED);
    return BWindow::QuitRequested();
}

void TarnixWindow::MessageReceived(BMessage* message) {
    const uint32_t what = message->what;
    if (runWindowTasks(*this, what)) {
        showWhatRuns();  // a load finished may have started a machine nothing ran
        return;
    }
    if (what >= kMsgWindowKeyDown && what < kMsgWindowKeyDown + kWindowKeys &&
        slots_->keyDown(WindowKey(what - kMsgWindowKeyDown)))
        return;
    if (handlePlayControl(*this, *emulation_, what)) return;
    // The pulse serves the speed readout and the movie's mark alike.
    if (message->what == B_PULSE) Pulse();
    if (movieCommand(*message)) return;
    if (StateSlotControl::handles(what)) {
        slots_->run(*message);
        return;
    }
    if (!emulationCommand(what) && !windowCommand(what) && !setCommand(*message)) BWindow::MessageReceived(message);
    // A stop by the command may have met a request handed back whose
    // message could not get through: it is finished now.
    runWindowTasks(*this, quelvan::kMsgRunWindowTasks);
    // The keyboard configuration codes reach the platform's default handling
    // above, then their own update here.
    if (const std::string shared = keyboard_.apply(what); !shared.empty()) ShowOnScreenMessage(shared);
}

// The Emulation menu and free ROM; false for any other code.
bool TarnixWindow::emulationCommand(uint32_t what) {
    quelvan::EmulationLoop& loop = emulation_->loop();
    switch (what) {
    case kCmdFreeRom:
        emulation_->freeRom();
        slots_->refresh();
        showSetTitle();
        showPlaceholder();
        return true;
    case kCmdServiceMode:
        resetShowingThePicture();
        return true;
    case kCmdShowSpeed:
        chooseShowSpeed(!showSpeed_);
        storeInteger(kShowSpeedSetting, showSpeed_ ? 1 : 0);
        return true;
    case kCmdPauseInBackground:
        choosePauseInBackground(!pauseInBackground_);
        storeInteger(kPauseInBackgroundSetting, pauseInBackground_ ? 1 : 0);
        return true;
    case kCmdPause:
        pausedInBackground_ = false;
        if (emulation_->booted()) quelvan::toggleFlag(loop.wpaused);
        loop.wake();
        markFlag(menus_, kCmdPause, loop.wpaused);
        if (emulation_->booted()) ShowOnScreenMessage(loop.wpaused.load() != 0 ? "Paused" : "Playing");
        return true;
    case kCmdReset:
        // Nothing while no set is booted, even after a failed load: only the
        // commands that start emulation say again that it cannot start.
        if (emulation_->booted()) resetShowingThePicture();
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
        showAbout(this);
        return true;
    case kMsgMonitorWaiting:
    case kMsgMonitorDone:
        monitorWaiting_ = what == kMsgMonitorWaiting;
        showSetTitle();
        return true;
    case kCmdRomInfo:
        showRomInfo(this, emulation_->core());
        return true;
    case kCmdBoot:
        loadRom("po");
        return true;
    case kCmdDebugger:
        openDebugger();
        return true;
    case kCmdKeyboard:
        chooseController(0);
        return true;
    case kCmdJoystick:
        chooseController(1);
        return true;
    case kCmdConfigureInput:
        openInputDialog();
        return true;
    case kCmdPictureUpright:
    case kCmdPictureTurned:
        chooseTurned(what == kCmdPictureTurned);
        return true;
    case kCmdScalingInteger:
    case kCmdScalingFit:
        chooseSharpFit(what == kCmdScalingFit);
        storeInteger(kScalingSetting, what == kCmdScalingFit ? 1 : 0);
        return true;
    default:
        if (what < kCmdWindowSizeBase + kMinScale || what > kCmdWindowSizeBase + kMaxScale) return false;
        chooseScale(int(what - kCmdWindowSizeBase));
        return true;
    }
}
