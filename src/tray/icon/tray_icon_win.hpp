// The notification-area icon: tooltip, icon choice and the shell calls.
// Window thread only.
#pragma once

#include <string>

#include "tray/shell/tray_shell_objects_win.hpp"

namespace qw {

// " · renew in {d}d" and its urgent and expired forms, or empty.
std::string renewal_suffix();

// Composes the tooltip, picks the icon and pushes both to the shell, adding
// the icon when it is not believed present.
void refresh_tray_icon(const Tray& tray);

// NIM_ADD with the current record (after "TaskbarCreated"); icon_added and
// the log are left alone.
void readd_tray_icon_silently(TrayShellObjects& shell);
// NIM_DELETE with the current record (at the end of the program).
void delete_tray_icon(TrayShellObjects& shell);

}  // namespace qw
