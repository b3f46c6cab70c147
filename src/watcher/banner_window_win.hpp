// The banner window: its class, creation and window procedure.
#pragma once

#include <windows.h>

#include "watcher/watcher_shared.hpp"

namespace qw {

bool register_banner_class(HINSTANCE instance);
// Hidden at (0, 0), as wide as the primary screen at this moment and as high
// as the DPI of that screen makes it. The window keeps a pointer to shared,
// which must outlive it.
HWND create_banner_window(HINSTANCE instance, WatcherShared& shared);
// Shown without taking the focus, raised to the topmost band, repainted.
void show_banner(HWND window);

}  // namespace qw
