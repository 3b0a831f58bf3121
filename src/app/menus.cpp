#include "app/menus.h"

#include <string>

#include "app/commands.h"
#include "app/keyboard_config.h"
#include "app/tarnix_window.h"
#include "toolkit/menu.h"
#include "toolkit/message.h"

namespace {

BMenuItem* addItem(BMenu* menu, const char* label, uint32_t command) {
    auto* item = new BMenuItem(label, new BMessage(command));
    menu->AddItem(item);
    return item;
}

// Eight items "0" to "7" with consecutive codes.
BMenu* stateSlotsMenu(const char* name, uint32_t firstCode) {
    auto* menu = new BMenu(name, B_ITEMS_IN_COLUMN);
    for (int slot = 0; slot < kStateSlots; ++slot)
        addItem(menu, std::to_string(slot).c_str(), firstCode + uint32_t(slot));
    return menu;
}

BMenu* fileMenu() {
    auto* menu = new BMenu("File", B_ITEMS_IN_COLUMN);
    addItem(menu, "Boot", kCmdBoot);
    addItem(menu, "Play ADPCM sample", kCmdPlaySample);
    tmpMenu = stateSlotsMenu("Load state", kCmdLoadStateFirst);
    menu->AddItem(tmpMenu);
    tmpMenu->SetEnabled(false);
    tmpMenu2 = stateSlotsMenu("Save state", kCmdSaveStateFirst);
    menu->AddItem(tmpMenu2);
    tmpMenu2->SetEnabled(false);
    addItem(menu, "free ROM", kCmdFreeRom);
    romInfoItem = addItem(menu, "Rom info", kCmdRomInfo);
    romInfoItem->SetEnabled(false);
    menu->AddSeparatorItem();
    addItem(menu, "Quit        Alt-Q", kCmdQuit);
    return menu;
}

BMenu* emulationMenu() {
    auto* menu = new BMenu("Emulation", B_ITEMS_IN_COLUMN);
    addItem(menu, "Service mode", kCmdServiceMode);
    addItem(menu, "Pause", kCmdPause);
    addItem(menu, "Reset", kCmdReset);
    menu->AddSeparatorItem();
    addItem(menu, "Debug", kCmdDebug);
    menu->AddSeparatorItem();
    auto* speed = new BMenu("Speed", B_ITEMS_IN_COLUMN);
    fSkip[0] = addItem(speed, "30 fps", kCmdSpeed30);
    fSkip[1] = addItem(speed, "60 fps", kCmdSpeed60);
    fSkip[2] = addItem(speed, "Unlimited fps", kCmdSpeedUnlimited);
    fSkip[1]->SetMarked(true);  // the speed at start
    menu->AddItem(speed);
    return menu;
}

BMenu* controllerMenu() {
    auto* menu = new BMenu("Controller", B_ITEMS_IN_COLUMN);
    fController[0] = addItem(menu, "Keyboard", kCmdKeyboard);
    fController[0]->SetMarked(true);
    fController[1] = addItem(menu, "Joystick", kCmdJoystick);
    buildKeyboardConfigurationMenus();
    menu->AddItem(menus[0]);
    return menu;
}

BMenu* aboutMenu() {
    auto* menu = new BMenu("About...", B_ITEMS_IN_COLUMN);
    addItem(menu, "...Quelvan", kCmdAbout);
    return menu;
}

}  // namespace

void buildMenus(BMenuBar* bar) {
    bar->AddItem(fileMenu());
    bar->AddItem(emulationMenu());
    bar->AddItem(controllerMenu());
    bar->AddItem(aboutMenu());
}
