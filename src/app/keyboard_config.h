// The keyboard configuration under Controller: four submenus (Start,
// Select, Button A, Button B) of the same 34 keys, and the record of the
// key chosen for each function; and the whole binding set they are part of
// (input/bindings.h), which Controller > Configure... edits. The key chosen
// in a submenu is its function's second key, beside the fixed one. Choices
// are stored in the settings; what is not stored starts from the defaults.
//
// Storage: a submenu's choice under controller/<function> (its item), a
// set from the dialog under bindings/<input> (bindingText) for each input
// it changed. At start the defaults are taken, then the submenus' choices,
// then the bindings/ entries, each bad entry falling back on its own and
// said (app/stored_bindings.h); once an input has a bindings/ entry, a
// submenu choice rewrites it too.
//
// Item i of function f's submenu carries the code kKeyConfigBase[f] + i;
// KeyboardConfiguration::apply updates the record, hands the key to the
// board, moves that submenu's mark and stores the choice.
#pragma once

#include <cstdint>
#include <string>

#include "input/bindings.h"

class BMenu;

constexpr int kKeyFunctions = 4;
constexpr int kKeyChoices = 34;
constexpr uint32_t kKeyConfigBase[kKeyFunctions] = {4000, 4100, 4200, 4300};

// Item labels, and the raw key each one picks (the key bearing that letter
// on an AZERTY keyboard).
extern const char* const keyLabels[kKeyChoices];
extern const uint8_t keyCodesArray[kKeyChoices];

// The record of the chosen keys and the submenus that choose them. The
// window owns one; its calls belong to the window's thread.
class KeyboardConfiguration {
public:
    // Builds menus[0] ("Keyboard configuration") and its submenus
    // menus[1-4], and returns menus[0] for the Controller menu to hold.
    BMenu* buildMenus();
    // Records a choice: moves its submenu's mark, hands the key to the
    // board and stores it. Codes outside the ranges are ignored. Returns
    // what the user is to be told: that the key is another input's too
    // (both then take it, as the dialog shows in red), or nothing.
    std::string apply(uint32_t code);
    // Applies the stored choices and bindings (a missing or bad one leaves
    // that function or input at its start value) and hands the set to the
    // input unit. Called once the menus are built.
    void loadStored();

    // The set in use, and the one "Reset to defaults" brings back: the
    // fixed keys and pad buttons, and the submenus' first choices as the
    // functions' second keys.
    const quelvan::Bindings& bindings() const { return bindings_; }
    static quelvan::Bindings defaultBindings();
    // Takes a set the dialog chose: hands it to the input unit, stores each
    // input it changes, and moves the record and mark of each function it
    // changes to its second key (its first when it has none); a submenu
    // whose key is none of its items is left without a mark.
    void applyBindings(const quelvan::Bindings& chosen);

    // The chosen raw key and the code of the last choice, by function: at
    // start "S", "D", "Left ctrl", "Left alt", the menus counted from 4000
    // for all four.
    uint8_t keyboardConfig[kKeyFunctions] = {0x3D, 0x3E, 0x5C, 0x5D};
    int32_t keyboardMenu[kKeyFunctions] = {4018, 4003, 4027, 4028};
    // The menu and its four submenus; entries 5-9 stay null.
    BMenu* menus[10] = {};

private:
    void recordChoice(int f, uint32_t code);
    void followBindings(int f);
    void useBindings(const quelvan::Bindings& bindings);
    // That function f's key (named `label`) is another input's too; empty if not.
    std::string sharedKeyWarning(int f, const char* label) const;

    quelvan::Bindings bindings_ = defaultBindings();
};

// The function whose range holds `code`, or -1.
int keyFunctionForCode(uint32_t code);
