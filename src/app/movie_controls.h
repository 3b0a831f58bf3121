// Input movies and run-ahead in the window: File > Record input..., Stop
// recording and Play input..., the movie's mark in the title, the notes the
// loop leaves, and Emulation > Run-ahead with its stored setting.
//
// The loop records and plays (loop/movie.h); this unit asks the user what
// to do, writes and reads the files (loop/movie_file.h) and shows what
// happens. The title is brought up to date on the window's pulse, a few
// times a second while a movie records or plays, so that no frame ever
// waits for the window; without a movie the window gets no pulse.
//
// Record input... asks for the movie's file before the recording starts,
// as the loop writes it there while it goes (loop/movie_journal.h): a
// recording the program loses (killed, the power cut) keeps its whole
// blocks. Stop recording writes the finished movie over it. A recording
// that is stopped stays in hand until it has been written: a failed write
// says why and asks where to save it, and a cancelled save is asked again
// by the next Stop recording. All calls belong to the window's
// thread, with the window locked; the lock is let go of while the loop
// waits for a frame boundary or a dialog is open.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "loop/movie.h"

class BFilePanel;
class BMenu;
class BMessage;
class BWindow;
class EmulationControl;
struct WindowMenus;

namespace quelvan {

// The new items of the File menu (Record input..., Stop recording, Play
// input...) added to `file`, and the Run-ahead submenu.
void addMovieItems(BMenu* file);
BMenu* runAheadMenu();

// What the save dialog offers for a movie: the set's name (its blanks as
// '-'), the moment and the extension, "demo-set-20250102-143005.qvm".
std::string movieFileName(const std::string& setName, std::time_t when);
// The same for any of the window's dated files, `extension` with its dot.
std::string datedFileName(const std::string& setName, std::time_t when, const char* extension);

// `base` with the movie's mark beside it: "Quelvan v0.80 - REC 001234".
std::string titleWithMark(const std::string& base, const std::string& mark);

class MovieControls {
public:
    MovieControls(BWindow& window, EmulationControl& emulation, const WindowMenus& menus);
    ~MovieControls();
    MovieControls(const MovieControls&) = delete;
    MovieControls& operator=(const MovieControls&) = delete;

    // The movie and run-ahead codes, the panels' answers and B_PULSE; false
    // for any other message.
    bool handle(const BMessage& message);
    // What the title shows beside its other text: the movie's mark, or for
    // a while after a playback's end what became of it; empty otherwise.
    std::string titleMark() const;

    // The run-ahead setting stored, applied to the loop and marked.
    void applyStoredRunAhead();
    void chooseRunAhead(int frames);

    // What the commands do once the user has chosen.
    void startRecording(bool fromReset, const std::string& path);
    void stopRecording();
    void saveMovie(const std::string& path);
    void playMovie(const std::string& path);
    // Looks at the loop: its notes, a playback's end, whether the pulse
    // is still needed.
    void pulse();

    bool hasUnsavedMovie() const { return unsaved_.has_value(); }
    const BFilePanel& recordPanel() const { return *recordPanel_; }
    const BFilePanel& savePanel() const { return *savePanel_; }
    const BFilePanel& openPanel() const { return *openPanel_; }

private:
    bool act(const BMessage& message);
    void refreshStopItem();
    bool ready(const char* action);
    void askHowToRecord();
    void askWhereToSave();
    void offerMovieFile(BFilePanel& panel);
    void watch();
    void showNote(const std::string& note);

    BWindow& window_;
    EmulationControl& emulation_;
    const WindowMenus& menus_;
    std::unique_ptr<BFilePanel> recordPanel_, savePanel_, openPanel_;
    bool fromReset_ = false;   // the answer of Record input...'s question
    std::string recordingTo_;  // the file of the last recording started
    std::optional<Movie> unsaved_;
    MovieMode lastMode_ = MovieMode::kNone;
    std::string ended_;    // the end of the last playback, shown for a while
    int endedPulses_ = 0;  // pulses it is still shown for
};

}  // namespace quelvan
