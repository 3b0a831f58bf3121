/*
 * Keeps the menu tree, searches it and works out the keys that pick its items. A change to a
 * label, mark, icon, enabled state or item list is stored first and then reported to the backend,
 * but only while the root of the tree is a bar attached to a window, so a tree can be built
 * beforehand without backend calls. Items and submenus point at each other, which lets a menu
 * climb to its window. Mnemonics are computed from the current items on request and are not stored
 * in them.
 */
#include "toolkit/menu.h"

#include <cctype>
#include <cstring>

#include "toolkit/backend.h"
#include "toolkit/message.h"

namespace {

bool attached(const BMenu* menu) { return menu && menu->Window(); }

// What a label says before its tab: the rest is the key shown beside it.
std::string shownPart(const char* label) {
    // Without a tab, find gives npos and substr keeps the whole label; "Open\tCtrl+O" gives
    // "Open".
    const std::string text(label);
    return text.substr(0, text.find('\t'));
}

// The cast matters because tolower and isalnum are undefined for negative values, which bytes of
// UTF-8 text have where char is signed.
char keyOf(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
bool isKey(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool beginsWord(const std::string& text, size_t at) { return at == 0 || !isKey(text[at - 1]); }

// The keys any item may fall back on, in the order they are taken.
constexpr char kFallbackKeys[] = "1234567890abcdefghijklmnopqrstuvwxyz";

// Serves one choose() call: taken_ gathers the keys given out and is never cleared.
class MnemonicChooser {
public:
    explicit MnemonicChooser(const BMenu& menu) : menu_(menu), chosen_(size_t(menu.CountItems())) {}

    std::vector<Mnemonic> choose() {
        // Chosen keys are all reserved before any automatic one. With "Open" and then "Options"
        // choosing 'o', "Options" gets 'o' and "Open" falls back to 'p' at index 1.
        for (int32_t i = 0; i < menu_.CountItems(); ++i) takeChosen(i);
        for (int32_t i = 0; i < menu_.CountItems(); ++i) takeFree(i);
        return chosen_;
    }

private:
    bool isFree(char key) const { return taken_.find(key) == std::string::npos; }
    void take(int32_t item, char key, int at) {
        chosen_[size_t(item)] = {key, at};
        taken_ += key;
    }

    void takeChosen(int32_t item) {
        const BMenuItem* entry = menu_.ItemAt(item);
        const char key = keyOf(entry->ChosenMnemonic());
        // When two items choose the same key the first keeps it, and the later one is treated in
        // takeFree as if it had chosen none.
        if (entry->IsSeparator() || key == 0 || !isFree(key)) return;
        const std::string text = shownPart(entry->Label());
        for (size_t at = 0; at < text.size(); ++at)
            if (keyOf(text[at]) == key) return take(item, key, int(at));
        take(item, key, -1);
    }

    void takeFree(int32_t item) {
        const BMenuItem* entry = menu_.ItemAt(item);
        if (entry->IsSeparator() || chosen_[size_t(item)].key != 0) return;
        const std::string text = shownPart(entry->Label());
        // Word starts are tried across the whole label before other letters: with 's' taken, "Save
        // as" gets the 'a' at index 5, not the one at 1.
        for (const bool wordStartsOnly : {true, false})
            for (size_t at = 0; at < text.size(); ++at)
                if (isKey(text[at]) && isFree(keyOf(text[at])) && (!wordStartsOnly || beginsWord(text, at)))
                    return take(item, keyOf(text[at]), int(at));
        // The string copy keeps the array's closing NUL out of the loop. Once all 36 keys are
        // taken, the item keeps key 0.
        for (const char key : std::string(kFallbackKeys))
            if (isFree(key)) return take(item, key, -1);
    }

    const BMenu& menu_;
    std::vector<Mnemonic> chosen_;
    std::string taken_;
};

}  // namespace

std::vector<Mnemonic> menuMnemonics(const BMenu& menu) { return MnemonicChooser(menu).choose(); }

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32_t modifiers)
    : label_(label ? label : ""), message_(message), shortcut_(shortcut), modifiers_(modifiers) {}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : label_(submenu ? submenu->Name() : ""), message_(message), submenu_(submenu) {
    if (submenu_) submenu_->setSuperitem(this);
}

BMenuItem::~BMenuItem() {
    // Deletes the whole subtree, but does not unlink the item from the menu holding it; that menu
    // deletes its own items.
    delete submenu_;
    delete message_;
}

void BMenuItem::SetLabel(const char* label) {
    label_ = label ? label : "";
    if (attached(menu_)) platform::backend().menuItemChanged(this);
}

uint32_t BMenuItem::Command() const { return message_ ? message_->what : 0; }

void BMenuItem::SetMnemonic(char key) { mnemonic_ = key; }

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
    // The submenu holds the only state that counts here, and it reports the change through its
    // superitem.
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
    // On false the caller still owns the item.
    if (!item || item->Menu()) return false;
    items_.push_back(item);
    item->attachTo(this);
    if (attached(this)) platform::backend().menuTreeChanged(this);
    return true;
}

bool BMenu::AddItem(BMenu* submenu) {
    if (!submenu || submenu->Superitem()) return false;
    return AddItem(new BMenuItem(submenu));
}

bool BMenu::AddSeparatorItem() { return AddItem(new BSeparatorItem); }

void BMenu::RemoveItems() {
    if (items_.empty()) return;
    for (BMenuItem* item : items_) delete item;
    items_.clear();
    if (attached(this)) platform::backend().menuTreeChanged(this);
}

BMenuItem* BMenu::ItemAt(int32_t index) const {
    return index >= 0 && index < CountItems() ? items_[size_t(index)] : nullptr;
}

BMenuItem* BMenu::FindItem(const char* label) const {
    if (!label) return nullptr;
    for (BMenuItem* item : items_) {
        // Compares the full label, including any part after a tab. The search goes depth first, so
        // a submenu's items come before the next sibling.
        if (!item->IsSeparator() && std::strcmp(item->Label(), label) == 0) return item;
        if (item->Submenu())
            if (BMenuItem* found = item->Submenu()->FindItem(label)) return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32_t command) const {
    for (BMenuItem* item : items_) {
        // Command() is also 0 without a message, so the message check keeps such items from
        // matching command 0.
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
    // A root without an override must stop here, since calling Window() on itself would recurse
    // forever; BMenuBar's override supplies the window.
    return menu == this ? nullptr : menu->Window();
}

BMenuBar::BMenuBar(BRect frame, const char* name, uint32_t resizingMode, menu_layout layout, bool resizeToFit)
    : BMenu(name, layout), frame_(frame), resizingMode_(resizingMode), resizeToFit_(resizeToFit) {}
