// The keyboard configuration under Controller: four submenus (Start,
// Select, Button A, Button B) of the same 34 keys, and the record of the
// key chosen for each function. The chosen key drives its function's bit of
// the input ports (see setFunctionKey in input/input.h), beside the fixed
// keys. Choices are stored in the settings; what is not stored starts from
// the defaults.
//
// Item i of function f's submenu carries the code kKeyConfigBase[f] + i;
// applyKeyboardChoice updates the record, hands the key to the board, moves
// that submenu's mark and stores the choice.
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
// Applies the stored choices (a missing or bad one leaves that function at
// its start value) and hands every function's key to the board. Called once
// the menus are built.
void loadKeyboardChoices();
