// Menus as a tree of items: a menu holds items, an item has a label, a
// message (whose code is the item's command), a mark and an enabled state,
// and may open a submenu. The menu bar is the root menu of a window.
//
// Choosing an item sends a copy of its message to the window (the backend
// does that). Marks change only when code calls SetMarked. FindItem searches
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
