// Painting the banner strip for one WM_PAINT.
#pragma once

#include <windows.h>

#include "watcher/watcher_shared.hpp"

namespace qw {

// Colours from the state byte as it is now, texts from the shared pair.
void paint_banner(HWND window, WatcherShared& shared);

}  // namespace qw
