// Files as the application's file message names them: an entry_ref (a
// directory and a leaf name), the BEntry made of it and the BPath that gives
// its full text. BFilePanel is the open-file dialog that would send that
// message, or the save-file dialog that names a file to write; the window
// backend shows it.
//
// These are thin: a path is kept as text, nothing touches the disk except
// BEntry's check that the entry exists.
#pragma once

#include <cstdint>
#include <string>

#include "host/support.h"

class BMessage;

struct entry_ref {
    entry_ref() = default;
    entry_ref(const char* directory, const char* leaf) : dir(directory ? directory : ""), name(leaf ? leaf : "") {}
    std::string dir;   // the directory holding the entry, without a trailing '/'
    std::string name;  // the entry's leaf name
};

class BPath {
public:
    BPath() = default;
    explicit BPath(const char* path) { SetTo(path); }
    status_t SetTo(const char* path);
    void Unset() {
        path_.clear();
        valid_ = false;
    }
    status_t InitCheck() const { return valid_ ? B_OK : B_ERROR; }
    // The full path, or null when none is set.
    const char* Path() const { return valid_ ? path_.c_str() : nullptr; }

private:
    std::string path_;
    bool valid_ = false;
};

class BEntry {
public:
    BEntry() = default;
    explicit BEntry(const entry_ref* ref, bool traverse = false) { SetTo(ref, traverse); }
    // Links are not followed whatever `traverse` says: the program only ever
    // asks for the entry itself.
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    status_t InitCheck() const { return valid_ ? B_OK : B_ERROR; }
    bool Exists() const;
    status_t GetPath(BPath* path) const;

private:
    std::string path_;
    bool valid_ = false;
};

enum file_panel_mode { B_OPEN_PANEL, B_SAVE_PANEL };

class BMessage;
class BWindow;

// The path of a message's first "refs" entry (a file panel's answer, a
// drop); empty when it has none.
std::string firstRefPath(const BMessage& message);

// A file panel. Show() lets the user pick files (open) or name one (save)
// and sends the panel's message with one "refs" entry per file (save: the
// file named, which need not exist yet) to its target: the application, or
// the window SetTarget names. Nothing is sent when the user cancels.
class BFilePanel {
public:
    explicit BFilePanel(file_panel_mode mode = B_OPEN_PANEL);
    ~BFilePanel();
    BFilePanel(const BFilePanel&) = delete;
    BFilePanel& operator=(const BFilePanel&) = delete;

    file_panel_mode Mode() const { return mode_; }
    void SetMessage(BMessage* message);  // takes a copy
    const BMessage* Message() const { return message_; }
    // The window that gets the message (null: the application); it must
    // outlive the panel.
    void SetTarget(BWindow* window) { target_ = window; }
    BWindow* Target() const { return target_; }
    // The dialog's title, and what it lists ("ROM sets (*.zip)"; empty: all).
    void SetTitle(const char* title) { title_ = title ? title : ""; }
    const char* Title() const { return title_.c_str(); }
    void SetNameFilters(const char* filters) { nameFilters_ = filters ? filters : ""; }
    const std::string& NameFilters() const { return nameFilters_; }
    // The folder the dialog opens in (empty: the working one), and the name
    // a save dialog offers.
    void SetPanelDirectory(const std::string& folder) { directory_ = folder; }
    const std::string& PanelDirectory() const { return directory_; }
    void SetSaveText(const std::string& name) { saveText_ = name; }
    const std::string& SaveText() const { return saveText_; }
    void Show();

private:
    file_panel_mode mode_;
    BMessage* message_;
    BWindow* target_ = nullptr;
    std::string title_, nameFilters_, directory_, saveText_;
};
