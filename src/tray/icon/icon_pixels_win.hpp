// Drawing the three state icons.
#pragma once

#include <windows.h>

#include "tray/icon/icon_pixels.hpp"

namespace qw {

// The size the notification icon is built at for the DPI of the window's
// monitor (tray_icon_size).
int tray_icon_size_for(HWND window);

// A size x size true-colour icon of the kind, or null when the bitmap could
// not be made (logged).
HICON draw_state_icon(IconKind kind, int size);

}  // namespace qw
