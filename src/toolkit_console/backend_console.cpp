/*
 * Runs the toolkit without a display: window and menu notifications do nothing, and application
 * messages wait in a queue. runApplication takes them out one at a time and dispatches them with
 * the application locked, until quitApplication sets the flag that ends the loop. Window messages
 * skip the queue and are dispatched at once on the posting thread. The functions in
 * platform::console let a test watch draws, count or clear queued messages and set the screen
 * size.
 */
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "toolkit/application.h"
#include "toolkit/backend.h"
#include "toolkit/message.h"
#include "toolkit/window.h"
#include "toolkit_console/console_backend.h"

namespace {

class ConsoleBackend final : public platform::Backend {
public:
    void applicationCreated(BApplication*) override {}
    void applicationDeleted(BApplication*) override { clearApplicationMessages(); }

    void runApplication(BApplication* app) override {
        {
            std::lock_guard lock(queueMutex_);
            // Cleared so that the quit which ended an earlier run does not end this one at once.
            quit_ = false;
        }
        if (app->Lock()) {
            app->ReadyToRun();
            app->Unlock();
        }
        for (;;) {
            std::unique_ptr<BMessage> message;
            {
                // The queue lock covers only the wait and the removal. It is released before the
                // dispatch, so a handler can post another message or quit, both of which take this
                // mutex.
                std::unique_lock lock(queueMutex_);
                queueChanged_.wait(lock, [&] { return quit_ || !queue_.empty(); });
                // Quit comes before pending messages: those still queued are not dispatched, and
                // stay until a later run or clearApplicationMessages.
                if (quit_) return;
                // The queue holds raw owning pointers; from here the unique_ptr frees the message,
                // even when the application cannot be locked.
                message.reset(queue_.front());
                queue_.pop_front();
            }
            if (app->Lock()) {
                app->DispatchMessage(message.get());
                app->Unlock();
            }
        }
    }

    void quitApplication(BApplication*) override {
        std::lock_guard lock(queueMutex_);
        quit_ = true;
        queueChanged_.notify_all();
    }

    void postToApplication(BApplication*, BMessage* message) override {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(message);
        queueChanged_.notify_all();
    }

    void windowCreated(BWindow*) override {}
    void windowDeleted(BWindow*) override {}
    void windowShown(BWindow*) override {}
    void windowHidden(BWindow*) override {}
    void windowLayoutChanged(BWindow*) override {}
    void windowTitleChanged(BWindow*) override {}
    void windowFullScreenChanged(BWindow*) override {}
    // No clock of its own: a test sends B_PULSE when it wants one.
    void windowPulseRateChanged(BWindow*) override {}
    void windowOverlayChanged(BWindow*) override {}
    // A small screen unless a test sets another: the window starts at its
    // smallest size.
    BRect screenFrame() override { return screen; }

    // The message has been handled by the time PostMessage returns, so a test sees its effects
    // directly. When the window cannot be locked, the message is dropped and freed.
    void postToWindow(BWindow* window, BMessage* message) override {
        std::unique_ptr<BMessage> owned(message);
        if (!window->Lock()) return;
        window->DispatchMessage(owned.get());
        window->Unlock();
    }

    void viewDrawn(BView* view, const std::vector<BRect>& changed) override {
        // Loaded once, so the pointer tested is the one called even if another thread replaces the
        // observer in between. The observer runs on the drawing thread, before DrawBitmap returns.
        if (auto observer = drawObserver.load()) observer(view, changed);
    }

    void menuItemChanged(BMenuItem*) override {}
    void menuTreeChanged(BMenu*) override {}
    void showFilePanel(BFilePanel*) override {}

    size_t count(uint32_t what) {
        std::lock_guard lock(queueMutex_);
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise; the messages stay queued.
        for (BMessage* message : queue_) n += message->what == what;
        return n;
    }

    void clearApplicationMessages() {
        std::lock_guard lock(queueMutex_);
        // Clearing the deque alone would leak the messages, since it holds plain pointers.
        for (BMessage* message : queue_) delete message;
        queue_.clear();
    }

    std::atomic<platform::console::DrawObserver> drawObserver{nullptr};
    BRect screen{0, 0, 639, 479};

private:
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<BMessage*> queue_;
    bool quit_ = false;
};

ConsoleBackend& consoleBackend() {
    static auto* backend = new ConsoleBackend;  // outlives every static user
    return *backend;
}

}  // namespace

namespace platform {
// The toolkit reaches its backend through this one function, so linking this definition selects
// the console backend for the program.
Backend& backend() { return consoleBackend(); }
}  // namespace platform

namespace platform::console {
void setDrawObserver(DrawObserver observer) { consoleBackend().drawObserver.store(observer); }
size_t countApplicationMessages(uint32_t what) { return consoleBackend().count(what); }
void clearApplicationMessages() { consoleBackend().clearApplicationMessages(); }
void setScreenFrame(const BRect& frame) { consoleBackend().screen = frame; }
}  // namespace platform::console
