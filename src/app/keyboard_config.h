// The keyboard configuration under Controller: four submenus (Start,
// Select, Button A, Button B) of the same 34 keys, and the record of the
// key chosen for each function. The record is kept but applied nowhere: the
// input ports read fixed keys. It starts from the defaults at every start.
//
// Item i of function f's submenu carries the code kKeyConfigBase[f] + i;
// applyKeyboardChoice updates the record and moves that submenu's mark.
#pragma once

#include <cstdint>

class BMenu;

constexpr int kKeyFunctions = 4;
constexpr int kKeyChoices = 34;
constexpr uint32_t kKeyConfigBase[kKeyFunctions] = {4000, 4100, 4200, 4300};

// Item labels, and the raw key each one picks (the key bearing that letter
// on an AZERTY keyboard).
extern const char* const keyLabels[kKeyChoices];
extern const uint8_t keyCodesArray[kKeyChoices];

extern uint8_t keyboardConfig[kKeyFunctions];  // chosen raw key, by function
extern int32_t keyboardMenu[kKeyFunctions];    // code of the last choice, by function

// Fills menus[0] ("Keyboard configuration") and menus[1-4].
void buildKeyboardConfigurationMenus();

// The function whose range holds `code`, or -1.
int keyFunctionForCode(uint32_t code);
void applyKeyboardChoice(uint32_t code);
