// The platform layer on its own: threads and their cooperative stop, the
// looper lock, menus, messages and paths, and the key positions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>

#include "host/kernel.h"
#include "toolkit/looper.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/raw_keys.h"
#include "toolkit/storage.h"

namespace {

// A looper that accepts messages and does nothing with them, so the tests below exercise only the
// locking it inherits from BLooper.
class TestLooper : public BLooper {
public:
    status_t PostMessage(const BMessage*) override { return B_OK; }
    void DispatchMessage(BMessage*) override {}
};

// Written on the spawned thread and read on the test's, hence atomic. Tests share them, so a test
// resets the ones it checks before spawning its thread.
std::atomic<int> passes{0};
std::atomic<bool> returned{false};

// The count rises before each snooze: a nonzero value tells the test that the thread has entered
// the loop, and a final value of 1 that the stop ended the first snooze and no second pass began.
int32_t sleepForever(void*) {
    while (!thread_stop_requested()) {
        ++passes;
        snooze(60'000'000);
    }
    // Takes a moment to finish, so that a stop that did not wait for the
    // thread would return before this is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    returned = true;
    return 0;
}

// got starts true, so finding it false proves that Lock() returned and refused; a thread that
// never came that far would leave it true.
struct LockAttempt {
    TestLooper* looper;
    std::atomic<bool> waiting{false};
    std::atomic<bool> got{true};
};

int32_t lockOnce(void* data) {
    auto* attempt = static_cast<LockAttempt*>(data);
    // Set before the call because a blocked thread can set nothing. It therefore says only that
    // Lock() comes next, which is why the test sleeps a little longer after seeing it.
    attempt->waiting = true;
    attempt->got = attempt->looper->Lock();
    if (attempt->got) attempt->looper->Unlock();
    return 0;
}

}  // namespace

TEST(RawKeys, PositionsGiveTheBoardAndMenuKeyNumbers) {
    struct Case {
        uint32_t evdev;
        uint8_t raw;
    };
    // A raw code of 0 means that no key is there. Evdev 84 is a gap among mapped codes (108 still
    // has a key), 128 is the first value past seven bits, and 0xFFFFFFFF would turn into -1 if
    // handled as a signed int.
    const Case cases[] = {
        {1, 0x01},   {59, 0x02}, {88, 0x0D}, {41, 0x11},   {2, 0x12},  {3, 0x13},       {4, 0x14},
        {5, 0x15},   {11, 0x1B}, {15, 0x26}, {16, 0x27},   {25, 0x30}, {58, 0x3B},      {30, 0x3C},
        {39, 0x45},  {28, 0x47}, {42, 0x4B}, {44, 0x4C},   {53, 0x55}, {54, 0x56},      {103, 0x57},
        {29, 0x5C},  {56, 0x5D}, {57, 0x5E}, {100, 0x5F},  {97, 0x60}, {105, 0x61},     {108, 0x62},
        {106, 0x63}, {0, 0},     {84, 0},    {127 + 1, 0}, {240, 0},   {0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(raw_key_for_evdev(c.evdev), c.raw) << "evdev " << c.evdev;
}

TEST(Threads, StartOnlyWhenResumed) {
    passes = 0;
    const thread_id thread = spawn_thread(sleepForever, "sleeper", B_NORMAL_PRIORITY, nullptr);
    ASSERT_GE(thread, 0);
    thread_info info;
    ASSERT_EQ(get_thread_info(thread, &info), B_OK);
    EXPECT_EQ(info.state, B_THREAD_SUSPENDED);
    EXPECT_STREQ(info.name, "sleeper");
    EXPECT_EQ(kill_thread(thread), B_OK);  // never ran: simply removed
    EXPECT_EQ(passes.load(), 0);
    // Killing a suspended thread retires its id, so both later calls report an unknown thread, not
    // a wrong state.
    EXPECT_EQ(get_thread_info(thread, &info), B_BAD_THREAD_ID);
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_ID);
}

TEST(Threads, StopWakesASleepingThreadAndWaitsForIt) {
    passes = 0;
    returned = false;
    const thread_id thread = spawn_thread(sleepForever, "sleeper", B_NORMAL_PRIORITY, nullptr);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // The thread still exists but is no longer suspended, so this is a state error and not an
    // unknown id.
    EXPECT_EQ(resume_thread(thread), B_BAD_THREAD_STATE);
    while (passes.load() == 0) snooze(100);
    EXPECT_EQ(kill_thread(thread), B_OK);  // would take a minute if snooze were not woken
    EXPECT_TRUE(returned.load()) << "the stop returned before the thread had ended";
    EXPECT_EQ(passes.load(), 1);
    EXPECT_EQ(kill_thread(thread), B_BAD_THREAD_ID);
    EXPECT_EQ(kill_thread(-5), B_BAD_THREAD_ID);
}

TEST(Threads, LockGivesUpForAThreadBeingStopped) {
    TestLooper looper;
    ASSERT_TRUE(looper.Lock());
    LockAttempt attempt{&looper};
    const thread_id thread = spawn_thread(lockOnce, "locker", B_NORMAL_PRIORITY, &attempt);
    ASSERT_EQ(resume_thread(thread), B_OK);
    while (!attempt.waiting) snooze(100);
    snooze(2000);  // let it block in Lock()
    // The lock is held here all along: a stop that waited for the lock to be
    // released would never return.
    EXPECT_EQ(kill_thread(thread), B_OK);
    EXPECT_FALSE(attempt.got.load());
    // The refused attempt must leave the lock held by this thread untouched.
    EXPECT_TRUE(looper.IsLocked());
    looper.Unlock();
}

TEST(Threads, LooperLockIsRecursiveAndExclusive) {
    TestLooper looper;
    ASSERT_TRUE(looper.Lock());
    ASSERT_TRUE(looper.Lock());
    EXPECT_EQ(looper.CountLocks(), 2);
    std::atomic<bool> otherGot{false};
    // The lock count here goes 2, 1, 0, and the other thread may enter only at 0. The check after
    // the first Unlock() catches a lock that lets go at 1.
    std::thread other([&] {
        looper.Lock();
        otherGot = true;
        looper.Unlock();
    });
    looper.Unlock();
    snooze(2000);
    EXPECT_FALSE(otherGot.load());  // still held once
    looper.Unlock();
    other.join();
    EXPECT_TRUE(otherGot.load());
    EXPECT_FALSE(looper.IsLocked());
}

TEST(Threads, SnoozeSleepsAtLeastTheTimeAsTheClockMeasuresIt) {
    const bigtime_t start = system_time();
    EXPECT_EQ(snooze(3000), B_OK);
    // Both values are in microseconds. Only the lower bound is checked, since a scheduler may wake
    // a sleeper late.
    EXPECT_GE(system_time() - start, 3000);
}

TEST(Menus, FindItemSearchesSubmenusAndFindMarkedOnlyTheMenu) {
    BMenu root("root");
    auto* sub = new BMenu("sub");
    sub->AddItem(new BMenuItem("deep", new BMessage(42)));
    root.AddItem(new BMenuItem("top", new BMessage(7)));
    root.AddSeparatorItem();
    // Adding a menu wraps it in an item that takes the menu's label. The separator occupies index
    // 1, so this item is at index 2.
    root.AddItem(sub);
    EXPECT_EQ(root.FindItem("deep"), sub->ItemAt(0));
    EXPECT_EQ(root.FindItem(42u), sub->ItemAt(0));
    EXPECT_EQ(root.FindItem(7u), root.ItemAt(0));
    EXPECT_EQ(root.FindItem("none"), nullptr);
    // The suffix picks the overload for message codes; a plain 0 would convert equally well to a
    // label pointer.
    EXPECT_EQ(root.FindItem(0u), nullptr);  // the separator has no message
    sub->ItemAt(0)->SetMarked(true);
    EXPECT_EQ(root.FindMarked(), nullptr);
    EXPECT_EQ(sub->FindMarked(), sub->ItemAt(0));
    EXPECT_EQ(sub->Supermenu(), &root);
    EXPECT_EQ(root.ItemAt(2)->Submenu(), sub);
    EXPECT_STREQ(root.ItemAt(2)->Label(), "sub");
    // Enabling is one state seen from both sides: disabling the item disables its submenu, and
    // enabling the submenu enables the item again.
    root.ItemAt(2)->SetEnabled(false);
    EXPECT_FALSE(sub->IsEnabled());
    sub->SetEnabled(true);
    EXPECT_TRUE(root.ItemAt(2)->IsEnabled());
}

// Chosen keys first, then a free key beginning a word of the label, then
// any free one of it, then a digit shown before the label; a separator and
// what follows a tab have none.
TEST(Menus, EveryItemGetsAMnemonicOfItsOwn) {
    struct Item {
        const char* label;  // null: a separator
        char chosen;
        // The key and its index in the raw label, counting blanks and the ampersand: the d of "Put
        // &down" is at 5. The index is -1 when the label does not contain the key.
        Mnemonic expected;
    };
    // Order matters, as each key is used once. "Speed" has chosen s, so both words of "Show speed"
    // find it taken and h at 1 is next. "Pause" takes p, leaving "Put &down" the d. "S" has no
    // free letter and gets 1; "sp" then gets 2.
    const Item items[] = {
        {"Service mode", 'm', {'m', 8}},
        {"Speed", 's', {'s', 0}},
        {"Show speed", 0, {'h', 1}},
        {nullptr, 0, {}},
        {"Pause\tF9", 0, {'p', 0}},
        {"Put &down", 0, {'d', 5}},
        {"S", 0, {'1', -1}},
        {"Undo", 'z', {'z', -1}},
        {"  Quiet", 0, {'q', 2}},
        {"sp", 0, {'2', -1}},
    };
    BMenu menu("menu");
    for (const Item& item : items) {
        if (!item.label) {
            menu.AddSeparatorItem();
            continue;
        }
        auto* entry = new BMenuItem(item.label, new BMessage(1));
        entry->SetMnemonic(item.chosen);
        menu.AddItem(entry);
    }
    // Asked for once the menu is complete, because a key chosen by a later item also limits the
    // earlier ones. The result has an entry for separators too, so it shares its indices with the
    // table.
    const std::vector<Mnemonic> mnemonics = menuMnemonics(menu);
    ASSERT_EQ(mnemonics.size(), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        SCOPED_TRACE(items[i].label ? items[i].label : "separator");
        EXPECT_EQ(mnemonics[i].key, items[i].expected.key);
        EXPECT_EQ(mnemonics[i].at, items[i].expected.at);
    }
}

TEST(Storage, RefsTravelInMessagesAndGiveTheirPath) {
    BMessage message(0x8001);
    entry_ref ref("/roms/dir", "file.rom");
    ASSERT_EQ(message.AddRef("refs", &ref), B_OK);
    // The lookups go to the copy, which shows that copying a message carries its refs along.
    BMessage copy(message);
    entry_ref found;
    ASSERT_EQ(copy.FindRef("refs", &found), B_OK);
    EXPECT_EQ(copy.FindRef("other", &found), B_NAME_NOT_FOUND);
    // The name exists but holds a single ref, at index 0, so the index is at fault and not the
    // name.
    EXPECT_EQ(copy.FindRef("refs", 1, &found), B_BAD_INDEX);
    BEntry entry(&found);
    BPath path;
    ASSERT_EQ(entry.GetPath(&path), B_OK);
    EXPECT_STREQ(path.Path(), "/roms/dir/file.rom");
    entry_ref none;
    BEntry bad(&none);
    EXPECT_NE(bad.GetPath(&path), B_OK);
    // The path still held the earlier result; a failed GetPath() must clear it so that no caller
    // uses a stale one.
    EXPECT_EQ(path.Path(), nullptr);
}
