// The window's input movies and run-ahead on the console backend: Record
// input... and Stop recording record and save a movie, written as it goes,
// a save that fails names the file and keeps the movie, Play input... plays one back or says
// why not, the title carries the movie's mark, and Run-ahead is applied,
// marked, stored and applied again at the next start.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_settings.h"
#include "app/commands.h"
#include "app/movie_controls.h"
#include "loop/emulation_loop.h"
#include "loop/movie_file.h"
#include "test_roms.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "window_fixture.h"

namespace fs = std::filesystem;
using quelvan::MovieMode;

namespace {

class MovieControlsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        folder = romDir + "/data/movies";
        fs::create_directories(folder);
    }
    void waitForFrames(uint32_t more) {
        const uint32_t until = loop().cpuTotalFrames.load() + more;
        while (loop().cpuTotalFrames.load() < until) snooze(200);
    }
    // A panel's answer naming `path`.
    void answer(uint32_t what, const std::string& path) {
        const fs::path file(path);
        BMessage message(what);
        entry_ref ref(file.parent_path().c_str(), file.filename().c_str());
        message.AddRef("refs", &ref);
        window->PostMessage(&message);
    }
    // What the alerts said while `step` ran.
    template <typename Step>
    std::string alertsOf(Step step) {
        testing::internal::CaptureStderr();
        step();
        return testing::internal::GetCapturedStderr();
    }
    // Booted, Record input... to `path`, `frames` recorded.
    void recordTo(const std::string& path, uint32_t frames) {
        post(kCmdBoot);
        booted = window->Title();
        post(kCmdRecordInput);  // the console's alert answers "From now"
        answer(kMsgRecordMovieFile, path);
        waitForFrames(frames);
    }
    // The same, then stopped (which saves it) and paused.
    void recordAndSave(const std::string& path, uint32_t frames) {
        recordTo(path, frames);
        post(kCmdStopRecording);
        post(kCmdPause);
    }
    quelvan::MovieControls& movies() { return window->movieControls(); }
    // The title a booted window has without a movie: the program's name
    // and the set's.
    std::string bootedTitle() { return booted; }
    std::string expectedTitle() {
        return quelvan::titleWithMark(bootedTitle(), quelvan::movieMark(loop().movieStatus()));
    }

    std::string folder;
    std::string booted;  // the title right after Boot
};

TEST_F(MovieControlsTest, TheMarkSitsBesideTheTitle) {
    struct Case {
        const char *base, *mark, *title;
    } const cases[] = {
        {"Quelvan v0.80", "", "Quelvan v0.80"},
        {"Quelvan v0.80", "REC 001234", "Quelvan v0.80 - REC 001234"},
        {"Quelvan v0.80 - waiting for the console monitor", "PLAY 000001 / 005000",
         "Quelvan v0.80 - waiting for the console monitor - PLAY 000001 / 005000"},
    };
    // An empty mark must add no separator either, and a base that already contains " - " is kept
    // whole with the mark behind it.
    for (const Case& c : cases) EXPECT_EQ(quelvan::titleWithMark(c.base, c.mark), c.title);
}

TEST_F(MovieControlsTest, NothingRecordsOrPlaysBeforeBoot) {
    for (uint32_t code : {kCmdRecordInput, kCmdStopRecording, kCmdPlayInput})
        EXPECT_NE(alertsOf([&] { post(code); }).find("boot a ROM set first"), std::string::npos) << code;
    EXPECT_EQ(loop().movieStatus().mode, MovieMode::kNone);
    EXPECT_EQ(window->PulseRate(), 0);
}

TEST_F(MovieControlsTest, RecordingShowsItsMarkAndStopRecordingSavesTheMovie) {
    post(kCmdBoot);
    booted = window->Title();
    EXPECT_EQ(booted.rfind(kWindowName, 0), 0u) << booted;
    EXPECT_EQ(window->PulseRate(), 0) << "a pulse without a movie";
    post(kCmdRecordInput);
    EXPECT_EQ(loop().movieStatus().mode, MovieMode::kNone) << "recording before its file was chosen";
    const std::string path = folder + "/run.qvm";
    answer(kMsgRecordMovieFile, path);
    ASSERT_EQ(loop().movieStatus().mode, MovieMode::kRecording);
    EXPECT_GT(window->PulseRate(), 0);
    waitForFrames(5);
    post(kCmdPause);
    post(B_PULSE);
    EXPECT_EQ(window->Title(), expectedTitle());
    EXPECT_EQ(std::string(window->Title()).find(" - REC 0000"), bootedTitle().size()) << window->Title();
    const uint64_t recorded = loop().movieStatus().frame;

    const std::string said = alertsOf([&] { post(kCmdStopRecording); });
    EXPECT_EQ(loop().movieStatus().mode, MovieMode::kNone);
    EXPECT_NE(said.find("Movie saved to " + path), std::string::npos) << said;
    EXPECT_FALSE(movies().hasUnsavedMovie());
    post(B_PULSE);
    EXPECT_EQ(window->Title(), bootedTitle());
    quelvan::Movie movie;
    ASSERT_TRUE(quelvan::readMovieFile(path, romSetIdentity(), movie).ok());
    EXPECT_EQ(movie.frames.size(), recorded);
    EXPECT_FALSE(movie.fromPowerOn()) << "a recording from now carries the machine's state";
}

// Stop recording is there to choose only while there is a recording to
// stop or to save.
TEST_F(MovieControlsTest, StopRecordingIsGreyedWithNothingRecorded) {
    BMenuItem* stop = menus().menuBar->FindItem(kCmdStopRecording);
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->IsEnabled()) << "before Boot";
    post(kCmdBoot);
    EXPECT_FALSE(stop->IsEnabled()) << "booted, nothing recorded";
    post(kCmdRecordInput);
    EXPECT_FALSE(stop->IsEnabled()) << "asked for the movie's file, not yet recording";
    answer(kMsgRecordMovieFile, folder + "/cut.qvm");
    EXPECT_TRUE(stop->IsEnabled()) << "recording";
    waitForFrames(2);
    post(kCmdStopRecording);
    EXPECT_FALSE(stop->IsEnabled()) << "stopped and saved to its file";
    // A save that fails (its folder gone) keeps the movie until it is saved.
    post(kCmdRecordInput);
    answer(kMsgRecordMovieFile, folder + "/kept.qvm");
    waitForFrames(2);
    fs::remove_all(folder);
    alertsOf([&] { post(kCmdStopRecording); });
    EXPECT_TRUE(stop->IsEnabled()) << "stopped, not yet saved";
    fs::create_directories(folder);
    answer(kMsgSaveMovieFile, folder + "/run.qvm");
    EXPECT_FALSE(stop->IsEnabled()) << "saved";
}

// The movie dialogs open in the movies folder of the user's data, the record
// dialog offering a name made of the set's and the moment, with the movie
// files' extension; a saved movie says so over the picture.
TEST_F(MovieControlsTest, TheMovieDialogsOpenInTheMoviesFolderWithANameForTheMovie) {
    const std::string moviesFolder = romDir + "/data/quelvan/movies/";
    post(kCmdBoot);
    const std::time_t before = std::time(nullptr);
    post(kCmdRecordInput);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(movies().recordPanel().PanelDirectory(), moviesFolder);
    EXPECT_TRUE(fs::is_directory(moviesFolder));
    const std::string set = fs::path(romDir).filename().string();
    const std::string offered = movies().recordPanel().SaveText();
    EXPECT_TRUE(offered == quelvan::movieFileName(set, before) || offered == quelvan::movieFileName(set, after))
        << offered;
    EXPECT_NE(movies().recordPanel().NameFilters().find("*.qvm"), std::string::npos);
    answer(kMsgRecordMovieFile, moviesFolder + offered);
    waitForFrames(2);
    post(kCmdStopRecording);
    EXPECT_EQ(window->OnScreenMessage(), "Movie saved: " + offered);
    post(kCmdPlayInput);
    EXPECT_EQ(movies().openPanel().PanelDirectory(), moviesFolder);
    EXPECT_NE(movies().openPanel().NameFilters().find("*.qvm"), std::string::npos);
}

TEST(MovieFileName, IsTheSetTheMomentAndTheExtension) {
    std::tm moment{};
    moment.tm_year = 2025 - 1900;
    moment.tm_mon = 0;
    moment.tm_mday = 2;
    moment.tm_hour = 14;
    moment.tm_min = 30;
    moment.tm_sec = 5;
    moment.tm_isdst = -1;
    const std::time_t when = std::mktime(&moment);
    EXPECT_EQ(quelvan::movieFileName("demo set", when), "demo-set-20250102-143005.qvm");
    EXPECT_EQ(quelvan::movieFileName("mine.zip", when), "mine.zip-20250102-143005.qvm");
}

TEST_F(MovieControlsTest, FromResetRecordsFromPowerOn) {
    post(kCmdBoot);
    waitForFrames(3);
    const std::string path = folder + "/reset.qvm";
    movies().startRecording(true, path);
    waitForFrames(3);
    post(kCmdStopRecording);
    quelvan::Movie movie;
    ASSERT_TRUE(quelvan::readMovieFile(path, romSetIdentity(), movie).ok());
    EXPECT_TRUE(movie.fromPowerOn());
}

// The movie is on disk while it is recorded: a window that is killed
// leaves its whole blocks, which play back.
TEST_F(MovieControlsTest, TheMovieIsWrittenAsItIsRecorded) {
    const std::string path = folder + "/going.qvm";
    recordTo(path, 0);
    while (loop().movieStatus().frame < 130) snooze(200);
    quelvan::Movie going;
    const quelvan::Result read = quelvan::readMovieFile(path, romSetIdentity(), going);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_TRUE(going.cut);
    EXPECT_GE(going.frames.size(), 120u);
    EXPECT_EQ(going.frames.size() % 60, 0u);
    post(kCmdStopRecording);
    quelvan::Movie finished;
    ASSERT_TRUE(quelvan::readMovieFile(path, romSetIdentity(), finished).ok());
    EXPECT_FALSE(finished.cut);
    EXPECT_GE(finished.frames.size(), going.frames.size());
}

TEST_F(MovieControlsTest, ARecordingThatCannotStartSaysWhy) {
    const std::string bad = folder + "/missing/run.qvm";
    post(kCmdBoot);
    post(kCmdRecordInput);
    const std::string said = alertsOf([&] { answer(kMsgRecordMovieFile, bad); });
    EXPECT_NE(said.find("The recording did not start"), std::string::npos) << said;
    EXPECT_NE(said.find(bad), std::string::npos) << said;
    EXPECT_EQ(loop().movieStatus().mode, MovieMode::kNone);
}

// The finished movie cannot be written where it was recorded (its folder
// went): the file and the reason are named, and the movie is kept for a
// save elsewhere.
TEST_F(MovieControlsTest, AFailedSaveNamesTheFileAndKeepsTheMovie) {
    const std::string gone = folder + "/gone", bad = gone + "/run.qvm";
    fs::create_directories(gone);
    recordTo(bad, 3);
    fs::remove_all(gone);
    const std::string said = alertsOf([&] { post(kCmdStopRecording); });
    EXPECT_NE(said.find("The movie was not saved"), std::string::npos) << said;
    EXPECT_NE(said.find(bad), std::string::npos) << said;
    EXPECT_TRUE(movies().hasUnsavedMovie());
    // A later Stop recording asks again, and the movie is all there.
    post(kCmdStopRecording);
    answer(kMsgSaveMovieFile, folder + "/kept.qvm");
    EXPECT_FALSE(movies().hasUnsavedMovie());
    EXPECT_TRUE(fs::is_regular_file(folder + "/kept.qvm"));
}

TEST_F(MovieControlsTest, PlayInputPlaysTheMovieToItsEndAndSaysSo) {
    const std::string path = folder + "/run.qvm";
    recordAndSave(path, 5);
    quelvan::Movie movie;
    ASSERT_TRUE(quelvan::readMovieFile(path, romSetIdentity(), movie).ok());

    // The machine is still paused from recordAndSave, so playback is set up but stays at frame 0
    // for the title check.
    answer(kMsgPlayMovieFile, path);
    ASSERT_EQ(loop().movieStatus().mode, MovieMode::kPlaying);
    post(B_PULSE);
    EXPECT_EQ(window->Title(), expectedTitle());
    // The length is padded to six digits as in the title: 12 frames give four zeros and "12", so
    // "PLAY 000000 / 000012".
    EXPECT_NE(std::string(window->Title())
                  .find("PLAY 000000 / " + std::string(6 - std::to_string(movie.frames.size()).size(), '0') +
                        std::to_string(movie.frames.size())),
              std::string::npos)
        << window->Title();
    // The same command that paused the machine now lets it run, and the movie plays to its end.
    post(kCmdPause);
    while (loop().movieStatus().mode == MovieMode::kPlaying) snooze(200);
    // The loop has already left playing mode; this pulse is where the window takes note of it, so
    // a warning would be printed here.
    const std::string said = alertsOf([&] { post(B_PULSE); });
    EXPECT_EQ(said, "") << "a movie that played true has nothing to warn of";
    EXPECT_NE(std::string(window->Title()).find("PLAY END"), std::string::npos) << window->Title();
    // The end stays a while, then the title and the pulse are back as before.
    for (int i = 0; i < 20; ++i) post(B_PULSE);
    EXPECT_EQ(window->Title(), bootedTitle());
    EXPECT_EQ(window->PulseRate(), 0);
}

TEST_F(MovieControlsTest, ARefusedMovieNamesTheFileAndTheReason) {
    post(kCmdBoot);
    struct Case {
        const char* name;
        const char* content;
    } const cases[] = {{"empty.qvm", ""}, {"text.qvm", "not a movie at all, only some words"}};
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        std::ofstream(path) << c.content;
        const std::string said = alertsOf([&] { answer(kMsgPlayMovieFile, path); });
        EXPECT_NE(said.find("was not played"), std::string::npos) << said;
        EXPECT_NE(said.find(path), std::string::npos) << said;
        EXPECT_EQ(said.find(path), said.rfind(path)) << "the path written twice: " << said;
        EXPECT_EQ(loop().movieStatus().mode, MovieMode::kNone);
    }
    const std::string missing = folder + "/none.qvm";
    EXPECT_NE(alertsOf([&] { answer(kMsgPlayMovieFile, missing); }).find(missing), std::string::npos);
}

TEST_F(MovieControlsTest, RunAheadIsAppliedMarkedStoredAndKeptForTheNextRun) {
    EXPECT_EQ(loop().runAheadFrames.load(), 0);
    EXPECT_TRUE(menus().menuBar->FindItem(kCmdRunAheadFirst)->IsMarked()) << "Off at first";
    // The choices are not in menu order and end with 0, so turning run-ahead off is tested as a
    // change from 1 and not just as the starting state. The command codes are consecutive: the
    // first plus 2 chooses two frames.
    for (int frames : {2, 3, 1, 0}) {
        post(kCmdRunAheadFirst + uint32_t(frames));
        EXPECT_EQ(loop().runAheadFrames.load(), frames);
        EXPECT_EQ(storedInteger(kRunAheadSetting), frames);
        restart();
        EXPECT_EQ(loop().runAheadFrames.load(), frames) << "not applied at start";
        // Checks all four items after the restart, so a stale mark beside the right one fails too.
        for (int n = 0; n <= 3; ++n)
            EXPECT_EQ(menus().menuBar->FindItem(kCmdRunAheadFirst + uint32_t(n))->IsMarked(), n == frames)
                << frames << " chosen, item " << n;
    }
}

}  // namespace
