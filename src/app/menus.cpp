#include "app/menus.h"

#include <string>

#include "app/commands.h"
#include "app/keyboard_config.h"
#include "app/movie_controls.h"
#include "app/options.h"
#include "app/play_controls.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"

namespace {

// `key`: the letter that picks the item in its open menu (toolkit/menu.h);
// each item of a menu has its own, as README says. The letters are those
// the items always had, but where two met (Service mode took Speed's S,
// Save selected slot the only free letter of Undo save state).
BMenuItem* addItem(BMenu* menu, const char* label, uint32_t command, char key = 0) {
    auto* item = new BMenuItem(label, new BMessage(command));
    item->SetMnemonic(key);
    menu->AddItem(item);
    return item;
}

void addSubmenu(BMenu* menu, BMenu* submenu, char key) {
    menu->AddItem(submenu);
    submenu->Superitem()->SetMnemonic(key);
}

// The letters of the items other units add.
void chooseMnemonic(BMenu* menu, uint32_t command, char key) {
    if (BMenuItem* item = menu->FindItem(command)) item->SetMnemonic(key);
}

// Eight items "0" to "7" with consecutive codes.
BMenu* stateSlotsMenu(const char* name, uint32_t firstCode) {
    auto* menu = new BMenu(name, B_ITEMS_IN_COLUMN);
    for (int slot = 0; slot < kStateSlots; ++slot)
        addItem(menu, std::to_string(slot).c_str(), firstCode + uint32_t(slot));
    return menu;
}

// Input movies: between the state slots and "free ROM", in a group of
// their own, so that the original items keep their places from either end.
void addMovieMenuItems(BMenu* file) {
    file->AddSeparatorItem();
    quelvan::addMovieItems(file);
    chooseMnemonic(file, kCmdRecordInput, 'e');
    chooseMnemonic(file, kCmdStopRecording, 't');
    chooseMnemonic(file, kCmdPlayInput, 'a');
    file->AddSeparatorItem();
}

// Run-ahead: after Reset, so that Debug and Speed keep theirs from the end.
void addRunAheadMenu(BMenu* emulation) {
    emulation->AddSeparatorItem();
    addSubmenu(emulation, quelvan::runAheadMenu(), 'u');
}

// Opening sets: the dialog, and the recent ones (filled by the window).
void addOpenSetItems(BMenu* menu, WindowMenus& menus) {
    addItem(menu, "Open ROM set...", kCmdOpenRomSet, 'o');
    menus.recentSets = new BMenu("Recent sets", B_ITEMS_IN_COLUMN);
    addSubmenu(menu, menus.recentSets, 'r');
}

// The quick states on their keys (the label's part after the tab is the
// key the menu shows), and the two undos.
void addQuickStateItems(BMenu* menu) {
    addItem(menu, "Load selected slot\tF1", kCmdQuickLoad, 'd')->SetEnabled(false);
    addItem(menu, "Save selected slot\tF2", kCmdQuickSave, 'c')->SetEnabled(false);
    addItem(menu, "Previous slot\tF3", kCmdPreviousSlot, 'i')->SetEnabled(false);
    addItem(menu, "Next slot\tF4", kCmdNextSlot, 'n')->SetEnabled(false);
    addItem(menu, "Undo load state", kCmdUndoLoadState, 'u')->SetEnabled(false);
    addItem(menu, "Undo save state", kCmdUndoSaveState, 'v')->SetEnabled(false);
}

// States in any file: after the undos, so that the items before keep their
// places from the top and free ROM and those after from the end. Every
// letter of their labels is taken, so theirs are shown before them: W
// (write) and G (get).
void addStateFileItems(BMenu* menu) {
    addItem(menu, "Save state to file...", kCmdSaveStateToFile, 'w')->SetEnabled(false);
    addItem(menu, "Load state from file...", kCmdLoadStateFromFile, 'g')->SetEnabled(false);
}

BMenu* fileMenu(WindowMenus& menus) {
    auto* menu = new BMenu("File", B_ITEMS_IN_COLUMN);
    addItem(menu, "Boot", kCmdBoot, 'b');
    addOpenSetItems(menu, menus);
    addItem(menu, "Play ADPCM sample", kCmdPlaySample, 'p');
    menus.tmpMenu = stateSlotsMenu("Load state", kCmdLoadStateFirst);
    addSubmenu(menu, menus.tmpMenu, 'l');
    menus.tmpMenu->SetEnabled(false);
    menus.tmpMenu2 = stateSlotsMenu("Save state", kCmdSaveStateFirst);
    addSubmenu(menu, menus.tmpMenu2, 's');
    menus.tmpMenu2->SetEnabled(false);
    addMovieMenuItems(menu);
    addQuickStateItems(menu);
    addStateFileItems(menu);
    addItem(menu, "free ROM", kCmdFreeRom, 'f');
    menus.romInfoItem = addItem(menu, "Rom info", kCmdRomInfo, 'm');
    menus.romInfoItem->SetEnabled(false);
    menu->AddSeparatorItem();
    addItem(menu, "Quit        Alt-Q", kCmdQuit, 'q');
    return menu;
}

// How the emulation behaves while the window is in the background.
void addBackgroundItems(BMenu* menu) { addItem(menu, "Pause in background", kCmdPauseInBackground, 'a'); }

// The readout over the picture.
void addOverlayItems(BMenu* menu) { addItem(menu, "Show speed", kCmdShowSpeed, 'h'); }

// The window's size by scale: after Speed, so that every item before keeps
// its place; the window marks the scale it shows.
void addWindowSizeMenu(BMenu* emulation, WindowMenus& menus) {
    menus.windowSize = new BMenu("Window size", B_ITEMS_IN_COLUMN);
    for (int scale = kMinScale; scale <= kMaxScale; ++scale)
        addItem(menus.windowSize, (std::to_string(scale) + "x").c_str(), kCmdWindowSizeBase + uint32_t(scale),
                char('0' + scale));
    emulation->AddSeparatorItem();
    addSubmenu(emulation, menus.windowSize, 'w');
}

// The picture upright or turned: after Window size, in a group of its own.
void addPictureMenu(BMenu* emulation, WindowMenus& menus) {
    menus.picture = new BMenu("Picture", B_ITEMS_IN_COLUMN);
    addItem(menus.picture, "Upright", kCmdPictureUpright, 'u')->SetMarked(true);
    addItem(menus.picture, "Turned", kCmdPictureTurned, 't');
    emulation->AddSeparatorItem();
    addSubmenu(emulation, menus.picture, 'i');
    menus.scaling = new BMenu("Scaling", B_ITEMS_IN_COLUMN);
    addItem(menus.scaling, "Integer", kCmdScalingInteger, 'i')->SetMarked(true);
    addItem(menus.scaling, "Fit (sharp)", kCmdScalingFit, 'f');
    addSubmenu(emulation, menus.scaling, 'g');
}

// How fast Tab runs: after the picture's menus, so that every item before
// keeps its place.
void addFastForwardMenu(BMenu* emulation) {
    BMenu* speeds = quelvan::fastForwardSpeedMenu();
    for (int32_t i = 0; i < speeds->CountItems(); ++i) speeds->ItemAt(i)->SetMnemonic("234u"[i]);
    emulation->AddSeparatorItem();
    addSubmenu(emulation, speeds, 'f');
}

BMenu* emulationMenu(WindowMenus& menus) {
    auto* menu = new BMenu("Emulation", B_ITEMS_IN_COLUMN);
    // Speed takes S: Service mode resets the board, a letter a slip may hit.
    addItem(menu, "Service mode", kCmdServiceMode, 'm');
    addItem(menu, "Pause", kCmdPause, 'p');
    addItem(menu, "Reset", kCmdReset, 'r');
    addBackgroundItems(menu);
    addOverlayItems(menu);
    addRunAheadMenu(menu);
    menu->AddSeparatorItem();
    addItem(menu, "Debugger", kCmdDebugger, 'd');
    addItem(menu, "Debug", kCmdDebug, 'e');
    menu->AddSeparatorItem();
    auto* speed = new BMenu("Speed", B_ITEMS_IN_COLUMN);
    menus.fSkip[0] = addItem(speed, "30 fps", kCmdSpeed30);
    menus.fSkip[1] = addItem(speed, "60 fps", kCmdSpeed60);
    menus.fSkip[2] = addItem(speed, "Unlimited fps", kCmdSpeedUnlimited);
    menus.fSkip[1]->SetMarked(true);  // the speed at start
    addSubmenu(menu, speed, 's');
    addWindowSizeMenu(menu, menus);
    addPictureMenu(menu, menus);
    addFastForwardMenu(menu);
    return menu;
}

BMenu* controllerMenu(WindowMenus& menus, KeyboardConfiguration& keyboard) {
    auto* menu = new BMenu("Controller", B_ITEMS_IN_COLUMN);
    menus.fController[0] = addItem(menu, "Keyboard", kCmdKeyboard, 'k');
    menus.fController[0]->SetMarked(true);
    menus.fController[1] = addItem(menu, "Joystick", kCmdJoystick, 'j');
    addSubmenu(menu, keyboard.buildMenus(), 'e');
    // Every input, keys and pad buttons alike, in one dialog; after the
    // submenus so that theirs keep their places.
    menu->AddSeparatorItem();
    addItem(menu, "Configure...", kCmdConfigureInput, 'c');
    return menu;
}

BMenu* aboutMenu() {
    auto* menu = new BMenu("About...", B_ITEMS_IN_COLUMN);
    addItem(menu, "...Quelvan", kCmdAbout);
    return menu;
}

}  // namespace

WindowMenus buildMenus(KeyboardConfiguration& keyboard) {
    WindowMenus menus;
    menus.menuBar =
        new BMenuBar(BRect(0, 0, 224, 20), "main", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_ITEMS_IN_ROW, true);
    menus.menuBar->AddItem(fileMenu(menus));
    menus.menuBar->AddItem(emulationMenu(menus));
    menus.menuBar->AddItem(controllerMenu(menus, keyboard));
    menus.menuBar->AddItem(aboutMenu());
    return menus;
}
