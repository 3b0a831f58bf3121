// The menu bar's four menus, File, Emulation, Controller and About..., with
// every item's label, command code and initial state.
#pragma once

class BMenuBar;

// Builds the menus (the keyboard configuration submenus included) and adds
// them to the bar; fills the file-scope menu objects of window.h.
void buildMenus(BMenuBar* bar);
