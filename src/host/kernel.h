// Threads and time, as the emulation thread and its pacing use them.
//
// spawn_thread makes a thread that waits, suspended, until resume_thread
// starts it. kill_thread is a cooperative stop with a wait: it asks the
// thread to stop, wakes it wherever it waits in this layer (snooze, a
// looper's Lock), and returns only once the thread has ended, so nothing of
// that thread runs after it. The thread notices the request through
// thread_stop_requested(): snooze returns early, and Lock() gives up and
// returns false. A waiting point outside this layer (such as the console
// monitor's read) must be ended by the caller before it kills. Nothing is
// ever killed asynchronously. A thread must not kill itself.
//
// system_time is a monotonic clock in microseconds; snooze sleeps at least
// the given time unless a stop is requested.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "host/support.h"

using thread_id = int32_t;
using thread_func = int32_t (*)(void*);

constexpr int32_t B_NORMAL_PRIORITY = 10;

constexpr status_t B_BAD_THREAD_ID = -2147479551;
constexpr status_t B_BAD_THREAD_STATE = -2147479548;
constexpr status_t B_INTERRUPTED = -2147483638;
constexpr status_t B_NO_MORE_THREADS = -2147479552;

enum thread_state { B_THREAD_RUNNING = 1, B_THREAD_SUSPENDED = 5 };

struct thread_info {
    thread_id thread;
    char name[32];
    int32_t priority;
    thread_state state;
};

// A new thread, suspended until resume_thread. The priority is recorded
// (get_thread_info reports it) but not applied: every thread runs at the
// host's normal priority.
thread_id spawn_thread(thread_func entry, const char* name, int32_t priority, void* data);
status_t resume_thread(thread_id thread);
// Not a kill: a cooperative stop that waits. Asks the thread to stop, wakes
// it from snooze or a looper's Lock, and returns once it has ended; a thread
// never started is removed. A negative or ended id gives B_BAD_THREAD_ID.
status_t kill_thread(thread_id thread);
status_t get_thread_info(thread_id thread, thread_info* info);
// The calling thread's id; 0 for a thread this layer did not spawn.
thread_id find_thread(const char* name);

// True once kill_thread has been called for the calling thread.
bool thread_stop_requested();

bigtime_t system_time();
status_t snooze(bigtime_t microseconds);

namespace platform {

// Registers a condition variable the calling thread is about to wait on, so
// that kill_thread can wake it. Construct before taking `mutex`, wait while
// checking thread_stop_requested() under `mutex`, destroy after releasing it.
class StopWakeup {
public:
    StopWakeup(std::mutex& mutex, std::condition_variable& wake);
    ~StopWakeup();
    StopWakeup(const StopWakeup&) = delete;
    StopWakeup& operator=(const StopWakeup&) = delete;
};

}  // namespace platform
