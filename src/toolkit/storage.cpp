/*
 * Turns the file reference carried by a message into one text path. firstRefPath takes the first
 * "refs" entry, BEntry joins its directory and leaf name, and BPath holds the text; a failure at
 * any of these steps ends in an empty string. The file panel holds a message of its own and leaves
 * the display to the backend.
 */
#include "toolkit/storage.h"

#include <sys/stat.h>

#include "toolkit/backend.h"
#include "toolkit/message.h"

std::string firstRefPath(const BMessage& message) {
    entry_ref ref;
    BPath path;
    if (message.FindRef("refs", &ref) != B_OK || BEntry(&ref).GetPath(&path) != B_OK || !path.Path()) return {};
    return path.Path();
}

status_t BPath::SetTo(const char* path) {
    valid_ = path && path[0] != 0;
    path_ = valid_ ? path : "";
    return InitCheck();
}

status_t BEntry::SetTo(const entry_ref* ref, bool) {
    valid_ = ref && !ref->name.empty();
    path_.clear();
    if (!valid_) return B_ERROR;
    // "/roms" and "a.zip" give "/roms/a.zip"; a directory of "/" gets no second slash, and an
    // empty one leaves the bare name, a relative path.
    path_ = ref->dir.empty() || ref->dir.back() == '/' ? ref->dir : ref->dir + "/";
    path_ += ref->name;
    return B_OK;
}

// lstat looks at the entry itself, so a link whose target is gone still exists.
bool BEntry::Exists() const {
    struct stat info;
    return valid_ && lstat(path_.c_str(), &info) == 0;
}

status_t BEntry::GetPath(BPath* path) const {
    if (!path) return B_ERROR;
    if (!valid_) {
        path->Unset();
        return B_ERROR;
    }
    return path->SetTo(path_.c_str());
}

BFilePanel::BFilePanel(file_panel_mode mode) : mode_(mode), message_(new BMessage(0)) {}

BFilePanel::~BFilePanel() { delete message_; }

void BFilePanel::SetMessage(BMessage* message) {
    delete message_;
    message_ = new BMessage(message ? *message : BMessage(0));
}

void BFilePanel::Show() { platform::backend().showFilePanel(this); }
