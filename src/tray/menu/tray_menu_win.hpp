// The tray's context menu on Windows: the pop-up menu built from the menu
// model, tracked at the cursor, and the chosen command carried out.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Window thread only (a right click on the icon, or the context-menu key).
// Blocks in the menu's own message loop until an item is chosen or the menu
// is dismissed. at: where the shell anchors the menu (the icon); none: the
// cursor.
void show_tray_menu(const Tray& tray, const POINT* at = nullptr);

}  // namespace qw
