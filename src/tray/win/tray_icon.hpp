// The notification-area icon: tooltip, icon choice and the shell calls.
// Window thread only.
#pragma once

#include <windows.h>

#include <string>

namespace qw {

// " · renew in {d}d" and its urgent and expired forms, or empty.
std::string renewal_suffix();

// Composes the tooltip, picks the icon and pushes both to the shell, adding
// the icon when it is not believed present.
void refresh_tray_icon(HWND window);

// NIM_ADD with the current record (after "TaskbarCreated"); icon_added and
// the log are left alone.
void readd_tray_icon_silently();
// NIM_DELETE with the current record (at the end of the program).
void delete_tray_icon();

}  // namespace qw
