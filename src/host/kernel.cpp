/*
 * Threads are records in a registry keyed by id: spawning files a record without an OS thread,
 * resuming starts its std::thread, and killing removes the record, raises its stop flag, wakes it
 * and joins. A stop needs the target's help: snooze checks the flag under its own mutex, and other
 * waits register through StopWakeup so that they can be woken. A thread-local pointer links
 * running code to its record; it is null on threads not spawned here, for which snooze is a plain
 * sleep.
 */
#include "host/kernel.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace {

struct ThreadRecord {
    thread_id id;
    std::string name;
    int32_t priority;
    thread_func entry;
    void* data;
    std::mutex startMutex;  // guards `thread` and `started`
    std::thread thread;
    std::atomic<bool> started{false};
    std::atomic<bool> stopRequested{false};

    // Where the thread currently waits, so a stop can wake it. Guarded by
    // siteMutex; the thread sets it before it takes the waited-on mutex.
    std::mutex siteMutex;
    std::mutex* waitMutex = nullptr;
    std::condition_variable* waitCondition = nullptr;

    // snooze waits here.
    std::mutex sleepMutex;
    std::condition_variable sleepCondition;
};

std::mutex registryMutex;
// Allocated once and never deleted, so no static destructor destroys a record whose std::thread is
// still joinable, which would call std::terminate.
std::map<thread_id, std::shared_ptr<ThreadRecord>>& registry() {
    static auto* threads = new std::map<thread_id, std::shared_ptr<ThreadRecord>>;
    return *threads;
}
thread_id lastId = 0;
thread_local ThreadRecord* currentThread = nullptr;

std::shared_ptr<ThreadRecord> lookup(thread_id id) {
    std::lock_guard lock(registryMutex);
    auto found = registry().find(id);
    return found == registry().end() ? nullptr : found->second;
}

// The caller must have set stopRequested first. Holding the waited-on mutex while notifying closes
// the gap between a waiter's check of the flag and its wait, and siteMutex keeps the registration
// in place meanwhile.
void wake(ThreadRecord& record) {
    {
        std::lock_guard site(record.siteMutex);
        if (record.waitMutex) {
            std::lock_guard waited(*record.waitMutex);
            record.waitCondition->notify_all();
        }
    }
    std::lock_guard sleeping(record.sleepMutex);
    record.sleepCondition.notify_all();
}

}  // namespace

thread_id spawn_thread(thread_func entry, const char* name, int32_t priority, void* data) {
    if (!entry) return B_BAD_THREAD_ID;
    auto record = std::make_shared<ThreadRecord>();
    record->name = name ? name : "";
    record->priority = priority;
    record->entry = entry;
    record->data = data;
    std::lock_guard lock(registryMutex);
    if (lastId == INT32_MAX) return B_NO_MORE_THREADS;
    record->id = ++lastId;
    registry()[record->id] = record;
    return record->id;
}

status_t resume_thread(thread_id id) {
    auto record = lookup(id);
    if (!record) return B_BAD_THREAD_ID;
    std::lock_guard start(record->startMutex);
    if (record->started.exchange(true)) return B_BAD_THREAD_STATE;
    ThreadRecord* raw = record.get();
    // The bare pointer stays valid because kill_thread holds a shared_ptr until the join, and
    // startMutex makes it wait until this handle is assigned.
    record->thread = std::thread([raw] {
        currentThread = raw;
        raw->entry(raw->data);
    });
    return B_OK;
}

status_t kill_thread(thread_id id) {
    std::shared_ptr<ThreadRecord> record;
    {
        // Taking it out first makes a second kill of the same id a no-op.
        std::lock_guard lock(registryMutex);
        auto found = registry().find(id);
        if (found == registry().end()) return B_BAD_THREAD_ID;
        if (found->second.get() == currentThread) return B_ERROR;
        record = found->second;
        registry().erase(found);
    }
    record->stopRequested.store(true);
    {
        std::lock_guard start(record->startMutex);
        // Claiming started also makes a resume_thread that looked the record up earlier fail with
        // B_BAD_THREAD_STATE.
        if (!record->started.exchange(true)) return B_OK;  // never ran: just forget it
    }
    wake(*record);
    if (record->thread.joinable()) record->thread.join();
    return B_OK;
}

status_t get_thread_info(thread_id id, thread_info* info) {
    auto record = lookup(id);
    if (!record || !info) return B_BAD_THREAD_ID;
    info->thread = record->id;
    std::strncpy(info->name, record->name.c_str(), sizeof info->name - 1);
    info->name[sizeof info->name - 1] = 0;
    info->priority = record->priority;
    // started is never cleared, so a thread whose entry has returned still reports running until
    // it is killed.
    info->state = record->started.load() ? B_THREAD_RUNNING : B_THREAD_SUSPENDED;
    return B_OK;
}

thread_id find_thread(const char* name) {
    if (!name) return currentThread ? currentThread->id : 0;
    std::lock_guard lock(registryMutex);
    // The map iterates by ascending id, so among equal names the earliest spawned wins.
    for (const auto& [id, record] : registry())
        if (record->name == name) return id;
    return B_BAD_THREAD_ID;
}

bool thread_stop_requested() { return currentThread && currentThread->stopRequested.load(); }

bigtime_t system_time() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

status_t snooze(bigtime_t microseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    if (!currentThread) {
        std::this_thread::sleep_until(until);
        return B_OK;
    }
    std::unique_lock lock(currentThread->sleepMutex);
    // The predicate absorbs spurious wakeups and makes a snooze begun after the stop request
    // return at once.
    const bool stopped =
        currentThread->sleepCondition.wait_until(lock, until, [] { return currentThread->stopRequested.load(); });
    return stopped ? B_INTERRUPTED : B_OK;
}

namespace platform {

StopWakeup::StopWakeup(std::mutex& mutex, std::condition_variable& wake) {
    if (!currentThread) return;
    // wake takes siteMutex, then the waited-on mutex; constructing this with that mutex held would
    // reverse the order and could deadlock.
    std::lock_guard site(currentThread->siteMutex);
    currentThread->waitMutex = &mutex;
    currentThread->waitCondition = &wake;
}

StopWakeup::~StopWakeup() {
    if (!currentThread) return;
    std::lock_guard site(currentThread->siteMutex);
    currentThread->waitMutex = nullptr;
    currentThread->waitCondition = nullptr;
}

}  // namespace platform
