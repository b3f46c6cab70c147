// The Windows-typed half of the tray's shared record, beside TrayState
// (tray/base/tray_state.hpp), and Tray: what every Windows-side function of
// the tray works on. The entry point owns the one instance of each and hands
// a Tray to the window procedure and to every worker it starts.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <mutex>
#include <optional>

#include "core/support/mutex.hpp"
#include "tray/base/tray_state.hpp"
#include "tray/base/tunnel_feed_win.hpp"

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
  Mutex notify_lock;
  std::optional<NOTIFYICONDATAW> notify_data;

  // The three drawn state icons. Written by: the window thread (start-up,
  // and a redraw, which swaps new ones in and destroys the old once the
  // shell has the new). Read by: the icon refresh.
  Mutex icons_lock;
  TrayIcons icons;
  // The size and the contrast mode the icons were last drawn for.
  // Written and read by: the window thread only (start-up, redraws).
  int icon_size = 0;
  bool icons_high_contrast = false;
  // The shell took NOTIFYICON_VERSION_4 for the icon: its callbacks carry
  // the event in the low word (NIN_SELECT, NIN_KEYSELECT, WM_CONTEXTMENU).
  // Written and read by: the window thread only (icon add, window procedure).
  bool version4 = false;

  // Auto-reset event that ends the exit-IP checker's wait; one pending wake
  // is remembered. Written by: the checker, once at its start (null until
  // then). Read by: the sing-box watcher, the re-check kicker, the toggle.
  std::atomic<HANDLE> checker_wake{nullptr};

  // Auto-reset event that ends the route watcher's one-second wait, like
  // checker_wake. Written by: the route watcher, once at its start (null
  // until then). Set by: the window thread (sleep and wake) and the
  // system's network change callbacks, which run on threads of its own.
  std::atomic<HANDLE> route_wake{nullptr};

  // The guard's lists of sing-box.exe, for the sing-box watcher's polls.
  // Written by: the guard. Read by: the sing-box watcher.
  TunnelFeed tunnel_feed;
};

// The shared record's two halves and the tray window. Copied freely: it
// only refers to the entry point's instances, which live until the process
// ends.
struct Tray {
  TrayState& state;
  TrayShellObjects& shell;
  // Written by: the window procedure at WM_NCCREATE, before any worker
  // starts and copies the record.
  HWND window;
};

// Makes the checker probe now (or as soon as its current cycle ends);
// nothing before the checker has registered.
void wake_checker(TrayShellObjects& shell);
// Makes the route watcher look now; nothing before it has registered.
void wake_route_watcher(TrayShellObjects& shell);
// Asks the window thread to rebuild the icon and tooltip.
void post_tray_refresh(HWND window);

}  // namespace qw
