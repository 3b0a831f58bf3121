// A game controller for tests, without hardware: an SDL virtual joystick
// that SDL maps as a game controller with every standard button and axis,
// so that button i is SDL_CONTROLLER_BUTTON i and axis i is
// SDL_CONTROLLER_AXIS i. The program's own pad reader (gamepad_sdl/gamepad_sdl.h)
// finds it like a real one. Values set here count from the next poll.
// Also the three input ports as one poll leaves them.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <ostream>

struct Ports {
    uint8_t f801, f803, f805;
    bool operator==(const Ports&) const = default;
};
void PrintTo(const Ports& ports, std::ostream* out);
constexpr Ports kIdlePorts{0xF0, 0xF0, 0xF0};

// One poll (acquire_keyboard), as the frame step makes it; it fails the
// test if any entry of the I/O page but the three ports is not 0.
Ports pollPorts();

class VirtualPad {
public:
    // Installs the program's SDL reader and starts SDL through the pad poll
    // first, so that SDL is set up exactly as the program sets it up; that
    // leaves the pad enabled and focused, which the test may change again.
    // Then plugs the pad in.
    VirtualPad();
    ~VirtualPad();  // unplugs it, if still plugged in
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool plugged() const { return joystick_ != nullptr; }
    void press(SDL_GameControllerButton button, bool down = true);
    void move(SDL_GameControllerAxis axis, Sint16 value);
    // Lets go of every button and centres every axis.
    void releaseAll();
    void unplug();

private:
    SDL_Joystick* joystick_ = nullptr;
};
