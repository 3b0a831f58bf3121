/*
 * Builds a recursive lock from an owner id and a count: mutex_ guards just this bookkeeping, while
 * ownership lasts from Lock until the matching Unlock wakes the waiters.
 */
#include "toolkit/looper.h"

#include "host/kernel.h"
#include "toolkit/message.h"

bool BLooper::Lock() {
    const auto me = std::this_thread::get_id();
    platform::StopWakeup wakeup(mutex_, released_);
    std::unique_lock lock(mutex_);
    if (owner_ == me) {
        ++count_;
        return true;
    }
    for (;;) {
        // Tested before ownership on each pass, so a stopped thread that doesn't already hold the
        // lock gets false even when it is free.
        if (thread_stop_requested()) return false;
        if (owner_ == std::thread::id()) break;
        released_.wait(lock);
    }
    owner_ = me;
    count_ = 1;
    return true;
}

void BLooper::Unlock() {
    std::lock_guard lock(mutex_);
    if (owner_ != std::this_thread::get_id() || count_ == 0) return;
    if (--count_ == 0) {
        owner_ = std::thread::id();
        released_.notify_all();
    }
}

bool BLooper::IsLocked() const {
    std::lock_guard lock(mutex_);
    return owner_ == std::this_thread::get_id() && count_ > 0;
}

int32_t BLooper::CountLocks() const {
    std::lock_guard lock(mutex_);
    return count_;
}

status_t BLooper::PostMessage(uint32_t command) {
    BMessage message(command);
    return PostMessage(&message);
}

void BLooper::MessageReceived(BMessage*) {}

bool BLooper::QuitRequested() { return true; }
