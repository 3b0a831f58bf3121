/*
 * Drives the pad reader through an SDL virtual joystick and gives back the three port bytes that
 * one poll produces. press() and move() only change state held by SDL, so nothing reaches the
 * ports until pollPorts() runs. joystick_ is the state the methods share: it is null after a
 * failed plug-in or an unplug, and button and axis calls then do nothing.
 */
#include "virtual_pad.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "gamepad_sdl/gamepad_sdl.h"
#include "host/gamepad.h"
#include "input/input.h"

// GoogleTest calls this to print Ports in a failed comparison; kIdlePorts comes out as {F0 F0 F0}.
void PrintTo(const Ports& ports, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, "{%02X %02X %02X}", ports.f801, ports.f803, ports.f805);
    *out << text;
}

Ports pollPorts() {
    // Filled with a nonzero value first, so an entry that the poll leaves unwritten fails the
    // check below instead of passing on an old 0.
    std::memset(IOBuffer, 0xCC, sizeof IOBuffer);
    acquire_keyboard(quelvan::pollInputPorts());
    for (int i = 0; i < 256; ++i)
        if (i != 1 && i != 3 && i != 5) {
            EXPECT_EQ(IOBuffer[i], 0) << "entry " << i;
        }
    return {IOBuffer[1], IOBuffer[3], IOBuffer[5]};
}

VirtualPad::VirtualPad() {
    platform::setGamepadReader(platform::readSdlGamepad);
    platform::setGamepadEnabled(true);
    platform::setGamepadFocus(true);
    platform::pollGamepad();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each axis: 6 axes give 0x3F.
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.name = "Quelvan test pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    if (device < 0) {
        ADD_FAILURE() << "no virtual pad: " << SDL_GetError();
        // ADD_FAILURE does not stop the test, so the object lives on without a pad; plugged()
        // tells.
        return;
    }
    joystick_ = SDL_JoystickOpen(device);
    if (!joystick_) ADD_FAILURE() << "virtual pad does not open: " << SDL_GetError();
}

VirtualPad::~VirtualPad() { unplug(); }

void VirtualPad::press(SDL_GameControllerButton button, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::move(SDL_GameControllerAxis axis, Sint16 value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
}

void VirtualPad::releaseAll() {
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) press(SDL_GameControllerButton(b), false);
    for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) move(SDL_GameControllerAxis(a), 0);
}

void VirtualPad::unplug() {
    if (!joystick_) return;
    // Read before the close, which ends the handle's life; the search below needs the id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    // Cleared before the search, so the destructor does nothing after an explicit unplug().
    joystick_ = nullptr;
    // The device index may have moved since the pad was plugged in.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id && SDL_JoystickIsVirtual(i)) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    ADD_FAILURE() << "the virtual pad was gone before it was unplugged";
}
