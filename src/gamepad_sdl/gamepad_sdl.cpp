// The game controller over SDL2's game controller API.
//
// Which thread pumps SDL's events: none. SDL's queue is never read, so
// joystick and controller events are switched off (nothing would drain
// them), and what pumping would do for the pad, SDL_GameControllerUpdate
// does here: it reads the open pad's state and lets SDL's device drivers
// notice pads plugged in or out. It runs on whichever thread reads the pad,
// which in the program is the emulation thread, once per frame, first
// thing; a restart ends one emulation thread before it starts the next, and
// the mutex below serialises readers anyway. That is safe because SDL is
// started with SDL_INIT_GAMECONTROLLER alone: SDL's rule that events be
// pumped on the thread that set up video concerns video, which is never set
// up here, and the joystick calls take SDL's joystick lock themselves.
//
// Cost: without a pad, a count of SDL's devices, and every kRescanMs an
// update so that SDL notices a pad plugged in. With a pad, one update a
// frame.
#include "gamepad_sdl/gamepad_sdl.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "host/gamepad.h"

namespace {

constexpr Uint64 kRescanMs = 500;
// Half the stick's travel each way: a stick resting off centre, or pushed
// along the other axis, gives no direction.
constexpr Sint16 kStickDeadZone = 16384;

struct ButtonBit {
    SDL_GameControllerButton button;
    uint16_t bit;
};
// SDL names face buttons after their positions on an Xbox pad: A south,
// B east, X west, Y north.
constexpr ButtonBit kButtonBits[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, platform::kPadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, platform::kPadRight},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, platform::kPadUp},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, platform::kPadDown},
    {SDL_CONTROLLER_BUTTON_START, platform::kPadStart},    {SDL_CONTROLLER_BUTTON_BACK, platform::kPadBack},
    {SDL_CONTROLLER_BUTTON_A, platform::kPadSouth},        {SDL_CONTROLLER_BUTTON_B, platform::kPadEast},
    {SDL_CONTROLLER_BUTTON_X, platform::kPadWest},         {SDL_CONTROLLER_BUTTON_Y, platform::kPadNorth},
};

enum class SdlState { kNotStarted, kRunning, kUnavailable, kStopped };

// Everything below is guarded by readerMutex.
std::mutex readerMutex;
SdlState sdlState = SdlState::kNotStarted;
SDL_GameController* pad = nullptr;
Uint64 lastRescan = 0;
int knownDevices = -1;

void stopSdl() {
    std::lock_guard lock(readerMutex);
    if (pad) SDL_GameControllerClose(pad);
    pad = nullptr;
    if (sdlState == SdlState::kRunning) SDL_Quit();
    sdlState = SdlState::kStopped;
}

bool startSdl() {
    // SDL would otherwise take over Ctrl+C and the termination signal.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Buttons by position: a Nintendo pad's A (east) is our east button.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "quelvan: game controllers unavailable: %s\n", SDL_GetError());
        return false;
    }
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    // Closed again at exit: what SDL holds is freed, not left to the end of
    // the process (where a leak checker would count it).
    std::atexit(stopSdl);
    return true;
}

bool sdlRunning() {
    if (sdlState == SdlState::kNotStarted) sdlState = startSdl() ? SdlState::kRunning : SdlState::kUnavailable;
    return sdlState == SdlState::kRunning;
}

std::string padName() {
    const char* name = pad ? SDL_GameControllerName(pad) : nullptr;
    return name ? name : "";
}

// Opens the first game controller, looking again only when SDL's device
// count changed or a rescan is due (SDL sees a real pad plugged in only
// while it is updated; a virtual one at once).
void openFirstPad() {
    const Uint64 now = SDL_GetTicks64();
    const bool rescan = knownDevices < 0 || now - lastRescan >= kRescanMs;
    if (rescan) {
        SDL_GameControllerUpdate();
        lastRescan = now;
    }
    const int devices = SDL_NumJoysticks();
    if (!rescan && devices == knownDevices) return;
    knownDevices = devices;
    for (int i = 0; i < devices && !pad; ++i)
        if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
    if (!pad) return;
    SDL_GameControllerUpdate();  // what it already holds counts at once
    platform::notifyGamepadChanged(padName(), true);
}

// Unplugged: nothing it held stays held, and another pad is looked for at
// once.
void dropPadIfGone() {
    if (SDL_GameControllerGetAttached(pad)) return;
    const std::string name = padName();
    SDL_GameControllerClose(pad);
    pad = nullptr;
    knownDevices = -1;
    platform::notifyGamepadChanged(name, false);
}

uint16_t stickBits(SDL_GameControllerAxis axis, uint16_t negative, uint16_t positive) {
    const Sint16 value = SDL_GameControllerGetAxis(pad, axis);
    if (value < -kStickDeadZone) return negative;
    if (value > kStickDeadZone) return positive;
    return 0;
}

uint16_t heldBits() {
    uint16_t bits = 0;
    for (const ButtonBit& b : kButtonBits)
        if (SDL_GameControllerGetButton(pad, b.button)) bits |= b.bit;
    bits |= stickBits(SDL_CONTROLLER_AXIS_LEFTX, platform::kPadLeft, platform::kPadRight);
    bits |= stickBits(SDL_CONTROLLER_AXIS_LEFTY, platform::kPadUp, platform::kPadDown);  // y grows downwards
    return bits;
}

}  // namespace

namespace platform {

uint16_t readSdlGamepad() {
    std::lock_guard lock(readerMutex);
    if (!sdlRunning()) return 0;
    if (pad) {
        SDL_GameControllerUpdate();
        dropPadIfGone();
    }
    if (!pad) openFirstPad();
    return pad ? heldBits() : 0;
}

std::string sdlGamepadName() {
    std::lock_guard lock(readerMutex);
    if (!sdlRunning()) return {};
    if (pad) dropPadIfGone();
    if (!pad) openFirstPad();
    return padName();
}

}  // namespace platform
