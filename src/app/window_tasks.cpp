#include "app/window_tasks.h"

#include <deque>
#include <mutex>
#include <utility>

#include "toolkit/window.h"

namespace quelvan {

namespace {

struct WindowTask {
    const BWindow* window;
    std::function<void()> work;
};

std::mutex tasksMutex;
std::deque<WindowTask> tasks;  // guarded by tasksMutex

// Takes out the window's tasks, keeping the others'.
std::deque<WindowTask> takeTasks(const BWindow& window) {
    std::lock_guard lock(tasksMutex);
    std::deque<WindowTask> taken, kept;
    for (WindowTask& task : tasks) (task.window == &window ? taken : kept).push_back(std::move(task));
    tasks.swap(kept);
    return taken;
}

}  // namespace

void postWindowTask(BWindow& window, std::function<void()> task) {
    {
        std::lock_guard lock(tasksMutex);
        tasks.push_back({&window, std::move(task)});
    }
    window.PostMessage(kMsgRunWindowTasks);
}

// Taken out first: a task may post another one.
bool runWindowTasks(const BWindow& window, uint32_t what) {
    if (what != kMsgRunWindowTasks) return false;
    for (WindowTask& task : takeTasks(window)) task.work();
    return true;
}

void dropWindowTasks(const BWindow& window) { takeTasks(window); }

}  // namespace quelvan
