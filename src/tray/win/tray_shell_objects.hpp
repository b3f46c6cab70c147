// The Windows-typed part of the tray's shared record, beside TrayState
// (tray/tray_state.hpp), and the process-wide instances of both.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "tray/tray_state.hpp"

namespace qw {

struct TrayIcons {
  HICON on = nullptr;
  HICON off = nullptr;
  HICON turning_on = nullptr;
};

struct TrayShellObjects {
  // Id of the registered "TaskbarCreated" message.
  // Written by: start-up, before the window exists. Read by: the window procedure.
  UINT taskbar_created_msg = 0;

  // The one notification-area icon. Its lock is held across every shell
  // call, so no handler sees a half-written record.
  // Written by: start-up (filled once); the icon refresh (tip, icon).
  // Read by: the window procedure and the icon refresh (window thread only).
  std::mutex notify_lock;
  std::optional<NOTIFYICONDATAW> notify_data;

  // The three drawn state icons, kept for the life of the process.
  // Written by: start-up. Read by: the icon refresh.
  std::mutex icons_lock;
  TrayIcons icons;

  // Auto-reset event that ends the exit-IP checker's wait; one pending wake
  // is remembered. Written by: the checker, once at its start (null until
  // then). Read by: the sing-box watcher, the re-check kicker, the toggle.
  std::atomic<HANDLE> checker_wake{nullptr};
};

TrayState& tray_state();
TrayShellObjects& tray_shell();

// Makes the checker probe now (or as soon as its current cycle ends);
// nothing before the checker has registered.
void wake_checker();
// Asks the window thread to rebuild the icon and tooltip.
void post_tray_refresh(HWND window);

}  // namespace qw
