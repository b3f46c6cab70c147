// Drawing the three state icons.
#pragma once

#include <windows.h>

#include "tray/icon/icon_pixels.hpp"

namespace qw {

// The size the notification icon is built at for the DPI of the window's
// monitor (tray_icon_size).
int tray_icon_size_for(HWND window);
// The same for a DPI the system just announced (WM_DPICHANGED).
int tray_icon_size_for_dpi(unsigned dpi);

// The palette for the kind as the system's contrast setting asks now.
IconPalette current_palette(IconKind kind);
// Whether the system's high-contrast mode is on.
bool high_contrast_on();
// A size x size true-colour icon of the kind, or null when the bitmap could
// not be made (logged).
HICON draw_state_icon(IconKind kind, int size);
HICON draw_state_icon(IconKind kind, int size, const IconPalette& palette);

}  // namespace qw
