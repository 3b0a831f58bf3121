/*
 * Turns a pick in one of four key submenus, or a whole set from the dialog, into the active
 * binding set, and keeps menu marks, record and settings in step with it. Changes to the set go
 * through useBindings, so the member copy and the input unit's copy agree. The menus must be built
 * before a choice is recorded or loaded, since recordChoice and followBindings dereference the
 * submenu pointers without a check.
 */
#include "app/keyboard_config.h"

#include "app/app_settings.h"
#include "app/stored_bindings.h"
#include "input/input.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"

// The order is part of the stored settings: a choice is saved as its position here, so moving an
// entry changes what saved choices mean. Each position must match keyCodesArray: item 18 is "S",
// raw key 0x3D, and for Start carries code 4018.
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
const char kFunctionMnemonics[kKeyFunctions] = {'s', 'e', 'a', 'b'};
const char* const kInitiallyMarked[kKeyFunctions] = {"S", "D", "A", "B"};
// These repeat the initial values of keyboardConfig in the header; change both together.
constexpr uint8_t kFirstChoices[kKeyFunctions] = {0x3D, 0x3E, 0x5C, 0x5D};

// The binding with `rawKey` as its second key.
quelvan::InputBinding withSecondKey(quelvan::InputBinding binding, uint8_t rawKey) {
    binding.keys[1] = rawKey;
    return quelvan::normalised(binding);
}

// The item of the submenus that picks `rawKey`, or -1.
int itemOfKey(uint8_t rawKey) {
    // The codes in the table are distinct, so at most one item matches.
    for (int i = 0; i < kKeyChoices; ++i)
        if (keyCodesArray[i] == rawKey) return i;
    return -1;
}
}  // namespace

quelvan::Bindings KeyboardConfiguration::defaultBindings() {
    quelvan::Bindings bindings = quelvan::fixedBindings();
    for (int f = 0; f < kKeyFunctions; ++f) bindings.inputs[f] = withSecondKey(bindings.inputs[f], kFirstChoices[f]);
    return bindings;
}

void KeyboardConfiguration::useBindings(const quelvan::Bindings& bindings) {
    bindings_ = bindings;
    quelvan::setActiveBindings(bindings_);
}

// The record and the mark follow function f's bindings: its second key, or
// its first when it has none.
void KeyboardConfiguration::followBindings(int f) {
    const quelvan::InputBinding& binding = bindings_.inputs[f];
    // The single key shown for the function is also what sharedKeyWarning compares, so the record
    // is set even when no item bears it.
    keyboardConfig[f] = binding.keys[1] != quelvan::kNoKey ? binding.keys[1] : binding.keys[0];
    const int item = itemOfKey(keyboardConfig[f]);
    if (item >= 0) {
        recordChoice(f, kKeyConfigBase[f] + uint32_t(item));
        return;
    }
    // The key is in no submenu, so only the mark goes; keyboardMenu keeps the code of the last
    // item chosen.
    if (BMenuItem* marked = menus[f + 1]->FindMarked()) marked->SetMarked(false);
}

void KeyboardConfiguration::applyBindings(const quelvan::Bindings& chosen) {
    quelvan::Bindings next = chosen;
    // Normalising first means the comparison below, the active set and the stored entries all use
    // the same form.
    for (quelvan::InputBinding& binding : next.inputs) binding = quelvan::normalised(binding);
    // Copied before useBindings overwrites the member, or no input would seem changed.
    const quelvan::Bindings before = bindings_;
    useBindings(next);
    for (int input = 0; input < quelvan::kBoardInputs; ++input) {
        if (next.inputs[input] == before.inputs[input]) continue;
        quelvan::storeBinding(input, next.inputs[input]);
        if (input < kKeyFunctions) followBindings(input);
    }
}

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
    for (int f = 0; f < kKeyFunctions; ++f) {
        menus[0]->AddItem(menus[f + 1]);
        // The superitem belongs to the parent menu's entry, so the submenu is added first.
        menus[f + 1]->Superitem()->SetMnemonic(kFunctionMnemonics[f]);
    }
    return menus[0];
}

// Gaps between the ranges belong to no function: 4127 gives 1 (item 27, "Left ctrl"), while 4034
// gives -1.
int keyFunctionForCode(uint32_t code) {
    for (int f = 0; f < kKeyFunctions; ++f)
        if (code >= kKeyConfigBase[f] && code <= kKeyConfigBase[f] + kKeyChoices - 1) return f;
    return -1;
}

std::string KeyboardConfiguration::apply(uint32_t code) {
    const int f = keyFunctionForCode(code);
    if (f < 0) return {};
    // Goes first because it sets keyboardConfig[f], which the new binding is made from.
    recordChoice(f, code);
    quelvan::Bindings next = bindings_;
    next.inputs[f] = withSecondKey(next.inputs[f], keyboardConfig[f]);
    useBindings(next);
    storeInteger(kKeyChoiceSettings[f], int(code - kKeyConfigBase[f]));
    // A stored binding is read after the submenu choice at start, so an old one left in place
    // would override this pick.
    if (quelvan::hasStoredBinding(f)) quelvan::storeBinding(f, bindings_.inputs[f]);
    return sharedKeyWarning(f, keyLabels[code - kKeyConfigBase[f]]);
}

std::string KeyboardConfiguration::sharedKeyWarning(int f, const char* label) const {
    // Looks at the set already in use, so it must follow useBindings; pad conflicts are skipped
    // and only the first other input found is named.
    for (const quelvan::Conflict& conflict : quelvan::conflictsOf(bindings_)) {
        if (conflict.pad || conflict.code != keyboardConfig[f] || (conflict.first != f && conflict.second != f))
            continue;
        const int other = conflict.first == f ? conflict.second : conflict.first;
        return std::string(label) + " is " + quelvan::inputLabel(other) + "'s key too: both take it";
    }
    return {};
}

void KeyboardConfiguration::loadStored() {
    quelvan::Bindings loaded = bindings_;
    for (int f = 0; f < kKeyFunctions; ++f) {
        const int item = storedInteger(kKeyChoiceSettings[f]);
        if (item < 0) continue;
        recordChoice(f, kKeyConfigBase[f] + uint32_t(item));
        loaded.inputs[f] = withSecondKey(loaded.inputs[f], keyboardConfig[f]);
    }
    bool stored[quelvan::kBoardInputs] = {};
    for (int input = 0; input < quelvan::kBoardInputs; ++input)
        stored[input] = quelvan::readStoredBinding(input, loaded.inputs[input]);
    // Must precede followBindings, which reads the member set and not the local one.
    useBindings(loaded);
    for (int f = 0; f < kKeyFunctions; ++f)
        if (stored[f]) followBindings(f);
}
