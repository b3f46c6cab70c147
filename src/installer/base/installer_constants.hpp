// Names and fixed values of the installer, in one place.
#pragma once

#include "core/domain/suite_names.hpp"

namespace qw {

inline constexpr const char* PRODUCT_PUBLISHER = "rowanfell";
inline constexpr const char* SETUP_CAPTION = "quillon-watch setup";
inline constexpr const char* DEFAULT_FOLDER_NAME = "quillon-watch";

// The two programs, in the order they are written, registered and started.
inline constexpr const char* APP_FILES[] = {TRAY_FILE, WATCHER_FILE};

// What the keep-alive task runs, in the install folder.
inline constexpr const char* KEEPALIVE_LAUNCHER_FILE = "hidden.vbs";

// HKEY_CURRENT_USER\...: the Apps & Features entry.
inline constexpr const wchar_t* UNINSTALL_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\quillon-watch";

// Attempts per payload file before writing gives up, and the pause between.
inline constexpr int PAYLOAD_WRITE_ATTEMPTS = 10;
inline constexpr unsigned PAYLOAD_RETRY_PAUSE_MS = 500;
// How long stopping the programs waits, all of them together, for their end.
inline constexpr unsigned STOP_WAIT_MS = 5000;
// How long a program asked to close (WM_CLOSE to its windows) may take
// before it is ended.
inline constexpr unsigned CLOSE_WAIT_MS = 2000;

}  // namespace qw
