#include "app/movie_controls.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/app_settings.h"
#include "app/commands.h"
#include "app/emulation_control.h"
#include "app/menus.h"
#include "app/rom_sets.h"
#include "app/window_lock.h"
#include "files/user_folders.h"
#include "host/alert.h"
#include "loop/emulation_loop.h"
#include "loop/movie_file.h"
#include "loop/run_ahead.h"
#include "loop/screenshot.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"
#include "toolkit/storage.h"
#include "toolkit/window.h"

namespace quelvan {

namespace {

// A few times a second: the frame mark reads as current, and the window's
// thread does next to nothing.
constexpr bigtime_t kTitlePulse = 250'000;
// How long a playback's end stays in the title: three seconds of pulses.
constexpr int kEndShownPulses = 12;

// Indexed by the number of frames, so a larger kMaxRunAheadFrames needs another label here; an
// entry left out would be null.
const char* const kRunAheadLabels[kMaxRunAheadFrames + 1] = {"Off", "1 frame", "2 frames", "3 frames"};

// Where the movie dialogs open, under the data folder, and the movie
// files' extension (docs/movies.md).
constexpr const char* kMoviesFolder = "/quelvan/movies/";
constexpr const char* kMovieExtension = ".qvm";
constexpr const char* kMovieFilters = "Input movies (*.qvm);;All files (*)";

// The buttons of Record input...'s question, by the index Go() returns.
enum RecordAnswer { kFromNow, kFromReset, kCancel };

BMenuItem* addItem(BMenu* menu, const char* label, uint32_t command) {
    auto* item = new BMenuItem(label, new BMessage(command));
    menu->AddItem(item);
    return item;
}

// What the title says for a while once a movie has played to its end, the
// frame as the marks write it.
std::string endOfPlayback(uint64_t frames) {
    // The longest text fits: 9 characters, up to 20 digits, 19 more and the terminator make 49.
    // Frame 1234 reads "PLAY END 001234, input back to you".
    char text[64];
    std::snprintf(text, sizeof text, "PLAY END %06llu, input back to you", static_cast<unsigned long long>(frames));
    return text;
}

bool isRunAheadCommand(uint32_t what) {
    // The upper bound is inclusive because "Off" takes the first code, with zero frames.
    return what >= kCmdRunAheadFirst && what <= kCmdRunAheadFirst + uint32_t(kMaxRunAheadFrames);
}

// `what` is the code the panel's answer carries, by which handle() tells a save from an open.
std::unique_ptr<BFilePanel> panel(file_panel_mode mode, uint32_t what, BWindow& target) {
    auto made = std::make_unique<BFilePanel>(mode);
    BMessage message(what);
    made->SetMessage(&message);
    made->SetTarget(&target);
    return made;
}

// Made when a dialog is to open there; when it cannot be, the dialog opens
// where it would have (empty: the working folder).
std::string moviesFolder() {
    const std::string data = platform::dataHome();
    if (data.empty()) return {};
    const std::string folder = data + kMoviesFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return error ? std::string() : folder;
}

}  // namespace

std::string datedFileName(const std::string& setName, std::time_t when, const char* extension) {
    std::string name = setName;
    for (char& c : name)
        if (c == ' ' || c == '/') c = '-';
    return name + "-" + localTimeStamp(when) + extension;
}

std::string movieFileName(const std::string& setName, std::time_t when) {
    return datedFileName(setName, when, kMovieExtension);
}

void addMovieItems(BMenu* file) {
    addItem(file, "Record input...", kCmdRecordInput);
    addItem(file, "Stop recording", kCmdStopRecording);
    addItem(file, "Play input...", kCmdPlayInput);
}

BMenu* runAheadMenu() {
    auto* menu = new BMenu("Run-ahead", B_ITEMS_IN_COLUMN);
    for (int frames = 0; frames <= kMaxRunAheadFrames; ++frames)
        addItem(menu, kRunAheadLabels[frames], kCmdRunAheadFirst + uint32_t(frames));
    return menu;
}

std::string titleWithMark(const std::string& base, const std::string& mark) {
    return mark.empty() ? base : base + " - " + mark;
}

MovieControls::MovieControls(BWindow& window, EmulationControl& emulation, const WindowMenus& menus)
    : window_(window),
      emulation_(emulation),
      menus_(menus),
      recordPanel_(panel(B_SAVE_PANEL, kMsgRecordMovieFile, window)),
      savePanel_(panel(B_SAVE_PANEL, kMsgSaveMovieFile, window)),
      openPanel_(panel(B_OPEN_PANEL, kMsgPlayMovieFile, window)) {
    recordPanel_->SetNameFilters(kMovieFilters);
    savePanel_->SetNameFilters(kMovieFilters);
    openPanel_->SetNameFilters(kMovieFilters);
    refreshStopItem();
}

// Defined here because the header only declares BFilePanel, and destroying the unique_ptr members
// needs the complete type.
MovieControls::~MovieControls() = default;

bool MovieControls::handle(const BMessage& message) {
    const bool handled = act(message);
    if (handled) refreshStopItem();
    return handled;
}

// Stop recording has something to do only while a recording runs or one
// stopped is still to be saved; otherwise it is greyed.
void MovieControls::refreshStopItem() {
    const bool recording = emulation_.loop().movieStatus().mode == MovieMode::kRecording;
    if (BMenuItem* item = menus_.menuBar->FindItem(kCmdStopRecording)) item->SetEnabled(recording || unsaved_);
}

bool MovieControls::act(const BMessage& message) {
    const uint32_t what = message.what;
    if (isRunAheadCommand(what)) {
        chooseRunAhead(int(what - kCmdRunAheadFirst));
        return true;
    }
    switch (what) {
    case kCmdRecordInput:
        askHowToRecord();
        return true;
    case kCmdStopRecording:
        stopRecording();
        return true;
    case kCmdPlayInput:
        if (ready("Play input")) {
            openPanel_->SetPanelDirectory(moviesFolder());
            openPanel_->Show();
        }
        return true;
    case kMsgRecordMovieFile:
        startRecording(fromReset_, firstRefPath(message));
        return true;
    case kMsgSaveMovieFile:
        saveMovie(firstRefPath(message));
        return true;
    case kMsgPlayMovieFile:
        playMovie(firstRefPath(message));
        return true;
    case B_PULSE:
        pulse();
        return true;
    default:
        return false;
    }
}

std::string MovieControls::titleMark() const {
    const MovieStatus status = emulation_.loop().movieStatus();
    // A running movie's mark comes before the end of an earlier playback. ended_ keeps its text
    // afterwards; the counter alone decides whether it shows.
    if (status.mode != MovieMode::kNone) return movieMark(status);
    return endedPulses_ > 0 ? ended_ : std::string();
}

void MovieControls::applyStoredRunAhead() { chooseRunAhead(storedInteger(kRunAheadSetting)); }

void MovieControls::chooseRunAhead(int frames) {
    // Relaxed order is enough: the number stands alone, and no other data is published with it.
    emulation_.loop().runAheadFrames.store(frames, std::memory_order_relaxed);
    for (int n = 0; n <= kMaxRunAheadFrames; ++n)
        if (BMenuItem* item = menus_.menuBar->FindItem(kCmdRunAheadFirst + uint32_t(n))) item->SetMarked(n == frames);
    storeInteger(kRunAheadSetting, frames);
}

// Movies need a loaded set to belong to.
bool MovieControls::ready(const char* action) {
    // Asks booted() and not running(), since a set can be loaded while the machine stands still;
    // startRecording and playMovie then set it going themselves.
    if (emulation_.booted()) return true;
    showWarning(&window_, action, "Nothing is running yet: boot a ROM set first.");
    return false;
}

void MovieControls::askHowToRecord() {
    if (!ready("Record input")) return;
    std::string text = "Record from the machine as it is now (its state goes into the movie), or from a reset?";
    if (unsaved_) text += "\nThe recording not yet saved will be dropped.";
    int32_t answer = kCancel;
    {
        const WindowLockReleased released(&window_);
        answer = (new BAlert("Record input", text.c_str(), "From now", "From reset", "Cancel"))->Go();
    }
    if (answer == kCancel) return;
    // The movie's file first: it is written as the recording goes.
    fromReset_ = answer == kFromReset;
    offerMovieFile(*recordPanel_);
}

void MovieControls::startRecording(bool fromReset, const std::string& path) {
    if (path.empty() || !ready("Record input")) return;
    Result started;
    {
        const WindowLockReleased released(&window_);
        started = emulation_.loop().startRecording(fromReset, path);
    }
    if (!started.ok()) {
        showWarning(&window_, "Record input", "The recording did not start: " + started.message);
        return;
    }
    unsaved_.reset();
    recordingTo_ = path;
    // After "free ROM" nothing runs the machine: start it where it is.
    if (!emulation_.running()) emulation_.startFromLoadedState();
    watch();
}

// A movie stopped but not yet written is asked for again, so that a
// cancelled save loses nothing.
void MovieControls::stopRecording() {
    if (!ready("Stop recording")) return;
    if (emulation_.loop().movieStatus().mode != MovieMode::kRecording && unsaved_) {
        askWhereToSave();
        return;
    }
    Movie movie;
    Result stopped;
    {
        const WindowLockReleased released(&window_);
        stopped = emulation_.loop().stopRecording(movie);
    }
    if (!stopped.ok()) {
        showWarning(&window_, "Stop recording", "There is no recording to stop: " + stopped.message);
        return;
    }
    unsaved_ = std::move(movie);
    saveMovie(recordingTo_);
}

void MovieControls::askWhereToSave() { offerMovieFile(*savePanel_); }

// In the movies folder, named after the set and the moment.
void MovieControls::offerMovieFile(BFilePanel& panel) {
    const RomSetRecord& set = emulation_.core().romSet();
    panel.SetPanelDirectory(moviesFolder());
    panel.SetSaveText(
        movieFileName(romSetTitleName(set.path, set.verdict == RomSetVerdict::kOurDemoSet), std::time(nullptr)));
    panel.Show();
}

void MovieControls::saveMovie(const std::string& path) {
    if (!unsaved_ || path.empty()) return;
    if (Result written = writeMovieFile(path, *unsaved_); !written.ok()) {
        showWarning(&window_, "Stop recording", "The movie was not saved. " + written.message);
        askWhereToSave();
        return;
    }
    unsaved_.reset();
    std::fprintf(stderr, "Movie saved to %s\n", path.c_str());
    window_.ShowOnScreenMessage("Movie saved: " + std::filesystem::path(path).filename().string());
}

void MovieControls::playMovie(const std::string& path) {
    if (path.empty() || !ready("Play input")) return;
    Movie movie;
    Result played = readMovieFile(path, emulation_.core().romSetIdentity(), movie);
    if (played.ok()) {
        const WindowLockReleased released(&window_);
        if (Result started = emulation_.loop().startPlayback(std::move(movie)); !started.ok())
            played = path + ": " + started.message;
    }
    if (!played.ok()) {
        // The reason names the file already.
        showWarning(&window_, "Play input", "The movie was not played: " + played.message);
        return;
    }
    if (!emulation_.running()) emulation_.startFromLoadedState();
    watch();
}

// The pulse runs while there is something to show.
void MovieControls::watch() {
    // Taken at once so that the first pulse has the new mode to compare with; a playback that
    // ended before that pulse would otherwise go unnoticed.
    lastMode_ = emulation_.loop().movieStatus().mode;
    window_.SetPulseRate(kTitlePulse);
}

void MovieControls::pulse() {
    const MovieStatus status = emulation_.loop().movieStatus();
    const std::string note = emulation_.loop().takeMovieNote();
    // A playback's end is a change from playing to no movie. When the note begins with "playback",
    // the title text is left out and showNote alone tells the user.
    if (lastMode_ == MovieMode::kPlaying && status.mode == MovieMode::kNone && note.rfind("playback", 0) != 0) {
        ended_ = endOfPlayback(status.length);
        endedPulses_ = kEndShownPulses;
    } else if (endedPulses_ > 0) {
        // The pulse that sets the counter to 12 does not count it down; the twelfth one after it
        // reaches 0, and the check below then stops the pulse.
        --endedPulses_;
    }
    lastMode_ = status.mode;
    if (status.mode == MovieMode::kNone && endedPulses_ == 0) window_.SetPulseRate(0);
    // Comes last, so the mode, the counter and the pulse rate are settled before the warning is
    // shown.
    if (!note.empty()) showNote(note);
}

// A recording the loop had to end keeps its movie until Stop recording.
void MovieControls::showNote(const std::string& note) {
    std::string text = "The input movie: " + note + ".";
    // The hint needs unsaved_ to be empty: otherwise stopRecording would offer that movie again
    // and not ask the loop for the one it kept.
    if (emulation_.loop().movieStatus().mode == MovieMode::kNone && !unsaved_ && note.rfind("recording", 0) == 0)
        text += "\nFile > Stop recording saves what was kept.";
    showWarning(&window_, "Input movie", text);
}

}  // namespace quelvan
