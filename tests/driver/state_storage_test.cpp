// Save-state files on disk: where the slots live, a write that never loses
// the old file and keeps it as a backup, reads that refuse what is not a
// state file, and the slot labels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/frame_rotate.h"
#include "core/state_file.h"
#include "loop/state_storage.h"

namespace fs = std::filesystem;

namespace {

const std::string kIdentity = "00c0ffee12345678";

// A file that is missing or cannot be opened comes back as an empty vector, not as an error.
std::vector<uint8_t> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every test gets its own data and home folders; the user's are never seen.
class StateStorage : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp() writes the name it chose over the six X's, so the string must be writable, and
        // `root` is taken from it only afterwards.
        std::string pattern = (fs::temp_directory_path() / "quelvan-states-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // Only named here, not created: the label test relies on nothing being there until a slot
        // path is asked for.
        data = root + "/data";
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("HOME", (root + "/home").c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        fs::remove_all(root);
    }
    // Where stateSlotPath() is expected to put the slots, spelled out here so that the tests do
    // not take the answer from the code they check.
    std::string slotFolder() const { return data + "/quelvan/states/" + kIdentity; }

    std::string root, data;
};

// The permission bits without the file type. A path that cannot be read gives 0, which fails the
// comparison with 0700.
mode_t modeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(StateStorage, SlotsLiveInTheDataFolderUnderTheSetsIdentityInPrivateFolders) {
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 3, path), "");
    EXPECT_EQ(path, slotFolder() + "/slot-3.state");
    for (const std::string& folder : {data + "/quelvan", data + "/quelvan/states", slotFolder()})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_FALSE(fs::exists(path)) << "a path is only a path";

    // Without a usable XDG_DATA_HOME the folder is the one under HOME.
    for (const char* unusable : {"", "relative/data"}) {
        ::setenv("XDG_DATA_HOME", unusable, 1);
        // An empty or relative XDG_DATA_HOME counts as not set, as the XDG base directory rules
        // ask.
        ASSERT_EQ(stateSlotPath(kIdentity, 0, path), "");
        EXPECT_EQ(path, root + "/home/.local/share/quelvan/states/" + kIdentity + "/slot-0.state") << unusable;
    }
}

TEST_F(StateStorage, BadSlotsIdentitiesAndFoldersAreRefusedWithTheReason) {
    // A refusal must leave the caller's string alone; the last line of the test checks this marker
    // after all five refusals.
    std::string path = "untouched";
    // The slot numbers are tried on both sides of the range, above and below zero.
    EXPECT_NE(stateSlotPath(kIdentity, 8, path).message.find("no slot 8"), std::string::npos);
    EXPECT_NE(stateSlotPath(kIdentity, -1, path).message.find("no slot -1"), std::string::npos);
    // The identity becomes a folder name, so slashes and dots in it could lead out of the states
    // folder.
    EXPECT_NE(stateSlotPath("../../etc/passwd", 0, path).message.find("not 16 letters or digits"), std::string::npos);
    EXPECT_NE(stateSlotPath("", 0, path).message.find("not 16 letters or digits"), std::string::npos);
    // A file where a folder should be.
    fs::create_directories(data);
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(data + "/quelvan") << "in the way";
    const std::string why = stateSlotPath(kIdentity, 0, path);
    EXPECT_NE(why.find(data + "/quelvan"), std::string::npos) << why;
    EXPECT_EQ(path, "untouched");
}

TEST_F(StateStorage, AWriteReplacesTheFileWholeAndKeepsTheOldOneAsBackup) {
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 1, path), "");
    // Each write has its own fill byte and length. The third is shorter than the second, so a
    // write over the old file in place would leave a tail of 0x22 behind.
    const std::vector<uint8_t> first(1000, 0x11), second(2000, 0x22), third(500, 0x33);
    ASSERT_EQ(writeStateFile(path, first), "");
    EXPECT_EQ(fileBytes(path), first);
    EXPECT_FALSE(fs::exists(path + ".bak"));
    ASSERT_EQ(writeStateFile(path, second), "");
    EXPECT_EQ(fileBytes(path), second);
    EXPECT_EQ(fileBytes(path + ".bak"), first);
    ASSERT_EQ(writeStateFile(path, third), "");
    EXPECT_EQ(fileBytes(path), third);
    // One generation is kept: the third write makes the second the backup, and the first is gone.
    EXPECT_EQ(fileBytes(path + ".bak"), second);
    // Nothing but the slot and its backup is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(slotFolder()), fs::directory_iterator()), 2);
}

std::string textOf(const std::string& path) {
    const std::vector<uint8_t> bytes = fileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Names only, and sorted, because a directory is listed in no fixed order. Links are listed by
// their own names, also when they lead nowhere.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A slot that is a link (a dotfile manager's, or the user's own) has the
// file it leads to written, or created when the link dangles; the link
// stays, and the backup beside it is a real copy of what that file held.
TEST_F(StateStorage, ALinkedSlotWritesItsFileAndKeepsARealCopyAsBackup) {
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 0, path), "");
    const std::string notes = root + "/notes.txt";
    const std::vector<uint8_t> first(300, 0x66), second(400, 0x77);
    for (const bool dangling : {false, true}) {
        // Both passes begin with an empty slot folder, so no link or backup of the first pass can
        // help the second.
        fs::remove_all(slotFolder());
        fs::create_directories(slotFolder());
        fs::remove(notes);
        if (!dangling) std::ofstream(notes) << "the user's notes";
        // symlink() does not need its target to exist, which is how the second pass gets its
        // dangling link.
        ASSERT_EQ(::symlink(notes.c_str(), path.c_str()), 0);

        ASSERT_EQ(writeStateFile(path, first), "") << dangling;
        EXPECT_EQ(fileBytes(notes), first) << dangling;
        // Reading through the path would look the same if the link had been replaced by a file, so
        // the link itself is checked.
        EXPECT_EQ(fs::read_symlink(path), notes) << dangling;
        if (dangling) {
            // symlink_status() looks at the name itself. A plain exists() would follow a dangling
            // link and miss a backup made as one.
            EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".bak"))) << "there was nothing to keep";
        } else {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path + ".bak")));
            EXPECT_EQ(textOf(path + ".bak"), "the user's notes");
        }
        // By now the linked file exists in both passes, so from here on both expect a backup,
        // holding what the first write put there.
        ASSERT_EQ(writeStateFile(path, second), "") << dangling;
        EXPECT_EQ(fileBytes(notes), second) << dangling;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path + ".bak"))) << dangling;
        EXPECT_EQ(fileBytes(path + ".bak"), first) << dangling;
        EXPECT_EQ(namesIn(slotFolder()), (std::vector<std::string>{"slot-0.state", "slot-0.state.bak"})) << dangling;
        // The linked file lives in `root`, so a temporary made beside it would show up here and
        // not in the slot folder.
        EXPECT_EQ(namesIn(root), (std::vector<std::string>{"data", "notes.txt"})) << "a temporary was left";
    }
}

// A slot that leads to no regular file, or whose backup name leads to the
// slot's own file (as a backup once made by linking a linked slot did), is
// refused with the reason; what is there stays as it was.
TEST_F(StateStorage, ALinkedSlotThatCannotBeKeptSafeIsRefused) {
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 0, path), "");
    const std::string notes = root + "/notes.txt", fifo = root + "/fifo";
    std::ofstream(notes) << "the user's notes";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        // An empty backupLeadsTo means that no backup link is made. `says` is a part of the
        // refusal to look for.
        std::string slotLeadsTo, backupLeadsTo, says;
    };
    // The loop is a link that leads to its own path. In the last case slot and backup both lead to
    // the notes, so making a backup would write over the very file it should keep.
    const Case cases[] = {
        {"a FIFO", fifo, "", "a link to a FIFO, not a regular file"},
        {"a folder", root, "", "a link to a folder, not a regular file"},
        {"a missing folder", root + "/missing/notes.txt", "", "in a folder that does not exist"},
        {"a loop", path, "", "a loop of links"},
        {"a backup that is the slot", notes, notes, "the same file as " + path},
    };
    for (const Case& c : cases) {
        fs::remove_all(slotFolder());
        fs::create_directories(slotFolder());
        ASSERT_EQ(::symlink(c.slotLeadsTo.c_str(), path.c_str()), 0);
        if (!c.backupLeadsTo.empty()) {
            ASSERT_EQ(::symlink(c.backupLeadsTo.c_str(), (path + ".bak").c_str()), 0);
        }
        // Taken after the links are made, so the comparison shows both a temporary left behind and
        // a link removed.
        const auto before = namesIn(slotFolder());
        const std::string why = writeStateFile(path, std::vector<uint8_t>(10, 0x55));
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(namesIn(slotFolder()), before) << c.name;
        EXPECT_EQ(textOf(notes), "the user's notes") << c.name;
        EXPECT_EQ(namesIn(root), (std::vector<std::string>{"data", "fifo", "notes.txt"})) << c.name;
    }
}

// Gives a process id that no longer belongs to a running process. The wait matters: until the
// parent collects an ended child, its id still counts as in use.
pid_t pidOfAnEndedProcess() {
    const pid_t child = ::fork();
    // _exit() skips the exit handlers and stream buffers the child inherited from the test
    // program.
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// What a killed save left (its temporaries, and the staging names of the
// hard-linked backups of earlier versions) goes when the slot is next
// written; what a live process may still be writing, and any name not of
// our making, stays.
TEST_F(StateStorage, LeftoversOfEndedSavesGoAtTheNextWrite) {
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 1, path), "");
    // There must be a file already, so that the write under test also goes through making a
    // backup.
    ASSERT_EQ(writeStateFile(path, std::vector<uint8_t>(100, 0x11)), "");
    // The parent of the test process stands for a live writer, with an id that is not the test's
    // own.
    const std::string gone = std::to_string(pidOfAnEndedProcess()), alive = std::to_string(::getppid());
    // The process id is part of each name, which is how the next write can tell an ended save from
    // a running one.
    const std::vector<std::string> stale{
        ".slot-1.state." + gone + ".Q1w2E3",
        ".slot-1.state.bak." + gone + ".r4T5y6",
        "slot-1.state.bak." + gone + ".new",
    };
    // The first two carry a live id. The others do not fit the patterns: one has no id, one has an
    // x before the number, and one is unrelated.
    const std::vector<std::string> kept{
        ".slot-1.state." + alive + ".Q1w2E3",
        "slot-1.state.bak." + alive + ".new",
        ".slot-1.state.Q1w2E3",
        "slot-1.state.bak.x" + gone + ".new",
        "notes",
    };
    for (const auto& name : stale) std::ofstream(slotFolder() + "/" + name) << "left";
    for (const auto& name : kept) std::ofstream(slotFolder() + "/" + name) << "left";
    ASSERT_EQ(writeStateFile(path, std::vector<uint8_t>(100, 0x22)), "");
    // All of `kept` plus the slot and its backup; any stale name that survived would make the
    // lists differ.
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"slot-1.state", "slot-1.state.bak"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(slotFolder()), expected);
}

// Saves to one slot from several processes at once leave the slot, its
// backup and nothing else, each a whole state.
TEST_F(StateStorage, ConcurrentSavesLeaveNothingBehind) {
    // 3 writers with 40 rounds each make 120 writes to one slot, enough for them to overlap.
    constexpr int kWriters = 3, kRounds = 40;
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 2, path), "");
    std::vector<pid_t> writers;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = ::fork();
        // The child must end in here and not return into the test, or the rest of it would run
        // once per process. It goes on writing after a failed round and reports through its exit
        // status.
        if (pid == 0) {
            bool ok = true;
            for (int round = 0; round < kRounds; ++round)
                ok = writeStateFile(path, std::vector<uint8_t>(5000, uint8_t(writer))).ok() && ok;
            ::_exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    // All writers have to be done before the folder is looked at, since a running save may rightly
    // have a temporary there.
    for (const pid_t pid : writers) {
        int status = -1;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(namesIn(slotFolder()), (std::vector<std::string>{"slot-2.state", "slot-2.state.bak"}));
    for (const std::string& file : {path, path + ".bak"}) {
        // Each writer fills its state with its own number, so 5000 equal bytes mean that the file
        // is one writer's whole state and not a mix of two.
        const std::vector<uint8_t> bytes = fileBytes(file);
        ASSERT_EQ(bytes.size(), 5000u) << file;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), 5000) << file;
    }
}

TEST_F(StateStorage, AFailedWriteNamesThePathAndTheReasonAndLosesNothing) {
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 2, path), "");
    const std::vector<uint8_t> old(100, 0x44);
    ASSERT_EQ(writeStateFile(path, old), "");
    struct Case {
        std::string target, says;
    };
    // A folder where a slot file should be. It also counts in the last check: the folder holds the
    // slot and this one, and no backup, since the slot was written just once.
    fs::create_directories(path + ".d");
    // The last target is in /proc, where no file can be created even by root, so the case does not
    // depend on who runs the tests.
    const Case cases[] = {
        {slotFolder() + "/missing/slot-0.state", "No such file or directory"},
        {path + "/slot-0.state", "Not a directory"},
        {path + ".d", "not a regular file"},
        {"/proc/self/slot-0.state", "cannot create a temporary file"},
    };
    for (const Case& c : cases) {
        const std::string why = writeStateFile(c.target, std::vector<uint8_t>(10, 0x55));
        // Looks for the folder part of the target, up to the last slash, as a message may name the
        // folder and not the file.
        EXPECT_NE(why.find(c.target.substr(0, c.target.rfind('/'))), std::string::npos) << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    EXPECT_EQ(fileBytes(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(slotFolder()), fs::directory_iterator()), 2);
}

TEST_F(StateStorage, ReadsRefuseWhatIsNotAStateFile) {
    fs::create_directories(root + "/files");
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a reader
    // that did not guard against that would hang.
    const std::string missing = root + "/files/missing.state", fifo = root + "/files/fifo.state";
    const std::string huge = root + "/files/huge.state", folder = root + "/files";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(huge).close();
    // Grows the empty file to one byte over the limit, 1048576 + 1 = 1048577, without writing its
    // contents.
    fs::resize_file(huge, kMaxStateFileSize + 1);
    struct Case {
        std::string path, says;
    };
    const Case cases[] = {
        {missing, "nothing saved at " + missing},
        {fifo, fifo + ": not a regular file"},
        {folder, folder + ": not a regular file"},
        {huge, huge + ": 1048577 bytes, more than a state can be"},
    };
    for (const Case& c : cases) {
        // Bytes that must still be there after the refusal, so a failed read does not clear the
        // caller's buffer.
        std::vector<uint8_t> bytes{1, 2, 3};
        EXPECT_EQ(readStateFile(c.path, bytes), c.says);
        EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 3}));
    }
}

TEST_F(StateStorage, ASlotsLabelShowsItsSaveTimeOnceItHoldsAState) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With no file in the slot the label is the bare number.
    EXPECT_EQ(stateSlotLabel(kIdentity, 3), "3");
    EXPECT_FALSE(fs::exists(data + "/quelvan")) << "a label creates nothing";

    auto machine = std::make_unique<MachineState>();
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(encodeStateFile(*machine, kIdentity, 1797948300, picture.data(), bytes), "");  // 22 Dec 2026 14:05
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 3, path), "");
    ASSERT_EQ(writeStateFile(path, bytes), "");
    // The label leaves out the year but shows the seconds, in local time, which is why the test
    // fixes the time zone first.
    EXPECT_EQ(stateSlotLabel(kIdentity, 3), "3   22 Dec 14:05:00");
    EXPECT_EQ(stateSlotLabel(kIdentity, 4), "4");

    // A damaged file is no saved state.
    bytes[bytes.size() / 2] ^= 1;
    // writeStateFile() stores whatever bytes it is given; it is the label that reads them back,
    // finds the damage and falls back to the bare number.
    ASSERT_EQ(writeStateFile(path, bytes), "");
    EXPECT_EQ(stateSlotLabel(kIdentity, 3), "3");
    ::unsetenv("TZ");
    ::tzset();
}

// A save time that is no date (one the C library cannot turn into one)
// leaves a whole state that loads: it is listed as saved, time unknown,
// with its picture. Before, it was listed as empty.
TEST_F(StateStorage, ASaveTimeThatIsNoDateReadsAsUnknownAndTheSlotAsSaved) {
    auto machine = std::make_unique<MachineState>();
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 6, path), "");
    for (const int64_t savedAt :
         {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t(100000000000000000)}) {
        std::vector<uint8_t> bytes;
        ASSERT_EQ(encodeStateFile(*machine, kIdentity, savedAt, picture.data(), bytes), "");
        ASSERT_EQ(writeStateFile(path, bytes), "");
        const StateSlotInfo info = stateSlotInfo(kIdentity, 6);
        EXPECT_TRUE(info.saved) << savedAt;
        EXPECT_EQ(info.when, "save time unknown") << savedAt;
        EXPECT_EQ(info.label, "6   save time unknown") << savedAt;
        EXPECT_FALSE(info.thumbnailPng.empty()) << savedAt;
    }
}

}  // namespace

namespace {

// A slot holding another set's state says so and offers no time or picture;
// putting the backup back makes the replaced state the backup in turn.
TEST_F(StateStorage, AnotherSetsSlotSaysSoAndTheBackupComesBack) {
    auto machine = std::make_unique<MachineState>();
    std::vector<uint16_t> picture(size_t(kPictureWidth) * kPictureHeight);
    std::vector<uint8_t> theirs, first, second;
    // A well-formed identity of 16 letters, but not this set's, later written into this set's own
    // slot.
    ASSERT_EQ(encodeStateFile(*machine, "ZZZZZZZZZZZZZZZZ", 1797948300, picture.data(), theirs), "");
    ASSERT_EQ(encodeStateFile(*machine, kIdentity, 1797948300, picture.data(), first), "");
    // One second later than `first`, so the two files differ and the checks below can tell which
    // is the slot and which the backup.
    ASSERT_EQ(encodeStateFile(*machine, kIdentity, 1797948301, picture.data(), second), "");
    std::string path;
    ASSERT_EQ(stateSlotPath(kIdentity, 5, path), "");

    ASSERT_EQ(writeStateFile(path, theirs), "");
    StateSlotInfo info = stateSlotInfo(kIdentity, 5);
    EXPECT_FALSE(info.saved);
    EXPECT_TRUE(info.otherSet);
    EXPECT_EQ(info.label, "5   another ROM set");
    EXPECT_TRUE(info.thumbnailPng.empty());

    ASSERT_EQ(writeStateFile(path, first), "");
    // After this write the slot holds `second` and the backup `first`; the other set's state, the
    // backup until now, is gone.
    ASSERT_EQ(writeStateFile(path, second), "");
    info = stateSlotInfo(kIdentity, 5);
    EXPECT_TRUE(info.saved);
    EXPECT_FALSE(info.thumbnailPng.empty());
    // A swap, not a copy: the backup becomes the slot and the slot becomes the backup, so nothing
    // is lost and a further restore could undo it.
    ASSERT_TRUE(restoreStateBackup(path).ok());
    std::vector<uint8_t> bytes;
    ASSERT_EQ(readStateFile(path, bytes), "");
    EXPECT_TRUE(bytes == first) << "the backup did not come back";
    ASSERT_EQ(readStateFile(path + ".bak", bytes), "");
    EXPECT_TRUE(bytes == second) << "the replaced state is not the backup";

    // This name has no backup beside it, so there is nothing to bring back and the refusal says
    // so.
    EXPECT_NE(restoreStateBackup(path + "-none").message.find("nothing saved at"), std::string::npos);
}

}  // namespace
