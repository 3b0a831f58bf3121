#include "app/keyboard_config.h"

#include "app/app_settings.h"
#include "input/input.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"

const char* const keyLabels[kKeyChoices] = {
    "A",         "B",        "C",     "D",         "E",          "F",           "G",     "H", "I",
    "J",         "K",        "L",     "M",         "N",          "O",           "P",     "Q", "R",
    "S",         "T",        "U",     "V",         "W",          "X",           "Y",     "Z", "Left shift",
    "Left ctrl", "Left alt", "Space", "Right alt", "Right ctrl", "Right shift", "Enter",
};

const uint8_t keyCodesArray[kKeyChoices] = {
    0x27, 0x50, 0x4E, 0x3E, 0x29, 0x3F, 0x40, 0x41, 0x2E, 0x42, 0x43, 0x44, 0x45, 0x51, 0x2F, 0x30, 0x3C,
    0x2A, 0x3D, 0x2B, 0x2D, 0x4F, 0x4C, 0x4D, 0x2C, 0x28, 0x4B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x56, 0x47,
};

// Function f of the menus is the board's function f.
static_assert(kKeyFunctions == quelvan::kBoardFunctions && quelvan::kFunctionStart == 0 &&
              quelvan::kFunctionSelect == 1 && quelvan::kFunctionButtonA == 2 && quelvan::kFunctionButtonB == 3);

namespace {
const char* const kFunctionLabels[kKeyFunctions] = {"Start", "Select", "Button A", "Button B"};
const char* const kInitiallyMarked[kKeyFunctions] = {"S", "D", "A", "B"};
}  // namespace

// Records the choice of `code` for function f and moves the submenu's mark.
void KeyboardConfiguration::recordChoice(int f, uint32_t code) {
    keyboardMenu[f] = int32_t(code);
    keyboardConfig[f] = keyCodesArray[code - kKeyConfigBase[f]];
    BMenu* submenu = menus[f + 1];
    if (BMenuItem* marked = submenu->FindMarked()) marked->SetMarked(false);
    if (BMenuItem* chosen = submenu->FindItem(code)) chosen->SetMarked(true);
}

BMenu* KeyboardConfiguration::buildMenus() {
    menus[0] = new BMenu("Keyboard configuration", B_ITEMS_IN_COLUMN);
    for (int f = 0; f < kKeyFunctions; ++f) {
        menus[f + 1] = new BMenu(kFunctionLabels[f], B_ITEMS_IN_COLUMN);
        for (int i = 0; i < kKeyChoices; ++i)
            menus[f + 1]->AddItem(new BMenuItem(keyLabels[i], new BMessage(kKeyConfigBase[f] + i)));
    }
    for (int f = 0; f < kKeyFunctions; ++f) menus[f + 1]->FindItem(kInitiallyMarked[f])->SetMarked(true);
    for (int f = 0; f < kKeyFunctions; ++f) menus[0]->AddItem(menus[f + 1]);
    return menus[0];
}

int keyFunctionForCode(uint32_t code) {
    for (int f = 0; f < kKeyFunctions; ++f)
        if (code >= kKeyConfigBase[f] && code <= kKeyConfigBase[f] + kKeyChoices - 1) return f;
    return -1;
}

void KeyboardConfiguration::apply(uint32_t code) {
    const int f = keyFunctionForCode(code);
    if (f < 0) return;
    recordChoice(f, code);
    quelvan::setFunctionKey(f, keyboardConfig[f]);
    storeInteger(kKeyChoiceSettings[f], int(code - kKeyConfigBase[f]));
}

void KeyboardConfiguration::loadStored() {
    for (int f = 0; f < kKeyFunctions; ++f) {
        const int item = storedInteger(kKeyChoiceSettings[f]);
        if (item >= 0) recordChoice(f, kKeyConfigBase[f] + uint32_t(item));
        quelvan::setFunctionKey(f, keyboardConfig[f]);
    }
}
