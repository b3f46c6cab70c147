// The notification-area icon: tooltip, icon choice and the shell calls.
// Window thread only.
#pragma once

#include <string>

#include "tray/base/tray_state_win.hpp"

namespace qw {

// " · renew in {d}d" and its urgent and expired forms, or empty.
std::string renewal_suffix();

// Draws the three state icons at the size the notification area shows for
// the monitor of the tray's window (its taskbar's, the primary one) and
// fills the icon's record with the "starting" tooltip. Once, before the
// first refresh.
void prepare_tray_icon(const Tray& tray);

// Composes the tooltip, picks the icon and pushes both to the shell, adding
// the icon when it is not believed present.
void refresh_tray_icon(const Tray& tray);

// Draws the icons again when the notification area's size (DPI, display,
// settings) or the contrast mode changed since they were drawn, and shows
// the new ones. dpi: the one WM_DPICHANGED announced; 0: the window's own.
// Window thread.
void redraw_tray_icons(const Tray& tray, unsigned dpi = 0);
// A notification from the icon (a balloon; a toast on Windows 10 and 11),
// held back in quiet hours; false when the icon is not there or the shell
// refused it.
bool show_tray_balloon(const Tray& tray, const std::string& title, const std::string& text);
// NIM_ADD with the current record (after "TaskbarCreated"); icon_added and
// the log are left alone.
void readd_tray_icon_silently(TrayShellObjects& shell);
// NIM_DELETE with the current record (at the end of the program).
void delete_tray_icon(TrayShellObjects& shell);

}  // namespace qw
