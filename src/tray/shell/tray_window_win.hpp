// The hidden top-level window QuillonTrayWnd and its window procedure.
#pragma once

#include "tray/shell/tray_shell_objects_win.hpp"

namespace qw {

// Registers the class and creates the window; null on failure, after the
// failure's line on standard error.
HWND create_tray_window(HINSTANCE instance);

// Hands the window procedure the record it works on; until then every
// message goes to the default procedure. tray must outlive the window.
void attach_tray(HWND window, const Tray* tray);

}  // namespace qw
