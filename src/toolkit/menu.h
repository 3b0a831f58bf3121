// Menus as a tree of items: a menu holds items, an item has a label, a
// message (whose code is the item's command), a mark and an enabled state,
// and may open a submenu. The menu bar is the root menu of a window.
//
// Every item of a menu has a key of its own that picks it while the menu is
// open (and opens a menu of the bar with Alt): its mnemonic, worked out by
// menuMnemonics from the letters the application chose (SetMnemonic) and
// the labels, and shown by the backend. Choosing an item sends a copy of
// its message to the window (the backend does that). Marks change only when
// code calls SetMarked. FindItem searches
// the whole subtree, by label or by command; FindMarked looks at one menu's
// own items. A submenu's enabled state is that of the item that opens it.
// A menu owns its items and an item its submenu and message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/interface.h"

class BMenu;
class BMessage;
class BWindow;

class BMenuItem {
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32_t modifiers = 0);
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    virtual ~BMenuItem();
    BMenuItem(const BMenuItem&) = delete;
    BMenuItem& operator=(const BMenuItem&) = delete;

    const char* Label() const { return label_.c_str(); }
    void SetLabel(const char* label);
    BMessage* Message() const { return message_; }
    uint32_t Command() const;
    char Shortcut(uint32_t* modifiers = nullptr) const;

    // The letter or digit chosen to pick the item in its menu (0: left to
    // menuMnemonics); set it before the menu is shown.
    void SetMnemonic(char key);
    char ChosenMnemonic() const { return mnemonic_; }

    void SetMarked(bool marked);
    bool IsMarked() const { return marked_; }
    // A picture shown beside the label, as PNG bytes (empty: none).
    void SetIcon(const std::vector<uint8_t>& png);
    const std::vector<uint8_t>& Icon() const { return icon_; }
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    BMenu* Submenu() const { return submenu_; }
    BMenu* Menu() const { return menu_; }
    virtual bool IsSeparator() const { return false; }

    void* backendData = nullptr;
    void attachTo(BMenu* menu) { menu_ = menu; }

private:
    std::string label_;
    BMessage* message_;
    char shortcut_ = 0;
    uint32_t modifiers_ = 0;
    char mnemonic_ = 0;
    bool marked_ = false;
    bool enabled_ = true;
    std::vector<uint8_t> icon_;
    BMenu* submenu_ = nullptr;
    BMenu* menu_ = nullptr;
};

class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem() : BMenuItem("", nullptr) {}
    bool IsSeparator() const override { return true; }
};

class BMenu {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    virtual ~BMenu();
    BMenu(const BMenu&) = delete;
    BMenu& operator=(const BMenu&) = delete;

    const char* Name() const { return name_.c_str(); }
    menu_layout Layout() const { return layout_; }

    bool AddItem(BMenuItem* item);
    bool AddItem(BMenu* submenu);
    bool AddSeparatorItem();
    // Deletes every item (and submenu) the menu holds.
    void RemoveItems();
    int32_t CountItems() const { return int32_t(items_.size()); }
    BMenuItem* ItemAt(int32_t index) const;

    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32_t command) const;
    BMenuItem* FindMarked() const;

    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    BMenuItem* Superitem() const { return superitem_; }
    BMenu* Supermenu() const;
    // The window whose menu bar holds this menu, if any.
    virtual BWindow* Window() const;

    void* backendData = nullptr;
    void setSuperitem(BMenuItem* item) { superitem_ = item; }

private:
    std::string name_;
    menu_layout layout_;
    std::vector<BMenuItem*> items_;
    BMenuItem* superitem_ = nullptr;
    bool enabled_ = true;
};

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name, uint32_t resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);

    BRect Frame() const { return frame_; }
    uint32_t ResizingMode() const { return resizingMode_; }
    bool ResizesToFit() const { return resizeToFit_; }
    BWindow* Window() const override { return window_; }
    void attachTo(BWindow* window) { window_ = window; }
    // Called by BWindow::ResizeTo: the window grew by dx.
    void followParent(float dx) {
        if (resizingMode_ & B_FOLLOW_RIGHT) frame_.right += dx;
    }

private:
    BRect frame_;
    uint32_t resizingMode_;
    bool resizeToFit_;
    BWindow* window_ = nullptr;
};

// An item's mnemonic: its key (a lower-case letter or a digit; 0 for a
// separator) and where the label shows it (the index of the character to
// underline, or -1 when the label holds no free one: the key is then shown
// before the label).
struct Mnemonic {
    char key = 0;
    int at = -1;
    bool operator==(const Mnemonic&) const = default;
};

// The mnemonics of a menu's items, in order, each item's its own. Chosen
// keys come first (shown at their first place in the label); each other
// item takes, in order, the first free letter or digit that begins a word
// of its label, else any free one of its label, else the first free digit
// or letter. Only the label's part before a tab counts (after it is the
// key the menu shows beside the item).
std::vector<Mnemonic> menuMnemonics(const BMenu& menu);
