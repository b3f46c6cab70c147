// Names, message numbers and intervals of the tray controller, as the
// behaviour names them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qw {

inline constexpr const wchar_t* TRAY_MUTEX_NAME = L"QuillonTraySingleton";
inline constexpr const wchar_t* TRAY_WINDOW_CLASS = L"QuillonTrayWnd";
inline constexpr const wchar_t* TRAY_WINDOW_TITLE = L"QuillonTray";
inline constexpr const char* TRAY_LOG_FILE = "vidiz-ovuv.log";
inline constexpr const char* NO_CONNECTIVITY_TEXT = "<no connectivity>";

// Window messages (WM_APP + 5 and + 6, checked where the window procedure
// dispatches them).
inline constexpr unsigned WM_TRAY_CALLBACK_ID = 0x8005;
inline constexpr unsigned WM_TRAY_REFRESH_ID = 0x8006;
inline constexpr unsigned TRAY_ICON_UID = 1;
inline constexpr unsigned WATCHDOG_TIMER_ID = 2;
inline constexpr unsigned WATCHDOG_PERIOD_MS = 5000;
// The timed OFF's end and the notifications are looked at once a second.
inline constexpr unsigned SECOND_TIMER_ID = 3;
inline constexpr unsigned SECOND_TIMER_PERIOD_MS = 1000;

// Exit-IP checker.
inline constexpr std::int64_t TURNING_ON_WINDOW_SECS = 60;
inline constexpr unsigned CHECKER_WAIT_MS = 10000;
inline constexpr unsigned CHECKER_FAST_WAIT_MS = 1000;

// Sing-box watcher and re-check kicker.
inline constexpr unsigned WATCH_POLL_MS = 100;
// The longest wait for the guard's next process list while polling.
inline constexpr unsigned WATCH_FEED_WAIT_MS = 150;
inline constexpr unsigned WATCH_WAIT_MS = 5000;
inline constexpr std::size_t WATCH_MAX_HANDLES = 64;  // MAXIMUM_WAIT_OBJECTS
inline constexpr unsigned KICK_DELAY_MS = 2000;
inline constexpr unsigned KICK_FAST_DELAY_MS = 700;

// Tunnel task control.
inline constexpr unsigned SCHTASKS_TIMEOUT_MS = 10000;
inline constexpr unsigned TASKKILL_TIMEOUT_MS = 8000;
inline constexpr unsigned ELEVATED_STOP_TIMEOUT_MS = 15000;
inline constexpr unsigned KILL_SETTLE_MS = 1500;

// Tooltip field: 128 UTF-16 units including the terminating zero.
inline constexpr std::size_t TIP_MAX_UNITS = 127;

}  // namespace qw
