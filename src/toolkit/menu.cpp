/*
 * Keeps the menu tree and tells the backend when it changes. Links run both ways, from a menu to
 * its items and submenus and back through the superitem, and Window climbs them to the root to
 * learn whether the tree is in a window. Changes are reported only then, as menuItemChanged for
 * one item or menuTreeChanged for added or removed ones; before that they are just stored.
 */
#include "toolkit/menu.h"

#include <cstring>

#include "toolkit/backend.h"
#include "toolkit/message.h"

namespace {
bool attached(const BMenu* menu) { return menu && menu->Window(); }
}  // namespace

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32_t modifiers)
    : label_(label ? label : ""), message_(message), shortcut_(shortcut), modifiers_(modifiers) {}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : label_(submenu ? submenu->Name() : ""), message_(message), submenu_(submenu) {
    if (submenu_) submenu_->setSuperitem(this);
}

BMenuItem::~BMenuItem() {
    delete submenu_;
    delete message_;
}

void BMenuItem::SetLabel(const char* label) {
    label_ = label ? label : "";
    if (attached(menu_)) platform::backend().menuItemChanged(this);
}

uint32_t BMenuItem::Command() const { return message_ ? message_->what : 0; }

char BMenuItem::Shortcut(uint32_t* modifiers) const {
    if (modifiers) *modifiers = modifiers_;
    return shortcut_;
}

void BMenuItem::SetMarked(bool marked) {
    if (marked_ == marked) return;
    marked_ = marked;
    if (attached(menu_)) platform::backend().menuItemChanged(this);
}

void BMenuItem::SetIcon(const std::vector<uint8_t>& png) {
    if (icon_ == png) return;
    icon_ = png;
    if (attached(menu_)) platform::backend().menuItemChanged(this);
}

void BMenuItem::SetEnabled(bool enabled) {
    // An item with a submenu keeps no state of its own here: the submenu stores it and reports
    // this item to the backend as its superitem.
    if (submenu_) {
        submenu_->SetEnabled(enabled);
        return;
    }
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (attached(menu_)) platform::backend().menuItemChanged(this);
}

bool BMenuItem::IsEnabled() const { return submenu_ ? submenu_->IsEnabled() : enabled_; }

BMenu::BMenu(const char* name, menu_layout layout) : name_(name ? name : ""), layout_(layout) {}

BMenu::~BMenu() {
    for (BMenuItem* item : items_) delete item;
}

bool BMenu::AddItem(BMenuItem* item) {
    // An item belongs to one menu at most, since that menu deletes it. On false the caller still
    // owns the item.
    if (!item || item->Menu()) return false;
    items_.push_back(item);
    item->attachTo(this);
    if (attached(this)) platform::backend().menuTreeChanged(this);
    return true;
}

bool BMenu::AddItem(BMenu* submenu) {
    // A superitem means some item already owns this submenu, and a second owner would delete it
    // twice.
    if (!submenu || submenu->Superitem()) return false;
    return AddItem(new BMenuItem(submenu));
}

bool BMenu::AddSeparatorItem() { return AddItem(new BSeparatorItem); }

void BMenu::RemoveItems() {
    if (items_.empty()) return;
    for (BMenuItem* item : items_) delete item;
    // Emptied before the backend is told, so that it finds no deleted items in the list.
    items_.clear();
    if (attached(this)) platform::backend().menuTreeChanged(this);
}

BMenuItem* BMenu::ItemAt(int32_t index) const {
    return index >= 0 && index < CountItems() ? items_[size_t(index)] : nullptr;
}

BMenuItem* BMenu::FindItem(const char* label) const {
    if (!label) return nullptr;
    for (BMenuItem* item : items_) {
        // Depth first: an item is tried before its submenu, and that whole submenu before the next
        // item.
        if (!item->IsSeparator() && std::strcmp(item->Label(), label) == 0) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(label)) return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32_t command) const {
    for (BMenuItem* item : items_) {
        // Command() is 0 for an item without a message, so the message is checked first to keep a
        // search for 0 from finding such items.
        if (item->Message() && item->Command() == command) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(command)) return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindMarked() const {
    for (BMenuItem* item : items_)
        if (item->IsMarked()) return item;
    return nullptr;
}

void BMenu::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (superitem_ && attached(this)) platform::backend().menuItemChanged(superitem_);
}

bool BMenu::IsEnabled() const { return enabled_; }

BMenu* BMenu::Supermenu() const { return superitem_ ? superitem_->Menu() : nullptr; }

BWindow* BMenu::Window() const {
    const BMenu* menu = this;
    while (menu->Supermenu()) menu = menu->Supermenu();
    // A root that is a plain menu has no window; returning null here also stops the call from
    // recursing into itself. A menu bar at the root answers through its own override.
    return menu == this ? nullptr : menu->Window();
}

BMenuBar::BMenuBar(BRect frame, const char* name, uint32_t resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(name, layout), frame_(frame), resizingMode_(resizingMode), resizeToFit_(resizeToFit) {}
