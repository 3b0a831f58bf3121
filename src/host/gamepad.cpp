/*
 * Joins the board's poll, the window's switches and a pad reader through separate atomics, so
 * threads can set and read them without a lock. pollGamepad checks both switches before it calls
 * the reader, while readGamepadNow goes straight to it. News of a pad runs the other way, from the
 * reader through notifyGamepadChanged to the listener.
 */
#include "host/gamepad.h"

#include <atomic>

namespace {
std::atomic<bool> padEnabled{false};
std::atomic<bool> padFocused{false};
std::atomic<platform::GamepadReader> padReader{nullptr};
std::atomic<platform::GamepadNameReader> nameReader{nullptr};
std::atomic<platform::GamepadChangeListener> changeListener{nullptr};
}  // namespace

namespace platform {

uint16_t pollGamepad() {
    if (!padEnabled.load(std::memory_order_relaxed) || !padFocused.load(std::memory_order_relaxed)) return 0;
    // Loaded once into a local, so a reader removed between the test and the call cannot become a
    // call through null.
    const GamepadReader reader = padReader.load(std::memory_order_acquire);
    return reader ? reader() : 0;
}

uint16_t readGamepadNow() {
    const GamepadReader reader = padReader.load(std::memory_order_acquire);
    return reader ? reader() : 0;
}

std::string gamepadName() {
    const GamepadNameReader reader = nameReader.load(std::memory_order_acquire);
    return reader ? reader() : std::string();
}

void setGamepadEnabled(bool enabled) { padEnabled.store(enabled, std::memory_order_relaxed); }

void setGamepadFocus(bool focused) { padFocused.store(focused, std::memory_order_relaxed); }

void setGamepadReader(GamepadReader reader) { padReader.store(reader, std::memory_order_release); }

void setGamepadNameReader(GamepadNameReader reader) { nameReader.store(reader, std::memory_order_release); }

void setGamepadChangeListener(GamepadChangeListener listener) {
    changeListener.store(listener, std::memory_order_release);
}

void notifyGamepadChanged(const std::string& name, bool connected) {
    if (const GamepadChangeListener listener = changeListener.load(std::memory_order_acquire))
        listener(name, connected);
}

}  // namespace platform
