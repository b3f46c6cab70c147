// Names and intervals of the watcher, in one place.
#pragma once

#include <cstdint>

namespace qw {

inline constexpr const wchar_t* WATCHER_WINDOW_CLASS = L"QuillonWatchWnd";
inline constexpr const wchar_t* WATCHER_WINDOW_TITLE = L"QuillonWatch";
inline constexpr const wchar_t* WATCHER_MUTEX = L"QuillonWatchSingleton";

// WM_APP + 1; wParam carries the BannerState of one poll cycle.
inline constexpr unsigned WM_APP_STATE = 0x8001;

// At 96 DPI; the banner scales it to the DPI of its monitor.
inline constexpr int BANNER_HEIGHT = 84;
inline constexpr unsigned TOPMOST_TIMER_ID = 1;
inline constexpr unsigned TOPMOST_TIMER_MS = 5000;

inline constexpr std::uint32_t POLL_INTERVAL_MS = 15000;
// The pause between polls in slices this short while it cannot wait on what
// it waits for: a listed tunnel it may not open (one run as SYSTEM), or a
// state folder whose changes it cannot watch (the tray's change mark).
inline constexpr std::uint32_t FAST_POLL_MS = 1000;
// One failed lookup is noise; this many in a row mean no connectivity.
inline constexpr std::uint32_t FAILURES_BEFORE_WARNING = 2;
inline constexpr std::int64_t START_QUIET_SECS = 120;
inline constexpr std::int64_t SNOOZE_SECS = 120;

}  // namespace qw
