// The hidden top-level window QuillonTrayWnd and its window procedure.
#pragma once

#include <windows.h>

namespace qw {

// Registers the class and creates the window; null on failure, after the
// failure's line on standard error.
HWND create_tray_window(HINSTANCE instance);

}  // namespace qw
