// The poll loop thread and the tunnel-process check.
#pragma once

#include <windows.h>

#include "watcher/watcher_shared.hpp"

namespace qw {

// True when a process with the image name sing-box.exe (ASCII case ignored)
// runs; false also when the process list cannot be read.
bool tunnel_process_running();

// Starts the endless poll loop on its own thread, never joined. It talks to
// the window only through shared and WM_APP_STATE. False when no thread could
// be started.
bool start_poll_thread(HWND window, WatcherShared& shared);

}  // namespace qw
