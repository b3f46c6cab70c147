// The hidden top-level window QuillonTrayWnd and its window procedure.
#pragma once

#include "tray/base/tray_state_win.hpp"

namespace qw {

// Registers the class and creates the window; null on failure, after the
// failure's line on standard error. The window procedure works on tray from
// the window's first message (WM_NCCREATE, which also sets tray.window), so
// tray must outlive the window.
HWND create_tray_window(HINSTANCE instance, Tray& tray);

}  // namespace qw
