// A message loop with a lock. Lock() is recursive: the thread that holds it
// may take it again and must release it as often. The window's lock keeps
// its views and menus to one thread at a time; the backend holds it while it
// hands a message to MessageReceived or QuitRequested.
//
// A thread whose stop has been requested (kill_thread) never waits for the
// lock: Lock() returns false at once, and a wait already in progress ends
// with false. So the thread that stops another while holding the lock can
// never deadlock with it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "host/support.h"

class BMessage;

class BLooper {
public:
    BLooper() = default;
    virtual ~BLooper() = default;
    BLooper(const BLooper&) = delete;
    BLooper& operator=(const BLooper&) = delete;

    bool Lock();
    void Unlock();
    bool IsLocked() const;  // by the calling thread
    int32_t CountLocks() const;

    // Delivers a copy of the message to this looper's MessageReceived (or
    // QuitRequested for B_QUIT_REQUESTED), on the looper's thread.
    virtual status_t PostMessage(const BMessage* message) = 0;
    status_t PostMessage(uint32_t command);

    virtual void MessageReceived(BMessage* message);
    virtual bool QuitRequested();

    // Hands one message over, the lock being held: B_QUIT_REQUESTED to
    // QuitRequested (and closes when it agrees), anything else to
    // MessageReceived. Backends call it.
    virtual void DispatchMessage(BMessage* message) = 0;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    int32_t count_ = 0;
};
