// Drawing the three state icons.
#pragma once

#include <windows.h>

#include "tray/icon/icon_pixels.hpp"

namespace qw {

// A 32 x 32 true-colour icon of the kind, or null when the bitmap could not
// be made (logged).
HICON draw_state_icon(IconKind kind);

}  // namespace qw
