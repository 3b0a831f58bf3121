// The menu bar's four menus, File, Emulation, Controller and About..., with
// every item's label, command code and initial state, and the objects among
// them that the window's commands change later. The window owns the bar
// (and through it every menu and item); WindowMenus only points into it.
#pragma once

class BMenu;
class BMenuBar;
class BMenuItem;
class KeyboardConfiguration;

struct WindowMenus {
    BMenuBar* menuBar = nullptr;  // named "main"
    BMenu* tmpMenu = nullptr;     // "Load state"
    BMenu* tmpMenu2 = nullptr;    // "Save state"
    BMenuItem* romInfoItem = nullptr;
    BMenuItem* fSkip[4] = {};        // the three speeds; entry 3 stays null
    BMenuItem* fController[2] = {};  // Keyboard, Joystick
    BMenu* recentSets = nullptr;     // "Recent sets", filled by the window
    BMenu* windowSize = nullptr;     // "Window size": 1x to 8x
    BMenu* picture = nullptr;        // "Picture": Upright, Turned
    BMenu* scaling = nullptr;        // "Scaling": Integer, Fit (sharp)
};

// Builds the menu bar and its menus; the keyboard configuration submenus
// come from `keyboard`, which keeps them.
WindowMenus buildMenus(KeyboardConfiguration& keyboard);
